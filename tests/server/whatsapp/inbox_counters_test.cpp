/*
 * Exercises the server's per-workspace conversation counters end to end against a local cloud
 * backend. The tests commit conversation documents straight to the store, wait for the running
 * server to catch up, then compare the counters documents with hand-worked or independently
 * derived numbers. Shared totals live in the "_all" document and each user's "mine" in a document
 * named after the uid. The backend outlives the server object, so a test can stop the server,
 * change documents and start another on the same data. The last test follows the counters further,
 * into the chat repository's live stream and the local database.
 */
#include "tests/server/server_fixture.h"

#include "store/app_database.h"
#include "store/daos/chip_counter_dao.h"
#include "sync/counters_sync_engine.h"
#include "sync/data/firestore_chat_repository.h"
#include "tests/support/stream_support.h"

#include <atomic>
#include <memory>

namespace zerya::test {

namespace {

using Counts = QMap<QString, qint64>;

class InboxCountersTest : public ServerTest {
protected:
    // The base fixture must be set up first because the later calls use its server and backend.
    // Settling last means a test starts with the counting for the workspace setup already done.
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        settled();
    }

    // Returns once the counters of the writes made so far are written.
    void settled()
    {
        // The flag is shared with the scheduled job rather than captured by reference: if the wait
        // times out, this function returns while the job may still be queued, and the job must not
        // write to a dead local.
        auto done = std::make_shared<std::atomic<bool>>(false);
        // A zero-delay job acts as a marker in the server's own queue. The wait is only meaningful
        // because counting work for earlier commits runs before it, so call this after the writes,
        // not before.
        server->environment().schedule(0, [done](server::Store&) { *done = true; });
        ASSERT_TRUE(waitUntil([&] { return done->load(); }));
    }

    // A missing document gives an empty map, not zeros. Callers compare whole maps, so a leftover
    // key fails a test just as a wrong number does.
    Counts countersOf(const QString& docId, const QString& tenant = QStringLiteral("t1"))
    {
        Counts out;
        const QVariantMap doc = stored(QStringLiteral("tenants/%1/counters/%2").arg(tenant, docId)).value_or(QVariantMap());
        for (auto it = doc.cbegin(); it != doc.cend(); ++it)
            out.insert(it.key(), it.value().toLongLong());
        return out;
    }

    // A user's "mine"; 0 before anything was counted for them.
    qint64 mineOf(const QString& uid) { return countersOf(uid).value(QStringLiteral("mine")); }

    // The four base totals are expected even at 0, while stage and city keys belong in the map
    // only while something counts towards them. A key in `more` that repeats a base name would
    // replace it.
    static Counts all(qint64 total, qint64 unread, qint64 pending, qint64 resolved, const Counts& more = {})
    {
        Counts c{{"total", total}, {"unread", unread}, {"pending", pending}, {"resolved", resolved}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            c.insert(it.key(), it.value());
        return c;
    }

    // Commits through the backend without going through a client, so the server learns of the
    // change only from the store. Set replaces the whole document, Update merges the given fields,
    // and Delete ignores the data.
    void write(cloud::WriteKind kind, const QString& id, const QVariantMap& data = {},
               const QString& tenant = QStringLiteral("t1"))
    {
        const QList<cloud::Write> writes{cloud::Write{kind, conversationPath(id, tenant), data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    void restartServer()
    {
        // The old server is destroyed before the new one is created, so two servers never count
        // over the same backend at once.
        server.reset();
        server = server::EmbeddedServer::start(cloud.backend, quickServerOptions(mailOutFolder()));
        settled();
    }

    // Whether the server's counts are all written and known to be right
    // as of the store's last commit.
    bool counted()
    {
        // Both numbers are read inside one backend call, so no commit can slip between them.
        // Equality is strict: a commit the counters have not yet accounted for makes this false,
        // even one that touches no conversation.
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            return b.documents().readerMark(QStringLiteral("inboxCounters")) == b.documents().generation();
        });
    }

    // Every counters document of both workspaces.
    QMap<QString, QVariantMap> allCounters()
    {
        // Results are keyed by full path because both workspaces have documents with the same ids,
        // such as "_all".
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            QMap<QString, QVariantMap> out;
            for (const char* tenant : {"t1", "t2"}) {
                cloud::QuerySpec spec;
                spec.collectionPath = QStringLiteral("tenants/%1/counters").arg(QLatin1String(tenant));
                for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                    out.insert(d.path, d.data);
            }
            return out;
        });
    }
};

// Builds a repeatable conversation whose fields cycle with different periods, so that changing the
// round moves it between counters. For i = 1, round 0 it gives Limete, open, 1 unread, Prospect,
// assigned to u1. For i = 0, round 0 it gives a blocked conversation, since 0 is a multiple of 11.
QVariantMap inboxCountersTestConversation(int i, int round)
{
    static const char* const cities[] = {"Gombe", "Limete", "Ngaliema"};
    static const char* const statuses[] = {"open", "pending", "resolved"};
    QVariantMap data{{"city", cities[(i + round) % 3]},
                     {"status", statuses[(i / 2 + round) % 3]},
                     {"unreadCount", (i + round) % 4},
                     {"stage", (i + round) % 5 == 0 ? "Gagné" : "Prospect"}};
    // One conversation in three has no assignee at all, so a rewrite can also take a user's
    // conversation away without giving it to another.
    if ((i + round) % 3 != 2)
        data.insert("assignedTo", QStringLiteral("u%1").arg((i + round) % 4));
    if ((i + round) % 11 == 0)
        data.insert("blocked", true);
    return data;
}

// Each step is one write; the counters follow it, a field at a time.
TEST_F(InboxCountersTest, CountersFollowCreatesChangesAndDeletes)
{
    using K = cloud::WriteKind;
    // The expected numbers are the state after the step, not the change it makes. Steps build on
    // each other, so inserting or reordering one means reworking those that follow.
    struct Step {
        const char* what;
        K kind;
        const char* id;
        QVariantMap data;
        Counts shared;
        qint64 mineU1, mineU2;
    };
    // Either a positive unreadCount or hasUnread makes a conversation unread, and it counts once.
    // Names become keys without accents, in lower case, with separators folded: "Kinshasa / Gombe"
    // gives kinshasa_gombe. When a1 is read, its cityUnread key disappears instead of staying at
    // 0. Rewriting a2 with only a status drops its unread mark and its assignee, so unread goes
    // from 2 to 1, resolved from 2 to 1 and u2 from 3 to 2.
    const Step steps[] = {
        {"created, unread, at a stage and a branch, assigned", K::Set, "a1",
         {{"stage", "Intéressé"}, {"city", "Kinshasa / Gombe"}, {"unreadCount", 2}, {"assignedTo", "u1"}},
         all(1, 1, 0, 0, {{"stage_interesse", 1}, {"city_kinshasa_gombe", 1}, {"cityUnread_kinshasa_gombe", 1}}), 1, 0},
        {"created pending, marked unread", K::Set, "a2", {{"status", "pending"}, {"hasUnread", true}},
         all(2, 2, 1, 0, {{"stage_interesse", 1}, {"city_kinshasa_gombe", 1}, {"cityUnread_kinshasa_gombe", 1}}), 1, 0},
        {"created blocked: counted nowhere", K::Set, "a3", {{"status", "resolved"}, {"blocked", true}, {"assignedTo", "u2"}},
         all(2, 2, 1, 0, {{"stage_interesse", 1}, {"city_kinshasa_gombe", 1}, {"cityUnread_kinshasa_gombe", 1}}), 1, 0},
        {"read", K::Update, "a1", {{"unreadCount", 0}},
         all(2, 1, 1, 0, {{"stage_interesse", 1}, {"city_kinshasa_gombe", 1}}), 1, 0},
        {"unread again", K::Update, "a1", {{"hasUnread", true}},
         all(2, 2, 1, 0, {{"stage_interesse", 1}, {"city_kinshasa_gombe", 1}, {"cityUnread_kinshasa_gombe", 1}}), 1, 0},
        {"stage and branch changed", K::Update, "a1", {{"stage", "Négociation en cours"}, {"city", "Limete"}},
         all(2, 2, 1, 0, {{"stage_negociation_en_cours", 1}, {"city_limete", 1}, {"cityUnread_limete", 1}}), 1, 0},
        {"resolved and assigned", K::Update, "a2", {{"status", "resolved"}, {"assignedTo", "u2"}},
         all(2, 2, 0, 1, {{"stage_negociation_en_cours", 1}, {"city_limete", 1}, {"cityUnread_limete", 1}}), 1, 1},
        {"a field the counters do not read", K::Update, "a2", {{"lastMessagePreview", "Bonjour"}},
         all(2, 2, 0, 1, {{"stage_negociation_en_cours", 1}, {"city_limete", 1}, {"cityUnread_limete", 1}}), 1, 1},
        {"unblocked", K::Update, "a3", {{"blocked", false}},
         all(3, 2, 0, 2, {{"stage_negociation_en_cours", 1}, {"city_limete", 1}, {"cityUnread_limete", 1}}), 1, 2},
        {"reassigned", K::Update, "a1", {{"assignedTo", "u2"}},
         all(3, 2, 0, 2, {{"stage_negociation_en_cours", 1}, {"city_limete", 1}, {"cityUnread_limete", 1}}), 0, 3},
        {"written again without its marks", K::Set, "a2", {{"status", "open"}},
         all(3, 1, 0, 1, {{"stage_negociation_en_cours", 1}, {"city_limete", 1}, {"cityUnread_limete", 1}}), 0, 2},
        {"deleted", K::Delete, "a1", {}, all(2, 0, 0, 1), 0, 1},
        {"deleted unknown", K::Delete, "zz", {}, all(2, 0, 0, 1), 0, 1},
        {"blocked again", K::Update, "a3", {{"blocked", true}}, all(1, 0, 0, 0), 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        write(s.kind, QString::fromLatin1(s.id), s.data);
        // Counting happens after the commit, so reading without this wait could still see the
        // previous step's numbers.
        settled();
        EXPECT_EQ(countersOf(QStringLiteral("_all")), s.shared);
        EXPECT_EQ(mineOf(QStringLiteral("u1")), s.mineU1);
        EXPECT_EQ(mineOf(QStringLiteral("u2")), s.mineU2);
    }
    // The other workspace has counters of its own.
    write(cloud::WriteKind::Set, QStringLiteral("x1"), {{"city", "Limete"}}, QStringLiteral("t2"));
    settled();
    // A conversation with no status still counts in the total, but in neither pending nor
    // resolved.
    EXPECT_EQ(countersOf(QStringLiteral("_all"), QStringLiteral("t2")), all(1, 0, 0, 0, {{"city_limete", 1}}));
    EXPECT_EQ(countersOf(QStringLiteral("_all")), all(1, 0, 0, 0));
}

TEST_F(InboxCountersTest, AWorkspaceOpenedWithConversationsIsCountedAtStart)
{
    // The server is stopped before seeding so that it cannot follow these writes one by one; the
    // next start has to find them by counting.
    server.reset();
    QList<QPair<QString, QVariantMap>> docs;
    // The divisors overlap on purpose, giving 90 pending (multiples of 5), 113 unread (multiples
    // of 4) and 45 assigned to u1 (multiples of 10). Conversation c0 satisfies all of these and is
    // in Gombe.
    for (int i = 0; i < 450; ++i) {
        QVariantMap data{{"city", i % 3 == 0 ? "Gombe" : "Limete"}, {"status", i % 5 == 0 ? "pending" : "open"}};
        if (i % 4 == 0)
            data.insert("unreadCount", 1);
        if (i % 10 == 0)
            data.insert("assignedTo", "u1");
        docs.append({conversationPath(QStringLiteral("c%1").arg(i)), data});
    }
    docs.append({conversationPath(QStringLiteral("x1"), QStringLiteral("t2")), {{"stage", "Gagné"}}});
    // Left by an earlier run: wrong totals, and a user who no longer has any.
    docs.append({QStringLiteral("tenants/t1/counters/_all"), {{"total", 7}, {"stage_ancien", 3}}});
    // No conversation names u9, so a count that visited only current assignees would leave the 4
    // in place. The document is expected to stay, with 0.
    docs.append({QStringLiteral("tenants/t1/counters/u9"), {{"mine", 4}}});
    seed(docs);

    restartServer();
    // 150 of Gombe (i = 0, 3, …), 38 of them unread (i multiple of 12).
    EXPECT_EQ(countersOf(QStringLiteral("_all")),
              all(450, 113, 90, 0,
                  {{"city_gombe", 150}, {"cityUnread_gombe", 38}, {"city_limete", 300}, {"cityUnread_limete", 75}}));
    EXPECT_EQ(countersOf(QStringLiteral("u1")), (Counts{{"mine", 45}}));
    EXPECT_EQ(countersOf(QStringLiteral("u9")), (Counts{{"mine", 0}}));
    EXPECT_EQ(countersOf(QStringLiteral("_all"), QStringLiteral("t2")), all(1, 0, 0, 0, {{"stage_gagne", 1}}));

    // Then kept by difference from those counts.
    write(cloud::WriteKind::Delete, QStringLiteral("c0"));
    // c0 was pending, unread, in Gombe and assigned to u1, so its deletion takes exactly one from
    // each of those counters and from the total, and leaves the Limete figures alone.
    settled();
    EXPECT_EQ(countersOf(QStringLiteral("_all")),
              all(449, 112, 89, 0,
                  {{"city_gombe", 149}, {"cityUnread_gombe", 37}, {"city_limete", 300}, {"cityUnread_limete", 75}}));
    EXPECT_EQ(countersOf(QStringLiteral("u1")), (Counts{{"mine", 44}}));
}

// Restarted with nothing written meanwhile, the server keeps the documents as
// they are; with writes while it was stopped or during its count (read a few
// conversations at a time), it counts again. Either way the counters it then
// keeps equal those a full count finds.
TEST_F(InboxCountersTest, KeptCountersEqualAFullCountAcrossRestarts)
{
    // Ids are padded to two digits so that they sort in numeric order: c02 comes before c10.
    for (int i = 0; i < 40; ++i)
        write(cloud::WriteKind::Set, QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), inboxCountersTestConversation(i, 0));
    write(cloud::WriteKind::Set, QStringLiteral("x1"), inboxCountersTestConversation(1, 0), QStringLiteral("t2"));
    ASSERT_TRUE(waitUntil([&] { return counted(); }));

    // Changes of every kind, on conversations early and late in the count's order.
    const auto changeSome = [&](int round) {
        // Rewrites every fifth conversation from an offset set by the round: round 1 touches c01,
        // c06 and so on up to c36.
        for (int i = round % 3; i < 40; i += 5)
            write(cloud::WriteKind::Set, QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')),
                  inboxCountersTestConversation(i, round));
        // In rounds 1 and 2 this removes a conversation the loop has just rewritten, while in
        // rounds 3 and 4 it removes one the loop skipped. Round 4 also recreates c01, deleted in
        // round 1.
        write(cloud::WriteKind::Delete, QStringLiteral("c%1").arg(round % 40, 2, 10, QLatin1Char('0')));
        write(cloud::WriteKind::Set, QStringLiteral("n%1").arg(round), inboxCountersTestConversation(round, round));
        write(cloud::WriteKind::Set, QStringLiteral("x1"), inboxCountersTestConversation(round, round), QStringLiteral("t2"));
    };
    struct Restart {
        const char* what;
        bool whileStopped;
        bool duringCount;
    };
    const Restart restarts[] = {
        {"nothing written meanwhile", false, false},
        {"nothing written meanwhile, then writes", false, true},
        {"written while stopped", true, false},
        {"written while stopped and during the count", true, true},
    };
    // Carries on across the rows, so each batch of changes differs from the one before.
    int round = 1;
    for (const Restart& r : restarts) {
        SCOPED_TRACE(r.what);
        server.reset();
        if (r.whileStopped)
            changeSome(round++);
        server::ServerOptions options = quickServerOptions(mailOutFolder());
        // With about 40 conversations, slices of 3 split a full count into more than a dozen
        // parts, which gives the writes below a chance to land between two of them.
        options.countersSliceSize = 3;
        server = server::EmbeddedServer::start(cloud.backend, options);
        if (r.duringCount)
            changeSome(round++);
        // The writes above are already committed here, so the mark can only match once they are
        // accounted for too.
        ASSERT_TRUE(waitUntil([&] { return counted(); }));
        const QMap<QString, QVariantMap> kept = allCounters();

        // Anything written while stopped makes the next start count everything.
        server.reset();
        // A settings document changes no counter, yet its commit moves the store past the mark.
        // The recount must therefore arrive at the same numbers as those kept.
        put(QStringLiteral("tenants/t1/settings/general"), {{"round", round}});
        server = server::EmbeddedServer::start(cloud.backend, quickServerOptions(mailOutFolder()));
        ASSERT_TRUE(waitUntil([&] { return counted(); }));
        EXPECT_EQ(allCounters(), kept);
        // Counts the unblocked conversations directly from the store, so that two server counts
        // sharing the same mistake would not pass by agreeing with each other.
        const qint64 listed = cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/t1/conversations");
            qint64 n = 0;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                n += d.data.value(QStringLiteral("blocked")).toBool() ? 0 : 1;
            return n;
        });
        EXPECT_EQ(kept.value(QStringLiteral("tenants/t1/counters/_all")).value(QStringLiteral("total")).toLongLong(), listed);
    }
}

// The inbox's chips read the workspace's counters through the chat repository.
TEST_F(InboxCountersTest, TheInboxReadsTheCountersLive)
{
    seed({
        {conversationPath(QStringLiteral("a1")), {{"city", "Gombe"}, {"hasUnread", true}}},
        {conversationPath(QStringLiteral("a2")), {{"stage", "Prospect chaud !!"}, {"status", "resolved"}}},
    });
    const TestUser agent = signInAs(QStringLiteral("agent"));
    // Assigned but blocked, so it adds nothing to the total of 2 awaited below, nor to the agent's
    // "mine".
    put(conversationPath(QStringLiteral("a4")), {{"assignedTo", agent.uid}, {"blocked", true}});
    data::FirestoreChatRepository chat(QStringLiteral("t1"), QStringLiteral("Agent"));
    std::optional<models::ChipCounts> latest;
    // The callback writes to `latest` by reference. The subscription is declared after it and so
    // is destroyed first, which keeps the callback from outliving its target.
    Subscription sub = chat.watchCounters().listen([&](const models::ChipCounts& c) { latest = c; });
    ASSERT_TRUE(waitUntil([&] { return latest && latest->total() == 2; }));
    EXPECT_EQ(latest->unread(), 1);
    EXPECT_EQ(latest->resolved(), 1);
    // The key is built with the same function the client uses, so punctuation and spaces in the
    // stage name must be folded identically on both sides. The literal "city_gombe" further down
    // pins the actual spelling.
    EXPECT_EQ(latest->counter(QStringLiteral("stage_") + models::counterKey(QStringLiteral("Prospect chaud !!"))), 1);
    EXPECT_EQ(latest->counter(QStringLiteral("city_") + models::counterKey(QStringLiteral("Gombe"))), 1);
    EXPECT_EQ(latest->counter(QStringLiteral("cityUnread_") + models::counterKey(QStringLiteral("Gombe"))), 1);

    // This one carries no unread mark: the Gombe count rises to 2 while unread stays at 1.
    put(conversationPath(QStringLiteral("a3")), {{"city", "Gombe"}});
    ASSERT_TRUE(waitUntil([&] { return latest && latest->total() == 3; }));
    EXPECT_EQ(latest->counter(QStringLiteral("city_gombe")), 2);
    EXPECT_EQ(latest->unread(), 1);

    // "mine" reaches the local store through the counters sync.
    auto db = db::AppDatabase::open(QStringLiteral(":memory:"));
    // The in-memory database must be ready before the engine starts copying into it.
    await(db->ready());
    sync::CountersSyncEngine engine(db, QStringLiteral("t1"), cloud.documents());
    engine.start(agent.uid);
    std::optional<QString> copied;
    // Watches the same workspace and uid that the engine was started with. `copied` stays empty
    // until a row is reported, and an empty value matches neither of the texts awaited below.
    Subscription mine = db->chipCounterDao()
                            .watchJson(QStringLiteral("t1"), agent.uid)
                            .listen([&](const std::optional<QString>& json) { copied = json; });
    // Written again without "blocked", the conversation becomes countable and the agent's "mine"
    // rises to 1. The comparison is on the exact compact JSON text, so an additional field would
    // fail it.
    put(conversationPath(QStringLiteral("a4")), {{"assignedTo", agent.uid}});
    ASSERT_TRUE(waitUntil([&] { return copied == QStringLiteral("{\"mine\":1}"); }));
    // Blocking it again must bring an explicit 0 to the local store, not a removed row, so that
    // the displayed number drops from 1.
    put(conversationPath(QStringLiteral("a4")), {{"assignedTo", agent.uid}, {"blocked", true}});
    ASSERT_TRUE(waitUntil([&] { return copied == QStringLiteral("{\"mine\":0}"); }));
}

} // namespace

} // namespace zerya::test
