/*
 * Drives MyPerformanceScreen, its reports menu, its period dialog and its attendance helper
 * against a local cloud backend, a fake functions server and a virtual clock. Fixture tests open
 * the screen through injected dependencies, wait for its loads to end, then compare its accessors
 * and visible label texts with the data they planted. Gates hold a server reply or an operations
 * query open, so that a test can look at the screen mid-load, and advancing the clock triggers
 * time limits without real waiting. The registered pay widgets and the last pay parameters are
 * shared by the whole process, which is why the fixture registers its stubs again for every test.
 */
#include "activity/ui/my_performance_screen.h"

#include "activity/ui/activity_reports_menu.h"
#include "activity/ui/collections_section.h"
#include "base/clock.h"
#include "base/completion.h"
#include "common/theme/zerya_theme.h"
#include "pay/ui/situation_financiere.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/activity/ui/reply_gate.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/rafraichissement_silencieux.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::MyPerformanceScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Parameters last handed to the SituationFinanciere stub. The value outlives a screen and even a
// test, so read it only after checking that the load under test produced a statement.
QVariantMap mpsLastPay;

// Replaces the two pay widgets by plain labels, so tests can check what the screen passes on
// without depending on how pay is drawn. Must run before a screen is opened.
void mpsRegisterPayStubs()
{
    ui::registerScreen(QStringLiteral("SituationFinanciere"), [](const ui::ScreenArgs& args, QWidget* parent) {
        mpsLastPay = args.params;
        return static_cast<QWidget*>(new QLabel(QStringLiteral("Situation financière"), parent));
    });
    ui::registerScreen(QStringLiteral("PerformanceLongue"), [](const ui::ScreenArgs&, QWidget* parent) {
        return static_cast<QWidget*>(new QLabel(QStringLiteral("Performance longue"), parent));
    });
}

// Declared ahead because the fixture's operations query returns it; the body stands beside the
// failure test.
QCoro::Task<data::OperationsLues> mpsRefused();

// A query that never answers.
QCoro::Task<data::OperationsLues> mpsNever(std::shared_ptr<Completion> gate)
{
    // The shared pointer is taken by value, so the coroutine frame keeps the gate alive while
    // suspended. The fixture's destructor finishes the gate, which lets the coroutine run to its
    // end.
    co_await Completion::wait(gate);
    co_return data::OperationsLues{};
}

QCoro::Task<void> mpsNothing()
{
    // This statement is what makes the function a coroutine; without it nothing would build the
    // Task to return.
    co_return;
}

// Collects the non-empty label texts under root. isVisibleTo(root) asks whether a label would show
// if root were shown, so this works on a dialog not yet on screen and still leaves out the hidden
// pages of a stacked widget. Text on buttons is not seen.
QStringList mpsTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && !l->text().isEmpty())
            out << l->text();
    return out;
}

// Looks for a substring inside one label at a time: a sentence split over two labels is not found,
// and a short text also matches longer ones. "Situation financière" is found in "Situation
// financière illisible" too, so expecting its absence rules out both the pay block and its error
// notice.
bool mpsShows(const QWidget* root, const QString& text)
{
    for (const QString& t : mpsTexts(root))
        if (t.contains(text))
            return true;
    return false;
}

// Sets up tenant t1 with one sale by u1 and a month's target of 20 sales. Tests change the flags,
// gates or replies first, then call open() and settled() before judging the result.
class MyPerformanceScreenTest : public ::testing::Test {
protected:
    MyPerformanceScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // Set before any document is written, because operation() dates its sale from the current
        // time.
        Clock::setCurrent(&clock);
        mpsRegisterPayStubs();
        cloud.signInAs(QStringLiteral("tenant_admin"));
        install(QStringLiteral("ops"));
        // Passes through the gate before answering, so gate.hold() keeps the targets block loading
        // while other blocks finish. The request is counted before the reply leaves, which lets
        // tests wait on callCount while the gate is held.
        server.on("salesResults", [this](const FakeFunctionsServer::Request&) {
            gate.pass();
            return Reply::ok(QVariantMap{{"results", QVariantMap{}}});
        });
        server.on("commercialDecompte", [this](const FakeFunctionsServer::Request&) {
            // The handler may run on another thread than the test body, so the pay flag and the
            // agent list are read under the lock that tests take to change them.
            std::lock_guard lock(mutex);
            if (payFails)
                return Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("Décompte indisponible."), 500);
            return Reply::ok(QVariantMap{{"agents", payAgents}});
        });
        server.on("commercialPerformance", [](const FakeFunctionsServer::Request&) {
            return Reply::ok(QVariantMap{
                {"libelle", "Trimestre"},
                {"agents", QVariantList{QVariantMap{{"uid", "u1"}, {"ventes", 12}, {"taux", 80}}}}});
        });
        // A target above zero is what the tests rely on when they expect targets().isActive().
        put(QStringLiteral("tenants/t1/automations/targets"), {{"mois", QVariantMap{{"ventes", 20}}}});
        operation(QStringLiteral("op1"));
    }
    // The order matters. Held replies and suspended queries are let go first so that nothing stays
    // blocked, then the screen dies while its host and the cloud app still exist. The global clock
    // pointer is cleared last, since it points to a member destroyed right after this body.
    ~MyPerformanceScreenTest() override
    {
        gate.release();
        opsGate->finish();
        screen.reset();
        sheets.closeSheets();
        test::drainEvents();
        cloud::resetCloudApp();
        Clock::setCurrent(nullptr);
    }

    // Can be called again inside a test to change the operator's tenant, but before open(). With
    // "t1" the users' own tenant is the operator's, and the screen's identity reports isHome.
    void install(const QString& operatorTenant)
    {
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        settings.operatorTenantId = operatorTenant;
        cloud::installCloudApp(cloud.services(), settings);
    }
    void put(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, path, data}};
        // The lambda captures writes by reference, which relies on runSync having run it before
        // returning.
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // Plants one sale by u1, dated an hour ago: 09:00 on the fixture's day. The id is the last
    // part of the path, so a second sale needs a new id.
    void operation(const QString& id)
    {
        put(QStringLiteral("tenants/t1/operations/") + id,
            {{"userUid", "u1"},
             {"kind", "vente"},
             {"createdAt", zerya::now().addSecs(-3600)},
             {"lines", QVariantList{QVariantMap{{"productId", "p1"}, {"name", "Filtre"}, {"qty", 2}, {"pu", 50}}}}});
    }

    // Places the user in tenant t1; a test that needs someone from another tenant builds AppUser
    // directly.
    static models::AppUser user(const QString& uid, const QString& name, const QString& role)
    {
        return models::AppUser(uid, name, QString(), QStringLiteral("t1"), role);
    }
    // Opens a fresh screen for signedIn, looking at agent when one is given and at the signed-in
    // user otherwise. The returned pointer stays owned by the fixture and dies at the next open().
    MyPerformanceScreen* open(std::optional<models::AppUser> signedIn, std::optional<models::AppUser> agent = {},
                              bool showBack = false)
    {
        // The former screen goes first and its queued events are drained, so they cannot mix with
        // those of the new one.
        screen.reset();
        test::drainEvents();
        MyPerformanceScreen::Deps deps;
        deps.signedIn = std::move(signedIn);
        deps.agent = std::move(agent);
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), nullptr);
        deps.showBack = showBack;
        // The flags are read at each query, not when the screen is built, so a test can repair the
        // reads and then retry on the same screen. A refusal wins over a hang if both are set.
        deps.fetchOperations = [this](QString uid, QDateTime from, QDateTime to) {
            if (refuseOperations)
                return mpsRefused();
            if (hangOperations)
                return mpsNever(opsGate);
            return opsRepo.fetchForAgent(uid, from, to);
        };
        // Records what would be displayed instead of opening a viewer, and finishes at once so the
        // awaiting code goes on.
        deps.viewer = [this](QWidget*, QString path, QString title) {
            viewed << path;
            titles << title;
            return mpsNothing();
        };
        screen.reset(new MyPerformanceScreen(std::move(deps), &sheets.host));
        screen->resize(sheets.host.size());
        screen->show();
        return screen.get();
    }
    // Waits for the screen to stop loading, then drains the events so that widgets queued for
    // update or deletion are up to date. Returns false when the wait gives up, hence the ASSERT
    // around its calls.
    bool settled()
    {
        const bool done = test::waitUntil([&] { return !screen->loading(); });
        test::drainEvents();
        return done;
    }
    ui::ZeryaAppBar* bar() const { return screen->findChild<ui::ZeryaAppBar*>(QStringLiteral("activityAppBar")); }

    // Wednesday 6 May 2026, 10:00.
    VirtualClock clock{QDateTime(QDate(2026, 5, 6), QTime(10, 0), Qt::LocalTime).toUTC()};
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::SheetHost sheets;
    // Its initializer calls cloud.documents(), so it must stay declared after cloud.
    data::OperationRepository opsRepo{QStringLiteral("t1"), cloud.documents()};
    std::unique_ptr<MyPerformanceScreen> screen;
    QStringList viewed;
    QStringList titles;

    test::ReplyGate gate;
    std::mutex mutex; // guards what follows
    bool payFails = false;
    bool refuseOperations = false;
    bool hangOperations = false;
    std::shared_ptr<Completion> opsGate = std::make_shared<Completion>(); // never opened while the test runs
    QVariantList payAgents{QVariantMap{{"uid", "u1"}, {"nom", "Ama"}, {"jours", 3}}};
};

// An agent may be viewed by himself or by an administrator of the same tenant; others get the
// refusal text. The title takes the agent's name whenever an agent was chosen, even on refusal or
// for one's own name.
TEST_F(MyPerformanceScreenTest, EntryWaysTitleBackAndRefusal)
{
    struct Case {
        const char* name;
        std::optional<models::AppUser> signedIn;
        std::optional<models::AppUser> agent;
        bool showBack;
        QString title;
        bool refused;
        QString uid;
    };
    const models::AppUser ama = user("u1", "Ama", "agent");
    const models::AppUser admin = user("a1", "Awa", "tenant_admin");
    // The last two rows separate the two conditions: Bo shares the tenant but lacks the role,
    // while Eli has the role but belongs to t2. Their uid is empty because a refused screen's
    // identity is not compared.
    const Case cases[] = {
        {"onglet de l'accueil", ama, std::nullopt, false, "Activités", false, "u1"},
        {"page des réglages", ama, std::nullopt, true, "Activités", false, "u1"},
        {"agent choisi au tableau de bord", admin, ama, true, "Activités - Ama", false, "u1"},
        {"son propre nom", ama, ama, true, "Activités - Ama", false, "u1"},
        {"un autre sans être administrateur", user("u2", "Bo", "agent"), ama, true, "Activités - Ama", true, ""},
        {"l'administrateur d'un autre espace", models::AppUser("a2", "Eli", QString(), QStringLiteral("t2"),
                                                                QStringLiteral("tenant_admin")),
         ama, true, "Activités - Ama", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.signedIn, c.agent, c.showBack);
        EXPECT_EQ(bar()->title(), c.title);
        EXPECT_EQ(bar()->showBack(), c.showBack);
        EXPECT_EQ(screen->refused(), c.refused);
        EXPECT_EQ(mpsShows(screen.get(), QStringLiteral("Réservé à l'administrateur.")), c.refused);
        // A refused screen is neither awaited nor asked for its operations.
        if (!c.refused) {
            EXPECT_EQ(screen->identity().uid, c.uid);
            ASSERT_TRUE(settled());
            EXPECT_EQ(screen->operations().size(), 1);
        }
    }
    // Nobody signed in: nothing is read, the first loading state stays.
    open(std::nullopt);
    EXPECT_FALSE(screen->hasIdentity());
}

TEST_F(MyPerformanceScreenTest, FactoryReadsTheChosenAgentsDocument)
{
    ui::ScreenArgs args;
    args.showBack = true;
    // The uid travels beside the user document, not inside it, so the factory has to join the two
    // to build the agent.
    args.params = {{"uid", "u1"}, {"user", QVariantMap{{"displayName", "Ama"}, {"tenantId", "t1"}}}};
    // Built without a parent, so the unique_ptr is the sole owner.
    std::unique_ptr<QWidget> page(ui::creerMyPerformanceScreen(args, nullptr));
    auto* built = qobject_cast<MyPerformanceScreen*>(page.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->title(), QStringLiteral("Activités - Ama"));
    EXPECT_TRUE(built->refused()); // nobody signed in: not an administrator
}

// Follows the pay block through four states: not requested for the "agent" role, failed, answered
// without this agent, then answered with a statement. The last two are reloads of the same screen,
// which is what shows that the notice goes away.
TEST_F(MyPerformanceScreenTest, PayOnlyForSalesAgentsAndItsNoticeClearsOnReload)
{
    open(user("u1", "Ama", "agent"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.callCount("commercialDecompte"), 0);
    EXPECT_EQ(server.callCount("commercialPerformance"), 0);
    EXPECT_FALSE(screen->decompte());
    EXPECT_FALSE(mpsShows(screen.get(), QStringLiteral("Situation financière")));
    EXPECT_TRUE(screen->targets().isActive());

    {
        std::lock_guard lock(mutex);
        payFails = true;
    }
    server.clear();
    open(user("u1", "Ama", "commercial"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.callCount("commercialPerformance"), 0); // not asked after a failed statement
    EXPECT_TRUE(screen->payFailed());
    EXPECT_TRUE(mpsShows(screen.get(), QStringLiteral(
                                           "Situation financière illisible — tirez l'écran vers le bas pour réessayer.")));
    EXPECT_FALSE(screen->targetsFailed()); // the targets go on

    {
        std::lock_guard lock(mutex);
        payFails = false;
        payAgents.clear(); // a good reply listing nobody
    }
    // A reply that lists nobody is a success: the notice clears and the performances are
    // requested, yet there is no statement to show.
    screen->actualiser();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(screen->payFailed());
    EXPECT_FALSE(screen->decompte());
    EXPECT_FALSE(mpsShows(screen.get(), QStringLiteral("Situation financière illisible")));
    ASSERT_EQ(screen->performances().size(), 3);
    // Each performance is a pair whose first half is the label; "Trimestre" comes from the libelle
    // of the server's reply.
    EXPECT_EQ(screen->performances().first().first, QStringLiteral("Trimestre"));

    {
        std::lock_guard lock(mutex);
        payAgents = {QVariantMap{{"uid", "u1"}, {"nom", "Ama"}, {"jours", 3}}};
    }
    screen->actualiser();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(screen->decompte());
    // These values come from the stub, so they check what the screen hands to the pay widget, not
    // how it is drawn.
    EXPECT_EQ(mpsLastPay.value("titre").toString(), QStringLiteral("Rémunération du mois"));
    EXPECT_EQ(mpsLastPay.value("sousTitre").toString(), QStringLiteral("Transport, fixe et commission"));
    // An absent key also reads as false here.
    EXPECT_FALSE(mpsLastPay.value("compact").toBool());
    // Traces one number from end to end: "jours" is 3 in the server's reply, is parsed into the
    // statement, and reaches the widget inside a QVariant.
    EXPECT_EQ(mpsLastPay.value("decompte").value<models::DecompteCommercial>().jours, 3);
    test::shootWidget(screen.get(), QStringLiteral("activity-commercial"));
}

// Units and sales must not be mixed: the pay block shows 3 units sold while the month's gauge
// stands at 1 sale out of 10.
TEST_F(MyPerformanceScreenTest, PayAndGaugesJudgeTheMonthsTargetBySales)
{
    // One sale of three units against a month's target of 10 sales.
    ui::registerScreen(QStringLiteral("SituationFinanciere"), [](const ui::ScreenArgs& args, QWidget* parent) {
        // The real widget takes the stub's place because its text is under test. The next fixture
        // registers the stub again.
        return static_cast<QWidget*>(new ui::SituationFinanciere(
            args.params.value("decompte").value<models::DecompteCommercial>(), args.params.value("titre").toString(),
            args.params.value("sousTitre").toString(), false, parent));
    });
    // Written over the fixture's target of 20 before the screen opens.
    put(QStringLiteral("tenants/t1/automations/targets"), {{"mois", QVariantMap{{"ventes", 10}}}});
    // Takes over from the fixture's handler and does not pass through the gate. The same single
    // sale is reported for the day, the week and the month.
    server.on("salesResults", [](const FakeFunctionsServer::Request&) {
        const QVariantList one{QVariantMap{{"uid", "u1"}, {"counts", QVariantMap{{"ventes", 1}}}}};
        return Reply::ok(QVariantMap{{"results", QVariantMap{{"jour", one}, {"semaine", one}, {"mois", one}}}});
    });
    {
        std::lock_guard lock(mutex);
        payAgents = {QVariantMap{
            {"uid", "u1"},
            {"nom", "Ama"},
            {"compteurs", QVariantMap{{"ventes", 1}}},
            {"commission", QVariantMap{{"total", 30},
                                       {"devise", "USD"},
                                       {"detail", QVariantList{QVariantMap{
                                                      {"nom", "Filtre"}, {"unites", 3}, {"montant", 30}}}}}},
            {"objectifs", QVariantMap{{"ventesMois", 10}}}}};
    }
    open(user("u1", "Ama", "commercial"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(screen->decompte());
    EXPECT_EQ(screen->decompte()->ventesMois, 10); // the statement as read
    // Sales are picked by position, so a change in the order of the indicators changes what this
    // test compares.
    const models::TargetIndicator ventes = screen->indicators().at(2);
    EXPECT_EQ(screen->results().value(models::TargetPeriod::Mois).forIndicator(ventes), 1);
    EXPECT_EQ(screen->targets().mois.of(ventes.id), 10);
    EXPECT_TRUE(mpsShows(screen.get(), QStringLiteral("3 appareil(s)")));
    // The statement carries a month's target of 10, but the pay widget must not announce it; the
    // gauges are what judge the target.
    EXPECT_FALSE(mpsShows(screen.get(), QStringLiteral("attendus ce mois")));
    test::shootWidget(screen.get(), QStringLiteral("activity-pay-and-gauges"));
}

// The throw happens inside a coroutine, so the error is kept in the task and reaches whoever
// awaits it. The co_return is never reached, but without it this would be a plain function
// throwing straight at its caller.
QCoro::Task<data::OperationsLues> mpsRefused()
{
    throw std::runtime_error("permission-denied");
    co_return data::OperationsLues{};
}

// The failure page replaces the whole screen when operations and targets both fail and nothing
// else was read. In the operator's own tenant the interventions are still read, so the list stays
// and the targets block shows its own notice.
TEST_F(MyPerformanceScreenTest, WholeScreenFailure)
{
    struct Case {
        const char* name;
        QString operatorTenant;
        bool hang; // else the operations query alone is refused
        bool failure;
    };
    const Case cases[] = {
        {"opérations refusées", "ops", false, true},
        {"opérations plus lentes que 20 s", "ops", true, true},
        {"atelier de l'opérateur, interventions lues", "t1", false, false},
        {"atelier de l'opérateur, opérations lentes, interventions lues", "t1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.operatorTenant);
        (c.hang ? hangOperations : refuseOperations) = true;
        open(user("u1", "Ama", "agent"));
        // Draining first lets the load start and set its time limit on the virtual clock;
        // advancing before that would leave no limit to reach. The query itself stays suspended,
        // and the limit alone ends the loading.
        if (c.hang) {
            test::drainEvents();
            clock.advance(MyPerformanceScreen::kBorneMs);
        }
        ASSERT_TRUE(settled());
        EXPECT_TRUE(screen->operationsFailed());
        EXPECT_TRUE(screen->targetsFailed());
        EXPECT_EQ(screen->identity().isHome, c.operatorTenant == QStringLiteral("t1"));
        EXPECT_EQ(screen->screenFailure().has_value(), c.failure);
        // The pages of this stack are told apart by object name: activityFailure for the
        // whole-screen failure, activityList for the normal content.
        auto* body = screen->findChild<QStackedWidget*>(QStringLiteral("activityBody"));
        EXPECT_EQ(body->currentWidget()->objectName() == QStringLiteral("activityFailure"), c.failure);
        if (c.failure) {
            EXPECT_TRUE(mpsShows(screen.get(),
                                 QStringLiteral("Lecture impossible. Vérifiez votre connexion, puis réessayez.")));
            test::shootWidget(screen.get(), QStringLiteral("activity-failure"));
        } else {
            EXPECT_TRUE(mpsShows(screen.get(), QStringLiteral("Objectifs illisibles")));
        }

        // "Réessayer" once the reads work again.
        refuseOperations = false;
        // Both flags are lowered in every case, with or without a retry, because the rows share
        // one fixture and the next one raises just its own.
        hangOperations = false;
        if (c.failure) {
            // The retry reloads the same screen, so the body pointer found above is still good for
            // the check after it.
            auto* retry = screen->findChild<QPushButton*>(QStringLiteral("activityRetry"));
            retry->click();
            ASSERT_TRUE(settled());
            EXPECT_FALSE(screen->screenFailure());
            EXPECT_EQ(screen->operations().size(), 1);
            EXPECT_EQ(body->currentWidget()->objectName(), QStringLiteral("activityList"));
        }
    }
}

// The blocks have separate time limits: operations show as soon as they are read, and a late
// targets reply fails the targets block alone.
TEST_F(MyPerformanceScreenTest, SlowBlockTimesOutWhileOthersShow)
{
    // Held before opening, so the first targets request is already caught.
    gate.hold();
    open(user("u1", "Ama", "agent"));
    // Waits for both facts: operations are in, so the limit cannot fail them, and the targets
    // request is really in flight.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->operationsLoading() && server.callCount("salesResults") > 0; }));
    EXPECT_TRUE(screen->targetsLoading());
    EXPECT_EQ(screen->collections()->operations().size(), 1);
    EXPECT_FALSE(screen->collections()->echec());

    clock.advance(MyPerformanceScreen::kBorneMs);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(screen->targetsFailed());
    EXPECT_FALSE(screen->operationsFailed());
    EXPECT_FALSE(screen->screenFailure());
    EXPECT_TRUE(mpsShows(screen.get(), QStringLiteral("Objectifs illisibles — tirez l'écran vers le bas")));
    // The reply now arrives after its limit has passed; letting it go frees the handler.
    gate.release();
}

TEST_F(MyPerformanceScreenTest, SilentReloadKeepsFiguresAndSkipsWhileLoading)
{
    open(user("u1", "Ama", "agent"));
    // A beat during the first load is skipped.
    screen->rafraichirEnSilence();
    ASSERT_TRUE(settled());
    // Still 1 after the early beat: a second request during the first load would have made it 2.
    const int calls = server.callCount("salesResults");
    EXPECT_EQ(calls, 1);

    operation(QStringLiteral("op2"));
    // Holds the reload halfway, so that the checks below see the screen while the new figures are
    // still on their way.
    gate.hold();
    screen->rafraichirEnSilence();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("salesResults") == calls + 1; }));
    // No spinner comes back, the figures stay.
    EXPECT_FALSE(screen->targetsLoading());
    EXPECT_FALSE(screen->operationsLoading());
    EXPECT_TRUE(screen->targets().isActive());
    gate.release();
    ASSERT_TRUE(settled());
    // The sale added after the first load appears beside op1, which proves that the silent reload
    // really read again.
    EXPECT_EQ(screen->operations().size(), 2);
    EXPECT_TRUE(screen->rafraichissement()->battementActif());
}

TEST_F(MyPerformanceScreenTest, ClosingWhileLoadsArePending)
{
    gate.hold();
    open(user("u1", "Ama", "commercial"));
    // Makes sure a request is pending before the screen is destroyed; otherwise the test could
    // pass without trying the late reply.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("salesResults") > 0; }));
    screen.reset();
    gate.release();
    // The late answers find no screen; the pending bounds fire on nothing.
    test::drainEvents();
    // Goes well past one limit, so limits set one after another would come due too.
    clock.advance(MyPerformanceScreen::kBorneMs * 6);
    test::drainEvents();
    // There is no value to compare: the test passes if late replies and time limits run without
    // touching the destroyed screen.
    SUCCEED();
}

TEST_F(MyPerformanceScreenTest, ReportsMenuEntriesFollowRights)
{
    // Joins the entry values in menu order. An entry without a value is the separator, written as
    // a dash so its position is checked too.
    auto values = [](bool cashier, bool stock) {
        QStringList out;
        for (const ui::ReportMenuEntry& e : ui::reportMenuEntries(cashier, stock))
            out << (e.value.isEmpty() ? QStringLiteral("—") : e.value);
        return out.join(',');
    };
    EXPECT_EQ(values(false, false), QStringLiteral("pdf,—,poste,manuel"));
    EXPECT_EQ(values(true, false), QStringLiteral("pdf,caisse,—,poste,manuel"));
    EXPECT_EQ(values(true, true), QStringLiteral("pdf,caisse,stock,—,poste,manuel"));

    models::AppUser keeper = user("u1", "Ama", "agent");
    // The right alone is not enough: the stock entry and its section also need cityId.
    keeper.canManageStock = true; // without a branch: no stock entry
    open(keeper);
    EXPECT_EQ(screen->menuEntries(), QStringList({"pdf", "poste", "manuel"}));
    EXPECT_EQ(screen->stockSection(), nullptr);
    keeper.cityId = QStringLiteral("c1");
    // The cash entry comes from having a cash city, independently of the stock right. Unlike
    // reportMenuEntries, the screen's own list leaves the separator out.
    keeper.cashCities = {QStringLiteral("Goma")};
    open(keeper);
    EXPECT_EQ(screen->menuEntries(), QStringList({"pdf", "caisse", "stock", "poste", "manuel"}));
    ASSERT_TRUE(settled());
}

// The date picker is injected: it records its arguments in asked and returns answer, so no
// calendar has to open.
TEST(ReportPeriodDialogTest, DateRules)
{
    const QDate today(2025, 3, 5);
    QList<std::tuple<QString, QDate, QDate, QDate>> asked;
    std::optional<QDate> answer;
    ui::ReportPeriodDialog dialog(today, nullptr,
                                  [&](QWidget*, const QString& title, QDate initial, QDate first, QDate last) {
                                      asked << std::make_tuple(title, initial, first, last);
                                      return answer;
                                  });
    EXPECT_EQ(dialog.debut(), today);
    EXPECT_EQ(dialog.fin(), today);
    EXPECT_EQ(dialog.premierJour(), QDate(2022, 1, 1));
    // The last day allowed is 366 days after today, 5 March 2025.
    EXPECT_EQ(dialog.dernierJour(), QDate(2026, 3, 6));

    struct Step {
        bool debut;
        QDate day;
        QDate start, end;
    };
    // The steps run on one dialog, each starting from the previous result. From 5 to 5 March, a
    // start on the 10th pulls the end to the 10th; an end on the 1st then pulls the start back to
    // the 1st. An end on the 20th and a start on the 4th keep the order, so the other date does
    // not move.
    const Step steps[] = {
        {true, QDate(2025, 3, 10), QDate(2025, 3, 10), QDate(2025, 3, 10)},
        {false, QDate(2025, 3, 1), QDate(2025, 3, 1), QDate(2025, 3, 1)},
        {false, QDate(2025, 3, 20), QDate(2025, 3, 1), QDate(2025, 3, 20)},
        {true, QDate(2025, 3, 4), QDate(2025, 3, 4), QDate(2025, 3, 20)},
    };
    for (const Step& s : steps) {
        answer = s.day;
        (s.debut ? dialog.debutRow() : dialog.finRow())->click();
        EXPECT_EQ(dialog.debut(), s.start) << s.day.toString().toStdString();
        EXPECT_EQ(dialog.fin(), s.end) << s.day.toString().toStdString();
    }
    // The picker opens on the row's day, within the bounds; closing it changes nothing.
    ASSERT_EQ(asked.size(), 4);
    // The fourth step clicked the start row while it still held 1 March, so that is the day
    // proposed, not the one then chosen.
    EXPECT_EQ(asked.last(), std::make_tuple(QStringLiteral("Début"), QDate(2025, 3, 1), QDate(2022, 1, 1),
                                            QDate(2026, 3, 6)));
    // An empty answer means the picker was closed without a choice.
    answer.reset();
    dialog.finRow()->click();
    EXPECT_EQ(dialog.fin(), QDate(2025, 3, 20));
    EXPECT_EQ(std::get<1>(asked.last()), QDate(2025, 3, 20));
    EXPECT_TRUE(mpsShows(&dialog, QStringLiteral("04/03/2025")));
    dialog.show();
    test::drainEvents();
    // A picture is saved only when this variable names a folder; the checks do not depend on it.
    const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS");
    if (!folder.isEmpty())
        dialog.grab().save(folder + QStringLiteral("/activity-report-period.png"));
}

// The row is chosen by worker id. The namesake comes first in the list and bears the plain name
// "Ama", so a search by name or by first row would return the wrong line.
TEST(ReportAttendanceTest, LineOfTheLinkedWorkerNotANamesake)
{
    data::JourneeEquipe day;
    day.ouvre = true;
    models::LigneJournee namesake;
    namesake.travailleurId = QStringLiteral("w-autre");
    namesake.nom = QStringLiteral("Ama");
    namesake.arriveeMin = 480;
    models::LigneJournee mine;
    mine.travailleurId = QStringLiteral("w-ama");
    mine.nom = QStringLiteral("Ama K.");
    mine.arriveeMin = 480;
    // The figures agree with one another: arriving at 495 instead of 480 gives 15 minutes late,
    // and leaving at 1020 gives 1020 - 495 = 525 minutes of work.
    mine.arriveeReelleMin = 495;
    mine.sortieMin = 1020;
    mine.situation.pointe = true;
    mine.situation.retardMin = 15;
    mine.situation.travailMin = 525;
    day.lignes = {namesake, mine};

    const auto line = ui::lignePresenceDe(day, QStringLiteral("w-ama"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->pointe);
    EXPECT_TRUE(line->ouvre);
    EXPECT_EQ(line->arriveeMin, 495); // the actual arrival first
    EXPECT_EQ(line->sortieMin, 1020);
    EXPECT_EQ(line->retardMin, 15);
    EXPECT_EQ(line->travailMin, 525);
    // An unknown id and an empty one both give no line, rather than a default one.
    EXPECT_FALSE(ui::lignePresenceDe(day, QStringLiteral("w-nobody")));
    EXPECT_FALSE(ui::lignePresenceDe(day, QString()));
}

TEST_F(MyPerformanceScreenTest, ReportOfTodayOpensInTheViewer)
{
    open(user("u1", "Ama", "agent"));
    ASSERT_TRUE(settled());
    // The coroutine stays suspended while the dialog is open, so the test keeps the task, acts on
    // the dialog, and awaits the task afterwards.
    QCoro::Task<void> dialog = screen->reportDialog();
    ui::ReportPeriodDialog* period = nullptr;
    // The dialog is not returned to the caller, so it is searched by type among the top-level
    // windows. The visibility test skips a closed dialog that has not been deleted yet.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ui::ReportPeriodDialog*>(top); d && d->isVisible())
                period = d;
        return period != nullptr;
    }));
    period->generer()->click();
    test::await(std::move(dialog));
    ASSERT_EQ(titles.size(), 1);
    // The dates were left untouched, so the name carries the clock's day twice, as start and end.
    EXPECT_EQ(titles.first(), QStringLiteral("rapport_20260506_20260506.pdf"));
    EXPECT_EQ(QFileInfo(viewed.first()).fileName(), titles.first());
    EXPECT_TRUE(QFileInfo::exists(viewed.first()));
    test::drainEvents();
    // The veil shown during generation must be gone, whether it was a child of the screen or a
    // window of its own.
    EXPECT_EQ(screen->findChild<QDialog*>(QStringLiteral("activityVeil")), nullptr);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == QStringLiteral("activityVeil") && top->isVisible());

    // Cancelled: nothing is read nor shown.
    QCoro::Task<void> again = screen->reportDialog();
    // Without this reset the wait below would succeed at once with the dialog of the first report.
    period = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ui::ReportPeriodDialog*>(top); d && d->isVisible())
                period = d;
        return period != nullptr;
    }));
    period->annuler()->click();
    test::await(std::move(again));
    // Still the one title from the first report: cancelling reached neither the generation nor the
    // viewer.
    EXPECT_EQ(titles.size(), 1);
}

// No worker is linked to the account and no manual was written, so both actions end in a message
// and the viewer is never called.
TEST_F(MyPerformanceScreenTest, JobDescriptionWithoutWorkerAndEmptyManual)
{
    open(user("u1", "Ama", "agent"));
    ASSERT_TRUE(settled());
    test::await(screen->maFicheDePoste());
    ui::SnackBar* bar = ui::SnackBar::current(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Aucune fiche de poste ne vous est rattachée. Demandez à l'administration "
                                             "de relier votre compte à un poste dans Ressources humaines."));
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);

    test::await(screen->leManuel());
    // Looked up again, because the second action shows its own message and the earlier pointer may
    // no longer be the current one.
    bar = ui::SnackBar::current(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Le manuel de votre entreprise est vide."));
    EXPECT_TRUE(viewed.isEmpty());
}

} // namespace
