/*
 * Drives the collaboration repository against a local database and a cloud fixture, and checks
 * both sides after each kind of edit. An edit echoes into the local row first, then goes to the
 * cloud through a store that records the size of each commit, and a single assignment also calls a
 * cloud function. The two sides fail differently: a broken local store is ignored, while a cloud
 * refusal reaches the caller and leaves the echo in place. Team lists and notes are read from the
 * cloud, so their tests seed documents there.
 */
#include "sync/data/collaboration_repository.h"

#include "base/clock.h"
#include "base/errors.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/settings/app_settings.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/fixtures/installed_app.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zerya;
using data::CollaborationRepository;
using data::TeamAgent;
using data::TeamMember;
using test::await;
using test::CommitRecorder;
using test::FakeFunctionsServer;

namespace {

class CollaborationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The app must be installed before a test builds a repository, since calls to cloud
        // functions go through it to the fake server.
        test::installSignedInApp(cloud, server, QStringLiteral("tenant_admin"));
        server.on("notifyAssignment",
                  [](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
        local = db::AppDatabase::open(dir.filePath("zerya.sqlite"));
        await(local->ready());
        // Rows c1 and c2 exist in the local database alone. Their cloud documents appear with the
        // first write a test makes, so what cloudDoc returns comes from the repository.
        await(local->conversationDao().upsertBatch("t1", {db::ConversationsCompanion::insert("c1", "t1", 1),
                                                          db::ConversationsCompanion::insert("c2", "t1", 2)}));
    }
    void TearDown() override { cloud::resetCloudApp(); }

    std::optional<db::ConversationRow> row(const QString& id)
    {
        return test::firstValue(local->conversationDao().watchOne("t1", id));
    }
    QVariantMap cloudDoc(const QString& id)
    {
        // Reading from the server rather than a cache shows what was really stored there.
        return await(cloud.documents()->doc("tenants/t1/conversations/" + id).get(cloud::Source::Server)).data;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> local;
    // Initialised from cloud, which must therefore stay declared above it.
    std::shared_ptr<CommitRecorder> store = std::make_shared<CommitRecorder>(cloud.documents());
    CollaborationRepository repository() { return CollaborationRepository("t1", store, local); }
};

} // namespace

TEST_F(CollaborationTest, AssignEchoesLocallyGrantsVisibilityWritesThenNotifies)
{
    const auto r = repository();
    await(r.assign("c1", QStringLiteral("u9"), QStringLiteral("Ada")));

    const auto c1 = row("c1");
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->assignedTo, "u9");
    EXPECT_EQ(c1->assignedToName, "Ada");
    EXPECT_TRUE(c1->localDirty);
    // The assignee also gets a visibility token on the local row, in addition to the assignedTo
    // column.
    EXPECT_EQ(await(local->conversationDao().visibilityTokens("t1", "c1")), QStringList{"u9"});
    const QVariantMap doc = cloudDoc("c1");
    EXPECT_EQ(doc.value("assignedTo"), "u9");
    EXPECT_EQ(doc.value("assignedToName"), "Ada");
    // The notice may still be on its way when assign returns, so the test waits for the call
    // instead of checking at once.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("notifyAssignment") == 1; }));
    EXPECT_EQ(server.requests().at(0).data.toMap(), (QVariantMap{{"conversationId", "c1"}}));

    // Unassigning: nulls on both sides, no notice; a bulk assignment never notifies.
    server.clear();
    await(r.assign("c1"));
    await(r.bulkAssign({"c1", "c2"}, QStringLiteral("u7"), QStringLiteral("Bo")));
    // c2 was given to u7 by the bulk call just before, so the nulls checked below come from a real
    // removal and not from a row that had no assignee.
    await(r.assign("c2"));
    test::drainEvents();
    EXPECT_EQ(server.callCount("notifyAssignment"), 0);
    EXPECT_EQ(row("c2")->assignedTo, std::nullopt);
    const QVariantMap unassigned = cloudDoc("c2");
    // Unassigning stores explicit nulls: the key must be present with a null value. Clearing a
    // stage works the other way and removes its keys.
    EXPECT_TRUE(unassigned.contains("assignedTo"));
    EXPECT_TRUE(unassigned.value("assignedTo").isNull());
    EXPECT_TRUE(unassigned.value("assignedToName").isNull());
    EXPECT_EQ(row("c1")->assignedTo, "u7");
}

TEST_F(CollaborationTest, BulkStageWritesBatchesOf400AfterTheLocalRows)
{
    QStringList ids;
    for (int i = 0; i < 1000; ++i)
        ids << QStringLiteral("b%1").arg(i, 4, 10, QChar('0'));
    // The two rows that exist locally take the first and last places, so the echo is checked at
    // both ends of the list, in the first batch and in the third.
    ids[0] = "c1";
    ids[999] = "c2";
    VirtualClock clock;
    // With the clock held by the test, stageAt can be compared for equality instead of within a
    // margin.
    ScopedClock scoped(clock);

    await(repository().bulkStage(ids, QStringLiteral("Devis"), QString(), QStringLiteral("   ")));

    // 1000 identifiers split as 400 + 400 + 200. The order matters too: full batches come first
    // and the remainder last.
    EXPECT_EQ(store->commits, (QList<int>{400, 400, 200}));
    for (const QString id : {"c1", "c2"}) {
        const auto r = row(id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->stage, "Devis");
        EXPECT_EQ(r->stageAt, clock.nowMs());
        EXPECT_EQ(r->lostReason, std::nullopt);
        EXPECT_EQ(r->stageNote, std::nullopt);
    }
    // Index 500 falls in the second batch, which covers 400 to 799, and has no local row, so the
    // cloud write does not depend on the echo finding something.
    const QVariantMap doc = cloudDoc("b0500");
    EXPECT_EQ(doc.value("stage"), "Devis");
    EXPECT_EQ(doc.value("stageAt").typeId(), QMetaType::QDateTime);
    // The null reason and the note made of spaces are left out of the document rather than stored
    // as empty texts.
    EXPECT_FALSE(doc.contains("lostReason"));
    EXPECT_FALSE(doc.contains("stageNote"));
}

TEST_F(CollaborationTest, BlankStageClearsTheFourFieldsWhateverReasonOrNote)
{
    const auto r = repository();
    await(r.bulkStage({"c1"}, QStringLiteral("Perdu"), QStringLiteral("Prix"), QStringLiteral(" trop cher ")));
    EXPECT_EQ(row("c1")->lostReason, "Prix");
    EXPECT_EQ(row("c1")->stageNote, "trop cher");
    EXPECT_EQ(cloudDoc("c1").value("stageNote"), "trop cher");

    // A missing stage and a null string must both count as blank. The reason and note passed along
    // are ignored, as they have no meaning without a stage. The second round runs on a
    // conversation that is already cleared, so clearing twice is harmless.
    for (const std::optional<QString>& blank : {std::optional<QString>(), std::optional<QString>(QString())}) {
        await(r.bulkStage({"c1"}, blank, QStringLiteral("Prix"), QStringLiteral("note")));
        const auto c1 = row("c1");
        EXPECT_EQ(c1->stage, std::nullopt);
        EXPECT_EQ(c1->stageAt, std::nullopt);
        EXPECT_EQ(c1->lostReason, std::nullopt);
        EXPECT_EQ(c1->stageNote, std::nullopt);
        const QVariantMap doc = cloudDoc("c1");
        for (const char* key : {"stage", "stageAt", "lostReason", "stageNote"})
            EXPECT_FALSE(doc.contains(key)) << key;
    }
}

TEST_F(CollaborationTest, StatusAndAiMuteEchoAndWrite)
{
    const auto r = repository();
    await(r.setStatus("c1", QStringLiteral("pending")));
    await(r.bulkStatus({"c2"}, QStringLiteral("resolved")));
    EXPECT_EQ(row("c1")->status, "pending");
    EXPECT_EQ(row("c2")->status, "resolved");
    EXPECT_EQ(cloudDoc("c1").value("status"), "pending");
    EXPECT_EQ(cloudDoc("c2").value("status"), "resolved");

    await(r.setAiMuted("c1", true));
    EXPECT_TRUE(row("c1")->aiMuted);
    EXPECT_EQ(cloudDoc("c1").value("aiMuted"), true);
    await(r.setAiMuted("c1", false));
    EXPECT_FALSE(row("c1")->aiMuted);
    EXPECT_FALSE(cloudDoc("c1").contains("aiMuted")); // removed, not false
}

TEST_F(CollaborationTest, WithoutLocalRowOnlyTheCloudChangesAndCloudFailuresReachTheCaller)
{
    const auto r = repository();
    // An edit of a conversation this device does not hold creates no local row, yet its cloud
    // document is still written.
    await(r.setStatus("absent", QStringLiteral("pending")));
    EXPECT_EQ(row("absent"), std::nullopt);
    EXPECT_EQ(cloudDoc("absent").value("status"), "pending");

    // The local echo stays when the cloud refuses the write.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    // Both rows were echoed before the refused commit, which is why they read resolved below
    // although the call threw.
    EXPECT_THROW(await(r.bulkStatus({"c1", "c2"}, QStringLiteral("resolved"))), cloud::CloudException);
    EXPECT_EQ(row("c1")->status, "resolved");
    EXPECT_EQ(row("c2")->status, "resolved");
    cloud.faults()->clear();

    // Identifiers that would reach another document are refused before any write.
    EXPECT_THROW(await(r.setStatus("c1/notes/x", QStringLiteral("open"))), cloud::CloudException);
    EXPECT_THROW(await(r.assign(QString(), QStringLiteral("u1"))), cloud::CloudException);
    EXPECT_EQ(row("c1")->status, "resolved");
}

TEST_F(CollaborationTest, LocalStoreFailureDoesNotFailTheOperation)
{
    // A database file that cannot open: the echo fails and is ignored.
    auto broken = db::AppDatabase::open(dir.filePath("absent/dir/zerya.sqlite"));
    // Opening does not throw here; the failure shows up when the echo uses the database, and the
    // repository has to swallow it there.
    const CollaborationRepository r("t1", store, broken);
    await(r.setStatus("c1", QStringLiteral("pending")));
    EXPECT_EQ(cloudDoc("c1").value("status"), "pending");
}

TEST_F(CollaborationTest, TeamListsNameProfilesAndSortThem)
{
    auto users = cloud.documents()->collection("tenants/t1/users");
    await(users.doc("u1").set({{"displayName", "  zoé "}, {"civility", " MME "}}));
    await(users.doc("u2").set({{"displayName", "   "}}));
    await(users.doc("u3").set({{"email", "bob@x.cd"}, {"civility", "m"}}));
    await(users.doc("u4").set({{"displayName", "Ali"}, {"civility", "Dr"}}));

    const auto r = repository();
    const QList<TeamMember> members = await(r.teamMembers());
    // Names are trimmed, then fall back to the email and last to "Agent": u2 has only spaces and
    // no email, u3 has an email. The order follows the resulting name, not the user id.
    QList<TeamMember> expected{{"Agent", "u2"}, {"Ali", "u4"}, {"bob@x.cd", "u3"}, {"zoé", "u1"}};
    // The signed-in user's own profile, if the workspace has one, sorts in too.
    QList<TeamMember> ours;
    for (const auto& m : members)
        if (QStringList{"u1", "u2", "u3", "u4"}.contains(m.uid))
            ours << m;
    EXPECT_EQ(ours, expected);

    QList<TeamAgent> agents;
    for (const auto& a : await(r.teamAgents()))
        if (QStringList{"u1", "u2", "u3", "u4"}.contains(a.uid))
            agents << a;
    ASSERT_EQ(agents.size(), 4);
    EXPECT_EQ(agents[0].label, "Agent");
    EXPECT_EQ(agents[1].label, "Ali");
    // Civility is trimmed and lower-cased, so " MME " becomes mme. In labels, m and mme add "M."
    // and "Mme", while dr adds nothing and the label stays "Ali".
    EXPECT_EQ(agents[1].civility, "dr");
    EXPECT_EQ(agents[2].label, "M. bob@x.cd");
    EXPECT_EQ(agents[3].label, "Mme zoé");
    EXPECT_EQ(agents[3].civility, "mme");
    EXPECT_EQ(agents[3].displayName, "zoé");
}

TEST_F(CollaborationTest, NotesAreAddedWatchedNewestFirstAndDeleted)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    const auto r = repository();
    auto notes = cloud.documents()->collection("tenants/t1/conversations/c1/notes");
    // Seeded without an author, to show the defaults a reader gets: the name "Agent" and an empty
    // uid.
    await(notes.doc("old").set({{"text", "ancienne"},
                                {"createdAt", QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC)}}));
    await(r.addNote("c1", QStringLiteral("  rappeler lundi "), QStringLiteral("u1"), QStringLiteral("Ada")));

    QList<models::InternalNote> seen;
    Subscription sub = r.watchNotes("c1").listen([&](const QList<models::InternalNote>& l) { seen = l; });
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0].text, "rappeler lundi");
    EXPECT_EQ(seen[0].authorUid, "u1");
    EXPECT_EQ(seen[0].authorName, "Ada");
    EXPECT_EQ(seen[1].id, "old");
    EXPECT_EQ(seen[1].authorName, "Agent");
    EXPECT_EQ(seen[1].authorUid, "");
    EXPECT_EQ(seen[1].createdAt, QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC));
    // Equality of two QDateTime values compares instants and ignores the time zone, so the
    // conversion to local time needs its own check.
    EXPECT_EQ(seen[1].createdAt.timeSpec(), Qt::LocalTime);

    // A time not set yet reads as now.
    await(notes.doc("pending").set({{"text", "x"}, {"createdAt", "bientôt"}}));
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
    const auto pending = std::find_if(seen.begin(), seen.end(), [](const auto& n) { return n.id == "pending"; });
    ASSERT_NE(pending, seen.end());
    EXPECT_EQ(pending->createdAt, clock.now());

    // Someone else's note stays unless an administrator deletes it.
    const QString other = std::find_if(seen.begin(), seen.end(), [](const auto& n) { return n.authorUid == "u1"; })->id;
    EXPECT_THROW(await(r.deleteNote("c1", other, "u2", false)), zerya::UserFacingError);
    // An empty user id must not pass as the author, even though notes without an author read back
    // with an empty uid.
    EXPECT_THROW(await(r.deleteNote("c1", other, "", false)), zerya::UserFacingError);
    EXPECT_TRUE(await(notes.doc(other).get()).exists);
    await(r.deleteNote("c1", other, "u1", false));
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    // This note has no author and the caller is not u1; the administrator flag alone allows the
    // deletion.
    await(r.deleteNote("c1", "pending", "u2", true));
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
}
