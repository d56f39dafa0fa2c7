/*
 * Runs a CampaignDetailController against a fake functions server and checks what it holds after a
 * load, a failed reload, a switch of the statistics, and its own destruction. The fixture's
 * handlers answer with replies it stores, so a test changes the server's behaviour by replacing
 * them before the next call. Tasks are awaited before their results are read, and call counts tell
 * whether a request left at all.
 */
#include "campaigns/state/campaign_detail_controller.h"

#include "base/guarded_await.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>
#include <mutex>
#include <semaphore>

using namespace zerya;
using state::CampaignDetailController;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

QVariantMap detailRecord(int sent)
{
    return {{"campaign", QVariantMap{{"id", "c1"}, {"channel", "whatsapp"}, {"templateName", "promo_mars"},
                                     {"recipients", 10}, {"sent", sent}}}};
}

class CampaignDetailControllerTest : public ::testing::Test {
protected:
    CampaignDetailControllerTest()
    {
        // The handlers read the stored reply at call time, so answer() takes effect on the next
        // request without registering again. They run off the test's thread, hence the lock around
        // each copy.
        server.on("campaignDetail", [this](const auto&) {
            std::lock_guard lock(mutex);
            return detailReply;
        });
        server.on("enableTemplateInsights", [this](const auto&) {
            std::lock_guard lock(mutex);
            return enableReply;
        });
    }
    std::unique_ptr<CampaignDetailController> make()
    {
        return std::make_unique<CampaignDetailController>(
            "c1", std::nullopt, data::CampaignRepository("t1", nullptr, data::CallableClient(server.url(), nullptr)));
    }
    // Leaving out the second argument puts the enable call back to success, even after a refusal.
    void answer(Reply detail, Reply enable = Reply::ok(QVariantMap{}))
    {
        std::lock_guard lock(mutex);
        detailReply = std::move(detail);
        enableReply = std::move(enable);
    }

    FakeFunctionsServer server;
    std::mutex mutex;
    Reply detailReply = Reply::ok(detailRecord(8));
    Reply enableReply = Reply::ok(QVariantMap{});
};

} // namespace

// The detail read; a failed reload keeps the figures and says why.
TEST_F(CampaignDetailControllerTest, LoadsAndKeepsTheFiguresOnAFailedReload)
{
    auto c = make();
    QSignalSpy settled(c.get(), &CampaignDetailController::settled);
    // A fresh controller already counts as loading, before load() is called.
    EXPECT_TRUE(c->isLoading());
    await(c->load());
    EXPECT_FALSE(c->isLoading());
    ASSERT_TRUE(c->campaign().has_value());
    EXPECT_EQ(c->campaign()->sent, 8);
    EXPECT_FALSE(c->error().has_value());
    EXPECT_EQ(settled.count(), 1);

    answer(Reply::error("FAILED_PRECONDITION", "Campagne inconnue.", 400));
    await(c->load());
    EXPECT_EQ(c->error(), "Campagne inconnue.");
    ASSERT_TRUE(c->campaign().has_value());
    EXPECT_EQ(c->campaign()->sent, 8) << "what was shown stays";

    // The connection itself fails here, so there is no server text to quote and the controller
    // gives its own wording.
    CampaignDetailController unreachable(
        "c1", std::nullopt, data::CampaignRepository("t1", nullptr, data::CallableClient("http://127.0.0.1:1", nullptr)));
    await(unreachable.load());
    EXPECT_EQ(unreachable.error(), "Réseau indisponible. Vérifiez votre connexion.");
    EXPECT_FALSE(unreachable.campaign().has_value());

    // No workspace: said at once, nothing asked.
    CampaignDetailController none("c1", std::nullopt, std::nullopt);
    // Earlier loads in this test already raised the count, so it is compared with itself and not
    // with zero.
    const int asked = server.callCount("campaignDetail");
    await(none.load());
    EXPECT_EQ(none.error(), "Aucune entreprise.");
    EXPECT_EQ(server.callCount("campaignDetail"), asked);
}

// Switched on: told, then loaded again; refused: the server's words, and
// nothing loaded.
TEST_F(CampaignDetailControllerTest, SwitchingTheStatisticsOnLoadsAgain)
{
    auto c = make();
    await(c->load());
    int enabled = 0;
    QStringList refused;
    QObject::connect(c.get(), &CampaignDetailController::insightsEnabled, c.get(), [&] { ++enabled; });
    QObject::connect(c.get(), &CampaignDetailController::insightsRefused, c.get(),
                     [&](const QString& r) { refused << r; });

    // The first load gave 8, so a 9 can only come from the second read, the one enableInsights()
    // makes.
    answer(Reply::ok(detailRecord(9)));
    await(c->enableInsights());
    EXPECT_EQ(enabled, 1);
    EXPECT_FALSE(c->isEnabling());
    EXPECT_EQ(c->campaign()->sent, 9);
    EXPECT_EQ(server.callCount("campaignDetail"), 2);

    // The detail reply would still succeed: a count that stays at 2 means the reload was skipped,
    // not that it failed.
    answer(Reply::ok(detailRecord(9)), Reply::error("PERMISSION_DENIED", "Réservé aux administrateurs.", 403));
    await(c->enableInsights());
    EXPECT_EQ(refused, QStringList{"Réservé aux administrateurs."});
    EXPECT_EQ(enabled, 1);
    EXPECT_FALSE(c->isEnabling());
    EXPECT_EQ(server.callCount("campaignDetail"), 2);
}

// Destroyed while its load is out (the screen closed): the flow ends as
// OwnerGone.
TEST_F(CampaignDetailControllerTest, DestroyedWhileLoadingTheFlowEndsAsOwnerGone)
{
    // Shared, because the handler stays registered with the fixture's server after this test's
    // locals are gone.
    auto answerNow = std::make_shared<std::counting_semaphore<>>(0);
    const auto answerAtLast = qScopeGuard([answerNow] { answerNow->release(); }); // a failed test ends as well
    server.on("campaignDetail", [answerNow](const auto&) {
        answerNow->acquire();
        return Reply::ok(detailRecord(8));
    });
    auto c = make();
    QCoro::Task<void> loading = c->load();
    // The request has arrived but its handler is blocked, so the controller is destroyed between
    // question and answer.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("campaignDetail") == 1; }));
    c.reset();
    answerNow->release();
    EXPECT_THROW(await(std::move(loading)), OwnerGone);
}
