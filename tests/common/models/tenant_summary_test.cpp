/*
 * Pins how answers about workspaces are read from loose maps: a summary with its CRM state and
 * modules, the idle time, a broadcast report and a workspace request. In these cases a value of
 * the wrong type reads as the default instead of raising an error, counts lose their fraction, and
 * flags rise only for an exact true. Times are built in UTC, so the results do not depend on the
 * machine's time zone.
 */
#include "common/models/tenant_summary.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::BroadcastLine;
using models::BroadcastReport;
using models::TenantCrmConfig;
using models::TenantSummary;
using models::WorkspaceRequest;

namespace {

TEST(TenantSummaryTest, ReadsAnAnswersMembers)
{
    // The answer carries this time as a double with 0.7 added: the fraction must be cut, since
    // rounding would land one millisecond later.
    const qint64 seen = QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
    const TenantSummary s = TenantSummary::fromMap(
        {{"id", "t2"}, {"name", "Amani"}, {"verifiedName", "Amani SARL"}, {"userCount", 3.9}, {"activeUsers", "2"},
         {"lastSeenAt", double(seen) + 0.7}, {"createdAt", "hier"}, {"crm", "x"},
         {"modules", QVariantMap{{"email", true}}}, {"contactPhone", "+243"}},
        "op");
    EXPECT_EQ(s.id, "t2");
    EXPECT_EQ(s.name, "Amani");
    EXPECT_EQ(s.verifiedName, "Amani SARL");
    EXPECT_EQ(s.displayName, "");
    EXPECT_EQ(s.userCount, 3);
    EXPECT_EQ(s.activeUsers, 0); // a text is no count
    ASSERT_TRUE(s.lastSeenAt);
    EXPECT_EQ(s.lastSeenAt->toMSecsSinceEpoch(), seen);
    EXPECT_FALSE(s.createdAt);
    // A text in place of the crm map reads as a configuration with nothing set.
    EXPECT_EQ(s.crm, TenantCrmConfig());
    EXPECT_FALSE(s.crm.connected());
    EXPECT_TRUE(s.modules.email);
    EXPECT_FALSE(s.modules.whatsapp);
    EXPECT_EQ(s.contactPhone, "+243");

    // WhatsApp without a stored value is on only for the operator's workspace.
    EXPECT_TRUE(TenantSummary::fromMap({{"id", "op"}}, "op").modules.whatsapp);
    // The second argument is the operator's identifier, compared with the map's own id.
    EXPECT_FALSE(TenantSummary::fromMap({{"id", "t2"}}, "op").modules.whatsapp);
}

TEST(TenantSummaryTest, CrmConnectedRule)
{
    // The rule is enabled, or legacy while configured is not true: with legacy and configured both
    // set, enabled alone decides, so the third row is not connected.
    const struct {
        QVariant enabled, legacy, configured;
        bool connected;
    } cases[] = {
        {true, false, false, true},
        {false, true, false, true},
        {false, true, true, false},
        {true, true, true, true},
        {1, false, false, false}, // only exactly true
        {false, "true", false, false},
        {QVariant(), QVariant(), QVariant(), false},
    };
    for (const auto& c : cases) {
        QVariantMap m;
        // An invalid QVariant stands for a key left out, so the last row reads an empty map.
        if (c.enabled.isValid())
            m.insert("enabled", c.enabled);
        if (c.legacy.isValid())
            m.insert("legacy", c.legacy);
        if (c.configured.isValid())
            m.insert("configured", c.configured);
        SCOPED_TRACE(QString::number(m.size()).toStdString() + c.enabled.toString().toStdString() +
                     c.legacy.toString().toStdString() + c.configured.toString().toStdString());
        EXPECT_EQ(TenantCrmConfig::fromMap(m).connected(), c.connected);
    }
    const TenantCrmConfig c = TenantCrmConfig::fromMap({{"updatedByEmail", "op@zerya.test"}, {"hasToken", true}});
    EXPECT_EQ(c.updatedByEmail, QString("op@zerya.test"));
    EXPECT_TRUE(c.hasToken);
    // Without a stored address the optional is empty and does not hold an empty text.
    EXPECT_FALSE(TenantCrmConfig::fromMap({}).updatedByEmail);
}

TEST(TenantSummaryTest, IdleDaysTruncated)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const struct {
        qint64 hoursAgo;
        int days;
    } cases[] = {{0, 0}, {23, 0}, {36, 1}, {48, 2}, {24 * 400 + 5, 400}};
    // Elapsed periods of 24 hours are counted, not changes of date: 23 hours before noon falls on
    // the day before and still gives 0, and 36 hours give 1.
    for (const auto& c : cases) {
        TenantSummary s;
        s.lastSeenAt = now.addSecs(-3600 * c.hoursAgo);
        EXPECT_EQ(s.idleDays(now), c.days) << c.hoursAgo;
    }
    // An unknown time gives no count at all, because 0 would mean seen within the last day. A date
    // sent as text counts as unknown too.
    EXPECT_FALSE(TenantSummary().idleDays(now));
    EXPECT_FALSE(TenantSummary::fromMap({{"lastSeenAt", "2026-03-01"}}, {}).idleDays(now));
}

TEST(TenantSummaryTest, BroadcastReportRows)
{
    const QVariantMap answer{
        {"sent", 1.8},
        {"results", QVariantList{QVariantMap{{"name", "Amani"}, {"tenantId", "t2"}, {"ok", true}, {"detail", "2"}},
                                 QVariantMap{{"tenantId", "t3"}, {"ok", "true"}, {"error", "Aucun numéro"}}, "x",
                                 QVariantMap{{"ok", false}}}},
    };
    const BroadcastReport r = BroadcastReport::fromMap(answer, 4);
    EXPECT_EQ(r.sent, 1);
    EXPECT_EQ(r.total, 4); // missing: the identifiers sent
    // The entry "x" is not a map and is skipped. A line without a name shows its tenantId, or an
    // empty text when that is missing too, and the text "true" does not count as a success.
    const QList<BroadcastLine> lines{{"Amani", true, "2", ""}, {"t3", false, "", "Aucun numéro"}, {"", false, "", ""}};
    EXPECT_EQ(r.lines, lines);
    // failures() keeps the order of the lines, and here only the first one succeeded.
    EXPECT_EQ(r.failures(), lines.mid(1));

    // A total given in the answer wins over the count passed in.
    EXPECT_EQ(BroadcastReport::fromMap({{"total", 2}}, 4).total, 2);
    EXPECT_TRUE(BroadcastReport::fromMap({{"results", "x"}}, 1).lines.isEmpty());
}

TEST(TenantSummaryTest, WorkspaceRequestDefaults)
{
    // An empty map still reads as a new request with one attempt, while the date and the handler
    // stay without a value.
    const WorkspaceRequest bare = WorkspaceRequest::fromMap({});
    EXPECT_EQ(bare.status, "new");
    EXPECT_TRUE(bare.isNew());
    EXPECT_EQ(bare.attempts, 1);
    EXPECT_FALSE(bare.acceptedTerms);
    EXPECT_FALSE(bare.createdAt);
    EXPECT_FALSE(bare.handledByEmail);
    EXPECT_EQ(bare.company, "");

    const WorkspaceRequest r = WorkspaceRequest::fromMap({{"id", "r1"}, {"status", "contacted"}, {"attempts", 2.9},
                                                          {"acceptedTerms", 1}, {"createdAt", 1.7e12},
                                                          {"handledByEmail", "op@zerya.test"}});
    EXPECT_FALSE(r.isNew());
    EXPECT_EQ(r.attempts, 2);
    // The stored 1 is not the boolean true, so the terms do not count as accepted.
    EXPECT_FALSE(r.acceptedTerms);
    ASSERT_TRUE(r.createdAt);
    EXPECT_EQ(r.createdAt->toMSecsSinceEpoch(), qint64(1.7e12));
    EXPECT_EQ(r.handledByEmail, QString("op@zerya.test"));
}

} // namespace
