/*
 * Exercises the reminders controller with stored documents, a fake functions server and a scope
 * stream that the test feeds by hand. The tabs are computed from three inputs: the reminders in
 * the store, the cities the user may see, and the channel and text filters. Actions go the other
 * way, through the repository to the server, and come back either as a returned message or as
 * signals. The last test covers a contact search that is still waiting when its controller is
 * destroyed. The fixture installs a virtual clock for its whole life and drops the controller
 * before giving that clock up.
 */
#include "automations/state/reminders_controller.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/city.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>
#include <QSignalSpy>

#include <qcoro/qcorofuture.h>

#include <memory>

using namespace zerya;
using automations::RemindersController;
using data::CallableClient;
using data::CityScope;
using data::ReminderRepository;
using test::FakeFunctionsServer;
using test::waitUntil;
using Reply = FakeFunctionsServer::Reply;
using View = RemindersController::TabView;

namespace {

const QDateTime kControllerStart(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

class RemindersControllerTest : public ::testing::Test {
protected:
    RemindersControllerTest()
    {
        Clock::setCurrent(&clock);
        fixture.signInAs(QStringLiteral("tenant_admin"));
    }
    ~RemindersControllerTest() override
    {
        // The controller goes while the virtual clock is still installed. The global clock is then
        // reset, since it points to a member about to be destroyed.
        controller.reset();
        Clock::setCurrent(nullptr);
    }

    void store(const QString& id, QVariantMap data)
    {
        // Overwrites any due time passed in, so each stored reminder is due an hour after the
        // clock's start. The status, by contrast, is filled in just when the caller leaves it out.
        data.insert(QStringLiteral("dueAt"), kControllerStart.addSecs(3600));
        if (!data.contains(QStringLiteral("status")))
            data.insert(QStringLiteral("status"), QStringLiteral("pending"));
        test::await(fixture.documents()->doc(QStringLiteral("tenants/t1/reminders/") + id).set(data, false));
    }

    void make(const QString& role, RemindersController::Search search = {})
    {
        // The role shapes this user object alone. The cloud session stays that of the
        // administrator signed in by the constructor, even when an agent is tested.
        const models::AppUser user(QStringLiteral("u1"), QStringLiteral("Nom u1"), QStringLiteral("u1@zerya.cd"),
                                   QStringLiteral("t1"), role);
        controller = std::make_unique<RemindersController>(
            user, repository, [this](const QString&, const QString&) { return scopes.stream(); }, std::move(search));
    }

    QStringList ids(int tab) const
    {
        QStringList out;
        for (const models::Reminder& r : controller->view(tab).reminders)
            out << r.id;
        return out;
    }

    VirtualClock clock{kControllerStart};
    test::CloudFixture fixture;
    FakeFunctionsServer server;
    // Built from the server's address and from the fixture's session and store, so both must be
    // declared above it.
    ReminderRepository repository{QStringLiteral("t1"), CallableClient(server.url(), fixture.auth()),
                                  fixture.documents()};
    StreamController<CityScope> scopes;
    std::unique_ptr<RemindersController> controller;
};

} // namespace

TEST_F(RemindersControllerTest, TabsWaitForTheScopeThenFollowTheFilters)
{
    const auto branch = [](const char* name, const char* agentUid) {
        models::City city;
        city.name = QString::fromUtf8(name);
        models::CityAgent agent;
        agent.uid = QString::fromUtf8(agentUid);
        city.agents = {agent};
        return city;
    };
    store("a", {{"contactName", "Awa"}, {"city", "Goma"}, {"channel", "manual"}});
    store("b", {{"contactName", "Benoit"}, {"city", "Bukavu"}, {"channel", "manual"}});
    store("c", {{"contactName", "Chantal"}, {"city", "Goma"}, {"channel", "email"}});
    make(QStringLiteral("agent"));
    QSignalSpy open(controller.get(), &RemindersController::tabChanged);
    ASSERT_TRUE(waitUntil([&] { return open.count() >= RemindersController::kTabs; }));
    // The lists are in, the scope is not: nothing shows.
    EXPECT_EQ(controller->view(RemindersController::open).kind, View::loading);

    // The user u1 is an agent of Goma and not of Bukavu, so "a" and "c" show and "b" stays hidden.
    scopes.add(CityScope::from({branch("Goma", "u1"), branch("Bukavu", "u2")}, QStringLiteral("u1")));
    ASSERT_TRUE(waitUntil([&] { return controller->view(RemindersController::open).kind == View::rows; }));
    EXPECT_EQ(ids(RemindersController::open), (QStringList{"a", "c"}));
    // The three reminders are pending, so the tab of sent ones has loaded and has nothing in it.
    EXPECT_EQ(controller->view(RemindersController::sent).kind, View::empty);

    controller->setChannelFilter(models::ReminderChannel::Email);
    EXPECT_EQ(ids(RemindersController::open), (QStringList{"c"}));
    // Both filters apply together: "awa" finds reminder "a", but its channel is manual and the
    // e-mail filter is still set.
    controller->setQuery(QStringLiteral("awa"));
    EXPECT_EQ(controller->view(RemindersController::open).kind, View::noMatch);
    // This tab had no rows before either. While a filter is active it says that nothing matches,
    // not that it is empty.
    EXPECT_EQ(controller->view(RemindersController::sent).kind, View::noMatch);

    // A scope that cannot be read never falls back to the whole list.
    StreamController<CityScope> failing;
    // With a new stream the error is the first thing the next controller hears from it. The three
    // reminders are still stored, so a fallback to the whole list would show rows.
    scopes = std::move(failing);
    make(QStringLiteral("agent"));
    scopes.addError(std::make_exception_ptr(std::runtime_error("branches")));
    EXPECT_TRUE(waitUntil([&] { return controller->view(RemindersController::open).kind == View::unavailable; }));
}

TEST_F(RemindersControllerTest, ActionsCallTheCloudAndTellTheirRefusals)
{
    make(QStringLiteral("tenant_admin"));
    server.on("closeReminder", [](const auto&) { return Reply::ok(QVariantMap{}); });
    server.on("cancelReminder", [](const auto&) { return Reply::ok(QVariantMap{}); });
    // close() hands its result to the caller: an empty string for success, the server's message
    // for a refusal.
    EXPECT_EQ(test::await(controller->close("p", true, "Rappel fait", std::nullopt)), QString());
    QSignalSpy failed(controller.get(), &RemindersController::actionFailed);
    QSignalSpy finished(controller.get(), &RemindersController::actionFinished);
    test::await(controller->cancel("p", "Déjà rappelé"));
    // The whole map is compared, so an additional field sent to the server would fail here too.
    EXPECT_EQ(server.requests().constLast().data.toMap(), (QVariantMap{{"id", "p"}, {"reason", "Déjà rappelé"}}));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(finished.count(), 1);

    // Registering the same name again replaces the earlier answer.
    server.on("closeReminder", [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Relance déjà close.", 400); });
    server.on("deleteReminder", [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Suppression refusée.", 400); });
    EXPECT_EQ(test::await(controller->close("p", false, QString(), std::nullopt)), "Relance déjà close.");
    test::await(controller->remove("d"));
    // Two calls were refused but one signal is expected: close() returned its message, and
    // remove() had to signal it.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Suppression refusée.");
    // One for cancel() and one for remove(). The refused close() adds none.
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(RemindersControllerTest, ASearchLeavesBlockedContactsOutAndEndsWithItsOwner)
{
    // The gate holds the search open until the test finishes the promise, so the moment of the
    // answer is chosen by the test.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    make(QStringLiteral("tenant_admin"), [gate](QString) -> QCoro::Task<QList<models::Conversation>> {
        QFuture<void> opened = gate->future();
        co_await opened;
        models::Conversation free;
        free.conversationId = QStringLiteral("c1");
        models::Conversation blocked;
        blocked.conversationId = QStringLiteral("c2");
        blocked.blocked = true;
        co_return QList<models::Conversation>{free, blocked};
    });
    bool ended = false;
    QList<models::Conversation> found;
    auto run = [&]() -> QCoro::Task<void> {
        found = co_await controller->searchContacts(QString());
        ended = true;
    };
    // The task runs up to the gate straight away, so the search is already waiting when the gate
    // opens.
    QCoro::Task<void> first = run();
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // The search returned c1 and c2, and the blocked c2 is taken out by the controller.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.at(0).conversationId, "c1");

    // Destroyed while the search is out: the caller ends with OwnerGone.
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    auto held = gate;
    make(QStringLiteral("tenant_admin"), [held](QString) -> QCoro::Task<QList<models::Conversation>> {
        // The future is copied into the coroutine's frame before the wait. The captured pointer
        // belongs to the lambda object, which may be gone with the controller when the coroutine
        // resumes.
        QFuture<void> opened = held->future();
        co_await opened;
        co_return QList<models::Conversation>{};
    });
    bool gone = false;
    auto watch = [&]() -> QCoro::Task<void> {
        try {
            co_await controller->searchContacts(QString());
        } catch (const OwnerGone&) {
            gone = true;
        }
    };
    QCoro::Task<void> second = watch();
    // The order matters: opening the gate first could let the search end normally, and `gone`
    // would stay false.
    controller.reset();
    held->finish();
    EXPECT_TRUE(waitUntil([&] { return gone; }));
}
