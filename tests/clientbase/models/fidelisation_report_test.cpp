#include "clientbase/models/fidelisation_report.h"

#include <gtest/gtest.h>

using zerya::models::BrevloRow;
using zerya::models::FidelisationReport;
using zerya::models::FidelisationRow;

TEST(FidelisationReport, AnEmptyMapIsTheEmptyReport)
{
    const FidelisationReport r = FidelisationReport::fromMap({});
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.renewalRevenue, 0);
    EXPECT_FALSE(r.exactDays.has_value());
    EXPECT_FALSE(r.healthRate().has_value());
}

TEST(FidelisationReport, ReadsCountsListsAndTheSchedule)
{
    const QVariantMap row{{"id", "c1"}, {"name", "Awa"}, {"days", 3.7}, {"phone", "243810000001"}};
    const FidelisationReport r = FidelisationReport::fromMap({
        {"tracked", 10},
        {"aJour", 6.9},
        {"expiringSoon", QVariantList{row, "pas une ligne", 4}},
        {"renewalRevenue", 125.5},
        {"byProduit", QVariantList{QVariantMap{{"produit", "Dosra Pro"}, {"count", 2}}}},
        {"echelons", QVariantList{QVariantMap{{"cle", "J-5"}, {"titre", "Cinq jours avant"}}}},
        {"echeancier", QVariantMap{{"J-5", QVariantList{row}}, {"J+3", "rien"}}},
        {"exactDays", -2},
    });
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(r.tracked, 10);
    EXPECT_EQ(r.aJour, 6);
    ASSERT_EQ(r.expiringSoon.size(), 1);
    const FidelisationRow& first = r.expiringSoon.first();
    EXPECT_EQ(first.id, "c1");
    EXPECT_EQ(first.days, 3);
    EXPECT_EQ(first.entreprise, "");
    EXPECT_EQ(r.renewalRevenue, 125.5);
    ASSERT_EQ(r.byProduit.size(), 1);
    EXPECT_EQ(r.byProduit.first().count, 2);
    EXPECT_EQ(r.byProduit.first().revenue, 0);
    ASSERT_EQ(r.echelons.size(), 1);
    EXPECT_EQ(r.echelons.first().titre, "Cinq jours avant");
    EXPECT_EQ(r.echelons.first().action, "");
    EXPECT_EQ(r.echeancier.value("J-5").size(), 1);
    EXPECT_TRUE(r.echeancier.contains("J+3"));
    EXPECT_TRUE(r.echeancier.value("J+3").isEmpty());
    EXPECT_EQ(r.exactDays, -2);
}

TEST(FidelisationReport, HealthRateIsAPercentWithOneDecimal)
{
    struct Case {
        int tracked, aJour, expireSoon;
        std::optional<double> rate;
    };
    const Case cases[] = {
        {0, 0, 0, std::nullopt},
        {3, 1, 0, 33.3},
        {3, 2, 0, 66.7},
        {8, 4, 3, 87.5},
        {7, 7, 0, 100.0},
    };
    for (const Case& c : cases) {
        FidelisationReport r;
        r.tracked = c.tracked;
        r.aJour = c.aJour;
        r.expireSoon = c.expireSoon;
        EXPECT_EQ(r.healthRate(), c.rate) << c.tracked << " " << c.aJour;
    }
}

TEST(BrevloRow, OnlyTheBooleanTrueMeansADosraAccount)
{
    const QVariant dosra[] = {true, "true", 1, QVariant(), false};
    const bool expected[] = {true, false, false, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(BrevloRow::fromMap({{"nom", "Kin Shop"}, {"dosra", dosra[i]}}).dosra, expected[i]) << i;
    EXPECT_EQ(BrevloRow::fromMap({}).depuis, "");
}
