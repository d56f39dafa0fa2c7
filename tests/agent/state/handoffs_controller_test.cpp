/*
 * Drives a HandoffsController against the document store and functions server of the fixtures,
 * with the clock held at one instant. Documents are written first, then the controller is built
 * and subscribed, and its lines are polled until the expected ids arrive. Status changes travel
 * the other way, through the callable client, and are judged by the requests the server recorded
 * and by the value the coroutine returns. The last test destroys the controller while such a call
 * is still waiting for its reply.
 */
#include "agent/state/handoffs_controller.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using state::HandoffsController;
using test::FakeFunctionsServer;

namespace {

// 15:00 is read in the machine's own zone before the conversion, so the absolute instant varies
// with the zone while the distances given by hoursAgo() do not.
const QDateTime kHcNow = QDateTime(QDate(2026, 3, 18), QTime(15, 0)).toUTC();

class HandoffsControllerTest : public ::testing::Test {
protected:
    HandoffsControllerTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin"))) {}

    void put(const QString& path, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/") + path).set(data));
    }
    QDateTime hoursAgo(int h) const { return kHcNow.addSecs(-qint64(h) * 3600); }
    // Two pending handoffs and one resolved, so each view has a different expected list. h9
    // carries its own contactName, as no document is written for its conversation c9.
    void seed()
    {
        put("conversations/c1", {{"status", "pending"}, {"lastMessageTime", hoursAgo(1)}, {"contactName", "Awa Mbuyi"},
                                 {"city", "Kolwezi"}});
        put("aiHandoffs/h1", {{"status", "pending"}, {"conversationId", "c1"}, {"type", "commande"},
                              {"createdAt", hoursAgo(30)}});
        put("conversations/c3", {{"status", "pending"}, {"lastMessageTime", hoursAgo(2)}, {"phone", "243830000003"},
                                 {"city", "Likasi"}});
        put("aiHandoffs/h3", {{"status", "pending"}, {"conversationId", "c3"}, {"createdAt", hoursAgo(2)}});
        put("aiHandoffs/h9", {{"status", "resolved"}, {"conversationId", "c9"}, {"contactName", "Marie"},
                              {"createdAt", hoursAgo(50)}, {"resolvedByName", "Jo"}});
    }
    std::unique_ptr<HandoffsController> creer()
    {
        return std::make_unique<HandoffsController>(QStringLiteral("t1"), cloud.documents(),
                                                    data::CallableClient(server.url(), cloud.auth()),
                                                    HandoffsController::Source(), QStringLiteral("Patron"));
    }
    // Sorted, so comparisons do not depend on the order of the list. A list that has not come yet
    // gives the same empty result as an empty one, hence the separate has_value() checks.
    static QStringList ids(const HandoffsController& c)
    {
        QStringList out;
        for (const models::AiHandoff& l : c.lines().value_or(QList<models::AiHandoff>()))
            out << l.id;
        out.sort();
        return out;
    }

    // Declaration order matters: scoped needs clock, and admin is signed in through cloud, so both
    // clock and cloud must be built before them.
    VirtualClock clock{kHcNow};
    ScopedClock scoped{clock};
    test::CloudFixture cloud;
    test::TestUser admin;
    FakeFunctionsServer server;
};

TEST_F(HandoffsControllerTest, TheViewChosenIsListenedToAndTheSearchSaysWhenItChanges)
{
    seed();
    const auto c = creer();
    ASSERT_TRUE(c->hasRepository());
    c->subscribe();
    // The list as the repository gives it, once both lines are in.
    EXPECT_TRUE(test::waitUntil([&] { return ids(*c) == QStringList{"h1", "h3"}; })) << ids(*c).join(',').toStdString();
    EXPECT_TRUE(c->error().isEmpty());

    c->setResolvedView(true);
    EXPECT_FALSE(c->lines().has_value()); // until the new list comes
    EXPECT_TRUE(test::waitUntil([&] { return ids(*c) == QStringList{"h9"}; })) << ids(*c).join(',').toStdString();

    // Outer spaces and letter case do not count: "  Awa " already set the same search as "awa", so
    // the second call reports no change.
    EXPECT_TRUE(c->setRecherche(QStringLiteral("  Awa ")));
    EXPECT_FALSE(c->setRecherche(QStringLiteral("awa")));
    c->setRange(QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    EXPECT_EQ(c->periode(), models::PeriodeHandoff::personnalisee);
    // The last day chosen is included: a range ending on 2 March gives an upper bound of 3 March
    // at 00:00.
    EXPECT_EQ(c->bornesCourantes().second, QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    ASSERT_TRUE(test::waitUntil([&] { return c->lines().has_value(); }));
    // h9 dates from 50 hours before 18 March 15:00, that is 16 March, outside the range: the list
    // has come and is empty.
    EXPECT_TRUE(c->lines()->isEmpty());
}

TEST_F(HandoffsControllerTest, ResolvingSaysTheServersRefusalAndWithoutAWorkspaceNothingIsCalled)
{
    seed();
    server.on(QStringLiteral("setHandoffStatus"), [](const auto&) { return FakeFunctionsServer::Reply::ok({}); });
    const auto c = creer();
    models::AiHandoff line;
    line.id = QStringLiteral("h1");
    line.conversationId = QStringLiteral("c1");
    QCoro::Task<std::optional<QString>> fait = c->changer(line, QStringLiteral("resolved"));
    // Read before the task is awaited: the line is already busy when changer() first suspends, and
    // the mark is held by conversation id, not by handoff id.
    EXPECT_TRUE(c->busy(QStringLiteral("c1")));
    EXPECT_EQ(test::await(std::move(fait)), std::nullopt);
    EXPECT_FALSE(c->busy(QStringLiteral("c1")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].data.toMap(),
              QVariantMap({{"status", "resolved"}, {"conversationId", "c1"}, {"id", "h1"}, {"byName", "Patron"}}));

    server.on(QStringLiteral("setHandoffStatus"), [](const auto&) {
        return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Refusé par le serveur.", 403);
    });
    // The returned text is the server's own message; nullopt stands for no refusal.
    EXPECT_EQ(test::await(c->changer(line, QStringLiteral("pending"))),
              std::optional<QString>(QStringLiteral("Refusé par le serveur.")));

    HandoffsController sans(QString(), cloud.documents(), std::nullopt, {}, QString());
    EXPECT_FALSE(sans.hasRepository());
    // nullopt is also what a successful change returns, so the request count, still 2 at the end,
    // is what shows that nothing was sent.
    EXPECT_EQ(test::await(sans.changer(line, QStringLiteral("resolved"))), std::nullopt);
    sans.subscribe();
    EXPECT_FALSE(sans.lines().has_value());
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(HandoffsControllerTest, DestroyedWhileALineIsResolvedItEndsThere)
{
    std::promise<void> relache;
    std::shared_future<void> attente = relache.get_future().share();
    std::atomic<bool> recu{false};
    // The handler blocks until relache is set while the test goes on polling recu, so it has to
    // run on another thread; hence the atomic. A shared_future can be copied along with the
    // lambda.
    server.on(QStringLiteral("setHandoffStatus"), [attente, &recu](const auto&) {
        recu = true;
        attente.wait();
        return FakeFunctionsServer::Reply::ok({});
    });
    auto c = creer();
    models::AiHandoff line;
    line.id = QStringLiteral("h1");
    line.conversationId = QStringLiteral("c1");
    QCoro::Task<std::optional<QString>> fait = c->changer(line, QStringLiteral("resolved"));
    ASSERT_TRUE(test::waitUntil([&] { return recu.load(); }));
    // The order is the point of the test: the request has arrived, the controller goes, and only
    // then is the reply let out, so the coroutine resumes without its owner.
    c.reset();
    relache.set_value();
    EXPECT_THROW(test::await(std::move(fait)), OwnerGone);
}

} // namespace
