/*
 * Reads worker records from a map into Travailleur, writes them back with toMap, and checks the
 * title and initials derived from them. Missing values and wrongly typed flags leave the defaults
 * in place, and a record that is written and read again must compare equal. Pay items are stored
 * in a map by key and become a list of key and value pairs once read.
 */
#include "common/models/travailleur.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace zerya;
using models::AffectationRubrique;
using models::Travailleur;

TEST(TravailleurTest, ARecordWithOnlyANameReadsWithTheDefaults)
{
    // Comparing with a default-built Travailleur ties the fallbacks in fromMap to the defaults of
    // the type itself; the checks below then fix what those defaults are.
    const Travailleur t = Travailleur::fromMap("w1", {{"nom", "Amani"}});
    Travailleur attendu;
    attendu.id = "w1";
    attendu.nom = "Amani";
    EXPECT_EQ(t, attendu);
    EXPECT_TRUE(t.actif);
    EXPECT_TRUE(t.recevoirExtraits);
    EXPECT_FALSE(t.suiviPresence);
    EXPECT_FALSE(t.signatureContrat);
    EXPECT_EQ(t.salaire, 0);
    EXPECT_EQ(t.devise, "USD");
    EXPECT_TRUE(t.rubriques.isEmpty());
}

TEST(TravailleurTest, OnlyABooleanMovesAFlagFromItsDefault)
{
    struct Cas {
        QVariant stored;
        bool actif;         // default true
        bool suiviPresence; // default false
    };
    // Plain conversion would give other results: QVariant turns the text "false" and the number 0
    // into false, which would clear actif, and "true" and 1 into true, which would set
    // suiviPresence. Only a stored bool may do that.
    const Cas cas[] = {
        {QVariant(), true, false},  {false, false, false}, {true, true, true},
        {"false", true, false},     {"true", true, false}, {0, true, false},
        {1, true, false},           {QVariantMap(), true, false},
    };
    for (const Cas& c : cas) {
        // The same value goes into all four flags, two that default to true and two to false, so
        // two expected columns cover them.
        const QVariantMap data{{"actif", c.stored},
                               {"recevoirExtraits", c.stored},
                               {"suiviPresence", c.stored},
                               {"signatureContrat", c.stored}};
        const Travailleur t = Travailleur::fromMap("w", data);
        EXPECT_EQ(t.actif, c.actif) << c.stored.toString().toStdString();
        EXPECT_EQ(t.recevoirExtraits, c.actif) << c.stored.toString().toStdString();
        EXPECT_EQ(t.suiviPresence, c.suiviPresence) << c.stored.toString().toStdString();
        EXPECT_EQ(t.signatureContrat, c.suiviPresence) << c.stored.toString().toStdString();
    }
}

TEST(TravailleurTest, ReadsNumbersPayItemsAndWritesTheEighteenKeys)
{
    // createdAt is accepted on reading but is absent from the keys that toMap writes. The empty
    // vide entry is kept as a pay item with default values, not skipped.
    const QVariantMap data{
        {"nom", "Amani"},
        {"salaire", qint64(450)},
        {"devise", "CDF"},
        {"uid", "u1"},
        {"presenceDepuis", "2026-03-15"},
        {"createdAt", QDateTime::currentDateTimeUtc()},
        {"rubriques",
         QVariantMap{{"cnss", QVariantMap{{"mode", "pct"}, {"valeur", qint64(5)}}},
                     {"prime", QVariantMap{{"mode", "abs"}, {"valeur", 20.5}, {"devise", "USD"}}},
                     {"vide", QVariantMap()}}},
    };
    const Travailleur t = Travailleur::fromMap("w1", data);
    EXPECT_EQ(t.salaire, 450.0);
    EXPECT_EQ(t.devise, "CDF");
    ASSERT_EQ(t.rubriques.size(), 3);
    // A QVariantMap iterates in key order, so cnss, prime and vide arrive in that order however
    // they were listed.
    EXPECT_EQ(t.rubriques.at(0).first, "cnss");
    EXPECT_EQ(t.rubriques.at(0).second, (AffectationRubrique{"pct", 5.0, ""}));
    EXPECT_EQ(t.rubriques.at(1).second, (AffectationRubrique{"abs", 20.5, "USD"}));
    EXPECT_EQ(t.rubriques.at(2).second, AffectationRubrique{}); // "pct", 0, no currency

    const QVariantMap written = t.toMap();
    // keys() is sorted, so the expected list must be too; a new key in toMap has to be added here
    // at its sorted place.
    EXPECT_EQ(written.keys(),
              (QStringList{"actif", "devise", "email", "nom", "note", "posteId", "posteNom", "presenceDepuis",
                           "recevoirExtraits", "rubriques", "salaire", "signatureContrat", "signatureUrl",
                           "suiviPresence", "telephone", "telephone2", "uid", "ville"}));
    EXPECT_EQ(written.value("salaire").typeId(), QMetaType::Double);
    EXPECT_EQ(written.value("rubriques").toMap().value("prime").toMap(),
              (QVariantMap{{"mode", "abs"}, {"valeur", 20.5}, {"devise", "USD"}}));
    EXPECT_EQ(Travailleur::fromMap("w1", written), t);
}

TEST(TravailleurTest, ACurrencyChangeKeepsTheModeAndTheValue)
{
    EXPECT_EQ((AffectationRubrique{"abs", 12.0, "USD"}.copyWith("CDF")), (AffectationRubrique{"abs", 12.0, "CDF"}));
}

TEST(TravailleurTest, TitleAndInitials)
{
    struct Cas {
        QString nom;
        QString telephone;
        QString titre;
        QString initiales;
    };
    // The title is the trimmed name, then the telephone, then Sans nom, and the initials are taken
    // from that title: a blank name with a telephone gives 2, and neither of them gives SN.
    const Cas cas[] = {
        {"  Amani Kabila  ", "", "Amani Kabila", "AK"},
        {"jean pierre mukendi", "", "jean pierre mukendi", "JP"}, // the first two words
        {"Dorcas", "243810000001", "Dorcas", "D"},
        {"   ", "243810000001", "243810000001", "2"},
        {"", "", "Sans nom", "SN"},
        {QString::fromUtf8("élodie\u00a0\u00e7a"), "", QString::fromUtf8("élodie\u00a0\u00e7a"),
         QString::fromUtf8("ÉÇ")}, // a no-break space parts words too
        {QString::fromUtf8("\U0001D400bc Zed"), "", QString::fromUtf8("\U0001D400bc Zed"),
         QString::fromUtf8("\U0001D400Z")}, // a letter outside the basic plane stays whole
    };
    for (const Cas& c : cas) {
        Travailleur t;
        t.nom = c.nom;
        t.telephone = c.telephone;
        EXPECT_EQ(t.titre(), c.titre) << c.nom.toStdString();
        EXPECT_EQ(t.initiales(), c.initiales) << c.nom.toStdString();
    }
}
