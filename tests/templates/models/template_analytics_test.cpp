/*
 * Checks how a loosely typed reply becomes a TemplateAnalytics, and how its figures are then
 * computed and worded. Fixed QVariantMap replies go through fromMap: first a complete one, then
 * ones with parts absent, then ones of the wrong shape, which must throw FormatError. The last
 * test skips the reading and sets the counters by hand to check the rates, the category labels and
 * the amount texts.
 */
#include "templates/models/template_analytics.h"

#include "common/models/montant_texte.h"
#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(TemplateAnalyticsReading, AFullReply)
{
    // Midnight in local time, like the expected QDateTime further down, so the comparison does not
    // depend on the machine's time zone.
    const qint64 day = QDateTime(QDate(2026, 3, 2), QTime(0, 0)).toSecsSinceEpoch();
    const QVariantMap reply{
        {"start", day - 86400},
        {"end", day},
        {"totals", QVariantMap{{"sent", 120.9}, {"delivered", 110}, {"read", 80}, {"clicked", 7}}},
        {"daily", QVariantList{QVariantMap{{"start", day}, {"sent", 3}, {"delivered", 2.7}, {"read", 1}},
                               QVariantMap{{"clicked", 4}}}},
        {"cost", QVariantMap{{"category", "MARKETING"},
                             {"currency", "USD"},
                             {"unit", 0.0125},
                             {"estimated", 1.5},
                             {"categoryCost", 40},
                             {"categoryConversations", 3200.6}}},
        {"debug", QVariantMap{{"series", 3}, {"points", 90}, {"notice", "Données partielles"}}},
        {"activation", "Activées le 1er mars"},
    };
    // Fractional counts are cut, not rounded: 120.9 sent gives 120, 2.7 delivered gives 2 and
    // 3200.6 conversations give 3200.
    const TemplateAnalytics a = TemplateAnalytics::fromMap(reply);
    EXPECT_EQ(a.sent, 120);
    EXPECT_EQ(a.delivered, 110);
    EXPECT_EQ(a.read, 80);
    EXPECT_EQ(a.clicked, 7);
    ASSERT_EQ(a.daily.size(), 2);
    EXPECT_EQ(a.daily[0].start, QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    EXPECT_EQ(a.daily[0].sent, 3);
    EXPECT_EQ(a.daily[0].delivered, 2);
    // A day without a start still makes an entry, dated epochStart(), and its absent counters read
    // as 0.
    EXPECT_EQ(a.daily[1].start, reading::epochStart());
    EXPECT_EQ(a.daily[1].clicked, 4);
    EXPECT_EQ(a.daily[1].sent, 0);
    ASSERT_TRUE(a.cost);
    EXPECT_EQ(a.cost->category, "MARKETING");
    EXPECT_EQ(a.cost->currency, "USD");
    EXPECT_DOUBLE_EQ(a.cost->unit, 0.0125);
    EXPECT_DOUBLE_EQ(a.cost->estimated, 1.5);
    EXPECT_DOUBLE_EQ(a.cost->categoryCost, 40);
    EXPECT_EQ(a.cost->categoryConversations, 3200);
    EXPECT_EQ(a.series, 3);
    EXPECT_EQ(a.points, 90);
    EXPECT_EQ(a.notice, QString("Données partielles"));
    EXPECT_EQ(a.activation, QString("Activées le 1er mars"));
}

TEST(TemplateAnalyticsReading, MissingPartsTakeTheirDefaults)
{
    // Absent keys, null values and empty containers must read alike. A cost that is text or a list
    // also counts as absent, whereas totals, daily or debug of the wrong type throw.
    const QVariantMap replies[] = {
        {},
        {{"totals", QVariant()}, {"daily", QVariant()}, {"debug", QVariant()}, {"cost", "n/a"}},
        {{"totals", QVariantMap()}, {"daily", QVariantList()}, {"cost", QVariantList{1}}, {"debug", QVariantMap()}},
    };
    for (const QVariantMap& reply : replies) {
        const TemplateAnalytics a = TemplateAnalytics::fromMap(reply);
        EXPECT_EQ(a.sent + a.delivered + a.read + a.clicked + a.series + a.points, 0);
        EXPECT_TRUE(a.daily.isEmpty());
        EXPECT_FALSE(a.cost);
        EXPECT_FALSE(a.notice);
        EXPECT_FALSE(a.activation);
        EXPECT_FALSE(a.hasActivity());
    }
    // Read directly, an empty map still gives a cost, with blank texts and zeros.
    const TemplateCost cost = TemplateCost::fromMap({});
    EXPECT_EQ(cost.category, "");
    EXPECT_EQ(cost.currency, "");
    EXPECT_EQ(cost.unit + cost.estimated + cost.categoryCost, 0);
    EXPECT_EQ(cost.categoryConversations, 0);
}

TEST(TemplateAnalyticsReading, UnexpectedShapesAreRefused)
{
    // One bad value refuses the whole reply, even in the second entry of daily. Numbers held in
    // text are not parsed, so "12" and "0,5" throw.
    const QVariantMap replies[] = {
        {{"totals", QVariantList{1}}},
        {{"totals", QVariantMap{{"sent", "12"}}}},
        {{"daily", QVariantMap{{"sent", 1}}}},
        {{"daily", QVariantList{QVariantMap{{"sent", 1}}, 3}}},
        {{"daily", QVariantList{QVariantMap{{"start", "lundi"}}}}},
        {{"debug", "rien"}},
        {{"debug", QVariantMap{{"notice", 4}}}},
        {{"activation", true}},
        {{"cost", QVariantMap{{"unit", "0,5"}}}},
    };
    for (const QVariantMap& reply : replies)
        EXPECT_THROW(TemplateAnalytics::fromMap(reply), FormatError) << reply.keys().join(',').toStdString();
}

TEST(TemplateAnalyticsFigures, RatesLabelsAndAmounts)
{
    // Delivery is delivered / sent, 150 / 200 = 0.75, and reading is read / delivered, 30 / 150 =
    // 0.2. A zero divisor gives 0, even with 3 read and none delivered.
    const struct {
        qint64 sent, delivered, read;
        double delivery, reading;
    } rates[] = {
        {200, 150, 30, 0.75, 0.2},
        {0, 0, 3, 0, 0},
        {10, 0, 0, 0, 0},
        {5, 8, 8, 1.6, 1}, // as the platform says, even above 100 %
    };
    for (const auto& r : rates) {
        TemplateAnalytics a;
        a.sent = r.sent;
        a.delivered = r.delivered;
        a.read = r.read;
        EXPECT_DOUBLE_EQ(a.deliveryRate(), r.delivery);
        EXPECT_DOUBLE_EQ(a.readRate(), r.reading);
    }

    const std::pair<const char*, const char*> labels[] = {
        {"MARKETING", "marketing"}, {"UTILITY", "utilitaire"}, {"AUTHENTICATION", "authentification"},
        {"SERVICE", "service"},     {"Marketing", "marketing"}, {"", ""},
    };
    for (const auto& [category, label] : labels)
        EXPECT_EQ(templateCategoryLabel(category), label) << category;

    // The costs' texts: the money text with its cents, a unit cost with its
    // digits beyond the cent.
    EXPECT_EQ(montantTexte(1.5, "USD", true), "1,50 USD");
    EXPECT_EQ(prixUnitaireTexte(0.0125), "0,0125");
    // Amounts are rounded to the cent, unlike the counts: 1234.567 becomes 1 234,57.
    EXPECT_EQ(montantTexte(1234.567, "CDF", true), "1 234,57 CDF");
}
