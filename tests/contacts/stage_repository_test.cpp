/*
 * Checks how a workspace's sale stages are seeded, renamed and synced, by running the repository
 * against a fixture document store and a fake functions server. Repositories built by the fixture
 * write through a recorder that notes the size of each committed batch, so a test can tell a local
 * write from work left to the server. Test data goes straight to the fixture's documents and so
 * stays out of that record. Renaming has three outcomes: the server accepts and nothing is written
 * locally, it refuses and the call throws, or it can't be reached and the repository writes the
 * batches itself.
 */
#include "contacts/stage_repository.h"
#include "inbox/state/inbox_work.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/fixtures/installed_app.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace zerya;
using data::CallableClient;
using data::CrmStageRepository;
using data::StageRepository;
using models::SaleStage;
using test::await;
using test::CommitRecorder;
using test::FakeFunctionsServer;

namespace {

class StageRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installs the app-wide cloud state that code given no store relies on: InboxWork receives
        // only a tenant id, and a repository without setFunctions still reaches `server`.
        test::installSignedInApp(cloud, server, QStringLiteral("tenant_admin"));
    }
    // Runs before the members are destroyed, so the app-wide state is dropped while `cloud` and
    // `server` still exist.
    void TearDown() override { cloud::resetCloudApp(); }

    StageRepository repository() { return StageRepository("t1", store); }

    // Commits through `cloud` and not through `store`, so the seeding never shows in
    // `store->commits`. The id becomes the document's name because toMap leaves it out.
    void putStages(const QList<SaleStage>& stages)
    {
        auto batch = cloud.documents()->batch();
        for (const SaleStage& s : stages)
            batch.set(cloud.documents()->doc("tenants/t1/stages/" + s.id), s.toMap());
        await(batch.commit());
    }
    // Stage names and orders, sorted by order then id.
    QList<QPair<QString, int>> pipeline()
    {
        auto stages = await(repository().fetch());
        QList<QPair<QString, int>> out;
        for (const auto& s : stages)
            out << qMakePair(s.name, s.order);
        return out;
    }
    // Reads a path relative to the workspace, from the server source, so the value checked is the
    // stored one and not a local copy.
    QVariantMap doc(const QString& path)
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server)).data;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // Built from `cloud`, so it must stay declared after it: members are initialised in
    // declaration order.
    std::shared_ptr<CommitRecorder> store = std::make_shared<CommitRecorder>(cloud.documents());
};

SaleStage stage(const QString& id, const QString& name, int order, bool won = false, bool lost = false)
{
    SaleStage s;
    s.id = id;
    s.name = name;
    s.order = order;
    s.isWon = won;
    s.isLost = lost;
    return s;
}

} // namespace

TEST(SaleStageTest, FromMapIsStrictAboutFlagsAndTruncatesOrder)
{
    // Only a real boolean sets a flag: the text "true" leaves isWon false. The order 2.7 is cut to
    // 2, not rounded to 3.
    const auto s = SaleStage::fromMap("x", {{"name", "A"}, {"order", 2.7}, {"isWon", "true"}, {"isLost", true}});
    EXPECT_EQ(s.order, 2);
    EXPECT_FALSE(s.isWon);
    EXPECT_TRUE(s.isLost);
    EXPECT_EQ(s.description, "");
    EXPECT_FALSE(SaleStage::fromMap("x", {}).toMap().contains("id"));

    // An argument passed as nullopt or left out keeps the old value. The won flag is turned on
    // while the lost one stays on: copyWith doesn't make them exclude each other.
    const auto renamed = s.copyWith(QStringLiteral("B"), std::nullopt, true);
    EXPECT_EQ(renamed.id, "x");
    EXPECT_EQ(renamed.name, "B");
    EXPECT_TRUE(renamed.isWon);
    EXPECT_TRUE(renamed.isLost);
    EXPECT_EQ(renamed.order, 2);
}

TEST_F(StageRepositoryTest, NewWorkspaceGetsTheDefaultsThenOnlyTheFlag)
{
    const auto r = repository();
    await(r.ensureDefaults());
    // The defaults already hold "Intéressé" at order 2, so this call adds no stage and only sets
    // interestedStageAdded. Eight stages stay eight.
    await(r.ensureInterestedStage());
    const QList<QPair<QString, int>> expected = {{"Nouveau", 0},      {"Contacté", 1},    {"Intéressé", 2},
                                                 {"Démo faite", 3},   {"Devis envoyé", 4}, {"Négociation", 5},
                                                 {"Client", 6},       {"Perdu", 7}};
    EXPECT_EQ(pipeline(), expected);
    const auto stages = await(r.fetch());
    EXPECT_EQ(stages[0].id, "stage_0");
    EXPECT_TRUE(stages[6].isWon);
    EXPECT_TRUE(stages[7].isLost);
    EXPECT_EQ(doc("automations/pipeline").value("interestedStageAdded"), QVariant(true));

    // A second start changes nothing, even after the user edited a stage.
    await(cloud.documents()->doc("tenants/t1/stages/stage_0").set({{"name", "Lead"}}, true));
    // The seeding commits are cleared here so that any batch written by the second start would be
    // seen.
    store->commits.clear();
    await(r.ensureDefaults());
    await(r.ensureInterestedStage());
    EXPECT_TRUE(store->commits.isEmpty());
    EXPECT_EQ(pipeline().first().first, "Lead");
}

TEST_F(StageRepositoryTest, InterestedStageGoesInOnceAtTheRightPlace)
{
    struct Case {
        QList<SaleStage> stages;
        QList<QPair<QString, int>> expected;
        bool inserted;
    };
    // Row by row: the stage goes before "Démo faite" (order 1) even though the won stage comes
    // only at 2; without that name it goes before the first won or lost stage, here "Perdu"; with
    // neither it goes last. Stages from that point on move up by one. The last row shows that case
    // and outer spaces don't count when looking for an existing one.
    const QList<Case> cases = {
        {{stage("a", "Nouveau", 0), stage("b", "Démo faite", 1), stage("c", "Client", 2, true)},
         {{"Nouveau", 0}, {"Intéressé", 1}, {"Démo faite", 2}, {"Client", 3}},
         true},
        {{stage("a", "Nouveau", 0), stage("b", "Perdu", 1, false, true), stage("c", "Client", 2, true)},
         {{"Nouveau", 0}, {"Intéressé", 1}, {"Perdu", 2}, {"Client", 3}},
         true},
        {{stage("a", "A", 0), stage("b", "B", 1)}, {{"A", 0}, {"B", 1}, {"Intéressé", 2}}, true},
        {{stage("a", "A", 0), stage("b", "  INTÉRESSÉ ", 1)}, {{"A", 0}, {"  INTÉRESSÉ ", 1}}, false},
    };
    for (const Case& c : cases) {
        // Each row gets its own store, since the flag left by one row would keep the next from
        // inserting anything.
        test::CloudFixture fresh;
        fresh.signInAs(QStringLiteral("tenant_admin"));
        auto batch = fresh.documents()->batch();
        for (const SaleStage& s : c.stages) {
            QVariantMap m = s.toMap();
            m["name"] = s.name; // stored untrimmed on purpose
            batch.set(fresh.documents()->doc("tenants/t1/stages/" + s.id), m);
        }
        await(batch.commit());
        const StageRepository r("t1", fresh.documents());
        await(r.ensureInterestedStage());
        QList<QPair<QString, int>> got;
        for (const auto& s : await(r.fetch()))
            got << qMakePair(s.name, s.order);
        EXPECT_EQ(got, c.expected) << c.stages.size();
        const auto interested =
            await(fresh.documents()->doc("tenants/t1/stages/stage_interesse").get(cloud::Source::Server));
        // The inserted stage has the fixed id stage_interesse. In the last row nothing is
        // inserted, yet the flag is still set, so the search isn't repeated.
        EXPECT_EQ(interested.exists, c.inserted);
        EXPECT_EQ(await(fresh.documents()->doc("tenants/t1/automations/pipeline").get(cloud::Source::Server))
                      .data.value("interestedStageAdded"),
                  QVariant(true));
    }
}

TEST_F(StageRepositoryTest, EmptyPipelineKeepsTheFlagUnset)
{
    // With no stages there is no place to insert, so neither stage nor flag is written. A flag set
    // now would block the insertion once stages exist.
    await(repository().ensureInterestedStage());
    EXPECT_FALSE(doc("automations/pipeline").contains("interestedStageAdded"));
    EXPECT_TRUE(store->commits.isEmpty());
}

TEST_F(StageRepositoryTest, InboxWorkSeedsTheWorkspace)
{
    await(state::InboxWork::defaultStages()(QStringLiteral("t1")));
    EXPECT_EQ(pipeline().size(), 8);
    EXPECT_EQ(doc("automations/pipeline").value("interestedStageAdded"), QVariant(true));
}

TEST_F(StageRepositoryTest, LostReasonsReadAndSave)
{
    const auto r = repository();
    EXPECT_EQ(test::firstValue(r.watchLostReasons()), data::defaultLostReasons());
    // Blank entries are dropped and other values are turned into text: "Cher", "" and 12 give
    // "Cher" and "12".
    await(cloud.documents()->doc("tenants/t1/automations/pipeline").set({{"lostReasons", QVariantList{"Cher", "", 12}}}));
    // Each try opens a new watch and looks at its first value, until the write above shows.
    EXPECT_TRUE(test::waitUntil([&] {
        return test::firstValue(r.watchLostReasons()) == QStringList({"Cher", "12"});
    }));
    // An empty list and a value that isn't a list both fall back to the defaults, so the user is
    // never left without a reason to pick.
    EXPECT_EQ(data::lostReasonsFrom({{"lostReasons", QVariantList{}}}, true), data::defaultLostReasons());
    EXPECT_EQ(data::lostReasonsFrom({{"lostReasons", "Cher"}}, true), data::defaultLostReasons());

    await(r.saveLostReasons({"  Trop loin ", "", "Hors cible"}));
    const auto saved = doc("automations/pipeline");
    EXPECT_EQ(saved.value("lostReasons").toStringList(), QStringList({"Trop loin", "Hors cible"}));
    EXPECT_TRUE(saved.contains("updatedAt"));
}

TEST_F(StageRepositoryTest, RenameLeavesTheWorkToTheServerWhenItAnswers)
{
    putStages({stage("s1", "Devis", 0)});
    server.on("renameStage", [](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    const auto r = repository();
    // Names are trimmed before they are compared: "  Devis  " is the current name and "   " is
    // empty, so neither reaches the server.
    await(r.rename(stage("s1", "Devis", 0), "  Devis  "));
    await(r.rename(stage("s1", "Devis", 0), "   "));
    EXPECT_EQ(server.callCount("renameStage"), 0);

    await(r.rename(stage("s1", "Devis", 0), " Offre "));
    ASSERT_EQ(server.callCount("renameStage"), 1);
    const QVariantMap args = server.requests().first().data.toMap();
    EXPECT_EQ(args.value("stageId"), "s1");
    EXPECT_EQ(args.value("oldName"), "Devis");
    EXPECT_EQ(args.value("newName"), "Offre");
    // Once the server has answered, the client must not write too, or the same rename would be
    // done twice.
    EXPECT_TRUE(store->commits.isEmpty());
}

TEST_F(StageRepositoryTest, RenameRefusedByTheServerWritesNothing)
{
    putStages({stage("s1", "Devis", 0)});
    await(cloud.documents()->doc("tenants/t1/conversations/c1").set({{"stage", "Devis"}}));
    server.on("renameStage", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Accès refusé.", 403);
    });
    // A refusal is an answer, so it must surface as an exception and not start the local fallback,
    // which would write what the server has just denied.
    EXPECT_THROW(await(repository().rename(stage("s1", "Devis", 0), "Offre")), data::CallableException);
    EXPECT_TRUE(store->commits.isEmpty());
    EXPECT_EQ(doc("stages/s1").value("name"), "Devis");
    EXPECT_EQ(doc("conversations/c1").value("stage"), "Devis");
}

TEST_F(StageRepositoryTest, RenameFallsBackInBatchesWhenTheServerIsUnreachable)
{
    putStages({stage("s1", "Devis", 0)});
    // Four batches of 250 make 1000 conversations; c0 to c949 carry the old name and c950 to c999
    // another one.
    for (int start = 0; start < 1000; start += 250) {
        auto batch = cloud.documents()->batch();
        for (int i = start; i < start + 250; ++i) {
            const QString stageName = i < 950 ? QStringLiteral("Devis") : QStringLiteral("Autre");
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/conversations/c%1").arg(i)), {{"stage", stageName}});
        }
        await(batch.commit());
    }
    auto r = repository();
    // Nothing listens on port 1: the call never reaches a server.
    r.setFunctions([] { return CallableClient(QStringLiteral("http://127.0.0.1:1"), nullptr); });
    await(r.rename(stage("s1", "Devis", 0), "Offre"));
    // One write renames the stage, then the 950 matching conversations go in batches of at most
    // 400: 400 + 400 + 150.
    EXPECT_EQ(store->commits, QList<int>({1, 400, 400, 150}));
    EXPECT_EQ(doc("stages/s1").value("name"), "Offre");
    EXPECT_EQ(doc("conversations/c949").value("stage"), "Offre");
    // c949 and c950 sit on either side of the limit, so this shows that the fallback picks
    // conversations by their stage name.
    EXPECT_EQ(doc("conversations/c950").value("stage"), "Autre");
}

TEST_F(StageRepositoryTest, CrmSyncCountsAndNeverFails)
{
    // Chooses the fake's answer: a positive number is sent back as the count, 0 sends text where a
    // number belongs, and a negative one sends an error. Atomic so that the handler may read it
    // from another thread.
    std::atomic<int> synced{3};
    server.on("syncContactStage", [&synced](const FakeFunctionsServer::Request&) {
        const int n = synced.load();
        if (n < 0)
            return FakeFunctionsServer::Reply::error("INTERNAL", "Panne", 500);
        return FakeFunctionsServer::Reply::ok(n == 0 ? QVariantMap{{"synced", "beaucoup"}} : QVariantMap{{"synced", n}});
    });
    const CrmStageRepository crm(CallableClient(server.url(), nullptr));
    EXPECT_EQ(await(crm.syncWonAll({})), 0);
    EXPECT_EQ(server.callCount("syncContactStage"), 0);
    // The total is the server's count and not the number of ids: two ids are sent and 3 comes
    // back. An empty list returns 0 without a call.
    EXPECT_EQ(await(crm.syncWonAll({"c1", "c2"})), 3);
    const QVariantMap args = server.requests().last().data.toMap();
    EXPECT_EQ(args.value("conversationIds").toStringList(), QStringList({"c1", "c2"}));
    EXPECT_EQ(args.value("won"), QVariant(true));
    synced = 0;
    // The reply holds "beaucoup", which counts as 0 synced, hence false.
    EXPECT_FALSE(await(crm.syncWon("c1")));
    synced = 1;
    EXPECT_TRUE(await(crm.syncWon("c1")));
    synced = -1;
    // The server's error becomes 0 instead of an exception, so a failed sync doesn't stop the
    // caller.
    EXPECT_EQ(await(crm.syncWonAll({"c1"})), 0);
}
