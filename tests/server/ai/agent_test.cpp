/*
 * Exercises the server functions that decide lessons, move hand-offs and send the digest of
 * waiting clients, then checks the documents they leave behind. AgentTest fills workspace t1 in
 * SetUp; a test then signs someone in, makes its calls and reads the stored state back from the
 * backend. One test goes through devices' document stores instead, to check who may read or write
 * the workspace's collections. AgentDigestTest puts a virtual clock under the same workspace,
 * installed before the server, because whether a digest is due depends on the hour.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "server/ai/agent_digest.h"
#include "server/store.h"

namespace zerya::test {
namespace {

const QString kAgentT1 = QStringLiteral("tenants/t1");
// The retained rules are appended after this text, so the tests compare the whole stored knowledge
// with this constant plus the expected block. A change to the original lines would show up as well
// as a wrong rule.
const QString kAgentKnowledge = QStringLiteral("PRIX\nLe sac coûte 10 $.");
// The Kolwezi manager writes now and then: the digest goes inside the 24 hours.
const QString kAgentKolweziNumber = QStringLiteral("243810000001");
// No conversation is seeded under this number, so it has no open window. That makes the branch
// which falls back to it the failing half of the digest tests.
const QString kAgentFallback = QStringLiteral("243990000000");

// The flag decides where a retained rule may go: l2, seeded with true, is accepted for the target
// "manuel", while l1, seeded with false, is refused with INVALID_ARGUMENT for the same target.
QVariantMap agentLesson(bool forTeam)
{
    return {{"status", "pending"}, {"contactName", "Client"}, {"regle", "Proposée"}, {"pourLEquipe", forTeam}};
}

// Workspace t1: its knowledge, the digest settings, two branches, clients
// waiting in both (one order handed over by the agent) and lessons to review.
class AgentTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // Taken from the application's clock and not from Qt, so under a virtual clock the seeded
        // ages stay exact: h1 is five hours old whatever time the test pins.
        const QDateTime now = zerya::now().toUTC();
        // The branch number is stored with a plus sign and spaces; the digest is expected to
        // reduce it to the bare digits that identify the conversation.
        merge(kAgentT1, {{"whatsapp", QVariantMap{{"wabaId", "waba-1"}}},
                         {"aiConfig", QVariantMap{{"knowledgeText", kAgentKnowledge},
                                                  {"handoffDigest", QVariantMap{{"numbers", QVariantMap{{"kolwezi", "+243 81 000 0001"}}},
                                                                                {"defaultNumber", kAgentFallback}}}}}});
        // c1 waits twice, as a pending conversation three hours old and through h1, five hours
        // old, and must give a single digest line. The spaces in c2's city check that a branch is
        // matched after trimming, and its missing contactName forces the phone to be shown. c3 is
        // open, so it must not be counted.
        seed({
            {kAgentT1 + "/cities/kolwezi", {{"name", "Kolwezi"}}},
            {kAgentT1 + "/cities/likasi", {{"name", "Likasi"}}},
            {conversationPath("c1"), {{"status", "pending"}, {"city", "Kolwezi"}, {"contactName", "Awa"},
                                      {"lastMessageTime", now.addSecs(-3 * 3600)}}},
            {conversationPath("c2"), {{"status", "pending"}, {"city", " Likasi "}, {"phone", "243820000002"},
                                      {"lastMessageTime", now.addSecs(-60)}}},
            {conversationPath("c3"), {{"status", "open"}, {"city", "Kolwezi"}, {"contactName", "Déjà servi"}}},
            {conversationPath(kAgentKolweziNumber), {{"status", "open"}, {"windowExpiresAt", now.addSecs(3600)}}},
            {kAgentT1 + "/aiHandoffs/h1", {{"status", "pending"}, {"conversationId", "c1"}, {"type", "commande"},
                                           {"detail", "2 sacs"}, {"createdAt", now.addSecs(-5 * 3600)}}},
            {kAgentT1 + "/aiLessons/l1", agentLesson(false)},
            {kAgentT1 + "/aiLessons/l2", agentLesson(true)},
            {kAgentT1 + "/aiLessons/l3", agentLesson(false)},
        });
    }

    // Commits directly on the backend's documents, not through a signed-in device, so a test can
    // arrange state whoever is signed in. Nested maps are merged too: agentDigestAt() adds the
    // hour to handoffDigest and the numbers seeded by SetUp survive.
    void merge(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // The display name goes in the user's document because that is where the server's decidedBy
    // and resolvedByName are expected to come from. It must be written before the call whose
    // author is checked.
    TestUser signInNamed(const QString& role, const QString& name, const QStringList& rights = {})
    {
        TestUser user = signInAs(role, QStringLiteral("t1"), rights);
        merge(kAgentT1 + "/users/" + user.uid, {{"displayName", name}});
        return user;
    }

    QString knowledge() { return stored(kAgentT1)->value("aiConfig").toMap().value("knowledgeText").toString(); }
    // Dereferences the optional without a test, so the lesson must exist; use it for seeded ids.
    QVariantMap lesson(const char* id) { return *stored(kAgentT1 + "/aiLessons/" + QLatin1String(id)); }
};

TEST_F(AgentTest, RetainedRulesGoToTheirBlockAndComeOutAgain)
{
    signInNamed("tenant_admin", "Mado");
    // No target is given here, and the rule still lands in the knowledge, as l3 does with
    // "connaissance" spelled out. The surrounding spaces must be gone both from the block and from
    // the lesson's own regle.
    call("aiLessonDecide", {{"lessonId", "l1"}, {"decision", "retenir"}, {"regle", "  Prix en dollars.  "}});
    call("aiLessonDecide", {{"lessonId", "l3"}, {"decision", "retenir"}, {"regle", "Livraison le mardi."},
                            {"cible", "connaissance"}});
    call("aiLessonDecide", {{"lessonId", "l2"}, {"decision", "retenir"}, {"regle", "Caisse fermée à 17 h."},
                            {"cible", "manuel"}});

    EXPECT_EQ(knowledge(), kAgentKnowledge + "\n\nCONSIGNES RETENUES\n- Prix en dollars.\n- Livraison le mardi.");
    const QVariantMap l1 = lesson("l1");
    EXPECT_EQ(l1.value("status").toString(), "retenue");
    EXPECT_EQ(l1.value("regle").toString(), "Prix en dollars.");
    EXPECT_EQ(l1.value("decidedBy").toString(), "Mado");
    // The type is checked, not just the presence: a date stored as text would fail here.
    EXPECT_EQ(l1.value("decidedAt").typeId(), QMetaType::QDateTime);
    // The manual's rule waits aside; the knowledge never sees it.
    const QVariantList manual = stored(kAgentT1 + "/aiManual/precisions")->value("regles").toList();
    // An assertion that stops the test, since first() on an empty list is undefined behaviour.
    ASSERT_EQ(manual.size(), 1);
    EXPECT_EQ(manual.first().toMap().value("regle").toString(), "Caisse fermée à 17 h.");
    EXPECT_EQ(lesson("l2").value("cible").toString(), "manuel");

    // Removal has to find the rule where it was put: l1's in the knowledge block, l2's in the
    // manual's list. The other rule and the block's heading must stay.
    call("aiLessonRemove", {{"lessonId", "l1"}});
    call("aiLessonRemove", {{"lessonId", "l2"}});
    EXPECT_EQ(knowledge(), kAgentKnowledge + "\n\nCONSIGNES RETENUES\n- Livraison le mardi.");
    EXPECT_EQ(lesson("l1").value("status").toString(), "ignoree");
    EXPECT_TRUE(stored(kAgentT1 + "/aiManual/precisions")->value("regles").toList().isEmpty());

    // l3 is already retained, so this repeats a decision. The block must still hold its rule once,
    // which makes a resent call harmless.
    call("aiLessonDecide", {{"lessonId", "l3"}, {"decision", "retenir"}, {"regle", "Livraison le mardi."}});
    EXPECT_EQ(knowledge(), kAgentKnowledge + "\n\nCONSIGNES RETENUES\n- Livraison le mardi.") << "sent again: once";
}

TEST_F(AgentTest, AHandoffIsResolvedInTheTokensNameAndReopened)
{
    const TestUser ben = signInNamed("agent", "Ben", {"canHandoffs"});
    // The byName sent here differs from the signed-in user on purpose: the stored name and uid
    // must be those of the caller's token.
    call("setHandoffStatus", {{"status", "resolved"}, {"conversationId", "c1"}, {"id", "h1"}, {"byName", "Mado"}});
    QVariantMap h1 = *stored(kAgentT1 + "/aiHandoffs/h1");
    EXPECT_EQ(h1.value("status").toString(), "resolved");
    EXPECT_EQ(h1.value("resolvedByName").toString(), "Ben");
    EXPECT_EQ(h1.value("resolvedByUid").toString(), ben.uid);
    EXPECT_EQ(h1.value("resolvedAt").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(stored(conversationPath("c1"))->value("status").toString(), "resolved");

    // Reopening must undo the resolution and not just flip the status: resolvedByName has to
    // disappear from the record, and the conversation goes back to pending with it.
    call("setHandoffStatus", {{"status", "pending"}, {"conversationId", "c1"}, {"id", "h1"}});
    h1 = *stored(kAgentT1 + "/aiHandoffs/h1");
    EXPECT_EQ(h1.value("status").toString(), "pending");
    EXPECT_FALSE(h1.contains("resolvedByName"));
    EXPECT_EQ(stored(conversationPath("c1"))->value("status").toString(), "pending");
}

TEST_F(AgentTest, TheDigestIsPreviewedPerBranchThenSentThroughTheSandbox)
{
    signInNamed("tenant_admin", "Mado");
    // Indexes the returned branches by "ville", so the checks don't depend on their order. Two
    // entries for one branch would collapse into one, leaving the size assertion to notice only a
    // wrong number of distinct branches.
    const auto byBranch = [](const QVariantMap& result) {
        QHash<QString, QVariantMap> out;
        for (const QVariant& v : result.value("villes").toList())
            out.insert(v.toMap().value("ville").toString(), v.toMap());
        return out;
    };
    const auto preview = byBranch(call("previewHandoffDigest", {{"send", false}}));
    ASSERT_EQ(preview.size(), 2);
    const QVariantMap kolwezi = preview.value("Kolwezi");
    EXPECT_EQ(kolwezi.value("lignes").toInt(), 1);
    EXPECT_EQ(kolwezi.value("numero").toString(), kAgentKolweziNumber);
    // The line takes its age from the hand-off, 5 h, and not from the conversation's last message,
    // 3 h; the order's detail replaces the plain waiting line.
    EXPECT_EQ(kolwezi.value("apercu").toString(), "Clients en attente — Kolwezi (1)\n• Awa — Commande : 2 sacs (5 h)");
    EXPECT_TRUE(kolwezi.value("ok").toBool());
    const QVariantMap likasi = preview.value("Likasi");
    EXPECT_EQ(likasi.value("source").toString(), "repli");
    EXPECT_EQ(likasi.value("numero").toString(), kAgentFallback);
    // The message is 60 seconds old, which reads as "à l'instant" and not as a number of hours.
    EXPECT_EQ(likasi.value("apercu").toString(), "Clients en attente — Likasi (1)\n• +243820000002 (à l'instant)");
    EXPECT_TRUE(messagesOf(kAgentKolweziNumber).isEmpty()) << "a preview sends nothing";

    const auto sent = byBranch(call("previewHandoffDigest", {{"send", true}}));
    EXPECT_TRUE(sent.value("Kolwezi").value("ok").toBool());
    const QList<QVariantMap> messages = messagesOf(kAgentKolweziNumber);
    ASSERT_EQ(messages.size(), 1);
    // What leaves must be word for word what the preview showed.
    EXPECT_EQ(messages.first().value("text").toString(), kolwezi.value("apercu").toString());
    // The fallback number has no open window and no template is named.
    EXPECT_FALSE(sent.value("Likasi").value("ok").toBool());
    EXPECT_TRUE(sent.value("Likasi").value("raison").toString().contains("modèle"));
    EXPECT_TRUE(messagesOf(kAgentFallback).isEmpty());
    const QString last =
        stored(kAgentT1)->value("aiConfig").toMap().value("handoffDigest").toMap().value("lastResult").toString();
    // Only the end is compared because the text starts with the time of sending, which follows the
    // real clock here. AgentDigestTest, whose clock is fixed, compares the whole string.
    EXPECT_TRUE(last.endsWith("1 envoi(s), 1 échec(s)")) << last.toStdString();
}

TEST_F(AgentTest, RefusalsLeaveEverythingInPlace)
{
    struct Case {
        const char* role;
        QStringList rights;
        const char* function;
        QVariantMap data;
        const char* status;
    };
    // Each row fails for one reason. Naming t2 is refused even to an administrator of t1; l9 does
    // not exist; l1 can't be removed because it is still pending; h1 belongs to c1, so pairing it
    // with c2 is an invalid argument and not a missing document.
    const Case cases[] = {
        {"agent", {"canHandoffs"}, "aiLessonDecide", {{"lessonId", "l1"}, {"decision", "ignorer"}}, "PERMISSION_DENIED"},
        {"agent", {}, "aiLessonRemove", {{"lessonId", "l1"}}, "PERMISSION_DENIED"},
        {"agent", {}, "setHandoffStatus", {{"status", "resolved"}, {"conversationId", "c1"}, {"id", "h1"}},
         "PERMISSION_DENIED"},
        {"agent", {"canHandoffs"}, "previewHandoffDigest", {{"send", true}}, "PERMISSION_DENIED"},
        {"tenant_admin", {}, "aiLessonDecide", {{"lessonId", "l1"}, {"decision", "ignorer"}, {"tenantId", "t2"}},
         "PERMISSION_DENIED"},
        {"tenant_admin", {}, "setHandoffStatus",
         {{"status", "resolved"}, {"conversationId", "c1"}, {"id", "h1"}, {"tenantId", "t2"}}, "PERMISSION_DENIED"},
        {"tenant_admin", {}, "aiLessonDecide", {{"lessonId", "l9"}, {"decision", "ignorer"}}, "NOT_FOUND"},
        {"tenant_admin", {}, "aiLessonDecide", {{"lessonId", "l1"}, {"decision", "appliquer"}}, "INVALID_ARGUMENT"},
        {"tenant_admin", {}, "aiLessonDecide", {{"lessonId", "l1"}, {"decision", "retenir"}, {"regle", " "}},
         "INVALID_ARGUMENT"},
        {"tenant_admin", {}, "aiLessonDecide",
         {{"lessonId", "l1"}, {"decision", "retenir"}, {"regle", "X"}, {"cible", "manuel"}}, "INVALID_ARGUMENT"},
        {"tenant_admin", {}, "aiLessonRemove", {{"lessonId", "l1"}}, "FAILED_PRECONDITION"},
        {"tenant_admin", {}, "setHandoffStatus", {{"status", "resolved"}, {"conversationId", "c2"}, {"id", "h1"}},
         "INVALID_ARGUMENT"},
    };
    for (const Case& c : cases) {
        signInAs(QString::fromLatin1(c.role), QStringLiteral("t1"), c.rights);
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.data).toStdString(), c.status)
            << c.role << " " << c.function;
    }
    // Checked once after the loop: as every case must be refused, a write by any one of them would
    // still show here.
    EXPECT_EQ(lesson("l1").value("status").toString(), "pending");
    EXPECT_EQ(stored(kAgentT1 + "/aiHandoffs/h1")->value("status").toString(), "pending");
    EXPECT_EQ(knowledge(), kAgentKnowledge);
}

TEST_F(AgentTest, TheWorkspaceCollectionsAreReadAndWrittenByWhomTheyServe)
{
    enum Op { Get, List, Set };
    const TestUser admin = cloud.createUser(QStringLiteral("tenant_admin"), QStringLiteral("t1"));
    const TestUser agent = cloud.createUser(QStringLiteral("agent"), QStringLiteral("t1"));
    const TestUser other = cloud.createUser(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // The vector owns the devices while byName keeps plain pointers to them. Those stay valid when
    // the vector grows, because it moves the unique_ptrs and not the devices.
    std::vector<std::unique_ptr<CloudDevice>> devices;
    QHash<QString, CloudDevice*> byName;
    const std::pair<const char*, TestUser> people[] = {{"admin", admin}, {"agent", agent}, {"autre", other}};
    for (const auto& [name, user] : people) {
        devices.push_back(cloud.addDevice());
        devices.back()->signIn(user);
        byName.insert(QString::fromLatin1(name), devices.back().get());
    }
    struct Case {
        const char* who;
        Op op;
        const char* path;
        bool allowed;
    };
    // The rows run in order on shared state, and the allowed write to w1 really creates that page.
    // An administrator may read lessons but not write them directly: decisions have to pass
    // through the server function.
    const Case cases[] = {
        {"admin", Get, "tenants/t1/aiLessons/l1", true},
        {"agent", Get, "tenants/t1/aiLessons/l1", false},
        {"agent", List, "tenants/t1/aiLessons", false},
        {"admin", Set, "tenants/t1/aiLessons/l1", false},
        {"agent", List, "tenants/t1/aiHandoffs", true},
        {"autre", List, "tenants/t1/aiHandoffs", false},
        {"agent", Set, "tenants/t1/aiHandoffs/h1", false},
        {"admin", Set, "tenants/t1/webPages/w1", true},
        {"admin", List, "tenants/t1/webPages", true},
        {"agent", Set, "tenants/t1/webPages/w1", false},
        {"agent", List, "tenants/t1/webPages", false},
        {"agent", Get, "tenants/t1/aiManual/precisions", false},
    };
    for (const Case& c : cases) {
        cloud::local::LocalDocumentStore& store = *byName.value(QString::fromLatin1(c.who))->documents;
        const QString path = QString::fromLatin1(c.path);
        bool allowed = true;
        // A refusal arrives as a FirestoreException from await(). Another kind of exception is not
        // caught, so it fails the test instead of passing for a refusal.
        try {
            if (c.op == Get) {
                await(store.getDocument(path, cloud::Source::Server));
            } else if (c.op == List) {
                cloud::QuerySpec spec;
                spec.collectionPath = path;
                await(store.runQuery(spec, cloud::Source::Server));
            } else {
                await(store.commit({cloud::Write{cloud::WriteKind::Set, path, {{"status", "x"}}}}));
            }
        } catch (const cloud::FirestoreException&) {
            allowed = false;
        }
        EXPECT_EQ(allowed, c.allowed) << c.who << " " << c.path << " " << int(c.op);
    }
}

// The evening's send, on a clock that stays put: 19 h 30 in Lubumbashi on the 8th.
const QDateTime kAgentEvening(QDate(2026, 3, 8), QTime(17, 30), Qt::UTC);

// Holds the clock in a base class of its own because bases are built in the order they are listed:
// named before AgentTest, it is in place before any part of that fixture exists, and it is
// destroyed after it.
class AgentDigestClock {
protected:
    explicit AgentDigestClock(const QDateTime& start) : clock(start) {}
    VirtualClock clock;
    // Declared after the clock it refers to, so it is built second and destroyed first. Swapping
    // the two members would hand it a clock not yet constructed.
    ScopedClock scopedClock{clock};
};

// The clock is the process's before the server starts.
class AgentDigestTest : public AgentDigestClock, public AgentTest {
protected:
    explicit AgentDigestTest(const QDateTime& start = kAgentEvening) : AgentDigestClock(start) {}

    // enabled is a QVariant so that a case can store the text "true" and check that it does not
    // count as switched on.
    void agentDigestAt(const QVariant& enabled, int hour, int minute)
    {
        merge(kAgentT1, {{"aiConfig", QVariantMap{{"handoffDigest", QVariantMap{{"enabled", enabled},
                                                                                {"hour", hour},
                                                                                {"minute", minute}}}}}});
    }
    // Runs one poll at once instead of waiting for the server's own. The result is 0 when nothing
    // was due, which is how the tests tell that a day is not sent twice.
    int agentDigestPoll()
    {
        return server::LocalStore(cloud.backend).runSync([](server::Store& b) { return server::digest::sendDueDigests(b); });
    }
    std::optional<QVariantMap> agentDigestRun(const QDate& day)
    {
        return stored(server::digest::runRecordPath(QStringLiteral("t1"), day));
    }
    QString agentLastResult()
    {
        return stored(kAgentT1)->value("aiConfig").toMap().value("handoffDigest").toMap().value("lastResult").toString();
    }
};

TEST_F(AgentDigestTest, TheEveningDigestLeavesOnceItsTimeHasPassed)
{
    agentDigestAt(true, 19, 0);
    // The running server does the sending; the run record for the day is the sign that it has
    // finished, so the messages are read after it.
    ASSERT_TRUE(waitUntil([&] { return agentDigestRun(QDate(2026, 3, 8)).has_value(); }));

    const QList<QVariantMap> messages = messagesOf(kAgentKolweziNumber);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().value("text").toString(), "Clients en attente — Kolwezi (1)\n• Awa — Commande : 2 sacs (5 h)");
    EXPECT_EQ(messages.first().value("agentName").toString(), "Agent IA");
    // The time is the local one, 19:30, though the clock holds 17:30 UTC. The failure is Likasi's,
    // whose number has no open window; it does not keep the day from being recorded, and the next
    // poll does not try it again.
    EXPECT_EQ(agentLastResult(), "08/03/2026 19:30 — 1 envoi(s), 1 échec(s)");

    // A later poll, or a server started again, finds the day sent.
    EXPECT_EQ(agentDigestPoll(), 0);
    EXPECT_EQ(messagesOf(kAgentKolweziNumber).size(), 1);
}

TEST_F(AgentDigestTest, NoDigestBeforeItsTimeWhenOffOrHoursLate)
{
    // With the clock at 19:30 local, 19:31 is one minute too early and 15:30 is exactly four hours
    // late, which is already too late. The text "true" must count as off.
    const struct {
        const char* what;
        QVariant enabled;
        int hour;
        int minute;
    } cases[] = {
        {"before its time", true, 19, 31},
        {"switched off", false, 19, 0},
        {"on only as text", "true", 19, 0},
        {"four hours late", true, 15, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        agentDigestAt(c.enabled, c.hour, c.minute);
        EXPECT_EQ(agentDigestPoll(), 0);
        EXPECT_FALSE(agentDigestRun(QDate(2026, 3, 8)).has_value());
        // The day before is checked too: 19:31 of the 7th lies 23 h 59 min back, so a digest
        // missed then must not be caught up.
        EXPECT_FALSE(agentDigestRun(QDate(2026, 3, 7)).has_value());
    }
    EXPECT_TRUE(messagesOf(kAgentKolweziNumber).isEmpty());
    EXPECT_TRUE(agentLastResult().isEmpty());
}

// Half past midnight in Lubumbashi on the 9th: the 23 h digest of the 8th still leaves.
class AgentDigestAfterMidnightTest : public AgentDigestTest {
protected:
    // 22:30 UTC is 00:30 the next day at two hours ahead, so the UTC date and the local date
    // differ.
    AgentDigestAfterMidnightTest() : AgentDigestTest(QDateTime(QDate(2026, 3, 8), QTime(22, 30), Qt::UTC)) {}
};

TEST_F(AgentDigestAfterMidnightTest, ALateEveningDigestCountsForItsOwnDay)
{
    agentDigestAt(true, 23, 0);
    ASSERT_TRUE(waitUntil([&] { return agentDigestRun(QDate(2026, 3, 8)).has_value(); }));
    EXPECT_EQ(messagesOf(kAgentKolweziNumber).size(), 1);
    // The digest was due at 23:00 on the 8th, 1 h 30 min ago, and is recorded under that day. A
    // record on the 9th would make that evening's own digest look sent already.
    EXPECT_FALSE(agentDigestRun(QDate(2026, 3, 9)).has_value());
    EXPECT_EQ(agentDigestPoll(), 0);
}

} // namespace
} // namespace zerya::test
