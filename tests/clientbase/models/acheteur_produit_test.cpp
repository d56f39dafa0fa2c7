/*
 * Checks how buyers and follow-up marks are read from loose maps, and the wording derived from
 * them. Missing values get defaults, while a value of the wrong kind is either an error or an
 * absence depending on the field. The current moment is passed in where a text depends on it, so
 * the results do not change with the day the tests run.
 */
#include "clientbase/models/acheteur_produit.h"
#include "clientbase/models/suivi_produit.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using zerya::models::AcheteurProduit;
using zerya::models::EtatSuivi;
using zerya::models::JalonSuivi;
using zerya::models::SuiviProduit;

TEST(AcheteurProduitFromMap, ReadsTheBuyerWithItsDefaults)
{
    // With no quantity given, a buyer counts for 1 and not 0.
    const AcheteurProduit none = AcheteurProduit::fromMap({});
    EXPECT_EQ(none.qte, 1);
    EXPECT_FALSE(none.boughtAt.has_value());
    EXPECT_EQ(none.cleSuivi(QStringLiteral("p1")), "") << "no client file, no mark";

    const AcheteurProduit a = AcheteurProduit::fromMap({{"conversationId", "c1"},
                                                        {"operationId", "o1"},
                                                        {"name", "Awa"},
                                                        {"qte", 3.9},
                                                        {"boughtAtMs", 1'766'000'000'000.0},
                                                        {"idmClient", "D-1"}});
    // The fraction is cut, not rounded: 3.9 gives 3.
    EXPECT_EQ(a.qte, 3);
    ASSERT_TRUE(a.boughtAt.has_value());
    // The moment arrives as a double, which holds a whole number of this size exactly, so no
    // millisecond is lost.
    EXPECT_EQ(a.boughtAt->toMSecsSinceEpoch(), 1'766'000'000'000);
    EXPECT_EQ(a.boughtAt->timeSpec(), Qt::LocalTime);
    // The same conversation__product form as the ids of the stored marks, which is what lets a
    // buyer be matched with its mark.
    EXPECT_EQ(a.cleSuivi(QStringLiteral("p1")), "c1__p1");
    EXPECT_EQ(a.idmClient, "D-1");

    // Zero stands for no purchase date, not for the start of 1970. Text is refused in both fields,
    // even "2", which could be converted.
    EXPECT_FALSE(AcheteurProduit::fromMap({{"boughtAtMs", 0}}).boughtAt.has_value());
    EXPECT_THROW(AcheteurProduit::fromMap({{"qte", "2"}}), zerya::models::FormatError);
    EXPECT_THROW(AcheteurProduit::fromMap({{"boughtAtMs", "hier"}}), zerya::models::FormatError);
}

TEST(AcheteurProduitEcheance, ReadsTheSubscriptionEnd)
{
    // Late in the evening on purpose: ten past midnight the next day is only 40 minutes away, yet
    // must count as one day.
    const QDateTime now(QDate(2026, 6, 15), QTime(23, 30));
    auto dans = [&](int days) { return now.date().addDays(days).toString(Qt::ISODate); };
    struct Case {
        QString fin;
        std::optional<int> jours;
        // Null means no wording is expected, which goes with a day count that is absent too.
        const char* texte;
    };
    // Days are spelled out up to 60, then months take over. 61 days reads as 2 months and 75 as 3,
    // which fits months of 30 days rounded to the nearest: 2.03 and 2.5.
    const Case cases[] = {
        {"", std::nullopt, nullptr},
        {"bientôt", std::nullopt, nullptr},
        {dans(1), 1, "abonnement expire demain"},
        {dans(0), 0, "abonnement expire aujourd'hui"},
        {dans(-1), -1, "abonnement expiré hier"},
        {dans(-2), -2, "abonnement expiré depuis 2 jours"},
        {dans(60), 60, "abonnement expire dans 60 jours"},
        {dans(61), 61, "abonnement expire dans 2 mois"},
        {dans(75), 75, "abonnement expire dans 3 mois"},
        // A date-time counts by its local calendar day, not by 24-hour spans.
        {QDateTime(now.date().addDays(1), QTime(0, 10)).toUTC().toString(Qt::ISODate), 1, "abonnement expire demain"},
    };
    for (const Case& c : cases) {
        AcheteurProduit a;
        a.subscriptionEnd = c.fin;
        EXPECT_EQ(a.joursAvantEcheance(now), c.jours) << c.fin.toStdString();
        // A null pointer must become an absent value here, because an empty text would not equal
        // it.
        EXPECT_EQ(a.echeance(now), c.texte ? std::optional<QString>(QString::fromUtf8(c.texte)) : std::nullopt)
            << c.fin.toStdString();
    }
}

TEST(SuiviProduitFromMap, KeepsOnlyTheFiveStates)
{
    // The open flag is true each time, so it is the state alone that rejects the mark. A number is
    // rejected like an unknown word, without an exception.
    for (const QVariant& etat : {QVariant(), QVariant(""), QVariant("fini"), QVariant(1)})
        EXPECT_FALSE(SuiviProduit::fromMap({{"etat", etat}, {"ouvert", true}}).has_value()) << etat.toString().toStdString();

    QStringList cles;
    QList<bool> ouverts;
    for (const EtatSuivi e : EtatSuivi::valeurs()) {
        cles << e.cle();
        ouverts << e.ouvert();
        // Each key must lead back to its own state, since the key is the form kept in the
        // documents.
        EXPECT_EQ(EtatSuivi::depuisCle(e.cle()), e);
    }
    EXPECT_EQ(cles, (QStringList{"ok", "pas_demarre", "difficulte", "injoignable", "abandon"}));
    EXPECT_EQ(ouverts, (QList<bool>{false, true, true, true, false}));
    const QColor hint(Qt::gray);
    // The abandoned state has no colour of its own and takes the one the caller passes, while the
    // ok state ignores it.
    EXPECT_EQ(EtatSuivi(EtatSuivi::abandon).couleur(hint), hint);
    EXPECT_EQ(EtatSuivi(EtatSuivi::ok).couleur(hint), QColor::fromRgba(0xFF43A047));
}

TEST(SuiviProduitLibelle, NamesTheStateTheAuthorAndWhen)
{
    // Noon in UTC, with the mark exactly one day earlier, gives "hier" once both are seen as local
    // days.
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    const std::optional<SuiviProduit> s = SuiviProduit::fromMap(
        {{"etat", "pas_demarre"}, {"by", "Awa"}, {"at", now.addDays(-1).toString(Qt::ISODateWithMs)}});
    ASSERT_TRUE(s.has_value());
    ASSERT_TRUE(s->at.has_value());
    EXPECT_EQ(s->at->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(s->libelle(now), QStringLiteral("\U0001F7E1 Pas encore démarré — Awa, hier"));

    // A moment that is not text has no date here.
    const std::optional<SuiviProduit> sansDate = SuiviProduit::fromMap({{"etat", "ok"}, {"at", now}});
    ASSERT_TRUE(sansDate.has_value());
    // The date is given as a date-time and not as text, so the label calls it unknown. The mark
    // itself is still accepted.
    EXPECT_EQ(sansDate->libelle(now), QStringLiteral("\U0001F7E2 Tout va bien, date inconnue"));
}

TEST(JalonSuiviCode, IsJPlusTheDays)
{
    // The label is "Aujourd'hui" but the code is J+0, so the code comes from the number of days
    // and not from the label.
    EXPECT_EQ((JalonSuivi{0, "Aujourd'hui"}.code()), "J+0");
    EXPECT_EQ((JalonSuivi{15, "J+15"}.code()), "J+15");
}
