#include "common/models/montant_texte.h"

#include "base/ordered_map.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;

namespace {

// A sum held in several currencies: each one written as the single amounts
// are, in the map's own order (an OrderedMap keeps the first met first).
TEST(MontantTexte, SumsPerCurrencyJoined)
{
    const OrderedMap<QString, double> deux{{QStringLiteral("USD"), 150}, {QStringLiteral("CDF"), 20000.5}};
    EXPECT_EQ(montantsTexte(deux), QStringLiteral("150 USD + 20 000,50 CDF"));
    EXPECT_EQ(montantsTexte(deux, QStringLiteral(" · ")), QStringLiteral("150 USD · 20 000,50 CDF"));
    const QMap<QString, double> triee{{QStringLiteral("USD"), 12.5}, {QStringLiteral("CDF"), -1500}};
    EXPECT_EQ(montantsTexte(triee), QStringLiteral("-1 500 CDF + 12,50 USD"));
    EXPECT_EQ(montantsTexte(OrderedMap<QString, double>{}), QString());
    EXPECT_EQ(montantsTexte(QMap<QString, double>{}), QString());
}

TEST(MontantTexte, ShortFormOfChartAxes)
{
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
