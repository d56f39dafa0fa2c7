/*
 * Tests the reading of a retention report and the health rate worked out from it. The reader has
 * two levels of strictness: a wrong kind for a single value gives a default, while a wrong kind
 * for a whole list or for the schedule throws FormatError. Inside a good list, entries that are
 * not maps are skipped. Tables of JSON cases go through frtJson, so the reader sees the kinds of
 * values that parsed JSON really gives.
 */
#include "clientbase/models/fidelisation_report.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using zerya::models::BrevloRow;
using zerya::models::FidelisationReport;
using zerya::models::FidelisationRow;
using zerya::models::FormatError;

namespace {

// Malformed JSON would give an empty map here, and so an empty report rather than an error. Check
// the syntax of a new case with care, since one that expects defaults would pass for the wrong
// reason.
QVariantMap frtJson(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).toVariant().toMap();
}

} // namespace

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
    // The same row is used in a plain list and in the schedule. Its days value, 3.7, must be cut
    // to 3.
    const QVariantMap row{{"id", "c1"}, {"name", "Awa"}, {"days", 3.7}, {"phone", "243810000001"}};
    const FidelisationReport r = FidelisationReport::fromMap({
        {"tracked", 10},
        {"aJour", 6.9},
        {"expiringSoon", QVariantList{row, "pas une ligne", 4}},
        {"renewalRevenue", 125.5},
        {"byProduit", QVariantList{QVariantMap{{"produit", "Dosra Pro"}, {"count", 2}}}},
        {"echelons", QVariantList{QVariantMap{{"cle", "J-5"}, {"titre", "Cinq jours avant"}}, "x"}},
        {"echeancier", QVariantMap{{"J-5", QVariantList{row, 5}}, {"J+3", QVariant::fromValue(nullptr)}}},
        {"exactDays", -2},
    });
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(r.tracked, 10);
    EXPECT_EQ(r.aJour, 6);
    // The text and the 4 beside the row are dropped without failing the list.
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
    ASSERT_EQ(r.echeancier.size(), 2);
    EXPECT_EQ(r.echeancier.value("J-5").size(), 1);
    // A step whose value is null keeps its key with an empty list, so a caller can still tell that
    // the step exists.
    EXPECT_TRUE(r.echeancier.contains("J+3"));
    EXPECT_TRUE(r.echeancier.value("J+3").isEmpty());
    EXPECT_EQ(r.exactDays, -2);
}

// Numbers only as numbers, texts from any value, the day asked for by the
// integer reader once its key is there.
TEST(FidelisationReport, ReaderRules)
{
    // Decimals are cut toward zero, so -3.7 gives -3 and not -4. A null exactDays counts as
    // absent, but a text there, even "12", gives a present 0. Names take any value as text, so
    // true reads "true".
    const struct {
        const char* json;
        int tracked;
        double revenue;
        int rowDays;
        const char* rowName;
        std::optional<int> exactDays;
    } cases[] = {
        {R"({})", 0, 0, 0, "", std::nullopt},
        {R"({"tracked":7.9,"renewalRevenue":12})", 7, 12, 0, "", std::nullopt},
        {R"({"tracked":-3.7})", -3, 0, 0, "", std::nullopt},
        {R"({"tracked":"7","renewalRevenue":"12.5"})", 0, 0, 0, "", std::nullopt},
        {R"({"tracked":true,"renewalRevenue":null})", 0, 0, 0, "", std::nullopt},
        {R"({"lostRows":[{"name":12,"days":"3"}]})", 0, 0, 0, "12", std::nullopt},
        {R"({"lostRows":[{"name":true,"days":-4.5}]})", 0, 0, -4, "true", std::nullopt},
        {R"({"exactDays":null})", 0, 0, 0, "", std::nullopt},
        {R"({"exactDays":-3.5})", 0, 0, 0, "", -3},
        {R"({"exactDays":"x"})", 0, 0, 0, "", 0},
        {R"({"exactDays":"12"})", 0, 0, 0, "", 0},
    };
    for (const auto& c : cases) {
        const FidelisationReport r = FidelisationReport::fromMap(frtJson(c.json));
        EXPECT_EQ(r.tracked, c.tracked) << c.json;
        EXPECT_EQ(r.renewalRevenue, c.revenue) << c.json;
        EXPECT_EQ(r.exactDays, c.exactDays) << c.json;
        // value(0) gives a default row when the list is empty, which is why the cases without
        // lostRows expect 0 and an empty name.
        const FidelisationRow row = r.lostRows.value(0);
        EXPECT_EQ(row.days, c.rowDays) << c.json;
        EXPECT_EQ(row.name, QString::fromUtf8(c.rowName)) << c.json;
    }
}

// A list member that is not a list, a schedule that is not a map or one of
// its steps that is not a list, fails the whole reading.
TEST(FidelisationReport, WrongKindsFailTheReading)
{
    // Every case puts something other than a list or map where one is needed, including an empty
    // object in place of a list. Null is left out because a null step is accepted, as the schedule
    // test above shows.
    const char* cases[] = {
        R"({"expiringSoon":{}})",
        R"({"recentlyExpired":"[]"})",
        R"({"lostRows":3})",
        R"({"byProduit":{"produit":"Dosra"}})",
        R"({"brevloRows":2})",
        R"({"echelons":"J-5"})",
        R"({"exactRows":true})",
        R"({"echeancier":[]})",
        R"({"echeancier":"J-5"})",
        R"({"echeancier":{"7":{}}})",
        R"({"echeancier":{"J+3":"rien"}})",
    };
    for (const char* json : cases)
        EXPECT_THROW(FidelisationReport::fromMap(frtJson(json)), FormatError) << json;
}

TEST(FidelisationReport, HealthRateIsAPercentWithOneDecimal)
{
    struct Case {
        int tracked, aJour, expireSoon;
        std::optional<double> rate;
    };
    // Clients about to expire count as healthy: (4 + 3) / 8 gives 87.5, and (4 + 1) / 7 is 71.43,
    // rounded to 71.4. With zero or fewer tracked clients there is no rate, which also avoids a
    // division by zero.
    const Case cases[] = {
        {0, 0, 0, std::nullopt},
        {0, 3, 0, std::nullopt},
        {-1, 0, 0, std::nullopt},
        {3, 1, 0, 33.3},
        {3, 2, 0, 66.7},
        {8, 3, 0, 37.5},
        {8, 4, 3, 87.5},
        {7, 4, 1, 71.4},
        {7, 7, 0, 100.0},
    };
    for (const Case& c : cases) {
        FidelisationReport r;
        r.tracked = c.tracked;
        r.aJour = c.aJour;
        r.expireSoon = c.expireSoon;
        // The comparison of doubles is exact, so the method must round to one decimal itself: an
        // unrounded 33.333 would not equal 33.3.
        EXPECT_EQ(r.healthRate(), c.rate) << c.tracked << " " << c.aJour;
    }
}

TEST(BrevloRow, OnlyTheBooleanTrueMeansADosraAccount)
{
    const QVariant dosra[] = {true, "true", 1, QVariant(), false};
    const bool expected[] = {true, false, false, false, false};
    // The bound is written by hand, so a new case needs an entry in both arrays and a higher
    // bound.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(BrevloRow::fromMap({{"nom", "Kin Shop"}, {"dosra", dosra[i]}}).dosra, expected[i]) << i;
    EXPECT_EQ(BrevloRow::fromMap({}).depuis, "");
}
