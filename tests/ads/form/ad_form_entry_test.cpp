/*
 * Checks the free functions behind the spend and campaign entry forms: a typed amount, the bounds
 * and length of a period, sums per currency, category labels, the naming of a received ad and the
 * duplicate check. Most tests walk a table of inputs and expected results and print the input on
 * failure, so the failing row can be found. Texts are compared literally, down to French decimals,
 * accents and separators, so a change of wording in the models has to be repeated here. The tests
 * share no state, and most spends come from adFormEntrySpend.
 */
#include "ads/models/ad_campaign_entry.h"
#include "ads/models/ad_spend_entry.h"

#include <gtest/gtest.h>

#include <QVariantMap>

using namespace zerya;
using models::AdSpend;

namespace {

// Leaves endAt unset, so the result is a one-day spend at local midnight on 1 June 2026. A test
// that needs a period or another day sets endAt or at afterwards.
AdSpend adFormEntrySpend(double montant, const QString& devise, const QString& categorie = {})
{
    AdSpend s;
    s.at = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    s.montant = montant;
    s.devise = devise;
    s.categorie = categorie;
    return s;
}

} // namespace

TEST(AdSpendEntry, TheAmountTypedIsAPositiveNumber)
{
    // Comma and point are both decimal marks, and a space inside the number is dropped, so "1 500"
    // reads as 1500. Zero, negatives, words and blanks give no value at all rather than 0.
    const struct {
        const char* typed;
        std::optional<double> read;
    } cases[] = {
        {"12,5", 12.5}, {" 12.5 ", 12.5}, {"300", 300.0}, {"1 500", 1500.0},
        {"0", std::nullopt}, {"-5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::montantDepenseSaisi(QString::fromUtf8(c.typed)), c.read) << c.typed;
}

TEST(AdSpendEntry, APeriodCountsItsDaysAndEndsAtTheLastSecond)
{
    const QDate juin1(2026, 6, 1);
    const QDate juin30(2026, 6, 30);
    const QDateTime debut(juin1, QTime(0, 0));
    EXPECT_EQ(models::finDePeriode(juin30), QDateTime(juin30, QTime(23, 59, 59)));
    // QDateTime equality compares instants whatever their time spec, so local time has to be
    // checked on its own.
    EXPECT_EQ(models::finDePeriode(juin30).timeSpec(), Qt::LocalTime);

    // The count is the whole days elapsed plus one, so both end days count. From 1 June 00:00 to
    // 30 June 23:59:59 is 29 whole days, hence 30, and an end at 30 June 00:00 gives the same.
    // From 14:00 to 13:00 the next day is 23 hours, no whole day, hence 1.
    const struct {
        QDateTime du;
        QDateTime au;
        int jours;
    } cases[] = {
        {debut, models::finDePeriode(juin30), 30},
        {debut, QDateTime(juin30, QTime(0, 0)), 30},
        {debut, debut, 1},
        {debut, debut.addDays(-3), 1},                                     // an end before the start
        {QDateTime(juin1, QTime(14, 0)), QDateTime(juin1.addDays(1), QTime(13, 0)), 1}, // not a whole day
        {debut, debut.addYears(20), 4001},                                 // held to 4 000 days, plus one
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::joursDePeriode(c.du, c.au), c.jours) << c.du.toString().toStdString() << " → " << c.au.toString().toStdString();

    // Switching to a period proposes 30 days; a later start moves the end.
    EXPECT_EQ(models::finEnPeriode(debut, debut), debut.addDays(29));
    // An end already later than the start is kept. The proposal above adds 29 days, not 30,
    // because the first day counts too.
    EXPECT_EQ(models::finEnPeriode(debut, debut.addDays(3)), debut.addDays(3));
    // An end left behind by a later start is pulled up to that start, here day 40 instead of day
    // 29; an end still after the start is untouched.
    EXPECT_EQ(models::finApresDebut(debut.addDays(40), debut.addDays(29)), debut.addDays(40));
    EXPECT_EQ(models::finApresDebut(debut, debut.addDays(29)), debut.addDays(29));
}

TEST(AdSpendEntry, SumsPerCurrencyInTheOrderTheyFirstOccur)
{
    // Newest first, as listed: the CDF spend is the newest.
    const QList<AdSpend> charges{adFormEntrySpend(900, "CDF"), adFormEntrySpend(50, "USD"),
                                 adFormEntrySpend(100, "USD")};
    // The two USD spends merge into one entry, 50 + 100 = 150, which stands where USD first
    // occurs.
    EXPECT_EQ(models::sommesParDevise(charges),
              (QList<models::SommeDevise>{{"CDF", 900}, {"USD", 150}}));
    EXPECT_EQ(models::texteSommes(models::sommesParDevise(charges)), QStringLiteral("900 CDF · 150 USD"));
    EXPECT_EQ(models::texteSommes(models::sommesParDevise({adFormEntrySpend(0.1, "USD"), adFormEntrySpend(0.2, "USD")})),
              QStringLiteral("0,30 USD"))
        << "counted in cents";
    // No spend gives no entry, rather than a zero in some default currency.
    EXPECT_TRUE(models::sommesParDevise({}).isEmpty());

    // Amounts with cents show two decimals, while whole ones, such as 900 CDF above, show none.
    EXPECT_EQ(models::texteSommes(models::sommesParDevise({adFormEntrySpend(1500.5, "USD")})),
              QStringLiteral("1 500,50 USD"));
}

TEST(AdSpendEntry, CategoriesAndTheLinesOfASpend)
{
    const QMap<QString, QString> fetched{{"Publicité", "investissement"}, {"Loyer", "charge"}, {"Boosts", "charge"}};
    // Lookups through this map ignore case and surrounding spaces, so " PUBLICITÉ " finds
    // "Publicité". A name it lacks, such as a category since removed, counts as a plain charge.
    const QMap<QString, QString> natures = models::naturesParNom(fetched);
    EXPECT_EQ(models::postesTries(fetched), (QStringList{"Boosts", "Loyer", "Publicité"}));
    const struct {
        const char* categorie;
        bool invest;
    } cases[] = {{"Publicité", true}, {" PUBLICITÉ ", true}, {"Loyer", false}, {"", false}, {"Retirée", false}};
    for (const auto& c : cases)
        EXPECT_EQ(models::estInvestissement(QString::fromUtf8(c.categorie), natures), c.invest) << c.categorie;
    EXPECT_EQ(models::texteEntreePoste("Publicité", natures), QStringLiteral("Publicité — investissement"));
    EXPECT_EQ(models::texteEntreePoste("Inconnu", natures), QStringLiteral("Inconnu — charge"));

    AdSpend periode = adFormEntrySpend(300, "USD", " Publicité ");
    periode.endAt = models::finDePeriode(QDate(2026, 6, 30));
    EXPECT_EQ(models::sousTitreDepense(periode), QStringLiteral("du 01/06/2026 au 30/06/2026 (30 j) · Publicité"));
    AdSpend jour = adFormEntrySpend(10, "USD");
    // The hour is set to show that it stays out of the subtitle; without endAt and category only
    // the date is left.
    jour.at = QDateTime(QDate(2025, 3, 5), QTime(14, 30));
    EXPECT_EQ(models::sousTitreDepense(jour), QStringLiteral("05/03/2025"));
}

TEST(AdCampaignEntry, AReceivedAdIsNamedAndOffered)
{
    // The three ads step through the fallback for a label: the name, then the headline if the name
    // is empty, then the identifier, which may be stored as a number.
    const QVariantMap nomme{{"sourceId", "120"}, {"name", "Soldes"}, {"headline", "Promo"}, {"count", 12}};
    const QVariantMap titre{{"sourceId", "121"}, {"name", ""}, {"headline", "Promo"}, {"count", 1.0}};
    const QVariantMap nu{{"sourceId", qint64(122)}};
    EXPECT_EQ(models::libelleAnnonce(nomme), QStringLiteral("Soldes"));
    EXPECT_EQ(models::libelleAnnonce(titre), QStringLiteral("Promo"));
    EXPECT_EQ(models::libelleAnnonce(nu), QStringLiteral("122"));
    EXPECT_EQ(models::texteChoixAnnonce(nomme), QStringLiteral("Soldes  ·  12 contact(s)"));
    EXPECT_EQ(models::texteChoixAnnonce(titre), QStringLiteral("Promo  ·  1 contact(s)"));

    const QVariantMap avecVille{{"sourceId", "120"}, {"name", "Soldes"}, {"city", "Kolwezi"}};
    // The picked identifier replaces whatever was there, while name and city are filled only if
    // blank; a name of spaces counts as blank.
    const struct {
        models::SaisieAnnonce avant;
        models::SaisieAnnonce apres;
    } cases[] = {
        {{"", "", ""}, {"120", "Soldes", "Kolwezi"}},
        {{"999", "Mon nom", "Likasi"}, {"120", "Mon nom", "Likasi"}}, // typed name and chosen branch stay
        {{"", "   ", ""}, {"120", "Soldes", "Kolwezi"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::choisirAnnonce(c.avant, avecVille), c.apres) << c.avant.nom.toStdString();
}

TEST(AdCampaignEntry, OnlyTheIdentifierThisFormSavedSkipsTheDuplicateCheck)
{
    // A form that has saved nothing yet checks each identifier. After a save only that same
    // identifier, compared without surrounding spaces, is let through.
    const struct {
        const char* enregistre;
        const char* identifiant;
        bool verifier;
    } cases[] = {{"", "120", true}, {"120", "120", false}, {"120", " 120 ", false}, {"120", "121", true}};
    for (const auto& c : cases)
        EXPECT_EQ(models::doublonAVerifier(c.enregistre, c.identifiant), c.verifier)
            << c.enregistre << " / " << c.identifiant;

    models::AdCampaign existante;
    existante.name = " Soldes ";
    existante.city = " Kolwezi ";
    // Only the start of the message is compared, so the advice that follows can be reworded. Name
    // and city are shown trimmed.
    EXPECT_TRUE(models::texteDoublon("120", existante)
                    .startsWith(QStringLiteral("L'identifiant 120 appartient déjà à « Soldes » (Kolwezi).\n\nUne annonce")));
    existante.name.clear();
    existante.city.clear();
    EXPECT_TRUE(models::texteDoublon("120", existante)
                    .startsWith(QStringLiteral("L'identifiant 120 appartient déjà à une campagne sans nom.\n\n")));
}
