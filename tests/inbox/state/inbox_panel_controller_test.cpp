// The inbox panel's flows, driven without the panel: over a real inbox
// controller on the local store and the collaboration repository of the
// in-memory cloud.

#include "inbox/state/inbox_panel_controller.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "common/cloud/network_service.h"
#include "common/services/notification_service.h"
#include "contacts/contacts_paths.h"
#include "inbox/data/follow_up_repository.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/document_store.h"
#include "store/daos/conversation_dao.h"
#include "store/drira_duda_repository.h"
#include "sync/data/collaboration_repository.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace zerya;
using state::inbox::BulkStagePick;
using state::inbox::InboxPanelController;
using test::await;
using test::waitUntil;
using Row = test::InboxRow;

namespace {

// The database, the cloud and the repository come from the base class. The collaboration
// repository and the panel controller are both built for t1, the tenant that cloudConversation
// reads back, so a write under another tenant would not show up in the checks.
class InboxPanelFlows : public ::testing::Test, protected test::LocalInboxWorld {
protected:
    // Rows go in first and the wait comes before the panel controller is built, so each test
    // starts with both conversations already listed. If the wait fails, gtest skips the test body
    // and still runs TearDown.
    void SetUp() override
    {
        test::storeInboxRows(*db, {Row{"243811111", 10, "Awa"}, Row{"243822222", 20, "Bintou"}});
        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        s.collaboration = std::make_shared<data::CollaborationRepository>("t1", cloud.documents(), db);
        chat = std::make_unique<state::ChatController>(repo, false, QStringLiteral("u1"), nullptr, s);
        ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2; }));
        flows = new InboxPanelController(chat.get(), QStringLiteral("t1"));
        // Each call adds one inner list, so a test can tell a single call with two ids from two
        // calls with one id each.
        flows->setWonSync([this](const QStringList& ids) { synced << ids; });
    }
    // The panel controller was built on a raw pointer to the chat controller, so it goes first.
    // Where a test has already deleted it, the QPointer reads null and this delete does nothing.
    void TearDown() override
    {
        delete flows.data();
        chat.reset();
    }

    // Reads the document from the cloud and not from the local rows, so an expectation on it holds
    // only once the write has got that far.
    QVariantMap cloudConversation(const QString& id)
    {
        return await(cloud.documents()->doc(QStringLiteral("tenants/t1/conversations/") + id).get()).data;
    }

    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::unique_ptr<state::ChatController> chat;
    QPointer<InboxPanelController> flows;
    QList<QStringList> synced;
};

// Stays suspended until the test finishes the gate; an exception given to finish comes out of this
// wait. The pointer is taken by value so the coroutine holds its own reference even after the
// caller's variable moves on to a new gate.
QCoro::Task<void> heldRecycle(std::shared_ptr<Completion> gate)
{
    co_await Completion::wait(std::move(gate));
}

} // namespace

// The workspace's stages come from its stage collection, the won ones marked.
TEST_F(InboxPanelFlows, FollowsTheWorkspaceStages)
{
    QSignalSpy changed(flows.data(), &InboxPanelController::stagesChanged);
    const QString stages = cloudpath::stages(QStringLiteral("t1"));
    await(cloud.documents()->doc(stages + QStringLiteral("/a")).set({{"name", "Nouveau"}, {"order", 1}}));
    await(cloud.documents()->doc(stages + QStringLiteral("/b")).set({{"name", "Gagné"}, {"order", 2}, {"isWon", true}}));
    // The controller hears of the stages through the event loop, so the list is waited for and not
    // read straight after the writes.
    ASSERT_TRUE(waitUntil([&] { return flows->configuredStages().size() == 2; }));
    EXPECT_EQ(flows->configuredStages(), (QStringList{"Nouveau", "Gagné"}));
    EXPECT_EQ(flows->wonStages(), QSet<QString>{"Gagné"});
    // A lower bound only: the test does not fix whether the two writes are announced together or
    // one by one.
    EXPECT_GE(changed.size(), 1);
}

// A stage move writes every conversation; only a won stage reaches the CRM side.
TEST_F(InboxPanelFlows, StageMoveWritesAndTellsTheCrmOfAWinOnly)
{
    struct Case {
        const char* stage;
        bool won;
    };
    for (const Case c : {Case{"Devis envoyé", false}, Case{"Gagné", true}}) {
        // Emptied each round, so the check below judges only this round's calls.
        synced.clear();
        BulkStagePick pick;
        pick.stage = QString::fromUtf8(c.stage);
        pick.won = c.won;
        await(flows->moveToStage({QStringLiteral("243811111"), QStringLiteral("243822222")}, pick));
        for (const QString& id : QStringList{"243811111", "243822222"})
            EXPECT_EQ(cloudConversation(id).value("stage").toString(), QString::fromUtf8(c.stage)) << c.stage;
        // One call carrying both ids is expected, in the order they were given.
        if (c.won)
            EXPECT_EQ(synced, (QList<QStringList>{{"243811111", "243822222"}}));
        else
            EXPECT_TRUE(synced.isEmpty()) << c.stage;
    }
}

// The screen goes while the write runs: the write ends, the CRM still hears of
// the win, and the caller learns that the controller is gone.
TEST_F(InboxPanelFlows, StageMoveEndsWhenTheControllerGoesMeanwhile)
{
    BulkStagePick pick;
    pick.stage = QStringLiteral("Signé");
    pick.won = true;
    auto run = flows->moveToStage({QStringLiteral("243811111")}, pick);
    // Proves that the move is still suspended on its write; had it already ended, deleting the
    // controller would test nothing.
    ASSERT_FALSE(run.isReady());
    delete flows.data();
    EXPECT_THROW(await(std::move(run)), OwnerGone);
    // The list belongs to the fixture, so the win can still be recorded after the controller is
    // gone.
    EXPECT_EQ(synced, QList<QStringList>{{"243811111"}});
    EXPECT_EQ(cloudConversation(QStringLiteral("243811111")).value("stage").toString(), "Signé");
}

TEST_F(InboxPanelFlows, AssignsAndUnassignsAndSetsTheStatus)
{
    const QStringList ids{QStringLiteral("243811111"), QStringLiteral("243822222")};
    await(flows->assign(ids, QStringLiteral("u2"), QStringLiteral("Bintou")));
    for (const QString& id : ids) {
        EXPECT_EQ(cloudConversation(id).value("assignedTo").toString(), "u2");
        EXPECT_EQ(cloudConversation(id).value("assignedToName").toString(), "Bintou");
    }
    // An empty user id means nobody: the field then reads as null. The check also accepts a field
    // that is absent, since a missing key gives an invalid variant.
    await(flows->assign(ids, QString(), QString()));
    for (const QString& id : ids)
        EXPECT_TRUE(cloudConversation(id).value("assignedTo").isNull()) << id.toStdString();
    await(flows->setStatus(ids, QStringLiteral("resolved")));
    for (const QString& id : ids)
        EXPECT_EQ(cloudConversation(id).value("status").toString(), "resolved");
}

// Refresh: one at a time; a failed recycle is logged and the recount still
// comes; a controller gone while the recycle runs recounts nothing.
TEST_F(InboxPanelFlows, RefreshRunsOnceLogsAFailureAndStopsWithTheController)
{
    test::LogCapture log;
    std::shared_ptr<Completion> gate;
    int recycles = 0;
    int recounts = 0;
    // The first step is the recycle, the second the recount. Each recycle makes a new gate, so the
    // test decides when, and with what error, every refresh goes on.
    flows->setRefreshSteps(
        [&] {
            ++recycles;
            gate = std::make_shared<Completion>();
            return heldRecycle(gate);
        },
        [&] { ++recounts; });
    QSignalSpy finished(flows.data(), &InboxPanelController::refreshFinished);

    auto first = flows->refresh();
    auto second = flows->refresh();
    EXPECT_TRUE(second.isReady()) << "ignored while one runs";
    EXPECT_TRUE(flows->isRefreshing());
    EXPECT_EQ(recycles, 1);
    // The error ends in the log: awaiting the first refresh does not throw, and the recount and
    // the finished signal still come.
    gate->finish(std::make_exception_ptr(std::runtime_error("hors ligne")));
    await(std::move(first));
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(flows->isRefreshing());
    EXPECT_TRUE(log.lines().join('\n').contains("actualisation de la boîte : hors ligne"));

    // Accepted because the first refresh has cleared the running flag. It puts a new gate in the
    // variable, and that gate is finished only after the delete, so the coroutine resumes with its
    // owner gone and the recount stays at 1.
    auto third = flows->refresh();
    delete flows.data();
    gate->finish();
    EXPECT_THROW(await(std::move(third)), OwnerGone);
    EXPECT_EQ(recounts, 1);
}

// The bell's count follows the workspace's follow-up repository live; the
// controller keeps the source it reads for as long as it listens, and both end with it.
TEST_F(InboxPanelFlows, FollowsTheDueCountUntilItGoes)
{
    auto repository = std::make_shared<data::FollowUpRepository>(QStringLiteral("t1"), cloud.documents(), db);
    std::weak_ptr<data::FollowUpRepository> kept = repository;
    QSignalSpy changed(flows.data(), &InboxPanelController::dueCountChanged);
    // No value means not counted yet, which is different from a count of zero.
    EXPECT_EQ(flows->dueCount(), std::nullopt);
    // The callback holds only a raw pointer; the second argument is what keeps the repository
    // alive behind it. Once the test drops its own reference on the next line, the weak pointer
    // shows whether the controller still holds one.
    flows->followDueCount([r = repository.get()] { return r->watchDueCount(); }, repository);
    repository.reset();
    ASSERT_TRUE(waitUntil([&] { return flows->dueCount() == 0; }));

    // Builds a conversation with an active follow-up due one hour ago (3600 * 1000 ms), so it
    // counts as due at once, without waiting for any clock.
    auto overdue = [](const QString& id) {
        auto c = db::ConversationsCompanion::insert(id, "t1", 1);
        c.set(db::conversations::followUpActive, true)
            .set(db::conversations::followUpDueAt, QDateTime::currentMSecsSinceEpoch() - 3600 * 1000);
        return c;
    };
    await(db->conversationDao().upsertBatch(QStringLiteral("t1"), {overdue("c8"), overdue("c9")}));
    ASSERT_TRUE(waitUntil([&] { return flows->dueCount() == 2; }));
    // At least two changes: from no value to 0, then from 0 to 2.
    EXPECT_GE(changed.size(), 2);
    ASSERT_FALSE(kept.expired());

    delete flows.data();
    // Checked with no event loop run in between, so the source must be released by the destructor
    // itself and not by a later event.
    EXPECT_TRUE(kept.expired());
}
