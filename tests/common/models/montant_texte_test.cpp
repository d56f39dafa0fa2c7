/*
 * Pins how amounts are written for French readers: one amount with its currency, a sum per
 * currency joined into one text, and the short form of chart axes. Whole strings are compared, so
 * separators and spaces count.
 */
#include "common/models/montant_texte.h"

#include "base/ordered_map.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;

namespace {

TEST(MontantTexte, OneAmountTheFrenchWay)
{
    // Cents show only when the rounded amount has some, and then with two digits: 12.5 gives 12,50
    // but 12.004 gives 12. Rounding comes before the sign, so -0.001 is 0 without a minus.
    const struct {
        double amount;
        const char* currency;
        const char* text;
    } money[] = {
        // French: a comma, thousands grouped by a space.
        {1500, "USD", "1 500 USD"},  {12.5, "EUR", "12,50 EUR"}, {0.1 + 0.2, "USD", "0,30 USD"},
        {1234567.5, "CDF", "1 234 567,50 CDF"}, {-3.5, "USD", "-3,50 USD"}, {5, "", "5"},
        {-0.001, "USD", "0 USD"}, {12.004, "", "12"}, {999.999, "", "1 000"}, {-1500, "", "-1 500"},
    };
    for (const auto& m : money)
        EXPECT_EQ(montantTexte(m.amount, QString::fromUtf8(m.currency)), QString::fromUtf8(m.text)) << m.text;
}

// A sum held in several currencies: each one written as the single amounts
// are, in the map's own order (an OrderedMap keeps the first met first).
TEST(MontantTexte, SumsPerCurrencyJoined)
{
    const OrderedMap<QString, double> deux{{QStringLiteral("USD"), 150}, {QStringLiteral("CDF"), 20000.5}};
    EXPECT_EQ(montantsTexte(deux), QStringLiteral("150 USD + 20 000,50 CDF"));
    EXPECT_EQ(montantsTexte(deux, QStringLiteral(" · ")), QStringLiteral("150 USD · 20 000,50 CDF"));
    // A QMap sorts its keys, so CDF comes out first although USD was given first.
    const QMap<QString, double> triee{{QStringLiteral("USD"), 12.5}, {QStringLiteral("CDF"), -1500}};
    EXPECT_EQ(montantsTexte(triee), QStringLiteral("-1 500 CDF + 12,50 USD"));
    EXPECT_EQ(montantsTexte(OrderedMap<QString, double>{}), QString());
    EXPECT_EQ(montantsTexte(QMap<QString, double>{}), QString());
}

TEST(MontantTexte, ShortFormOfChartAxes)
{
    // The suffix follows the rounded value: 999.96 rounds to 1000.0 and becomes 1,0k, and 999999
    // becomes 1,0M instead of 1000,0k.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},          {1, "1"},           {999, "999"},       {999.5, "999,5"},  {0.25, "0,3"},
        {0.75, "0,8"},     {-0.04, "0"},       {999.96, "1,0k"},   {1000, "1,0k"},    {1250, "1,3k"},
        {12000, "12,0k"},  {-2000, "-2,0k"},   {-2500, "-2,5k"},   {999999, "1,0M"},  {2500000, "2,5M"},
        {-1500000, "-1,5M"},
    };
    for (const auto& [montant, texte] : cases)
        EXPECT_EQ(montantCourt(montant), QString::fromUtf8(texte)) << montant;
}

} // namespace
