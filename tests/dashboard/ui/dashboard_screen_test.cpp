/*
 * Drives the real dashboard screen and its controller against a fake function server, a local
 * document backend and a virtual clock. The fixture's open() builds the screen, a chip click or a
 * clock advance starts a load, and settled() waits for it to end before the widgets are examined.
 * The server answers on its own thread, so its settings are shared under a mutex and a gate can
 * hold answers back to provoke late arrivals. Each successful answer carries the number of days
 * asked for and its own serial number, which tells the tests which answer is on display. Two tests
 * without the fixture cover the date, signature and loyalty map helpers.
 */
#include "dashboard/ui/dashboard_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "dashboard/services/dashboard_pdf.h"
#include "dashboard/state/dashboard_controller.h"
#include "dashboard/ui/finance_section.h"
#include "platform/paths/standard_paths.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/rafraichissement_silencieux.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include <condition_variable>
#include <mutex>

using namespace zerya;
using dashboard::DashboardController;
using dashboard::DashboardPeriod;
using test::FakeFunctionsServer;
using ui::DashboardScreen;
using ui::SnackBar;
using ui::SnackKind;
using Reply = FakeFunctionsServer::Reply;

namespace {

// A loyalty block standing in for the client base's, with its reload signal.
class DsLoyaltyStub : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    // Emitted by a test to act as the block asking for fresh figures.
    void rechargementDemande();
};

// Globals, because the registered builder is a free lambda without access to the fixture. They
// hold what the latest loyalty block was given.
QVariantMap dsLastLoyaltyParams;
// Becomes null by itself when the screen deletes the block, so a test can check it before
// emitting.
QPointer<DsLoyaltyStub> dsLastLoyalty;

// The dashboard obtains its loyalty block by name from the screen registry; registering this
// builder lets the tests see the arguments passed and trigger the reload.
void dsRegisterLoyaltyStub()
{
    ui::registerScreen(QStringLiteral("FidelisationSection"), [](const ui::ScreenArgs& args, QWidget* parent) {
        dsLastLoyaltyParams = args.params;
        auto* stub = new DsLoyaltyStub(QStringLiteral("Bloc fidélisation"), parent);
        dsLastLoyalty = stub;
        return static_cast<QWidget*>(stub);
    });
}

// Periods run from midnight to 23:59:59, so the span falls a second short of whole days: 30 days
// measure about 29.99999 and round to 30. Rounding also absorbs an hour lost or gained at a clock
// change.
int dsDays(const QVariantMap& args)
{
    const qint64 span = args.value("to").toLongLong() - args.value("from").toLongLong();
    return int(qRound64(double(span) / 86'400'000.0));
}

// Fixture holding everything the screen depends on. A test may set the server's answers first,
// then calls open(); documents, call counts and serial numbers last across several open() calls
// within one test.
class DashboardScreenTest : public ::testing::Test {
protected:
    DashboardScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // Installed before any screen exists, so that the default period and the refresh timer
        // follow the virtual time.
        Clock::setCurrent(&clock);
        dsRegisterLoyaltyStub();
        server.on("analyticsReport", [this](const FakeFunctionsServer::Request& r) { return answer(r); });
    }
    ~DashboardScreenTest() override
    {
        // The order matters. The gate opens first so that no server thread stays blocked in
        // answer(); the screen goes before the host that is its parent; pending events are drained
        // while the clock is still installed, and the clock is withdrawn before the member itself
        // is destroyed.
        release();
        screen.reset();
        sheets.closeSheets();
        test::drainEvents();
        Clock::setCurrent(nullptr);
    }

    // On the server's thread: held while the gate is shut.
    Reply answer(const FakeFunctionsServer::Request& r)
    {
        std::unique_lock lock(mutex);
        // Taken on arrival, before the gate, so a held request already has its serial number.
        const int number = ++served;
        // Waiting gives the mutex up, so a test can still change the settings. What follows is
        // read after the gate opens, hence with the values in force at that moment.
        cv.wait(lock, [this] { return !held; });
        const QVariantMap args = r.data.toMap();
        const int days = dsDays(args);
        if (failDays == days)
            return Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("Analyse momentanément indisponible."),
                                500);
        // Works on a copy of the test's body. The totals and scanned volumes are then overwritten,
        // so a test cannot set those two through body.
        QVariantMap report = body;
        // With empty set the total is 0, yet the scanned count below keeps the days, so
        // shownDays() still works on an empty report.
        report.insert("totals", QVariantMap{{"conversations", empty ? 0 : days}});
        // The messages field carries the serial number: a report showing 2 messages came from the
        // second request served.
        report.insert("scanned", QVariantMap{{"conversations", days}, {"messages", number}});
        return Reply::ok(report);
    }
    // Requests still reach the server and are counted while the gate is shut; their answers wait
    // for release().
    void hold()
    {
        std::lock_guard lock(mutex);
        held = true;
    }
    // Notifies after leaving the locked block, so the woken threads don't run straight into a
    // mutex still held here.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        cv.notify_all();
    }
    int calls() const { return server.callCount("analyticsReport"); }

    // Writes directly into the backend behind the screen's documents, bypassing the screen.
    void put(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // Can be called again in the same test to start over with a new screen on the same server and
    // documents. With signedIn false the role is ignored and no user is set.
    void open(const QString& role = QStringLiteral("tenant_admin"), bool signedIn = true)
    {
        DashboardScreen::Deps deps;
        if (signedIn)
            deps.user = models::AppUser(QStringLiteral("admin1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"),
                                        QStringLiteral("t1"), role);
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), nullptr);
        // Takes the place of the date dialog: it answers at once with whatever picked holds when
        // called, and an unset value means that the user cancelled.
        deps.pickRange = [this](QWidget*, QDate, QDate, ui::DateRange) -> QCoro::Task<std::optional<ui::DateRange>> {
            const auto copy = picked;
            co_return copy;
        };
        // Records the address instead of launching anything, and reports success.
        deps.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        // The new screen is constructed before reset() deletes the previous one, so both are
        // briefly children of the host.
        screen.reset(new DashboardScreen(std::move(deps), &sheets.host));
        screen->resize(sheets.host.size());
        screen->show();
    }
    DashboardController* ctl() const { return screen->controller(); }
    // Draining after the load lets the widgets catch up with the controller. Returns false when
    // the wait ran out. A failed load counts as settled too, since it is no longer loading.
    bool settled()
    {
        const bool done = test::waitUntil([&] { return !ctl()->isLoading(); });
        test::drainEvents();
        return done;
    }
    QPushButton* chip(const QString& name) const { return screen->findChild<QPushButton*>(name); }
    // The assertion leaves this helper alone: when the chip is missing the test is marked as
    // failed, but the caller goes on.
    void tap(const QString& name)
    {
        QPushButton* c = chip(name);
        ASSERT_NE(c, nullptr) << name.toStdString();
        c->click();
    }
    QWidget* shownPage() const { return screen->findChild<QStackedWidget*>("dashboardBody")->currentWidget(); }
    // Depends on answer() putting the requested days into the scanned conversations. -1 means that
    // there is no report.
    int shownDays() const { return ctl()->report() ? ctl()->report()->scannedConversations : -1; }
    // The cache key that a preset would have now, with the agent and stage currently chosen.
    QString signatureFor(int days) const
    {
        return dashboard::dashboardSignature(dashboard::presetRange(days, zerya::now()), ctl()->agentUid(),
                                             ctl()->stage());
    }

    // Set from local time, so that "today" is 7 March 2026 whatever the machine's time zone, then
    // handed over in UTC.
    VirtualClock clock{QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime).toUTC()};
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::SheetHost sheets;
    std::unique_ptr<DashboardScreen> screen;
    std::optional<ui::DateRange> picked;
    QList<QUrl> opened;

    std::mutex mutex; // guards what follows
    std::condition_variable cv;
    bool held = false;
    int served = 0;
    // The length of the period to refuse, in days. -1 matches no preset, so nothing fails.
    int failDays = -1;
    bool empty = false;
    // Further report fields, merged into each successful answer.
    QVariantMap body;
};

TEST(DashboardHelpers, PresetsPeriodsAndTexts)
{
    const QDateTime now(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime);
    const DashboardPeriod thirty = dashboard::presetRange(30, now);
    // Today counts as one of the thirty days: 7 in March and 23 in February, from the 6th to the
    // 28th.
    EXPECT_EQ(thirty.start, QDateTime(QDate(2026, 2, 6), QTime(0, 0)).addSecs(0));
    EXPECT_EQ(thirty.end, QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59)));
    // A preset of one day is today alone, from midnight.
    EXPECT_EQ(dashboard::presetRange(1, now).start, QDateTime(QDate(2026, 3, 7), QTime(0, 0)));

    const DashboardPeriod seven = dashboard::presetRange(7, now);
    const DashboardPeriod picked = dashboard::pickedRange(QDate(2026, 3, 3), QDate(2026, 3, 5));
    EXPECT_EQ(picked.start, QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    EXPECT_EQ(picked.end, QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59)));
    // Pairs a current period with a chip's preset. A match depends on the calendar days, so the
    // hour of computation must not matter.
    struct Case {
        DashboardPeriod current;
        DashboardPeriod preset;
        bool selected;
    } cases[] = {
        {thirty, thirty, true},
        {seven, thirty, false},
        {picked, seven, false},
        // Computed a little later the same day: still the chip's.
        {dashboard::presetRange(7, now.addSecs(3600)), seven, true},
        // The next day's preset has moved by a day.
        {dashboard::presetRange(7, now.addDays(1)), seven, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dashboard::presetSelected(c.current, c.preset), c.selected)
            << c.current.start.toString().toStdString();

    EXPECT_EQ(dashboard::periodLabel(picked), QStringLiteral("03/03/2026 — 05/03/2026"));
    EXPECT_EQ(dashboard::stamp(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), QStringLiteral("07/03 à 09:05"));
    // The key is start, end, agent and stage separated by bars. A missing agent leaves its place
    // empty, hence the two bars in a row.
    EXPECT_EQ(dashboard::dashboardSignature(picked, std::nullopt, QStringLiteral("Démo faite")),
              QString::number(picked.start.toMSecsSinceEpoch()) + "|" + QString::number(picked.end.toMSecsSinceEpoch()) +
                  "||Démo faite");
}

TEST(DashboardHelpers, LoyaltyMapReadsBackTheSameRecord)
{
    // Used twice below, in the list of coming expiries and under the J-5 step, so nested records
    // are converted in both places.
    const QVariantMap row{{"id", "c1"}, {"name", "Awa"}, {"entreprise", "Kivu Bois"}, {"fin", "2026-03-10"},
                          {"days", 3},   {"phone", "243990000001"}, {"email", "awa@kin.cd"}, {"city", "Goma"}};
    const QVariantMap raw{{"tracked", 7},
                          {"aJour", 4},
                          {"expireSoon", 1},
                          {"expiringSoon", QVariantList{row}},
                          {"renewalRevenue", 12.5},
                          {"byProduit", QVariantList{QVariantMap{{"produit", "Dosra"}, {"count", 2}, {"revenue", 40.0}}}},
                          {"brevloRows", QVariantList{QVariantMap{{"nom", "Bar"}, {"dosra", true}}}},
                          {"echelons", QVariantList{QVariantMap{{"cle", "J-5"}, {"titre", "Avant"}, {"action", "Appeler"}}}},
                          {"echeancier", QVariantMap{{"J-5", QVariantList{row}}, {"J+3", QVariantList{}}}},
                          {"exactDays", -2}};
    const models::FidelisationReport first = models::FidelisationReport::fromMap(raw);
    // Goes from map to record, back to a map through fidelisationMap, and to a record again. A
    // field that fidelisationMap left out would return as its default value.
    const models::FidelisationReport again = models::FidelisationReport::fromMap(dashboard::fidelisationMap(first));
    EXPECT_EQ(again.tracked, 7);
    EXPECT_EQ(again.healthRate(), first.healthRate());
    ASSERT_EQ(again.expiringSoon.size(), 1);
    EXPECT_EQ(again.expiringSoon[0].entreprise, QStringLiteral("Kivu Bois"));
    EXPECT_EQ(again.expiringSoon[0].days, 3);
    // Compared with the first record, so the J+3 step, whose list is empty, has to come through
    // the conversion just as it was first read.
    EXPECT_EQ(again.echeancier.keys(), first.echeancier.keys());
    EXPECT_EQ(again.echeancier.value("J-5").size(), 1);
    EXPECT_DOUBLE_EQ(again.renewalRevenue, 12.5);
    ASSERT_EQ(again.byProduit.size(), 1);
    EXPECT_DOUBLE_EQ(again.byProduit[0].revenue, 40.0);
    ASSERT_EQ(again.brevloRows.size(), 1);
    EXPECT_TRUE(again.brevloRows[0].dosra);
    ASSERT_EQ(again.echelons.size(), 1);
    EXPECT_EQ(again.echelons[0].action, QStringLiteral("Appeler"));
    // A negative count must come back as a value and not be mistaken for an absent one.
    EXPECT_EQ(again.exactDays, std::optional<int>(-2));
}

TEST_F(DashboardScreenTest, StartsWithTheRingThenTheThirtyDaysAndCachesEachSignature)
{
    open();
    // Loading is already under way when open() returns, before any wait, so the ring is the first
    // thing shown.
    EXPECT_TRUE(ctl()->isLoading());
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("dashboardLoading"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(shownDays(), 30);
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("dashboardList"));
    EXPECT_TRUE(chip("dashboardPreset_30")->isChecked());
    EXPECT_FALSE(chip("dashboardPreset_7")->isChecked());
    EXPECT_FALSE(chip("dashboardPreset_90")->isChecked());

    tap("dashboardPreset_7");
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(shownDays(), 7);
    EXPECT_TRUE(chip("dashboardPreset_7")->isChecked());

    // Back to a signature already seen: shown at once, no call.
    tap("dashboardPreset_30");
    // Checked without waiting: a cached period is put on display within the click itself.
    EXPECT_FALSE(ctl()->isLoading());
    EXPECT_EQ(shownDays(), 30);
    // Gives a request sent by mistake the chance to show up before the calls are counted.
    test::drainEvents();
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(ctl()->cacheSize(), 2);
    const QVariantMap sent = server.requests().constLast().data.toMap();
    // The map sorts its keys. Without an agent or a stage chosen, those filters are left out of
    // the request altogether.
    EXPECT_EQ(sent.keys(), (QStringList{"from", "to", "tzOffset"}));
}

TEST_F(DashboardScreenTest, ActualiserForcesALoadAndClearsTheCache)
{
    open();
    ASSERT_TRUE(settled());
    tap("dashboardPreset_7");
    ASSERT_TRUE(settled());
    tap("dashboardPreset_30");
    // Two loads so far, for 30 and 7 days; coming back to 30 used the cache.
    EXPECT_EQ(calls(), 2);

    screen->findChild<QToolButton*>("dashboardRefresh")->click();
    EXPECT_TRUE(ctl()->isLoading());
    EXPECT_FALSE(screen->findChild<QToolButton*>("dashboardRefresh")->isEnabled());
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(), 3);
    // The cache held two periods and now has the one just reloaded.
    EXPECT_EQ(ctl()->cacheSize(), 1);

    // The seven days were forgotten with the rest.
    tap("dashboardPreset_7");
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(), 4);
}

TEST_F(DashboardScreenTest, SilentRefreshKeepsItsReportOnlyWhileTheFiltersStay)
{
    open();
    ASSERT_TRUE(settled());
    // The next steps advance the clock by one beat, which would do nothing if the refresh were not
    // running.
    ASSERT_TRUE(screen->rafraichissement()->battementActif());

    // A beat with the filters unchanged: the new figures replace the old, no spinner.
    clock.advance(ui::RafraichissementSilencieux::kBattementMs);
    EXPECT_FALSE(ctl()->isLoading());
    // A silent refresh does not set isLoading(), so it has its own flag to wait on.
    ASSERT_TRUE(test::waitUntil([&] { return !ctl()->silentRunning(); }));
    EXPECT_EQ(calls(), 2);
    // Serial number 2: the figures now come from the beat's answer and no longer from the opening
    // load.
    EXPECT_EQ(ctl()->report()->scannedMessages, 2);
    EXPECT_EQ(ctl()->cached(ctl()->signature())->scannedMessages, 2);

    // The next beat's answer comes after "90 j" was chosen: dropped.
    const QString thirty = ctl()->signature();
    hold();
    clock.advance(ui::RafraichissementSilencieux::kBattementMs);
    // Makes sure that the beat's request has left with the 30 days before the filter changes. The
    // gate also holds the request for 90 days, so release() frees both.
    ASSERT_TRUE(test::waitUntil([&] { return calls() == 3; }));
    tap("dashboardPreset_90");
    EXPECT_TRUE(ctl()->isLoading());
    release();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(ctl()->silentRunning());
    EXPECT_EQ(shownDays(), 90);
    // The dropped answer was the third one. The entry for 30 days still shows 2, so it was not
    // written to the cache either.
    EXPECT_EQ(ctl()->cached(thirty)->scannedMessages, 2);
}

TEST_F(DashboardScreenTest, ALateLoadOfEarlierFiltersOnlyFillsTheCache)
{
    open();
    ASSERT_TRUE(settled());

    hold();
    tap("dashboardPreset_7");
    // The request for 7 days is now in flight; the next tap leaves it behind for a cached period.
    ASSERT_TRUE(test::waitUntil([&] { return calls() == 2; }));
    tap("dashboardPreset_30");
    EXPECT_FALSE(ctl()->isLoading());
    EXPECT_EQ(shownDays(), 30);
    release();
    // The late answer is kept for later use although it is not displayed.
    ASSERT_TRUE(test::waitUntil([&] { return ctl()->cacheSize() == 2; }));
    test::drainEvents();
    EXPECT_EQ(shownDays(), 30);
    EXPECT_TRUE(ctl()->isCached(signatureFor(7)));

    // A late failure shows nothing either.
    {
        std::lock_guard lock(mutex);
        // Both settings change under one lock, so the next request meets the failure and the shut
        // gate together.
        failDays = 90;
        held = true;
    }
    tap("dashboardPreset_90");
    ASSERT_TRUE(test::waitUntil([&] { return calls() == 3; }));
    tap("dashboardPreset_30");
    int failed = 0;
    // Connected while the answer is still held, so the end of the load cannot be missed. Nothing
    // on the screen changes, which leaves this signal as the sign that the failure has arrived.
    QObject::connect(ctl(), &DashboardController::loadEnded, screen.get(),
                     [&](const QString&, bool ok) { failed += ok ? 0 : 1; });
    release();
    ASSERT_TRUE(test::waitUntil([&] { return failed == 1; }));
    test::drainEvents();
    // The failure belongs to the 90 days, which are no longer chosen, so the 30 days' report stays
    // in place.
    EXPECT_FALSE(ctl()->error().has_value());
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("dashboardList"));
}

TEST_F(DashboardScreenTest, AServerErrorShowsItsMessageAndKeepsTheExportMenu)
{
    open();
    ASSERT_TRUE(settled());
    {
        std::lock_guard lock(mutex);
        failDays = 7;
    }
    tap("dashboardPreset_7");
    // Passes for a refused load as well; the checks that follow tell the two apart.
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("dashboardError"));
    EXPECT_EQ(screen->findChild<QLabel*>("dashboardErrorTitle")->text(), QStringLiteral("Rapport indisponible"));
    EXPECT_EQ(screen->findChild<QLabel*>("dashboardErrorText")->text(),
              QStringLiteral("Analyse momentanément indisponible."));
    EXPECT_TRUE(screen->findChild<QToolButton*>("dashboardExport")->isEnabled());

    // "Réessayer" asks again for the same filters.
    {
        std::lock_guard lock(mutex);
        failDays = -1;
    }
    screen->findChild<QPushButton*>("dashboardRetry")->click();
    ASSERT_TRUE(settled());
    // The refused request counts too: 30 days, 7 days refused, then 7 days again.
    EXPECT_EQ(calls(), 3);
    EXPECT_EQ(shownDays(), 7);
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("dashboardList"));
}

TEST_F(DashboardScreenTest, AnyoneButAnAdministratorIsRefused)
{
    // The first pass is a signed-in user with another role, the second has no user at all. Both
    // must get the same refusal.
    for (const bool signedIn : {true, false}) {
        open(QStringLiteral("commercial"), signedIn);
        EXPECT_TRUE(screen->refused());
        const auto* refusal = screen->findChild<QLabel*>("dashboardRefus");
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->text(), QStringLiteral("Réservé à l'administrateur."));
        EXPECT_EQ(screen->findChild<QToolButton*>("dashboardExport"), nullptr);
        test::drainEvents();
        // The server is shared by both passes, so 0 covers the two screens: a refused one asks for
        // no figures.
        EXPECT_EQ(calls(), 0);
    }
}

TEST_F(DashboardScreenTest, FiltersFollowTheTeamAndTheStages)
{
    // No members and no stages: only the period chips.
    open();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return screen->pickerMembers().isEmpty(); }));
    test::drainEvents();
    // The chips exist even without choices, and are hidden rather than missing.
    EXPECT_FALSE(chip("dashboardAgentFilter")->isVisible());
    EXPECT_FALSE(chip("dashboardStageFilter")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>("dashboardPickerEmpty")->text(), QStringLiteral("Aucun compte dans l'équipe."));

    put("tenants/t1/users/u2", {{"displayName", "Zoé"}});
    // The spaces around the name are deliberate; the list must show it trimmed.
    put("tenants/t1/users/u1", {{"displayName", "  Bienvenu "}});
    put("tenants/t1/stages/s1", {{"name", "Nouveau"}, {"order", 0}});
    put("tenants/t1/stages/s2", {{"name", "Démo faite"}, {"order", 1}});
    open();
    ASSERT_TRUE(settled());
    // The filter's members and the picker's members are separate lists, so the test waits for
    // both.
    ASSERT_TRUE(test::waitUntil([&] { return screen->members().size() == 2 && screen->pickerMembers().size() == 2; }));
    test::drainEvents();
    EXPECT_EQ(screen->members().first().name, QStringLiteral("Bienvenu"));
    EXPECT_EQ(screen->stageNames(), (QStringList{"Nouveau", "Démo faite"}));
    // This pointer is read again after each choice, so the filter must update its chip in place
    // and not rebuild it.
    QPushButton* agent = chip("dashboardAgentFilter");
    EXPECT_TRUE(agent->isVisible());
    EXPECT_EQ(agent->text(), QStringLiteral("Tous les agents"));
    EXPECT_FALSE(agent->isChecked());

    screen->chooseAgent(QStringLiteral("u2"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(agent->text(), QStringLiteral("Zoé"));
    EXPECT_TRUE(agent->isChecked());
    EXPECT_EQ(server.requests().constLast().data.toMap().value("agentUid"), QVariant(QStringLiteral("u2")));

    screen->chooseStage(QStringLiteral("Démo faite"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(chip("dashboardStageFilter")->text(), QStringLiteral("Démo faite"));
    EXPECT_EQ(server.requests().constLast().data.toMap().value("stage"), QVariant(QStringLiteral("Démo faite")));

    // The stage is still chosen, so this pairing has not been loaded before and a new request goes
    // out, which the last check below reads.
    screen->chooseAgent(std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_EQ(agent->text(), QStringLiteral("Tous les agents"));
    EXPECT_FALSE(agent->isChecked());
    // Without an agent the key has to be absent, not sent as an empty value.
    EXPECT_FALSE(server.requests().constLast().data.toMap().contains("agentUid"));
}

TEST_F(DashboardScreenTest, APickedRangeRunsFromItsFirstMidnightToItsLastSecond)
{
    open();
    ASSERT_TRUE(settled());
    // The picker gives the last day at midnight. The screen must stretch it to 23:59:59, or the
    // sales of 5 March would fall outside the period.
    picked = ui::DateRange{QDateTime(QDate(2026, 3, 3), QTime(0, 0)), QDateTime(QDate(2026, 3, 5), QTime(0, 0))};
    tap("dashboardPeriod");
    // The picker's answer comes through a coroutine, so the test first waits for the request;
    // settled() alone could return before the load had begun.
    ASSERT_TRUE(test::waitUntil([&] { return calls() == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(ctl()->range().start, QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    EXPECT_EQ(ctl()->range().end, QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59)));
    EXPECT_EQ(chip("dashboardPeriod")->text(), QStringLiteral("03/03/2026 — 05/03/2026"));
    // A picked range belongs to no preset, so all three chips must be off.
    for (const char* name : {"dashboardPreset_7", "dashboardPreset_30", "dashboardPreset_90"})
        EXPECT_FALSE(chip(name)->isChecked()) << name;

    // A cancelled picker changes nothing.
    picked.reset();
    tap("dashboardPeriod");
    test::drainEvents();
    EXPECT_EQ(calls(), 2);
}

// A period without a conversation still has its sales and cash: the
// finance, the team's targets and the agent picker stay, one line says
// there was no conversation, and followed subscribers keep their block.
TEST_F(DashboardScreenTest, APeriodWithoutConversationsKeepsTheBusinessBlocksAndTheLoyalty)
{
    {
        std::lock_guard lock(mutex);
        empty = true;
        body.insert("fidelisation", QVariantMap{{"tracked", 5}, {"aJour", 3}});
    }
    open();
    ASSERT_TRUE(settled());
    // The total is 0 although the scanned count still says 30 days, so being empty is not judged
    // by the scanned volume.
    ASSERT_TRUE(ctl()->report()->isEmpty());
    auto* column = screen->findChild<QWidget*>("dashboardColumn");
    ASSERT_NE(column, nullptr);
    QWidget* loyalty = column->findChild<QWidget*>("dashboardLoyalty");
    QWidget* none = column->findChild<QWidget*>("dashboardNoConversation");
    ASSERT_NE(loyalty, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(column->findChild<QWidget*>("dashboardEmpty"), nullptr) << "no \"Aucune activité\" over the sales";
    EXPECT_NE(column->findChild<dashboard::FinanceSection*>(), nullptr) << "the period's finance shows";
    EXPECT_NE(column->findChild<QWidget*>("dashboardAgentPicker"), nullptr);
    // Both heights are measured in the column's coordinates, which gives the order on screen
    // whatever widgets lie in between: the notice first, then the loyalty block.
    EXPECT_LT(none->mapTo(column, QPoint()).y(), loyalty->mapTo(column, QPoint()).y());
    EXPECT_EQ(dsLastLoyaltyParams.value("fidelisation").toMap().value("tracked"), QVariant(5));
    EXPECT_EQ(dsLastLoyaltyParams.value("canRelaunch"), QVariant(false));

    // The block's reload after a relaunch asks the server again, cache emptied.
    ASSERT_FALSE(dsLastLoyalty.isNull());
    emit dsLastLoyalty->rechargementDemande();
    EXPECT_TRUE(ctl()->isLoading());
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(), 2);

    // Nobody followed: the business blocks alone.
    {
        std::lock_guard lock(mutex);
        // Removes the loyalty data while empty stays set, so the next report has neither
        // conversations nor subscribers.
        body.clear();
    }
    screen->forceRefresh();
    ASSERT_TRUE(settled());
    // Looked up again, because the pointer taken before the reloads may belong to a column that
    // has been replaced.
    column = screen->findChild<QWidget*>("dashboardColumn");
    EXPECT_EQ(column->findChild<QWidget*>("dashboardLoyalty"), nullptr);
    EXPECT_NE(column->findChild<QWidget*>("dashboardNoConversation"), nullptr);
    EXPECT_NE(column->findChild<dashboard::FinanceSection*>(), nullptr);
}

TEST_F(DashboardScreenTest, APartialReportWearsTheBannerAndTheFooterNamesTheScannedVolumes)
{
    {
        std::lock_guard lock(mutex);
        // Supplies something for the charts to draw. The totals and scanned volumes are still
        // added by answer().
        body = {{"partial", true},
                {"generatedAt", QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch()},
                {"byDay", QVariantList{QVariantMap{{"date", "2026-03-06"}, {"in", 12}, {"out", 9}},
                                       QVariantMap{{"date", "2026-03-07"}, {"in", 4}, {"out", 7}}}},
                {"byHour", QVariantList{QVariantMap{{"hour", 9}, {"in", 5}, {"out", 3}}}},
                {"byStage", QVariantList{QVariantMap{{"stage", "Nouveau"}, {"count", 4}}}},
                {"byAgent", QVariantList{QVariantMap{{"uid", "u1"}, {"name", "Bienvenu"}, {"conversations", 8}}}},
                {"fidelisation", QVariantMap{{"tracked", 2}, {"aJour", 2}}}};
    }
    put("tenants/t1/users/u1", {{"displayName", "Bienvenu"}});
    open();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return screen->pickerMembers().size() == 1; }));
    test::drainEvents();
    auto* banner = screen->findChild<QLabel*>("dashboardPartialText");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text(), QStringLiteral("Plafond d'analyse atteint : les chiffres sont un minimum. Réduisez la "
                                             "période pour un total exact."));
    // Both volumes come from the fake: 30 for the days requested and 1 for the first answer. The
    // time is generatedAt in local time.
    EXPECT_EQ(screen->findChild<QLabel*>("dashboardFooter")->text(),
              QStringLiteral("Analysé : 30 conversations, 1 messages · Généré le 07/03 à 09:05"));
    EXPECT_NE(screen->findChild<QWidget*>("dashboardSalesTrend"), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>("dashboardLoyalty"), nullptr);
    test::shootWidget(screen.get(), QStringLiteral("dashboard-report"));
    // Extra pictures of the bottom of the page, in a wide and a narrow layout, taken when a folder
    // is given in the environment.
    if (!qEnvironmentVariableIsEmpty("ZERYA_TEST_SHOTS")) {
        auto* list = screen->findChild<QScrollArea*>("dashboardList");
        screen->resize(1400, 900);
        // The new width has to be laid out first; until then the scroll bar's maximum is that of
        // the former size.
        test::drainEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        test::drainEvents();
        screen->grab().save(qEnvironmentVariable("ZERYA_TEST_SHOTS") + "/dashboard-report-bottom-1400.png");
        screen->resize(700, 900);
        test::drainEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        test::drainEvents();
        screen->grab().save(qEnvironmentVariable("ZERYA_TEST_SHOTS") + "/dashboard-report-bottom-700.png");
        list->verticalScrollBar()->setValue(0);
    }

    // A silent refresh draws a new column; the kept blocks move into it.
    clock.advance(ui::RafraichissementSilencieux::kBattementMs);
    // The second serial number marks the moment when the silent refresh has replaced the report.
    ASSERT_TRUE(test::waitUntil([&] { return ctl()->report()->scannedMessages == 2; }));
    test::drainEvents();
    QWidget* picker = screen->findChild<QWidget*>("dashboardAgentPicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    // Being visible is not enough: the picker must sit inside the column now on screen, or it
    // would have been left behind in the old one.
    EXPECT_TRUE(screen->findChild<QWidget*>("dashboardColumn")->isAncestorOf(picker));
}

TEST_F(DashboardScreenTest, AnUnreadableAgentShowsTheRedNoticeAndFreesTheChips)
{
    open();
    ASSERT_TRUE(settled());
    // An identifier no document can have.
    auto opening = screen->openAgent(QStringLiteral("a/b"), QStringLiteral("Zoé"));
    // The slash would split the identifier into two path segments, so the reading fails and the
    // screen has to report it.
    test::await(std::move(opening));
    SnackBar* bar = SnackBar::current(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackKind::Failure);
    EXPECT_TRUE(bar->message().startsWith(QStringLiteral("Fiche de Zoé illisible : "))) << bar->message().toStdString();
    // The busy mark must be cleared after a failure too, or the agent chips would stay blocked.
    EXPECT_FALSE(screen->agentBusy());
}

TEST_F(DashboardScreenTest, TheCsvExportIsSavedOpenedAndNamed)
{
    QTemporaryDir downloads;
    // Sends the downloads to the temporary directory. Declared after it, so the redirection ends
    // before the directory is deleted.
    const paths::ScopedFolder folder(paths::Folder::Downloads, downloads.path());
    open();
    auto* exportButton = screen->findChild<QToolButton*>("dashboardExport");
    EXPECT_FALSE(exportButton->isEnabled()); // nothing loaded yet
    ASSERT_TRUE(settled());
    EXPECT_TRUE(exportButton->isEnabled());

    screen->findChild<QAction*>("dashboardExport_csv")->trigger();
    // The mark is set within the trigger itself, which disables the button against a second
    // export.
    EXPECT_TRUE(ctl()->exporting());
    EXPECT_FALSE(exportButton->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !ctl()->exporting(); }));
    // The expected name is built from the displayed report with the same slug function, so it
    // follows the period and filters.
    const QString path = downloads.path() + "/zerya-rapport-" + dashboard::ReportExport::slug(*ctl()->report()) + ".csv";
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // Comparing the whole list also proves that the file was opened once and nothing else was.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    SnackBar* bar = SnackBar::current(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Enregistré : ") + path);
    EXPECT_TRUE(exportButton->isEnabled());
}

TEST_F(DashboardScreenTest, ACancelledEventsDialogWritesNothing)
{
    QTemporaryDir downloads;
    const paths::ScopedFolder folder(paths::Folder::Downloads, downloads.path());
    open();
    ASSERT_TRUE(settled());
    screen->findChild<QAction*>("dashboardExport_meta")->trigger();
    QDialog* dialog = test::SheetHost::shownDialog(QStringLiteral("metaOptionsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("metaOptionsCurrency")->text(), QStringLiteral("USD"));
    // The export counts as running while the dialog waits for an answer, so cancelling has to end
    // it as well.
    EXPECT_TRUE(ctl()->exporting());
    dialog->findChild<QPushButton*>("metaOptionsCancel")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !ctl()->exporting(); }));
    // Cancelling must leave no trace: no file, nothing opened and no message.
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(SnackBar::current(screen.get()), nullptr);
}

TEST_F(DashboardScreenTest, TheEmptyStateAndTheErrorStateInPictures)
{
    {
        std::lock_guard lock(mutex);
        // No loyalty data is set either, which gives the barest page that a successful load can
        // show.
        empty = true;
    }
    open();
    ASSERT_TRUE(settled());
    test::shootWidget(screen.get(), QStringLiteral("dashboard-empty"));
    {
        std::lock_guard lock(mutex);
        // empty is still set but plays no part, since the refusal is returned before the report is
        // built.
        failDays = 7;
    }
    tap("dashboardPreset_7");
    ASSERT_TRUE(settled());
    test::shootWidget(screen.get(), QStringLiteral("dashboard-error"));
}

} // namespace

#include "dashboard_screen_test.moc"
