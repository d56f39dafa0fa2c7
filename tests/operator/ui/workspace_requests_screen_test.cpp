/*
 * Drives the list of workspace requests, and the sheet that shows one of them, as real widgets
 * whose calls go to a fake functions server. A test registers its handlers first, then opens the
 * screen or builds a sheet alone, runs the event loop until loading has ended, and looks up child
 * widgets by object name. What was sent is read from the server's request log, so filters and
 * saves are checked down to their exact payloads. Handlers have to be in place before the screen
 * opens, since opening starts the first load.
 */
#include "operator/ui/workspace_requests_screen.h"

#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <future>
#include <memory>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::WorkspaceRequestSheet;
using ui::WorkspaceRequestsScreen;

namespace {

using Reply = FakeFunctionsServer::Reply;

// A request with its optional fields filled in, so that the sheet's conditional rows show. Tests
// that need an odd value change a copy of it.
QVariantMap requestsFull()
{
    return {{"id", "r1"},
            {"company", "Boulangerie Kassi"},
            {"contactName", "Awa Kassi"},
            {"email", "awa@kassi.ci"},
            {"phone", "+225 07 00 00 00"},
            {"whatsappNumber", "+225 05 11 11 11"},
            {"note", "Nous avons trois boutiques."},
            {"status", "contacted"},
            {"attempts", 2},
            {"acceptedTerms", true},
            {"createdAt", 1772719800000.0},
            {"handledByEmail", "ops@zerya.ci"},
            {"internalNote", "Rappeler lundi"}};
}

// The order of the members matters: cloud comes before account, which is filled by signing in
// through it, and account before operatorUser, whose initializer reads it.
class WorkspaceRequestsScreenTest : public ::testing::Test {
protected:
    WorkspaceRequestsScreenTest() : account(cloud.signInAs(QStringLiteral("super_admin")))
    {
        // Set before any widget of the test is built, so that each one starts under the light
        // theme.
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    ~WorkspaceRequestsScreenTest() override
    {
        // Sheets go first, while the screen that may have opened them still exists. The last
        // events are handled here because the server and the cloud fixture are still alive;
        // members are destroyed only after this body.
        host.closeSheets();
        screen.reset();
        test::drainEvents();
    }

    data::CallableClient client() const { return data::CallableClient(server.url(), cloud.auth()); }

    // The list is captured by value, so the handler does not depend on the caller's data. A second
    // registration takes the place of the first, which is how the retry test turns a failure into
    // an answer.
    void serve(QVariantList requests)
    {
        server.on("superListWorkspaceRequests", [requests](const auto&) {
            return Reply::ok(QVariantMap{{"requests", requests}});
        });
    }

    // Returns once the first load is over, whether it succeeded or failed. The ASSERT leaves only
    // this helper, not the test that called it.
    void open()
    {
        WorkspaceRequestsScreen::Deps deps;
        deps.user =
            models::AppUser(account.uid, QStringLiteral("Opérateur"), account.email, account.tenantId, "super_admin");
        deps.client = client();
        screen = std::make_unique<WorkspaceRequestsScreen>(std::move(deps));
        screen->resize(700, 900);
        screen->show();
        ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
        test::drainEvents();
    }

    // The filter chips share one object name and are told apart by their statusKey property; the
    // empty key is the chip that filters nothing. Gives nullptr for an unknown key, and callers
    // use the result unchecked.
    QPushButton* chip(const QString& key) const
    {
        for (QPushButton* b : screen->findChildren<QPushButton*>("requestsFilter"))
            if (b->property("statusKey").toString() == key)
                return b;
        return nullptr;
    }

    // The payloads of the list calls alone, in the order received: the size counts the loads and
    // the last entry is the latest filter sent.
    QList<QVariantMap> listed() const
    {
        QList<QVariantMap> out;
        for (const FakeFunctionsServer::Request& r : server.requests())
            if (r.function == u"superListWorkspaceRequests")
                out << r.data.toMap();
        return out;
    }

    // Builds a sheet without the screen, for tests that need no list. The repository is given the
    // address of the user inside operatorUser, so the sheet must not outlive the fixture and
    // operatorUser must keep its value.
    std::unique_ptr<WorkspaceRequestSheet> sheetFor(const QVariantMap& map)
    {
        auto repository = std::make_shared<data::SuperAdminRepository>(&*operatorUser, client());
        auto sheet = std::make_unique<WorkspaceRequestSheet>(repository, models::WorkspaceRequest::fromMap(map),
                                                             ui::ScreenArgs{});
        sheet->resize(700, 900);
        sheet->show();
        test::drainEvents();
        return sheet;
    }

    test::CloudFixture cloud;
    test::TestUser account;
    FakeFunctionsServer server;
    test::SheetHost host;
    std::optional<models::AppUser> operatorUser{
        models::AppUser(account.uid, QStringLiteral("Opérateur"), account.email, account.tenantId, "super_admin")};
    std::unique_ptr<WorkspaceRequestsScreen> screen;
};

// Covers, in the order served: no status, a status outside the list, a full request, and a
// fractional number of attempts. 1.9 attempts show no count while 2 show ×2, so the number is cut,
// not rounded.
TEST_F(WorkspaceRequestsScreenTest, RowsReadTheirDefaults)
{
    serve({QVariantMap{{"id", "a"}, {"company", "Sans statut"}},
           QVariantMap{{"id", "b"}, {"company", "Hors liste"}, {"status", "archived"}, {"attempts", 2}},
           requestsFull(), QVariantMap{{"id", "d"}, {"status", "new"}, {"attempts", 1.9}}});
    open();
    const QList<QWidget*> rows = screen->findChildren<QWidget*>("requestRow");
    ASSERT_EQ(rows.size(), 4);
    struct Case {
        const char* dot;
        QString attempts; // empty: a chevron
        bool dated;
    };
    const Case cases[] = {{"new", "", false}, {"new", "×2", false}, {"contacted", "×2", true}, {"new", "", false}};
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(rows[i]->findChild<QWidget*>("requestStatusDot")->property("status").toString(), c.dot) << i;
        // A missing label reads as the empty text, so a row that wrongly showed ×1 would fail here
        // just as one that lost its ×2.
        const auto* times = rows[i]->findChild<QLabel*>("requestAttempts");
        EXPECT_EQ(times ? times->text() : QString(), c.attempts) << i;
        const QString date = rows[i]->findChild<QLabel*>("requestDate")->text();
        if (c.dated) {
            // Only the shape is matched, as the day and hour shown can depend on the machine's
            // time zone.
            EXPECT_TRUE(QRegularExpression("^Demandé le \\d\\d/\\d\\d/\\d{4} à \\d\\d:\\d\\d$").match(date).hasMatch())
                << date.toStdString();
        } else {
            EXPECT_EQ(date, "Date inconnue") << i;
        }
    }
    // Two requests without status and one "new" count; "archived" does not.
    EXPECT_EQ(chip("new")->text(), "Nouvelle (2)");
    test::shootWidget(screen.get(), "workspace-requests");
}

// "rejected" comes twice in a row: a click on the chip already selected must load again and leave
// it checked, not switch it off. The empty key must send no status field at all, rather than an
// empty one.
TEST_F(WorkspaceRequestsScreenTest, FiltersSendTheirStatusAndTheSelectedOneReloads)
{
    serve({});
    open();
    EXPECT_EQ(screen->findChild<QLabel*>("requestsEmptyTitle")->text(), "Aucune demande");
    struct Case {
        QString key;
        QVariantMap sent;
    };
    const Case cases[] = {{"rejected", {{"status", "rejected"}}},
                          {"rejected", {{"status", "rejected"}}},
                          {"", {}},
                          {"new", {{"status", "new"}}}};
    for (const Case& c : cases) {
        const int before = int(listed().size());
        chip(c.key)->click();
        // loading() is also false before a load starts, so the wait asks for one more logged call
        // as well.
        ASSERT_TRUE(test::waitUntil([&] { return listed().size() == before + 1 && !screen->loading(); }));
        EXPECT_EQ(listed().last(), c.sent) << c.key.toStdString();
        EXPECT_TRUE(chip(c.key)->isChecked());
        EXPECT_EQ(screen->findChild<QLabel*>("requestsEmptyTitle")->text(), "Aucune demande");
    }
    // With nothing to count the chip shows its bare label, not "(0)".
    EXPECT_EQ(chip("new")->text(), "Nouvelle");
}

TEST_F(WorkspaceRequestsScreenTest, RefreshIsOffWhileALoadRuns)
{
    // The handler waits on the gate, which holds the load open for as long as the test needs. If
    // an ASSERT ends the test early, the destroyed promise makes the future ready too, so the
    // handler does not stay blocked.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> gate = release->get_future().share();
    server.on("superListWorkspaceRequests", [gate](const auto&) {
        gate.wait();
        return Reply::ok(QVariantMap{{"requests", QVariantList{}}});
    });
    // Built by hand because open() waits for the end of the load, which the gate holds back.
    WorkspaceRequestsScreen::Deps deps;
    deps.user = operatorUser;
    deps.client = client();
    screen = std::make_unique<WorkspaceRequestsScreen>(std::move(deps));
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("superListWorkspaceRequests") == 1; }));
    EXPECT_TRUE(screen->loading());
    EXPECT_FALSE(screen->refreshAction()->isEnabled());
    screen->refreshAction()->trigger(); // ignored while loading
    release->set_value();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
    EXPECT_TRUE(screen->refreshAction()->isEnabled());
    // Still one call after the load has ended: the trigger was dropped, not kept for later.
    EXPECT_EQ(server.callCount("superListWorkspaceRequests"), 1);
}

// The title is the screen's own, the text below it is the server's message. The retry must then
// replace the failure with the rows.
TEST_F(WorkspaceRequestsScreenTest, AFailedLoadOffersARetry)
{
    server.on("superListWorkspaceRequests",
              [](const auto&) { return Reply::error("PERMISSION_DENIED", "Réservé à l'opérateur.", 403); });
    open();
    EXPECT_EQ(screen->findChild<QLabel*>("requestsFailureTitle")->text(), "Lecture impossible");
    EXPECT_EQ(screen->findChild<QLabel*>("requestsFailureText")->text(), "Réservé à l'opérateur.");
    serve({requestsFull()});
    screen->findChild<QPushButton*>("requestsRetry")->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->requests().size() == 1 && !screen->loading(); }));
    EXPECT_EQ(screen->findChildren<QWidget*>("requestRow").size(), 1);
}

TEST_F(WorkspaceRequestsScreenTest, SheetRowsFollowWhatTheRequestHolds)
{
    struct Case {
        QVariantMap map;
        bool whatsapp;
        QString attempts; // empty: no row
        QString terms;
        bool handled;
        bool note;
        QString date;
    };
    // The terms are the string "true", not a boolean, and must count as not accepted.
    QVariantMap bare{{"id", "r2"}, {"company", "Nue"}, {"acceptedTerms", "true"}};
    const Case cases[] = {
        {requestsFull(), true, "2 envois du formulaire", "Acceptées à la demande", true, true, {}},
        {bare, false, {}, "NON acceptées (anomalie)", false, false, "—"},
    };
    for (const Case& c : cases) {
        auto sheet = sheetFor(c.map);
        EXPECT_EQ(sheet->findChild<QWidget*>("requestWhatsAppRow") != nullptr, c.whatsapp);
        const auto* attempts = sheet->findChild<QLabel*>("requestAttemptsRowValue");
        EXPECT_EQ(attempts ? attempts->text() : QString(), c.attempts);
        EXPECT_EQ(sheet->findChild<QLabel*>("requestTermsRowValue")->text(), c.terms);
        EXPECT_EQ(sheet->findChild<QWidget*>("requestHandledRow") != nullptr, c.handled);
        EXPECT_EQ(sheet->findChild<QWidget*>("requestNote") != nullptr, c.note);
        if (!c.date.isEmpty()) {
            EXPECT_EQ(sheet->findChild<QLabel*>("requestDateRowValue")->text(), c.date);
        }
        if (c.whatsapp)
            test::shootWidget(sheet.get(), "workspace-request-sheet");
    }
}

// Follows a save through screen, sheet and server: the sheet sends the update, then the screen
// loads its list again.
TEST_F(WorkspaceRequestsScreenTest, SavingSendsTheChosenStatusAndReloads)
{
    QVariantMap odd = requestsFull();
    odd["status"] = "archived";
    serve({odd});
    server.on("superUpdateWorkspaceRequest", [](const auto&) { return Reply::ok(QVariantMap{}); });
    open();
    // The task is kept and awaited only after the click on save, because the sheet has to be
    // worked while the task is still running.
    QCoro::Task<void> opened = screen->ouvrirDemande(0);
    WorkspaceRequestSheet* sheet = host.openedSheet<WorkspaceRequestSheet>();
    if (!sheet) {
        // The sheet opens over the screen's own window.
        ASSERT_TRUE(test::waitUntil([&] {
            // The assignment inside the condition keeps the sheet that was found for the steps
            // below.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != screen.get() && top->isVisible() && (sheet = top->findChild<WorkspaceRequestSheet*>()))
                    return true;
            return false;
        }));
    }
    // An unknown status selects no chip; saving unchanged sends it back.
    for (QPushButton* c : sheet->findChildren<QPushButton*>("requestStatusChip"))
        EXPECT_FALSE(c->isChecked());
    // The blanks around the note must be gone from the payload checked below.
    sheet->findChild<QPlainTextEdit*>("requestInternalNote")->setPlainText("  A rappeler  ");
    sheet->findChild<QPushButton*>("requestSave")->click();
    test::await(std::move(opened));
    ASSERT_EQ(server.callCount("superUpdateWorkspaceRequest"), 1);
    // The log reads list, update, list by now, so the update is the last but one: index 1 of 3.
    EXPECT_EQ(server.requests().at(server.requests().size() - 2).data.toMap(),
              (QVariantMap{{"id", "r1"}, {"status", "archived"}, {"internalNote", "A rappeler"}}));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(listed().size(), 2);
}

// After a refused save the sheet is ready for another try: no longer saving, with the chosen
// status kept and the server's message in a failure bar.
TEST_F(WorkspaceRequestsScreenTest, AFailedSaveKeepsTheSheetAndItsInput)
{
    server.on("superUpdateWorkspaceRequest",
              [](const auto&) { return Reply::error("INVALID_ARGUMENT", "Statut inconnu.", 400); });
    auto sheet = sheetFor(requestsFull());
    sheet->choisirStatut("converted");
    // The server's error must not come out of this await; the sheet turns it into the bar.
    test::await(sheet->enregistrer());
    EXPECT_FALSE(sheet->saving());
    EXPECT_EQ(sheet->status(), "converted");
    ui::SnackBar* bar = ui::SnackBar::current(sheet.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), "Statut inconnu.");
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(server.requests().last().data.toMap().value("status"), "converted");
}

// The copied text must be the bare address, without the row's label, and a bar confirms the copy.
TEST_F(WorkspaceRequestsScreenTest, CopyPutsTheValueOnTheClipboard)
{
    auto sheet = sheetFor(requestsFull());
    sheet->findChild<QPushButton*>("requestEmailRowCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "awa@kassi.ci");
    ui::SnackBar* bar = ui::SnackBar::current(sheet.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), "Copié");
}

} // namespace
