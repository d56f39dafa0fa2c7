/*
 * Exercises the screen that lists client records without a branch and attaches them to one, either
 * the ticked records or all of them. Branches are written to the cloud fixture before the screen
 * opens, while pages and bulk assignments come from handlers on a fake functions server. The
 * requests recorded by that server show which cursors were followed, and the widgets are read back
 * by object name. Backoff runs on a virtual clock, so retry delays are checked to the millisecond.
 */
#include "contacts/ui/clients_sans_ville_screen.h"

#include "base/clock.h"
#include "contacts/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::ClientsSansVilleScreen;

namespace {

QVariantMap fiche(const QString& id, const QString& nom, const QString& entreprise = {}, const QString& numero = {})
{
    return {{"id", id}, {"nom", nom}, {"entreprise", entreprise}, {"numero", numero}};
}

// fiches("a", 3) gives the ids a0, a1 and a2. The prefix keeps records of different pages apart,
// since ids are what the tests tick and compare.
QVariantList fiches(const QString& prefix, int count)
{
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out << fiche(prefix + QString::number(i), "Client " + prefix + QString::number(i), {}, "+24381000000");
    return out;
}

class ClientsSansVilleScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // The screen goes first because it still uses the cloud services and the server, which are
    // members destroyed after this. The QPointer is null when no screen was opened or when it is
    // already gone, and deleting null does nothing.
    void TearDown() override
    {
        delete screen.data();
        cloud::resetCloudApp();
    }

    void branches(const QStringList& names)
    {
        // The document id is the lower-cased name, so "Goma" is stored under "goma", the value
        // that chosenBranch() later returns. The branches must exist before open() for the screen
        // to find them at its start.
        for (const QString& name : names)
            test::await(cloud.documents()->doc("tenants/t1/cities/" + name.toLower()).set({{"name", name}}));
    }
    // Pages answered in turn, keyed by the cursor asked for ("" : the first).
    void pages(QHash<QString, QVariantMap> byCursor)
    {
        // A cursor that is not in the table gets an empty map, which is a reply without records
        // and without a next cursor.
        server.on("clientsSansVille", [byCursor](const FakeFunctionsServer::Request& r) {
            return FakeFunctionsServer::Reply::ok(byCursor.value(r.data.toMap().value("apres").toString()));
        });
    }
    // Returns once the screen reports that it has started. The ASSERT leaves only this helper when
    // it fails, not the test that called it.
    void open()
    {
        ClientsSansVilleScreen::Deps deps;
        deps.tenantId = "t1";
        deps.client = data::CallableClient(server.url(), nullptr);
        deps.documents = cloud.documents();
        screen = new ClientsSansVilleScreen(std::move(deps));
        // The window is kept small so that 30 rows overflow it; the paging test needs a scroll bar
        // with somewhere to go.
        screen->resize(420, 640);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return screen->started(); }));
    }
    QStringList ids() const
    {
        QStringList out;
        for (const auto& f : screen->fiches())
            out << f.id;
        return out;
    }
    QStringList cursorsAsked(const QString& function) const
    {
        // Gives the cursor of each request to one function, in order. "-" stands for a request
        // that had no "apres" key, which sets it apart from one that sent an empty cursor.
        QStringList out;
        for (const auto& r : server.requests())
            if (r.function == function)
                out << r.data.toMap().value("apres", "-").toString();
        return out;
    }
    QString text(const char* name) const
    {
        QWidget* w = screen->findChild<QWidget*>(name);
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* b = qobject_cast<QPushButton*>(w))
            return b->text();
        return "<none>";
    }
    QPushButton* button(const char* name) const { return screen->findChild<QPushButton*>(name); }
    // Answers the confirmation that `task` opened, then waits for the task.
    QString confirm(QCoro::Task<void> task)
    {
        QWidget* sheet = nullptr;
        // Every widget of the application is scanned because the sheet need not be a child of the
        // screen. The visibility test passes over a confirmation that was closed earlier but still
        // exists.
        waitUntil([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == "sansVilleConfirm" && w->isVisible())
                    sheet = w;
            return sheet != nullptr;
        });
        if (!sheet)
            return "<no confirmation>";
        // The title is copied before the click, since answering closes the sheet it belongs to.
        const QString title = sheet->findChild<QLabel*>("sheetTitle")->text();
        sheet->findChild<QPushButton*>("confirmYes")->click();
        test::await(std::move(task));
        return title;
    }

    VirtualClock clock;
    ScopedClock scopedClock{clock};
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QPointer<ClientsSansVilleScreen> screen;
};

} // namespace

TEST_F(ClientsSansVilleScreenTest, PagesFollowTheListAndSkipEmptyPages)
{
    branches({"Goma"});
    QVariantList first = fiches("a", 30);
    // The two edited records cover the title's fallbacks: a blank name gives way to the company,
    // and with neither the number is shown.
    first[0] = fiche("a0", " ", "Bralima", "+243810000001");
    first[1] = fiche("a1", "", "", "+243810000002");
    // Three pages linked by "suite": a full one, an empty one that still has a successor, and a
    // last one without a cursor. The count 50.7 is a double and must read as 50.
    pages({{"", {{"fiches", first}, {"vues", 50.7}, {"suite", "p2"}}},
           {"p2", {{"fiches", QVariantList{}}, {"vues", 100}, {"suite", "p3"}}},
           {"p3", {{"fiches", fiches("c", 2)}, {"vues", 20}}}});
    open();
    EXPECT_EQ(screen->chosenBranch(), "goma") << "the only branch is chosen";
    EXPECT_EQ(screen->fiches().at(0).titre(), "Bralima");
    EXPECT_EQ(screen->fiches().at(1).titre(), "+243810000002");
    EXPECT_EQ(text("sansVilleSummary"), "30 fiche(s) sans succursale — 50 fiche(s) parcourue(s)");
    EXPECT_EQ(cursorsAsked("clientsSansVille"), QStringList{"-"}) << "a full screen waits for the scroll";

    screen->toggleAll();
    EXPECT_EQ(text("sansVilleToggle"), "Rien");
    EXPECT_EQ(text("sansVilleSummary"), "30 fiche(s) sans succursale — 50 fiche(s) parcourue(s) · 30 cochée(s)");
    EXPECT_EQ(text("sansVilleAssignTicked"), "Affecter les 30 cochées");

    // The list is scrolled through its real scroll bar, and only once it has a range; setting an
    // unchanged value would trigger nothing.
    QScrollBar* bar = screen->findChild<QListView*>("sansVilleList")->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << "the view laid out its rows";
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return screen->finished(); }));
    // A single scroll brings both p2 and p3: the empty page adds no rows to scroll, so the screen
    // goes on to the next cursor by itself.
    EXPECT_EQ(cursorsAsked("clientsSansVille"), (QStringList{"-", "p2", "p3"}));
    EXPECT_EQ(ids().size(), 32);
    EXPECT_EQ(text("sansVilleToggle"), "Tout") << "the new records are not ticked";
    // Once the list is complete the number of records gone through is dropped from the summary,
    // while the 30 earlier ticks are kept.
    EXPECT_EQ(text("sansVilleSummary"), "32 fiche(s) sans succursale · 30 cochée(s)");
}

// A failing page is asked again after 2, 4, 8… seconds, or at once with the
// retry button; never in a loop.
TEST_F(ClientsSansVilleScreenTest, FailedPageBacksOffUntilItAnswers)
{
    // The counter is shared with a handler that may run on the server's thread, hence the mutex.
    // Both are held by shared pointers because the server outlives the locals of this test.
    auto lock = std::make_shared<std::mutex>();
    auto failuresLeft = std::make_shared<int>(3);
    server.on("clientsSansVille", [lock, failuresLeft](const FakeFunctionsServer::Request&) {
        std::lock_guard guard(*lock);
        // The old value is tested before it is decremented, so 3, 2 and 1 fail and the fourth call
        // succeeds.
        if ((*failuresLeft)-- > 0)
            return FakeFunctionsServer::Reply::error("UNAVAILABLE", "Exception: Base occupée", 503);
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"fiches", fiches("a", 2)}, {"vues", 2}});
    });
    open();
    const auto calls = [&] { return server.callCount("clientsSansVille"); };
    EXPECT_EQ(calls(), 1);
    // The "Exception: " prefix of the server's text is removed before it is shown.
    EXPECT_EQ(screen->message(), "Base occupée");
    EXPECT_TRUE(text("sansVilleMessage") == "Base occupée");
    EXPECT_TRUE(button("sansVilleRetry")->isVisible());
    test::drainEvents();
    EXPECT_EQ(calls(), 1);

    // After one failure the delay is 2000 ms: nothing may happen at 1999, and the next millisecond
    // brings the second call.
    clock.advance(ClientsSansVilleScreen::retryDelayMs(1) - 1);
    test::drainEvents();
    EXPECT_EQ(calls(), 1);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return calls() == 2 && !screen->loading(); }));
    EXPECT_EQ(screen->failures(), 2);

    // The clock stops 1 ms before the second automatic retry, at 3999 of 4000, so the button is
    // pressed while that retry is still pending.
    clock.advance(ClientsSansVilleScreen::retryDelayMs(2) - 1);
    test::drainEvents();
    EXPECT_EQ(calls(), 2);
    button("sansVilleRetry")->click();
    ASSERT_TRUE(waitUntil([&] { return calls() == 3 && !screen->loading(); }));
    EXPECT_EQ(screen->failures(), 3);
    // These 4000 ms would have fired the old retry, but they fall short of the 8000 ms that now
    // follow the third failure.
    clock.advance(ClientsSansVilleScreen::retryDelayMs(2));
    test::drainEvents();
    EXPECT_EQ(calls(), 3) << "the retry button replaced the pending retry";

    clock.advance(ClientsSansVilleScreen::retryDelayMs(3));
    ASSERT_TRUE(waitUntil([&] { return screen->finished(); }));
    EXPECT_EQ(calls(), 4);
    // A success resets the count, so a later failure would start again from the shortest delay.
    EXPECT_EQ(screen->failures(), 0);
    EXPECT_TRUE(screen->message().isEmpty());
    EXPECT_EQ(ids(), (QStringList{"a0", "a1"}));
}

TEST(ClientsSansVilleRetry, DelaysDoubleFromTwoSecondsUpToAMinute)
{
    // The delay doubles with each failure: the fifth gives 32000, and the sixth would give 64000
    // but is held at 60000.
    const QList<qint64> expected{2000, 4000, 8000, 16000, 32000, 60000, 60000};
    QList<qint64> got;
    for (int failures = 1; failures <= 7; ++failures)
        got << ClientsSansVilleScreen::retryDelayMs(failures);
    EXPECT_EQ(got, expected);
}

TEST_F(ClientsSansVilleScreenTest, AttachesTheTickedThenEveryRecord)
{
    branches({"Bunia", "Goma"});
    pages({{"", {{"fiches", fiches("a", 3)}, {"vues", 3}}}});
    // One handler answers both modes. With ids it reports as many as it received; with "tous" it
    // answers 40 and a cursor, then 2.9 and a null cursor, which ends the run. The second count is
    // cut to 2, hence the total of 42 announced below.
    server.on("affecterVilleEnMasse", [](const FakeFunctionsServer::Request& r) {
        const QVariantMap args = r.data.toMap();
        if (!args.value("tous").toBool())
            return FakeFunctionsServer::Reply::ok(QVariantMap{{"faits", args.value("ids").toList().size()}});
        if (args.value("apres").toString().isEmpty())
            return FakeFunctionsServer::Reply::ok(QVariantMap{{"faits", 40}, {"suite", "x"}});
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"faits", 2.9}, {"suite", QVariant()}});
    });
    open();
    EXPECT_TRUE(screen->chosenBranch().isEmpty()) << "several branches: nothing chosen";
    EXPECT_FALSE(button("sansVilleAssignAll")->isEnabled());
    screen->setTicked("a0", true);
    screen->setTicked("a2", true);
    // Ticks alone are not enough: both assign buttons also need a chosen branch.
    EXPECT_FALSE(button("sansVilleAssignTicked")->isEnabled());
    screen->chooseBranch("bunia");
    EXPECT_TRUE(button("sansVilleAssignTicked")->isEnabled());
    test::shootWidget(screen, QStringLiteral("clients_sans_ville"));

    // The task starts as the argument is evaluated and stops at its confirmation, which confirm()
    // then finds and accepts.
    EXPECT_EQ(confirm(screen->affecterCoches()), "Affecter 2 fiche(s) à « Bunia » ?");
    QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("city"), "bunia");
    EXPECT_EQ(sent.value("ids").toList(), (QVariantList{"a0", "a2"}));
    // Only the records that were sent leave the list, and their ticks go with them.
    EXPECT_EQ(ids(), QStringList{"a1"});
    EXPECT_TRUE(screen->ticked().isEmpty());
    ASSERT_NE(ui::SnackBar::current(screen), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), "2 fiche(s) rattachée(s) à « Bunia ».");

    EXPECT_EQ(confirm(screen->affecterTout()), "Affecter TOUTES les fiches sans succursale à « Bunia » ?");
    // The first "-" belongs to the ticked assignment; the other two are the full run, which begins
    // without a cursor and continues with "x".
    EXPECT_EQ(cursorsAsked("affecterVilleEnMasse"), (QStringList{"-", "-", "x"}));
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_EQ(text("sansVilleSummary"), "Aucune fiche sans succursale.");
    EXPECT_TRUE(screen->findChild<QLabel*>("sansVilleEmpty")->isVisible());
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), "42 fiche(s) rattachée(s) à « Bunia ».");
}

TEST_F(ClientsSansVilleScreenTest, InterruptedRunSaysHowFarItWent)
{
    branches({"Goma"});
    pages({{"", {{"fiches", fiches("a", 1)}, {"vues", 1}}}});
    // The first step attaches 7 records and points to a second step, which fails. The message must
    // therefore report the progress made as well as the cause.
    server.on("affecterVilleEnMasse", [](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("apres").toString().isEmpty())
            return FakeFunctionsServer::Reply::ok(QVariantMap{{"faits", 7}, {"suite", "x"}});
        return FakeFunctionsServer::Reply::error("INTERNAL", "Exception: délai dépassé", 500);
    });
    open();
    confirm(screen->affecterTout());
    EXPECT_EQ(screen->message(), "Interrompu après 7 fiche(s) : délai dépassé");
    EXPECT_FALSE(screen->assigning());
    EXPECT_EQ(ids(), QStringList{"a0"}) << "the list stays until the run ends";
}

TEST(ClientsSansVilleRegistration, TheSettingsHubsNameOpensTheScreen)
{
    // Registration has to come first, because createScreen() finds the screen by name. That name
    // differs from the class name, so the final cast is what proves which screen was built; it
    // also fails on a null page.
    registerContacts();
    std::unique_ptr<QWidget> page(ui::createScreen(QStringLiteral("VillesSansAffectationScreen"), ui::ScreenArgs{}));
    EXPECT_NE(qobject_cast<ClientsSansVilleScreen*>(page.get()), nullptr);
}
