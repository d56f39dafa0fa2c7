/*
 * Checks the figures of the ads report: how numbers are written, how the getters of AdPerf compute
 * a measure, and how the currency and the order of the lines are chosen. A value that cannot be
 * computed is none, not 0, and much of the file marks where that line runs.
 */
#include "ads/models/ad_measures.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace zerya::models;

namespace {

// Only margin and spend are set, the two parts of net profit; the identifier is what the tests
// compare after sorting.
AdPerf adMeasuresLine(const QString& id, double marge, double depense, const QString& devise = QStringLiteral("USD"))
{
    AdPerf l;
    l.sourceId = id;
    l.marge.insert(devise, marge);
    l.depense.insert(devise, depense);
    return l;
}

} // namespace

TEST(AdMeasures, NumberFormats)
{
    // n() writes decimals as soon as the value is not whole, so 2.999 gives "3,00", while
    // montantCourt() drops a decimal that rounds to zero and gives "3". From 1000 on the short
    // form always keeps one, as in "1,0k". Halves round away from zero, -0.25 to "-0,3", and a
    // negative that rounds to zero loses its sign.
    const struct {
        double value;
        const char* n;
        const char* court;
    } cases[] = {
        {1500, "1500", "1,5k"},      {12.5, "12,50", "12,5"},     {2, "2", "2"},
        {2.5, "2,50", "2,5"},        {-0.25, "-0,25", "-0,3"},    {2.999, "3,00", "3"},
        {1000, "1000", "1,0k"},      {999.6, "999,60", "999,6"},  {2500, "2500", "2,5k"},
        {1500000, "1500000", "1,5M"}, {-2000, "-2000", "-2,0k"}, {999, "999", "999"},
        {0.005, "0,01", "0"},        {-0.004, "0,00", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(n(c.value), QString::fromUtf8(c.n));
        EXPECT_EQ(montantCourt(c.value), QString::fromUtf8(c.court));
    }
}

TEST(AdMeasures, ValuesOfAMeasureInItsUnit)
{
    // Percentages are whole numbers with halves rounded up, so 12.5 reads "13 %"; amounts and
    // ratios have two decimals when they are not whole.
    const struct {
        Mesure mesure;
        double value;
        const char* text;
    } cases[] = {
        {Mesure::profit, 1500, "1 500 USD"}, {Mesure::contacts, 12, "12"},   {Mesure::conversion, 25.4, "25 %"},
        {Mesure::conversion, 12.5, "13 %"}, {Mesure::roas, 1.5, "×1,50"},   {Mesure::panier, 12.5, "12,50 USD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(libelle(c.mesure).toStdString());
        EXPECT_EQ(fmt(c.value, c.mesure, QStringLiteral("USD")), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(std::size(kMesures), 13u);
    EXPECT_EQ(libelle(kMesures[0]), QStringLiteral("Profit net"));
    EXPECT_EQ(libelle(Forme::ligne), QStringLiteral("Courbe"));
}

TEST(AdMeasures, LineGettersAndTheirNoneCases)
{
    // Mixes well-typed and badly typed values, since reading skips what it cannot use instead of
    // failing. A fractional count is cut, not rounded: 10.9 contacts become 10.
    AdPerf l = AdPerf::fromMap({{"sourceId", "ad-1"},
                                {"titre", "  Promo  "},
                                {"declaree", "true"},
                                {"depense", QVariantMap{{"USD", 50}, {"CDF", "12"}}},
                                {"ca", QVariantMap{{"USD", 200.0}}},
                                {"marge", QVariantMap{{"USD", 0}}},
                                {"contacts", 10.9},
                                {"ventes", 4},
                                {"enAttente", "3"}});
    EXPECT_FALSE(l.declaree) << "only a stored true declares";
    EXPECT_EQ(l.depense, (Montants{{"USD", 50.0}})) << "a text amount is dropped";
    EXPECT_EQ(l.contacts, 10);
    EXPECT_EQ(l.enAttente, 0) << "a text is no number";
    EXPECT_EQ(l.libelle(), QStringLiteral("Promo"));
    EXPECT_EQ(l.profitNet("USD"), -50.0) << "no margin but a spend is a loss";
    // Traced from the map: 200 / 50 is 4, 50 / 10 contacts is 5, 50 / 4 sales is 12.5, 200 / 4 is
    // 50, and 4 of 10 is 40 %.
    EXPECT_EQ(l.roas("USD"), 4.0);
    EXPECT_EQ(l.coutParContact("USD"), 5.0);
    EXPECT_EQ(l.coutParVente("USD"), 12.5);
    EXPECT_EQ(l.panierMoyen("USD"), 50.0);
    EXPECT_EQ(l.conversion(), 40.0);
    // In a currency the line lacks.
    EXPECT_EQ(l.profitNet("EUR"), std::nullopt);
    EXPECT_EQ(l.roas("EUR"), std::nullopt);
    EXPECT_EQ(l.coutParContact("EUR"), std::nullopt);
    EXPECT_EQ(l.coutParVente("EUR"), std::nullopt);
    // Sales are counted without regard to currency, so the basket is 0 / 4 = 0 and not none. The
    // cost measures above have no spend in EUR to start from.
    EXPECT_EQ(l.panierMoyen("EUR"), 0.0);
    EXPECT_EQ(valeur(l, Mesure::ca, "EUR"), 0.0) << "amounts are never none";

    // The spend is a list where a map is expected, which reads as no amounts. With no contacts and
    // no sales, both divisions have a zero divisor and give none.
    const AdPerf empty = AdPerf::fromMap({{"depense", QVariantList{1}}});
    EXPECT_TRUE(empty.depense.isEmpty());
    EXPECT_EQ(empty.conversion(), std::nullopt);
    EXPECT_EQ(empty.panierMoyen("USD"), std::nullopt);
    EXPECT_EQ(empty.nomAffiche(), QStringLiteral("Sans nom"));
}

TEST(AdMeasures, CurrenciesShownLinesAndInvestment)
{
    AdPerf cdf = adMeasuresLine("b", 100, 40, "CDF");
    // EUR occurs only among the amounts received, which shows that the currencies of the report
    // are not taken from margin and spend alone.
    cdf.encaisse.insert("EUR", 5);
    const QList<AdPerf> onlyCdf{adMeasuresLine("a", 10, 0, "CDF")};
    EXPECT_EQ(deviseRetenue(QString(), devisesDuRapport(onlyCdf)), QStringLiteral("CDF"));
    EXPECT_EQ(deviseRetenue(QString(), devisesDuRapport({})), QStringLiteral("USD"));
    QList<AdPerf> lines{adMeasuresLine("none", 0, 0), adMeasuresLine("loss", 0, 50), adMeasuresLine("gain", 80, 20), cdf};
    EXPECT_EQ(devisesDuRapport(lines), (QStringList{"CDF", "EUR", "USD"}));
    EXPECT_EQ(deviseRetenue("USD", devisesDuRapport(lines)), QStringLiteral("USD"));
    // A currency missing from the report is replaced by the first of the sorted list. USD is the
    // fallback only when the report has no currency at all.
    EXPECT_EQ(deviseRetenue("XAF", devisesDuRapport(lines)), QStringLiteral("CDF"));

    const auto ids = [](const QList<AdPerf>& shown) {
        QStringList out;
        for (const AdPerf& l : shown)
            out << l.sourceId;
        return out;
    };
    // In USD: gain 60, loss -50, then the two without a net profit.
    const QStringList profit = ids(lignesAffichees(lines, QString(), Mesure::profit, "USD"));
    EXPECT_EQ(profit.mid(0, 2), (QStringList{"gain", "loss"}));
    // Compared as a set, because the order among lines without a value is not part of the rule.
    EXPECT_EQ(QSet<QString>(profit.cbegin() + 2, profit.cend()), (QSet<QString>{"none", "b"}));
    EXPECT_EQ(ids(lignesAffichees(lines, "loss", Mesure::profit, "USD")), QStringList{"loss"});

    // Investment is kept apart from spend. Lines without any add nothing, so the total is 30 +
    // 12.5.
    lines[1].investissement.insert("USD", 30);
    lines[2].investissement.insert("USD", 12.5);
    EXPECT_EQ(totalInvestissement(lines, "USD"), 42.5);
}
