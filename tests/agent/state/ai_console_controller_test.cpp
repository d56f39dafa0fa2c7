/*
 * Runs the AI console controller against a fake functions server, under a clock fixed at a known
 * day so that the default period can be predicted. The server echoes the period it was asked for,
 * which lets a test tell from the overview which read it came from. A recorder turns the changed
 * signal into a list of texts, so tests check the order of states as well as the final one. The
 * last test overlaps two reads to see which one counts.
 */
#include "agent/state/ai_console_controller.h"

#include "base/clock.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace zerya;
using state::AiConsoleController;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// What the controller told, in order.
struct AccEvents {
    // Every changed signal is noted as the state at that moment. A bare "loaded:" means the read
    // ended without an error, as the error text follows the colon. The connection keeps this
    // object's address, so the recorder has to stay where it was built.
    explicit AccEvents(AiConsoleController& c)
    {
        QObject::connect(&c, &AiConsoleController::changed, &c, [this, &c] {
            said << (c.loading() ? QStringLiteral("loading") : QStringLiteral("loaded:") + c.error());
        });
    }
    QStringList said;
};

class AiConsoleControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<AiConsoleController> make(const QString& role = QStringLiteral("super_admin"))
    {
        return std::make_unique<AiConsoleController>(models::AppUser("u1", "Opérateur", "op@zerya.test", "t1", role),
                                                     data::CallableClient(server.url(), nullptr));
    }
    // Answers with the period asked and one workspace.
    void serve()
    {
        // The latest handler given for a name is the one that answers, so calling serve() again
        // after an error handler brings the good reply back.
        server.on("superAiOverview", [](const FakeFunctionsServer::Request& r) {
            const QVariantMap args = r.data.toMap();
            return Reply::ok(QVariantMap{{"from", args.value("from")},
                                         {"to", args.value("to")},
                                         {"totalUsd", 0.5},
                                         {"tenants", QVariantList{QVariantMap{{"tenantId", "t2"}, {"name", "Dosra"}}}}});
        });
    }

    // Saturday 7 March 2026, midday.
    VirtualClock clock{QDateTime(QDate(2026, 3, 7), QTime(12, 0)).toUTC()};
    // Members are built in the order declared: clock must come first because this one is built
    // from it. Both are ready before a test body calls make().
    ScopedClock scoped{clock};
    FakeFunctionsServer server;
};

} // namespace

TEST_F(AiConsoleControllerTest, AnyoneButTheOperatorGetsNoRepositoryAndNoCall)
{
    serve();
    for (const char* role : {"tenant_admin", "agent"}) {
        SCOPED_TRACE(role);
        const auto c = make(role);
        EXPECT_FALSE(c->allowed());
        EXPECT_FALSE(c->repository().has_value());
        EXPECT_FALSE(c->loading());
        AccEvents events(*c);
        test::await(c->charger());
        test::await(c->choisirPeriode(QDate(2026, 1, 1), QDate(2026, 1, 31)));
        // Not even a changed signal is expected: the calls end without passing through a loading
        // state.
        EXPECT_TRUE(events.said.isEmpty());
        EXPECT_FALSE(c->overview().has_value());
    }
    const AiConsoleController nobody(std::nullopt, std::nullopt);
    EXPECT_FALSE(nobody.allowed());
    // The server is shared by the whole test, so this covers both roles. serve() was called first,
    // so a request would have been answered and recorded.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AiConsoleControllerTest, TheLastThirtyDaysFirstThenThePeriodChosen)
{
    serve();
    const auto c = make();
    EXPECT_TRUE(c->allowed());
    EXPECT_TRUE(c->loading()); // before the first read
    // Thirty days with both ends counted: 6 to 28 February is 23 days, 1 to 7 March is 7.
    EXPECT_EQ(c->periodStart(), QDate(2026, 2, 6));
    EXPECT_EQ(c->periodEnd(), QDate(2026, 3, 7));
    AccEvents events(*c);
    test::await(c->charger());
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"from", "2026-02-06"}, {"to", "2026-03-07"}}));
    ASSERT_TRUE(c->overview().has_value());
    EXPECT_EQ(c->overview()->tenants.size(), 1);

    test::await(c->choisirPeriode(QDate(2026, 1, 1), QDate(2026, 1, 31)));
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"from", "2026-01-01"}, {"to", "2026-01-31"}}));
    EXPECT_EQ(c->periodStart(), QDate(2026, 1, 1));
    EXPECT_EQ(c->overview()->from, QStringLiteral("2026-01-01"));
    EXPECT_EQ(events.said, (QStringList{"loading", "loaded:", "loading", "loaded:"}));
}

TEST_F(AiConsoleControllerTest, AFailedReadKeepsItsTextAndTheOverviewShown)
{
    serve();
    const auto c = make();
    test::await(c->charger());
    // Takes the place of the good handler, so the next read fails while an overview is already
    // held.
    server.on("superAiOverview", [](const auto&) { return Reply::error("INTERNAL", "Journal illisible.", 500); });
    AccEvents events(*c);
    test::await(c->charger());
    EXPECT_EQ(c->error(), QStringLiteral("Journal illisible."));
    EXPECT_TRUE(c->overview().has_value());
    EXPECT_EQ(events.said, (QStringList{"loading", "loaded:Journal illisible."}));

    serve();
    test::await(c->charger());
    EXPECT_TRUE(c->error().isEmpty());
}

TEST_F(AiConsoleControllerTest, OnlyTheLatestReadLands)
{
    // The first read is held on the server until the second is asked.
    std::promise<void> release;
    // Shared because the handler keeps its own copy of the future, which a plain std::future would
    // not allow.
    std::shared_future<void> released = release.get_future().share();
    // Atomic because the handler runs on another thread: it blocks on the held read while the test
    // goes on.
    std::atomic<int> reads{0};
    server.on("superAiOverview", [released, &reads](const auto&) {
        if (++reads == 1) {
            released.wait();
            return Reply::error("INTERNAL", "Lecture dépassée.", 500);
        }
        return Reply::ok(QVariantMap{{"from", "2026-01-01"}, {"to", "2026-01-31"}});
    });
    const auto c = make();
    AccEvents events(*c);
    QCoro::Task<void> first = c->charger();
    // Makes sure the held reply belongs to the first read; otherwise the second could reach the
    // server first and be the one to block.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("superAiOverview") == 1; }));
    QCoro::Task<void> second = c->choisirPeriode(QDate(2026, 1, 1), QDate(2026, 1, 31));
    release.set_value();
    test::await(std::move(second));
    // The first read is awaited too, so that its late error has had its chance to land before the
    // checks.
    test::await(std::move(first));
    EXPECT_TRUE(c->error().isEmpty());
    ASSERT_TRUE(c->overview().has_value());
    EXPECT_EQ(c->overview()->from, QStringLiteral("2026-01-01"));
    // Two reads begin but one ending is told: the overtaken read neither stores its error nor
    // signals.
    EXPECT_EQ(events.said, (QStringList{"loading", "loading", "loaded:"}));
}
