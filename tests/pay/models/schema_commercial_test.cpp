/*
 * Checks the pay scheme a workspace stores for its commercial agents, in both directions: fromMap
 * reads it, champs and toMap write it back. Absent or null fields take defaults, unknown condition
 * and indicator codes fall back to the first value, and a value of the wrong kind throws
 * FormatError, except for flags, which read as false. copyWith makes an edited copy that still
 * carries what it was not given. The wording of a condition is tested last, from its code as text
 * and not from the enum.
 */
#include "pay/models/schema_commercial.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::ConditionVersement;
using models::IndicateurCommercial;
using models::ObjectifsCommercial;
using models::ProduitCommissionne;
using models::SchemaCommercial;

TEST(SchemaCommercialTest, AWorkspaceThatNeverSavedReadsEveryDefault)
{
    // Two inputs have to read alike: a map without keys and one whose keys hold null. A null field
    // therefore counts as never saved.
    for (const QVariantMap& stored : {QVariantMap(), QVariantMap{{"salaireFixe", QVariant::fromValue(nullptr)},
                                                                 {"joursOuvres", QVariant::fromValue(nullptr)},
                                                                 {"objectifs", QVariant::fromValue(nullptr)},
                                                                 {"salaireDevise", QVariant::fromValue(nullptr)}}}) {
        const SchemaCommercial s = SchemaCommercial::fromMap(stored);
        EXPECT_EQ(s.salaireFixe, 0);
        EXPECT_EQ(s.salaireDevise, "USD");
        EXPECT_EQ(models::condition_versement::libelle(s.fixeCondition), "Sans condition");
        EXPECT_EQ(s.transportJour, 0);
        EXPECT_EQ(s.transportDevise, "CDF");
        EXPECT_EQ(models::indicateur_commercial::libelle(s.transportBase), "Visites");
        EXPECT_EQ(s.transportCondition, ConditionVersement::aucune);
        EXPECT_FALSE(s.transportDeborde || s.fixeDeborde || s.joursPropres);
        // Days count from 0 for Monday, so the default week runs from Monday to Friday.
        EXPECT_EQ(s.joursOuvres, (QList<int>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(s.produits.isEmpty());
        EXPECT_EQ(s.commissionDevise, "USD");
        EXPECT_EQ(s.objectifs, ObjectifsCommercial());
    }
}

TEST(SchemaCommercialTest, ReadsAStoredSchemeAndRoundTrips)
{
    // Holds values that reading has to normalise: a day given as 5.0, a target of 30.9, and a
    // product with neither identifier nor commission.
    const QVariantMap stored{
        {"salaireFixe", 250},
        {"salaireDevise", "USD"},
        {"fixeCondition", "integrale"},
        {"transportJour", 5000.5},
        {"transportDevise", "CDF"},
        {"transportBase", "ventes"},
        {"transportCondition", "prorata"},
        {"transportDeborde", true},
        {"fixeDeborde", false},
        {"joursPropres", true},
        {"joursOuvres", QVariantList{5.0, 6}},
        {"produits", QVariantList{QVariantMap{{"productId", "p1"}, {"nom", "Filtre"}, {"commission", 2}},
                                  QVariantMap{{"nom", "Hors catalogue"}}}},
        {"commissionDevise", "EUR"},
        {"objectifs", QVariantMap{{"ventesTrimestre", 30.9}, {"ventesAnnee", 120}, {"visitesJour", 13}}},
    };
    const SchemaCommercial s = SchemaCommercial::fromMap(stored);
    EXPECT_EQ(s.salaireFixe, 250.0);
    EXPECT_EQ(s.fixeCondition, ConditionVersement::integrale);
    EXPECT_EQ(s.transportJour, 5000.5);
    EXPECT_EQ(s.transportBase, IndicateurCommercial::ventes);
    EXPECT_EQ(s.transportCondition, ConditionVersement::prorata);
    EXPECT_TRUE(s.transportDeborde);
    EXPECT_TRUE(s.joursPropres);
    EXPECT_EQ(s.joursOuvres, (QList<int>{5, 6})); // Saturday and Sunday
    ASSERT_EQ(s.produits.size(), 2);
    EXPECT_EQ(s.produits.at(0), (ProduitCommissionne{"p1", "Filtre", 2}));
    // A product lacking its identifier and commission is kept, with an empty identifier and a rate
    // of 0, rather than dropped or refused.
    EXPECT_EQ(s.produits.at(1), (ProduitCommissionne{"", "Hors catalogue", 0}));
    // Targets are whole numbers, and the decimals are cut: 30.9 gives 30.
    EXPECT_EQ(s.objectifs.ventesTrimestre, 30);
    EXPECT_EQ(s.objectifs.ventesAnnee, 120);
    EXPECT_EQ(s.objectifs.visitesJour, 13); // read and written back, never edited here
    // The round trip compares two read schemes, not the stored map, because reading has already
    // changed it: 30.9 became 30 and missing targets were filled in.
    EXPECT_EQ(SchemaCommercial::fromMap(s.toMap()), s);

    // The commission currency is not the screen's to change: it survives any edit.
    const SchemaCommercial edite = s.copyWith(300.0, QStringLiteral("CDF"));
    EXPECT_EQ(edite.commissionDevise, "EUR");
    EXPECT_EQ(edite.salaireFixe, 300.0);
    // Checked on the written map as well, since that is where a currency lost in the copy would
    // overwrite the stored one.
    EXPECT_EQ(edite.toMap().value("commissionDevise"), "EUR");
}

TEST(SchemaCommercialTest, FlagsHoldOnlyForTheBooleanTrue)
{
    // Anything but the boolean true reads as false, and none of these values throws, unlike a
    // wrong kind in the other fields.
    for (const QVariant& v : {QVariant("true"), QVariant(1), QVariant(1.0), QVariant::fromValue(nullptr)}) {
        const SchemaCommercial s =
            SchemaCommercial::fromMap({{"transportDeborde", v}, {"fixeDeborde", v}, {"joursPropres", v}});
        EXPECT_FALSE(s.transportDeborde || s.fixeDeborde || s.joursPropres) << v.toString().toStdString();
    }
}

TEST(SchemaCommercialTest, AValueOfTheWrongKindFailsTheWholeRead)
{
    // Each row spoils a single key. Text is not parsed as a number, a boolean is not taken for
    // one, and a null inside joursOuvres fails although a null in place of the whole list gives
    // the default week. A condition code of 2 fails for not being text; an unknown text code does
    // not.
    const struct {
        const char* cle;
        QVariant valeur;
    } cas[] = {
        {"salaireFixe", "250"},
        {"transportJour", true},
        {"salaireDevise", 840},
        {"fixeCondition", 2},
        {"transportBase", QVariantMap()},
        {"joursOuvres", "0,1,2"},
        {"joursOuvres", QVariantList{0, "1"}},
        {"joursOuvres", QVariantList{0, QVariant::fromValue(nullptr)}},
        {"produits", QVariantList{"Filtre"}},
        {"produits", QVariantList{QVariantMap{{"commission", "2"}}}},
        {"produits", QVariantList{QVariantMap{{"productId", 7}}}},
        {"objectifs", QVariantList{30}},
        {"objectifs", QVariantMap{{"ventesAnnee", "120"}}},
    };
    for (const auto& c : cas) {
        // The label is the key alone, so rows sharing a key, such as the three for joursOuvres,
        // print the same name on failure.
        EXPECT_THROW(SchemaCommercial::fromMap({{c.cle, c.valeur}}), models::FormatError) << c.cle;
    }
}

TEST(SchemaCommercialTest, TheDefaultSchemeWritesItsFourteenKeysInOrder)
{
    // Order can only be checked on champs: toMap gives a QVariantMap, which sorts its keys.
    const models::ChampsEcrits champs = SchemaCommercial().champs();
    EXPECT_EQ(champs.keys(), (QList<QString>{"salaireFixe", "salaireDevise", "fixeCondition", "transportJour",
                                             "transportDevise", "transportBase", "transportCondition",
                                             "transportDeborde", "fixeDeborde", "joursPropres", "joursOuvres",
                                             "produits", "commissionDevise", "objectifs"}));
    // Enum values are written as their text codes, the same ones that depuis reads back.
    EXPECT_EQ(champs.value("fixeCondition"), "aucune");
    EXPECT_EQ(champs.value("transportBase"), "visites");
    EXPECT_EQ(champs.value("joursOuvres"), (QVariantList{0, 1, 2, 3, 4}));
    // The salary is written as a double even when it is 0, so its stored type does not depend on
    // the amount.
    EXPECT_EQ(champs.value("salaireFixe").typeId(), QMetaType::Double);

    const models::ChampsEcrits objectifs = ObjectifsCommercial().champs();
    EXPECT_EQ(objectifs.keys(), (QList<QString>{"visitesJour", "demosJour", "ventesJour", "demosSemaine", "ventesMois",
                                                "ventesTrimestre", "ventesSemestre", "ventesAnnee"}));
    for (const QString& cle : objectifs.keys())
        EXPECT_EQ(objectifs.value(cle), QVariant(0)) << cle.toStdString();
    // The targets are nested as a map of their own, equal to what ObjectifsCommercial writes by
    // itself.
    EXPECT_EQ(champs.value("objectifs").toMap(), ObjectifsCommercial().toMap());

    const ProduitCommissionne produit{"p1", "Filtre", 2.5};
    EXPECT_EQ(produit.champs().keys(), (QList<QString>{"productId", "nom", "commission"}));
    // The products are the twelfth argument of copyWith, after eleven left empty; a parameter
    // added before them would shift this call.
    const SchemaCommercial avecProduit = SchemaCommercial().copyWith({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                                                     QList<ProduitCommissionne>{produit});
    EXPECT_EQ(avecProduit.toMap().value("produits"),
              (QVariantList{QVariantMap{{"productId", "p1"}, {"nom", "Filtre"}, {"commission", 2.5}}}));
}

TEST(SchemaCommercialTest, AnUnknownOrMissingCodeGivesTheFirstValue)
{
    using models::condition_versement::depuis;
    // Codes match exactly, including case: "Moitie" is unknown while "moitie" is not. "total" is
    // unknown here too, although conditionEnClair below has a wording for it.
    const struct {
        std::optional<QString> code;
        ConditionVersement attendue;
    } conditions[] = {
        {std::nullopt, ConditionVersement::aucune}, {QStringLiteral(""), ConditionVersement::aucune},
        {QStringLiteral("total"), ConditionVersement::aucune}, {QStringLiteral("Moitie"), ConditionVersement::aucune},
        {QStringLiteral("moitie"), ConditionVersement::moitie}, {QStringLiteral("integrale"), ConditionVersement::integrale},
        {QStringLiteral("prorata"), ConditionVersement::prorata},
    };
    for (const auto& c : conditions)
        EXPECT_EQ(depuis(c.code), c.attendue) << c.code.value_or("(aucun)").toStdString();

    EXPECT_EQ(models::indicateur_commercial::depuis(std::nullopt), IndicateurCommercial::visites);
    EXPECT_EQ(models::indicateur_commercial::depuis(QStringLiteral("appels")), IndicateurCommercial::visites);
    EXPECT_EQ(models::indicateur_commercial::depuis(QStringLiteral("demos")), IndicateurCommercial::demos);
    // The fallback holds through fromMap as well, so a scheme with an unfamiliar code still loads,
    // with no condition on the fixed salary.
    EXPECT_EQ(SchemaCommercial::fromMap({{"fixeCondition", "total"}}).fixeCondition, ConditionVersement::aucune);
}

TEST(SchemaCommercialTest, EachConditionIsWordedInPlainFrench)
{
    // The name of the indicator and the overflow flag show only in the "prorata" wording: the name
    // goes into the sentence, and the flag chooses between counting the excess and stopping at the
    // target. The empty code reads like "aucune".
    const struct {
        const char* code;
        const char* nom;
        bool deborde;
        const char* attendu;
    } cas[] = {
        {"moitie", "visites", false, "entier dès la moitié de l'objectif, rien en dessous"},
        {"total", "visites", false, "entier seulement si l'objectif est atteint"},
        // The code the scheme stores for "Tout ou rien" reads the same.
        {"integrale", "ventes", false, "entier seulement si l'objectif est atteint"},
        {"prorata", "visites", true, "au prorata des visites du jour, dépassement compris"},
        {"prorata", "ventes", false, "au prorata des ventes du jour, plafonné à l'objectif"},
        {"aucune", "visites", false, "sans condition"},
        {"", "visites", false, "sans condition"},
    };
    for (const auto& c : cas) {
        // The expected texts hold accented letters in plain char arrays, so they are decoded as
        // UTF-8 before the comparison.
        EXPECT_EQ(models::conditionEnClair(c.code, c.nom, c.deborde), QString::fromUtf8(c.attendu)) << c.code;
    }
}
