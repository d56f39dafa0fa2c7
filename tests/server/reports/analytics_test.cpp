/*
 * Seeds two workspaces with stages, agents, conversations and messages, calls the analyticsReport
 * function under a chosen role, and compares the answer with figures that can be worked out by
 * hand from the seed. SetUp() writes the shared data before each test; args() builds a request for
 * March 2026, and report() sends it and reads the reply into a models::AnalyticsReport. Sign-in
 * has to come before a call, because the role and the workspace are taken from it. The expected
 * numbers depend on the whole seed, so one more message or conversation in SetUp() shifts several
 * of them at once.
 */
#include "tests/server/server_fixture.h"

#include "dashboard/models/analytics_report.h"

namespace zerya::test {
namespace {

// 2 March 2026, 09:00 UTC, inside the period of March.
const QDateTime kAnaT0(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
// Whole days in UTC: with kAnaTo the period spans 31 days, so byDay has 31 rows and 2 March sits
// at index 1.
const QDateTime kAnaFrom(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
const QDateTime kAnaTo(QDate(2026, 3, 31), QTime(23, 59, 59), Qt::UTC);

// atSec counts from kAnaT0 and may be negative: -10 * 86400 lands on 20 February at 09:00, before
// the period.
QVariantMap anaMessage(const char* direction, qint64 atSec, bool automatic = false)
{
    QVariantMap m{{"direction", direction}, {"type", "text"}, {"status", "sent"}, {"timestamp", kAnaT0.addSecs(atSec)}};
    // The key is absent, not false, when automatic is not asked for.
    if (automatic)
        m.insert("auto", true);
    return m;
}

class AnalyticsReportTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        const auto msg = [](const char* conversation, const char* id) {
            return conversationPath(conversation) + "/messages/" + id;
        };
        // Shared by c1 and c2, so that byCampaign folds the two into a single row.
        const QVariantMap ad{{"sourceId", "ad1"}, {"headline", "Promo"}};
        seed({
            {"tenants/t1/stages/s1", {{"name", "Nouveau"}, {"order", 0}}},
            {"tenants/t1/stages/s2", {{"name", "Gagné"}, {"order", 1}, {"isWon", true}}},
            {"tenants/t1/stages/s3", {{"name", "Perdu"}, {"order", 2}, {"isLost", true}}},
            {"tenants/t1/users/u1", {{"displayName", "Awa"}}},
            {"tenants/t1/users/u2", {{"displayName", "Ben"}}},
            // A new ad lead, still waiting for an answer to its second message.
            {conversationPath("c1"),
             {{"contactName", "Awa Kabila"}, {"assignedTo", "u1"}, {"stage", "Nouveau"}, {"createdAt", kAnaT0},
              {"referral", ad}}},
            {msg("c1", "m1"), anaMessage("incoming", 0)},
            {msg("c1", "m2"), anaMessage("outgoing", 120)},
            {msg("c1", "m3"), anaMessage("outgoing", 130, true)},
            {msg("c1", "m4"), anaMessage("incoming", 600)},
            // An older ad lead won during the period.
            {conversationPath("c2"),
             {{"contactName", "Jean Mukendi"}, {"phone", "243810000002"}, {"assignedTo", "u2"}, {"stage", "Gagné"},
              {"stageAt", kAnaT0.addDays(1)}, {"status", "resolved"}, {"createdAt", kAnaFrom.addDays(-20)},
              {"referral", ad}}},
            {msg("c2", "m1"), anaMessage("incoming", 0)},
            {msg("c2", "m2"), anaMessage("outgoing", 300)},
            // A prospect we wrote to first, who answered after half an hour, then was lost.
            {conversationPath("c3"), {{"stage", "Perdu"}, {"lostReason", "Trop cher"}}},
            {msg("c3", "m1"), anaMessage("outgoing", 0)},
            {msg("c3", "m2"), anaMessage("incoming", 1800)},
            {msg("c3", "m3"), anaMessage("outgoing", 1900)},
            // Lost before the period, quiet since.
            {conversationPath("c4"), {{"stage", "Perdu"}, {"lostReason", "Trop cher"}}},
            {msg("c4", "m1"), anaMessage("incoming", -10 * 86400)},
            // A subscriber up to date.
            {conversationPath("c5"), {{"business", QVariantMap{{"finAbonnement", "2099-01-01"}}}}},
            // Another workspace's conversation.
            {conversationPath("x1", "t2"), {{"stage", "Nouveau"}}},
            {conversationPath("x1", "t2") + "/messages/m1", anaMessage("incoming", 0)},
        });
    }

    // Entries of extra replace the defaults, since insert() overwrites an existing key. An invalid
    // QVariant given for "from" therefore leaves the key in the map without a value.
    static QVariantMap args(const QVariantMap& extra = {})
    {
        QVariantMap a{{"from", kAnaFrom.toMSecsSinceEpoch()}, {"to", kAnaTo.toMSecsSinceEpoch()}, {"tzOffset", 0}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            a.insert(it.key(), it.value());
        return a;
    }

    models::AnalyticsReport report(const QVariantMap& extra = {})
    {
        return models::AnalyticsReport::fromMap(call(QStringLiteral("analyticsReport"), args(extra)));
    }
};

TEST_F(AnalyticsReportTest, FiguresOfThePeriod)
{
    signInAs(QStringLiteral("tenant_admin"));
    const models::AnalyticsReport r = report();
    EXPECT_EQ(r.from, kAnaFrom);
    EXPECT_EQ(r.to, kAnaTo);
    EXPECT_FALSE(r.partial);
    // c1 to c5 are all scanned, even c5 without a message and c4 with an old one. The ten messages
    // are 4 + 2 + 3 + 1, c4's February message included.
    EXPECT_EQ(r.scannedConversations, 5);
    EXPECT_EQ(r.scannedMessages, 10);

    const models::ReportTotals& t = r.totals;
    // Unlike the scan, the totals need a message inside the period, which leaves c1, c2 and c3.
    EXPECT_EQ(t.conversations, 3);
    EXPECT_EQ(t.messagesIn, 4);
    EXPECT_EQ(t.messagesOut, 4);
    // c1's m3 is counted here and kept out of messagesOut, which holds m2 of c1, m2 of c2, and m1
    // and m3 of c3.
    EXPECT_EQ(t.messagesAuto, 1);
    EXPECT_EQ(t.newContacts, 1);
    EXPECT_EQ(t.conversions, 1);
    EXPECT_EQ(t.clientsTotal, 1);
    // One conversion over three active conversations, rounded to one decimal.
    EXPECT_EQ(t.conversionRate, 33.3);
    EXPECT_EQ(t.callsIn + t.callsMissed + t.emailsIn + t.emailsOut, 0);
    // c1 and c3 carry no status and count as open; c2 is marked resolved.
    EXPECT_EQ(r.open, 2);
    EXPECT_EQ(r.pending, 0);
    EXPECT_EQ(r.resolved, 1);

    // First answers after 120, 300 and 100 seconds; c1 still waits.
    EXPECT_EQ(r.response.firstResponseMedianSec, 120);
    // (120 + 300 + 100) / 3 = 173.3, kept as whole seconds. c3's 100 runs from the prospect's
    // message at 1800 to ours at 1900; our opening message at 0 answers nothing.
    EXPECT_EQ(r.response.firstResponseAvgSec, 173);
    EXPECT_EQ(r.response.firstResponseP90Sec, 300);
    EXPECT_EQ(r.response.replyMedianSec, 120);
    EXPECT_EQ(r.response.answeredConversations, 2);
    // Nothing follows c1's incoming message at 600 seconds, so two of the three conversations are
    // answered: 66.7 percent.
    EXPECT_EQ(r.response.awaitingConversations, 1);
    EXPECT_EQ(r.response.responseRate, 66.7);

    ASSERT_EQ(r.byDay.size(), 31);
    EXPECT_EQ(r.byDay[1].date, "2026-03-02");
    EXPECT_EQ(r.byDay[1].in, 4);
    // A day's outgoing count takes in the automatic message: 4 + 1.
    EXPECT_EQ(r.byDay[1].out, 5);
    EXPECT_EQ(r.byDay[1].newContacts, 1);
    // The conversion falls on the day of c2's stageAt, 3 March, not on the day of its messages.
    EXPECT_EQ(r.byDay[2].conversions, 1);
    ASSERT_EQ(r.byHour.size(), 24);
    // The incoming messages lie between 09:00 and 09:30, and tzOffset 0 keeps them in hour 9.
    EXPECT_EQ(r.byHour[9].in, 4);

    ASSERT_EQ(r.byStage.size(), 3);
    EXPECT_EQ(r.byStage[0].stage, "Nouveau");
    EXPECT_EQ(r.byStage[0].count, 1);
    EXPECT_TRUE(r.byStage[1].isWon);
    // c3 and c4: the stage and lost-reason counts include conversations that were quiet during the
    // period.
    EXPECT_EQ(r.byStage[2].count, 2);
    EXPECT_TRUE(r.byStage[2].isLost);
    ASSERT_EQ(r.byLostReason.size(), 1);
    EXPECT_EQ(r.byLostReason[0].reason, "Trop cher");
    EXPECT_EQ(r.byLostReason[0].count, 2);

    EXPECT_EQ(r.reactivity.replied, 1);
    EXPECT_EQ(r.reactivity.silent, 0);
    // Taken from c3, where we wrote first and the reply came 1800 seconds later. That is exactly
    // 30 minutes, so the bucket summed below must include its lower bound.
    EXPECT_EQ(r.reactivity.medianSec, 1800);
    EXPECT_EQ(r.reactivity.replyRate, 100.0);
    qint64 bucketed = 0;
    for (const auto& b : r.reactivity.buckets)
        bucketed += b.key == "30 min-2 h" ? b.count : 0;
    EXPECT_EQ(bucketed, 1);

    ASSERT_EQ(r.byAgent.size(), 2);
    EXPECT_EQ(r.byAgent[0].uid, QStringLiteral("u1"));
    EXPECT_EQ(r.byAgent[0].name, "Awa");
    EXPECT_EQ(r.byAgent[0].messagesOut, 1);
    EXPECT_EQ(r.byAgent[0].firstResponseMedianSec, 120);
    EXPECT_EQ(r.byAgent[1].name, "Ben");
    EXPECT_EQ(r.byAgent[1].resolved, 1);
    EXPECT_EQ(r.byAgent[1].conversions, 1);

    ASSERT_EQ(r.byCampaign.size(), 1);
    EXPECT_EQ(r.byCampaign[0].title, "Promo");
    EXPECT_EQ(r.byCampaign[0].contacts, 2);
    EXPECT_EQ(r.byCampaign[0].newContacts, 1);
    // Of the two contacts the ad brought, c2 was won: 1 of 2.
    EXPECT_EQ(r.byCampaign[0].rate(), 50.0);
    ASSERT_EQ(r.events.size(), 1);
    EXPECT_EQ(r.events[0].event, "Purchase");
    // The event takes its time from c2's stageAt, its fn and ln from the two words of contactName,
    // and its agent from the display name of u2.
    EXPECT_EQ(r.events[0].at, kAnaT0.addDays(1));
    EXPECT_EQ(r.events[0].phone, "243810000002");
    EXPECT_EQ(r.events[0].fn, "Jean");
    EXPECT_EQ(r.events[0].ln, "Mukendi");
    EXPECT_EQ(r.events[0].stage, "Gagné");
    EXPECT_EQ(r.events[0].agent, "Ben");

    // c5 alone has a finAbonnement, and a date in 2099 counts as up to date whatever day the test
    // runs.
    EXPECT_EQ(r.fidelisation.tracked, 1);
    EXPECT_EQ(r.fidelisation.aJour, 1);
    EXPECT_EQ(r.fidelisation.healthRate(), 100.0);
}

TEST_F(AnalyticsReportTest, FiltersNarrowTheScope)
{
    signInAs(QStringLiteral("tenant_admin"));
    const models::AnalyticsReport agent = report({{"agentUid", "u2"}});
    EXPECT_EQ(agent.totals.conversations, 1);
    EXPECT_EQ(agent.totals.messagesIn, 1);
    EXPECT_EQ(agent.scannedConversations, 1);
    ASSERT_EQ(agent.byAgent.size(), 1);
    EXPECT_EQ(agent.byAgent[0].name, "Ben");

    // c3 and c4 are both in this stage, but c4 was quiet, hence one active conversation and a
    // stage count of two. The other stages keep their rows with a count of 0.
    const models::AnalyticsReport lost = report({{"stage", "Perdu"}});
    EXPECT_EQ(lost.totals.conversations, 1);
    EXPECT_EQ(lost.byStage[0].count, 0);
    EXPECT_EQ(lost.byStage[2].count, 2);
    EXPECT_TRUE(lost.byCampaign.isEmpty());

    // A later period sees nobody active; the days are the caller's.
    const models::AnalyticsReport quiet =
        report({{"from", kAnaT0.addDays(5).toMSecsSinceEpoch()}, {"to", kAnaT0.addDays(6).toMSecsSinceEpoch()},
                {"tzOffset", -600}});
    EXPECT_TRUE(quiet.isEmpty());
    EXPECT_FALSE(quiet.response.firstResponseMedianSec);
    ASSERT_EQ(quiet.byDay.size(), 2);
    // tzOffset is in minutes: 7 March 09:00 UTC less 600 minutes is 6 March 23:00, and the end
    // becomes 7 March 23:00. The two rows are thus 6 and 7 March, where UTC days would give 7 and
    // 8.
    EXPECT_EQ(quiet.byDay[0].date, "2026-03-06");

    // The workspace is the token's.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    const models::AnalyticsReport other = report();
    EXPECT_EQ(other.scannedConversations, 1);
    EXPECT_EQ(other.totals.messagesIn, 1);
}

// The shared mailbox's mail of the period, received and sent; drafts, spam
// and other periods are not counted; a narrowed scope counts its clients' mail.
TEST_F(AnalyticsReportTest, EmailsOfThePeriodAreCounted)
{
    const auto mail = [](const char* folder, const QDateTime& at, const char* conversation = "") {
        QVariantMap m{{"folder", folder}, {"date", at}, {"subject", "Devis"}};
        // Mail tied to no conversation has no conversationId key at all.
        if (*conversation)
            m.insert("conversationId", conversation);
        return m;
    };
    seed({{"tenants/t1/emails/e1", mail("in", kAnaT0)},
          {"tenants/t1/emails/e2", mail("in", kAnaT0.addDays(3), "c2")},
          {"tenants/t1/emails/e3", mail("out", kAnaT0.addDays(3), "c2")},
          {"tenants/t1/emails/e4", mail("out", kAnaT0)},
          {"tenants/t1/emails/e5", mail("spam", kAnaT0)},
          {"tenants/t1/emails/e6", mail("draft", kAnaT0, "c2")},
          {"tenants/t1/emails/e7", mail("in", kAnaFrom.addSecs(-1), "c2")},
          {"tenants/t2/emails/e1", mail("in", kAnaT0)}});
    signInAs(QStringLiteral("tenant_admin"));
    const models::ReportTotals all = report().totals;
    // e1 and e2 were received, e3 and e4 sent. e7 misses the period by one second, and t2's mail
    // belongs to another workspace.
    EXPECT_EQ(all.emailsIn, 2);
    EXPECT_EQ(all.emailsOut, 2);
    // u2 is assigned c2, so e2 and e3 remain; mail without a conversation drops out of a narrowed
    // scope.
    const models::ReportTotals ben = report({{"agentUid", "u2"}}).totals;
    EXPECT_EQ(ben.emailsIn, 1);
    EXPECT_EQ(ben.emailsOut, 1);
    EXPECT_EQ(report({{"stage", "Nouveau"}}).totals.emailsIn, 0);
}

TEST_F(AnalyticsReportTest, AdministratorsAndAPeriodOnly)
{
    // An empty status means the call is accepted; otherwise it is the error status that refusal()
    // must give back.
    struct Case {
        const char* what;
        const char* role;
        QVariantMap args;
        const char* status;
    } const cases[] = {
        {"an administrator", "tenant_admin", args(), ""},
        {"an agent", "agent", args(), "PERMISSION_DENIED"},
        {"a sales agent", "commercial", args(), "PERMISSION_DENIED"},
        {"the clock-in station", "presence", args(), "PERMISSION_DENIED"},
        {"no start", "tenant_admin", args({{"from", QVariant()}}), "INVALID_ARGUMENT"},
        {"an end before the start", "tenant_admin", args({{"to", kAnaFrom.addSecs(-1).toMSecsSinceEpoch()}}),
         "INVALID_ARGUMENT"},
        {"an offset out of range", "tenant_admin", args({{"tzOffset", 5000}}), "INVALID_ARGUMENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(QString::fromLatin1(c.role));
        EXPECT_EQ(refusal(QStringLiteral("analyticsReport"), c.args), QString::fromLatin1(c.status));
    }
}

} // namespace
} // namespace zerya::test
