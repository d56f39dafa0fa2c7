/*
 * Checks the reminders screen: who sees which reminders, how search and channel filters narrow the
 * tabs, what tiles say and offer, and which calls its sheets and menus send. Reminders are written
 * to the fixture's document store and reach the screen through the repository's streams, while
 * closing, cancelling and deleting go to a fake functions server that leaves those documents
 * untouched. Opening conversations, searching contacts and opening the form are callbacks that
 * record what they were asked. Since the lists arrive asynchronously, tests wait for a state
 * before acting on a tile. A virtual clock fixes the present for due times.
 */
#include "automations/ui/reminders_screen.h"

#include "base/clock.h"
#include "common/models/city.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/hostile_labels.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace zerya;
using data::CallableClient;
using data::CityScope;
using data::ReminderRepository;
using models::Reminder;
using models::ReminderChannel;
using models::ReminderStatus;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::RemindersScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Given in UTC so that the instant is the same on every machine. The screen shows local time, so
// an expected hour has to be converted first.
const QDateTime kRemindersStart(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

models::AppUser remindersUser(const QString& uid, const QString& role)
{
    return models::AppUser(uid, QStringLiteral("Nom ") + uid, uid + QStringLiteral("@zerya.cd"), QStringLiteral("t1"),
                           role);
}

// A branch with a single agent, enough for CityScope::from() to tell whose branch it is.
models::City staffedBranch(const QString& name, const QString& agentUid)
{
    models::City city;
    city.name = name;
    models::CityAgent agent;
    agent.uid = agentUid;
    agent.name = agentUid;
    city.agents = {agent};
    return city;
}

// Finds a sheet, dialog or menu by name, whether it is a window of its own or sits inside one.
// Hidden widgets are passed over, so one that was closed but not yet deleted is not mistaken for
// its successor. Null after the wait runs out.
QWidget* remindersTopLevel(const QString& name)
{
    QWidget* found = nullptr;
    waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QWidget* w = top->objectName() == name ? top : top->findChild<QWidget*>(name);
            if (!found && w && w->isVisible())
                found = w;
        }
        return found != nullptr;
    });
    return found;
}

// The screen is not built by the constructor: a test stores its reminders first and then calls
// open() with the user it needs.
class RemindersScreenTest : public ::testing::Test {
protected:
    RemindersScreenTest()
    {
        // The members are already built when this body runs, so the clock is ready to install, and
        // it is in place before any screen reads the time.
        Clock::setCurrent(&clock);
        fixture.signInAs(QStringLiteral("tenant_admin"));
        // These calls succeed with an empty answer unless a test registers a refusal under the
        // same name.
        for (const char* f : {"closeReminder", "cancelReminder", "deleteReminder"})
            server.on(f, [](const auto&) { return Reply::ok(QVariantMap{}); });
    }
    ~RemindersScreenTest() override
    {
        // The screen goes first, while its parent widget and the clock still exist. The clock is
        // uninstalled last because it is a member and is about to be destroyed.
        screen.reset();
        host.closeSheets();
        Clock::setCurrent(nullptr);
    }

    // Due `minutes` after the clock's start.
    void store(const QString& id, QVariantMap data, int minutes = 60)
    {
        // The due time is set after the caller's data is taken in, so a "dueAt" passed in data
        // would be overwritten. The default of 60 minutes puts it at 10:00 UTC.
        data.insert(QStringLiteral("dueAt"), kRemindersStart.addSecs(minutes * 60));
        if (!data.contains(QStringLiteral("status")))
            data.insert(QStringLiteral("status"), QStringLiteral("pending"));
        // Awaited so that the document is there before the test goes on.
        test::await(fixture.documents()->doc(QStringLiteral("tenants/t1/reminders/") + id).set(data, false));
    }

    // A test that opens a second screen resets the first one beforehand, so that two screens never
    // listen at the same time.
    void open(const models::AppUser& user)
    {
        RemindersScreen::Deps deps;
        deps.user = user;
        deps.repository = repository;
        // The stream is taken when the screen asks for it, so a test can replace the controller
        // between two screens.
        deps.watchScope = [this](const QString&, const QString&) { return scopes.stream(); };
        deps.openConversation = [this](const QString& id) { opened << id; };
        // The text is taken by value so that it lives in the coroutine's own frame. An empty text
        // matches every contact, and "panne" plays a search that fails; both are recorded before
        // the outcome is decided.
        deps.searchContacts = [this](QString text) -> QCoro::Task<QList<models::Conversation>> {
            searched << text;
            if (text == QStringLiteral("panne"))
                throw data::ReminderException(QStringLiteral("Recherche impossible."));
            QList<models::Conversation> found;
            for (const models::Conversation& c : contacts)
                if (c.contactName.contains(text, Qt::CaseInsensitive))
                    found << c;
            co_return found;
        };
        // Ends at once without showing a form; the recorded id is enough to tell for whom it would
        // have opened.
        deps.openForm = [this](QWidget*, data::ReminderRepository, models::Conversation c) -> QCoro::Task<void> {
            formFor << c.conversationId;
            co_return;
        };
        screen = std::make_unique<RemindersScreen>(std::move(deps), &host.host);
        screen->resize(900, 800);
        screen->show();
    }

    // Looks only among the list's direct children, so a stack nested deeper can't be taken for the
    // one that switches its pages.
    QStackedWidget* stackOf(const char* list) const
    {
        auto* w = screen->findChild<QWidget*>(QString::fromLatin1(list));
        return w ? w->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

    // "loading", the centred text, or the ids of the tiles.
    QString state(const char* list = "remindersOpen") const
    {
        QStackedWidget* stack = stackOf(list);
        // An unknown list gives "?" instead of a crash, and a failed comparison then shows it.
        if (!stack)
            return QStringLiteral("?");
        QWidget* current = stack->currentWidget();
        if (current->objectName() == QStringLiteral("remindersLoading"))
            return QStringLiteral("loading");
        if (auto* text = current->findChild<QLabel*>(QStringLiteral("remindersCenteredText")))
            return text->text();
        // The ids keep the order of the tiles, so comparing with "a,c,d" checks which reminders
        // are shown and how they are sorted.
        QStringList ids;
        for (QWidget* tile : tiles(list))
            ids << tile->property("reminderId").toString();
        return ids.join(QLatin1Char(','));
    }

    QList<QWidget*> tiles(const char* list = "remindersOpen") const
    {
        // Only the page with tiles is a scroll area. On the loading or message page the cast gives
        // null and the result is empty.
        auto* scroll = qobject_cast<QScrollArea*>(stackOf(list)->currentWidget());
        if (!scroll || !scroll->widget())
            return {};
        return scroll->widget()->findChildren<QWidget*>(QStringLiteral("reminderTile"));
    }

    // Looked up anew on each call, because an update of the list may replace its tiles. Null when
    // the reminder is not in that list.
    QWidget* tile(const QString& id, const char* list = "remindersOpen") const
    {
        for (QWidget* t : tiles(list))
            if (t->property("reminderId").toString() == id)
                return t;
        return nullptr;
    }

    bool showing(const QString& expected, const char* list = "remindersOpen") const
    {
        return waitUntil([&] { return state(list) == expected; });
    }

    // Waits for a first call of this function but returns the latest request of any function. It
    // fits when that call is the last one made, and when earlier calls of the same name have been
    // cleared.
    QVariantMap lastCall(const QString& function)
    {
        waitUntil([&] { return server.callCount(function) > 0; });
        const auto requests = server.requests();
        return requests.isEmpty() ? QVariantMap() : requests.constLast().data.toMap();
    }

    // Waits for the text and then checks the kind too: a bar with the right message that isn't
    // marked as a failure gives null. The text is compared again because the wait may have ended
    // without finding it.
    ui::SnackBar* redSnack(const QString& text)
    {
        ui::SnackBar* bar = nullptr;
        waitUntil([&] {
            bar = ui::SnackBar::current(&host.host);
            return bar && bar->message() == text;
        });
        return bar && bar->message() == text && bar->kind() == ui::SnackKind::Failure ? bar : nullptr;
    }

    // The order matters: the repository needs the server and the fixture, and the screen comes
    // last so that it is destroyed before the host it is a child of.
    VirtualClock clock{kRemindersStart};
    test::CloudFixture fixture;
    FakeFunctionsServer server;
    ReminderRepository repository{QStringLiteral("t1"), CallableClient(server.url(), fixture.auth()),
                                  fixture.documents()};
    StreamController<CityScope> scopes;
    QStringList opened;
    QList<models::Conversation> contacts;
    QStringList searched;
    QStringList formFor;
    test::SheetHost host;
    std::unique_ptr<RemindersScreen> screen;
};

} // namespace

TEST_F(RemindersScreenTest, ANonAdministratorSeesNothingUntilTheirBranchScopeArrives)
{
    // For agent u1, whose branch is Goma, each reminder tests one rule: "a" belongs to the branch
    // though assigned to someone else, "b" is another branch's and another agent's, "c" is another
    // branch's but assigned to u1, and "d" has no city.
    store("a", {{"contactName", "Awa"}, {"city", "Goma"}, {"assignedTo", "u3"}}, 10);
    store("b", {{"contactName", "Benoit"}, {"city", "Bukavu"}, {"assignedTo", "u2"}}, 20);
    store("c", {{"contactName", "Chantal"}, {"city", " bukavu"}, {"assignedTo", "u1"}}, 30);
    store("d", {{"contactName", "Dieu"}, {"city", ""}, {"assignedTo", "u2"}}, 40);
    // The open stream has delivered to this listener, and so to the screen's.
    bool delivered = false;
    const Subscription probe = repository.watchOpen().listen([&](const QList<Reminder>& l) { delivered = l.size() == 4; });

    open(remindersUser("u1", "agent"));
    ASSERT_TRUE(waitUntil([&] { return delivered; }));
    // The reminders have arrived by now, so a screen still loading is waiting for the scope and
    // not for data. Showing the list early would reveal "b".
    test::drainEvents();
    EXPECT_EQ(state(), "loading");
    EXPECT_EQ(state("remindersSent"), "loading");

    // Only "b" is left out.
    scopes.add(CityScope::from({staffedBranch("Goma", "u1"), staffedBranch("Bukavu", "u2")}, "u1"));
    EXPECT_TRUE(showing("a,c,d")) << state().toStdString();

    // A scope that cannot be read never falls back to the whole list.
    screen.reset();
    // A new controller, so that nothing from the scope already delivered can reach the next
    // screen. The old screen is gone by then and no longer listens.
    StreamController<CityScope> failing;
    scopes = std::move(failing);
    open(remindersUser("u1", "agent"));
    scopes.addError(std::make_exception_ptr(std::runtime_error("branches")));
    EXPECT_TRUE(showing("Liste indisponible.")) << state().toStdString();

    // An administrator needs no scope.
    screen.reset();
    // No scope is sent for this screen, and the list must still be complete.
    open(remindersUser("admin", "tenant_admin"));
    EXPECT_TRUE(showing("a,b,c,d")) << state().toStdString();
}

TEST_F(RemindersScreenTest, SearchAndChannelFilterNarrowEveryTab)
{
    // Each reminder can be found through a different field: the name, the phone or the e-mail.
    store("r1", {{"contactName", "Awa Kabila"}, {"channel", "manual"}}, 10);
    store("r2", {{"contactName", "Benoit"}, {"phone", "243990001"}, {"channel", "email"}}, 20);
    store("r3", {{"contactName", "Chantal"}, {"email", "chantal@zerya.cd"}, {"channel", "whatsapp"}}, 30);
    open(remindersUser("admin", "tenant_admin"));
    ASSERT_TRUE(showing("r1,r2,r3"));
    // An empty tab says that nothing has been sent yet. Once a filter is set the same tab says
    // that nothing matches, which is how the cases below see the filter reach a tab that isn't in
    // front.
    EXPECT_TRUE(showing("Rien n'est encore parti.", "remindersSent"));

    auto* search = screen->findChild<QLineEdit*>("remindersSearch");
    auto* clear = screen->findChild<QToolButton*>("remindersClearSearch");
    const auto chip = [&](std::optional<ReminderChannel> c) {
        return screen->findChild<QPushButton*>(c ? "remindersChip_" + models::toText(*c) : QString("remindersChip_all"));
    };
    // The cases cover a search without regard to case, a part of a phone number, spaces before an
    // e-mail, and a query and channel that each match a reminder but never the same one.
    const struct {
        const char* query;
        std::optional<ReminderChannel> channel;
        const char* open;
        const char* sent;
    } cases[] = {
        {"", std::nullopt, "r1,r2,r3", "Rien n'est encore parti."},
        {"AWA", std::nullopt, "r1", "Aucune relance ne correspond."},
        {"990", std::nullopt, "r2", "Aucune relance ne correspond."},
        {"  chantal@", std::nullopt, "r3", "Aucune relance ne correspond."},
        {"zzz", std::nullopt, "Aucune relance ne correspond.", "Aucune relance ne correspond."},
        {"", ReminderChannel::Email, "r2", "Aucune relance ne correspond."},
        {"awa", ReminderChannel::Whatsapp, "Aucune relance ne correspond.", "Aucune relance ne correspond."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Both the query and the channel are set in every case, so nothing is left over from the
        // case before.
        search->setText(QString::fromUtf8(c.query));
        chip(c.channel)->click();
        EXPECT_TRUE(showing(QString::fromUtf8(c.open))) << state().toStdString();
        EXPECT_EQ(state("remindersSent"), QString::fromUtf8(c.sent));
        EXPECT_TRUE(chip(c.channel)->isChecked());
        // The clear button follows the text as typed, not the list: it stays when nothing matches.
        EXPECT_EQ(clear->isVisibleTo(screen.get()), !search->text().isEmpty());
    }
    search->setText("zzz");
    // Back to all channels first, so that only the text hides the reminders and clearing it must
    // bring back all three.
    chip(std::nullopt)->click();
    ASSERT_TRUE(showing("Aucune relance ne correspond."));
    clear->click();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(showing("r1,r2,r3"));
}

TEST_F(RemindersScreenTest, TilesSayTheStatusAndOfferItsActions)
{
    // Due one minute after the start, which the end of the test needs: a two-minute step of the
    // clock then makes it late.
    store("p", {{"contactName", "Awa"}, {"channel", "whatsapp"}, {"templateName", "relance"}, {"note", "Devis"}}, 1);
    // Stored without a reason, so the tile has to say that the reason is unknown.
    store("f", {{"contactName", "Fatou"}, {"status", "failed"}});
    store("x", {{"contactName", "Xavier"}, {"status", "canceled"}, {"outcome", "Déjà rappelé"},
                {"canceledByName", "Marie"}, {"canceledAt", QDateTime(QDate(2025, 12, 30), QTime(14, 30))}});
    store("s", {{"contactName", "Sami"}, {"status", "skipped"}, {"closedByName", "Jo"}, {"outcome", "Absent"}});
    store("d", {{"contactName", "Dora"}, {"status", "done"}, {"auto", true},
                {"sentAt", QDateTime(QDate(2026, 1, 4), QTime(8, 5))}});
    // A null status is one that changes with the clock and is checked at the end. In the others %1
    // stands for the due hour, which depends on the machine's time zone.
    const struct {
        const char* id;
        const char* list;
        const char* status;
        const char* details;
        QStringList adminButtons;
        QStringList agentButtons;
    } cases[] = {
        {"p", "remindersOpen", nullptr, "WhatsApp automatique · modèle « relance » · Devis",
         {"reminderClose", "reminderCancel"}, {"reminderClose", "reminderCancel"}},
        {"f", "remindersUnsent", "⚠ non envoyé — motif inconnu", "À faire moi-même",
         {"reminderOpen", "reminderMore"}, {"reminderOpen"}},
        {"x", "remindersUnsent", "✖ annulé par Marie le 30/12/2025 à 14:30 — Déjà rappelé", "À faire moi-même",
         {"reminderOpen", "reminderMore"}, {"reminderOpen"}},
        {"s", "remindersUnsent", "Pas fait — Jo (échéance du 05/01 à %1)", "À faire moi-même · → Absent",
         {"reminderOpen", "reminderMore"}, {"reminderOpen"}},
        {"d", "remindersSent", "✅ envoyé automatiquement le 04/01 à 08:05", "À faire moi-même",
         {"reminderOpen", "reminderMore"}, {"reminderOpen"}},
    };
    // 3600 seconds are the 60 minutes that store() adds by default. In a zone one hour ahead of
    // UTC this gives 11:00.
    const QString dueClock = kRemindersStart.addSecs(3600).toLocalTime().toString("HH:mm");
    for (const bool admin : {true, false}) {
        screen.reset();
        open(admin ? remindersUser("admin", "tenant_admin") : remindersUser("u1", "agent"));
        // An agent sees nothing without a scope. An empty one is enough here, since these
        // reminders have no city.
        scopes.add(CityScope());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.id) + (admin ? " admin" : " agent"));
            // The tabs are fed separately, so one being filled doesn't mean that the next is.
            ASSERT_TRUE(waitUntil([&] { return tile(c.id, c.list) != nullptr; }));
            QWidget* t = tile(c.id, c.list);
            if (c.status) {
                EXPECT_EQ(t->findChild<QLabel*>("reminderStatus")->text(), QString::fromUtf8(c.status).replace("%1", dueClock));
            }
            EXPECT_EQ(t->findChild<QLabel*>("reminderDetails")->text(), QString::fromUtf8(c.details));
            QStringList buttons;
            // The names are compared in order, and a button too many fails as well. On a reminder
            // that is over, only an administrator gets the extra menu, which holds the deletion.
            for (QToolButton* b : t->findChildren<QToolButton*>())
                buttons << b->objectName();
            EXPECT_EQ(buttons, admin ? c.adminButtons : c.agentButtons);
        }
    }

    // The open tab follows the clock: due in a minute, overdue after the next tick.
    QWidget* pending = tile("p");
    EXPECT_TRUE(pending->findChild<QLabel*>("reminderStatus")->text().startsWith("dans "));
    // From one minute ahead to one minute late. The document doesn't change, so only the clock's
    // tick can have refreshed the text.
    clock.advance(2 * 60 * 1000);
    ASSERT_TRUE(waitUntil([&] {
        // The tile is fetched again because the refresh may have replaced the one held above.
        QWidget* t = tile("p");
        return t && t->findChild<QLabel*>("reminderStatus")->text().startsWith("en retard de ");
    }));
    EXPECT_EQ(tile("p")->findChild<QLabel*>("reminderIcon")->property("iconColour").toString(), "#d32f2f");
}

TEST_F(RemindersScreenTest, CloseSendsTheReportAndTheNextDateAndKeepsTheSheetOnRefusal)
{
    store("p", {{"contactName", "Awa"}, {"conversationId", "c1"}});
    open(remindersUser("admin", "tenant_admin"));
    ASSERT_TRUE(showing("p"));

    // The first case asks for no follow-up, so the call must not contain a next date at all; the
    // second asks for one in 30 days.
    const struct {
        const char* chip;
        const char* button;
        bool done;
        std::optional<int> days;
    } cases[] = {
        {"reminderNext0", "reminderDone", true, std::nullopt},
        {"reminderNext30", "reminderNotDone", false, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        server.clear();
        // The same tile serves every case: the fake server accepts the call but doesn't change the
        // stored reminder, which stays pending.
        tile("p")->findChild<QToolButton*>("reminderClose")->click();
        QWidget* sheet = remindersTopLevel("reminderCloseSheet");
        ASSERT_NE(sheet, nullptr);
        sheet->findChild<QPlainTextEdit*>("reminderReport")->setPlainText("  Rappel fait  ");
        sheet->findChild<QPushButton*>(c.chip)->click();
        EXPECT_TRUE(sheet->findChild<QPushButton*>(c.chip)->isChecked());
        // Closing may delete the sheet, which would leave the plain pointer dangling. The guard
        // turns null in that case, so the wait below accepts a sheet that is deleted or only
        // hidden.
        QPointer<QWidget> guard(sheet);
        sheet->findChild<QPushButton*>(c.button)->click();
        QVariantMap expected{{"id", "p"}, {"done", c.done}, {"outcome", "Rappel fait"}};
        // The next date is counted from the clock's present, not from the reminder's due time an
        // hour later: 5 January plus 30 days is 4 February at 09:00 UTC.
        if (c.days)
            expected.insert("nextDueAtMs", kRemindersStart.addDays(*c.days).toMSecsSinceEpoch());
        EXPECT_EQ(lastCall("closeReminder"), expected);
        EXPECT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    }

    server.on("closeReminder", [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Relance déjà close.", 400); });
    tile("p")->findChild<QToolButton*>("reminderClose")->click();
    QWidget* sheet = remindersTopLevel("reminderCloseSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>("reminderDone")->click();
    auto* error = sheet->findChild<QLabel*>("reminderCloseError");
    EXPECT_TRUE(waitUntil([&] { return error->text() == "Relance déjà close."; }));
    // The buttons come back after the refusal and the sheet stays open, so the report isn't lost
    // and can be sent again.
    EXPECT_TRUE(waitUntil([&] { return sheet->findChild<QPushButton*>("reminderDone")->isEnabled(); }));
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(RemindersScreenTest, CancelAndDeleteCallTheCloudAndTellFailuresInRed)
{
    store("p", {{"contactName", "Awa"}, {"conversationId", "c1"}});
    store("d", {{"contactName", "Dora"}, {"status", "done"}, {"conversationId", "c2"}});
    store("e", {{"contactName", "Eve"}, {"status", "failed"}});
    open(remindersUser("admin", "tenant_admin"));
    ASSERT_TRUE(showing("p"));
    ASSERT_TRUE(showing("d", "remindersSent"));

    const auto cancel = [&](const char* answer) {
        // The spy is connected before the click so that a quick answer can't be missed. It is new
        // on each call, so it counts this action alone.
        QSignalSpy finished(screen.get(), &RemindersScreen::actionFinished);
        tile("p")->findChild<QToolButton*>("reminderCancel")->click();
        QWidget* dialog = remindersTopLevel("reminderCancelDialog");
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>(answer)->click();
        // Keeping the reminder starts no action and there is no signal to wait for. Draining the
        // events gives an unwanted call the time to show up.
        if (QString(answer) == "reminderCancelYes") {
            ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        }
        test::drainEvents();
    };
    // Done first, while the server has no cancellation yet, so that a count of zero means
    // something.
    cancel("reminderCancelKeep");
    EXPECT_EQ(server.callCount("cancelReminder"), 0);
    cancel("reminderCancelYes");
    EXPECT_EQ(lastCall("cancelReminder"), (QVariantMap{{"id", "p"}, {"reason", ""}}));

    const auto remove = [&](const char* id, const char* list) {
        QSignalSpy finished(screen.get(), &RemindersScreen::actionFinished);
        // Deleting is reached through the tile's menu, which is offered only for a reminder that
        // is over, hence the done one used here.
        tile(id, list)->findChild<QToolButton*>("reminderMore")->click();
        QWidget* menu = remindersTopLevel("reminderMenu");
        ASSERT_NE(menu, nullptr);
        menu->findChild<QPushButton*>("reminderMenuDelete")->click();
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    };
    remove("d", "remindersSent");
    EXPECT_EQ(lastCall("deleteReminder"), (QVariantMap{{"id", "d"}}));

    server.on("cancelReminder", [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Relance d'un autre agent.", 400); });
    server.on("deleteReminder", [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Suppression refusée.", 400); });
    // The action also finishes when the server refuses, so the same helper works and the reason
    // appears in the snack bar.
    cancel("reminderCancelYes");
    EXPECT_NE(redSnack("Relance d'un autre agent."), nullptr);
    remove("d", "remindersSent");
    EXPECT_NE(redSnack("Suppression refusée."), nullptr);

    // Opening: the tile, the button and the menu; nothing without a conversation.
    QTest::mouseClick(tile("p"), Qt::LeftButton);
    tile("d", "remindersSent")->findChild<QToolButton*>("reminderOpen")->click();
    // This reminder has no conversation, so the click must add nothing: the list below holds the
    // tile's "c1" and the button's "c2".
    tile("e", "remindersUnsent")->findChild<QToolButton*>("reminderOpen")->click();
    EXPECT_EQ(opened, (QStringList{"c1", "c2"}));
}

// The e-mail goes into the business part of the conversation, while the other values sit at its
// top level. The tenant id is passed too and must do no harm.
TEST(RemindersScreenParams, TheFormSheetReadsTheConversationFromItsParameters)
{
    const models::Conversation c = RemindersScreen::conversationFromParams(
        {{"conversationId", "243810000001"}, {"contactName", "Awa"}, {"phone", "+243810000001"},
         {"email", "awa@zerya.cd"}, {"tenantId", "t1"}});
    EXPECT_EQ(c.conversationId, "243810000001");
    EXPECT_EQ(c.contactName, "Awa");
    EXPECT_EQ(c.phone, "+243810000001");
    EXPECT_EQ(c.business.email, "awa@zerya.cd");
}

TEST_F(RemindersScreenTest, ProgrammerFindsAContactThenOpensTheFormForIt)
{
    models::Conversation awa;
    awa.conversationId = "c-awa";
    awa.contactName = "awa";
    awa.phone = "+243810000001";
    contacts = {awa};
    open(remindersUser("admin", "tenant_admin"));

    const auto picker = [&] {
        screen->findChild<QPushButton*>("remindersCreate")->click();
        return remindersTopLevel("reminderContactPicker");
    };
    const auto message = [](QWidget* p) { return p->findChild<QLabel*>("reminderContactsMessage")->text(); };

    // Dismissed: nothing is created.
    QWidget* first = picker();
    ASSERT_NE(first, nullptr);
    // The picker searches with an empty text as soon as it opens, so contacts are offered before
    // anything is typed.
    EXPECT_TRUE(waitUntil([&] { return searched == QStringList{""}; }));
    // Closes the window that holds the picker, which may not be the picker widget itself.
    first->window()->close();
    test::drainEvents();
    EXPECT_TRUE(formFor.isEmpty());

    QWidget* p = picker();
    ASSERT_NE(p, nullptr);
    auto* field = p->findChild<QLineEdit*>("reminderContactSearch");
    // The three texts lead to the picker's three results in turn: an error message, a message for
    // no match, and a row. Going on to the next search also shows that a failure doesn't block the
    // picker.
    field->setText("panne");
    EXPECT_TRUE(waitUntil([&] { return message(p) == "Recherche impossible."; }));
    field->setText("zzz");
    EXPECT_TRUE(waitUntil([&] { return message(p) == "Aucun contact."; }));
    field->setText("AW");
    QWidget* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Rows of an earlier search may still exist while hidden, so only a visible one is
        // clicked.
        for (QWidget* w : p->findChildren<QWidget*>("reminderContactRow"))
            if (w->isVisible())
                row = w;
        return row != nullptr;
    }));
    EXPECT_NE(row->findChild<QLabel*>(), nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return formFor == QStringList{"c-awa"}; }));
}

TEST_F(RemindersScreenTest, ThePickerLeavesBlockedContactsOut)
{
    models::Conversation awa;
    awa.conversationId = "c-awa";
    awa.contactName = "Awa";
    models::Conversation blocked;
    blocked.conversationId = "c-bloque";
    blocked.contactName = "Awa Bloquée";
    blocked.blocked = true;
    // The search callback returns both contacts, the blocked one first, so it is the picker that
    // has to leave it out.
    contacts = {blocked, awa};
    open(remindersUser("admin", "tenant_admin"));
    screen->findChild<QPushButton*>("remindersCreate")->click();
    QWidget* picker = remindersTopLevel("reminderContactPicker");
    ASSERT_NE(picker, nullptr);
    const auto offered = [picker] {
        QStringList ids;
        for (QWidget* row : picker->findChildren<QWidget*>("reminderContactRow"))
            if (row->isVisible())
                ids << row->property("conversationId").toString();
        return ids;
    };
    EXPECT_TRUE(waitUntil([&] { return offered() == QStringList{"c-awa"}; })) << offered().join(',').toStdString();

    // The only match is the blocked contact. The picker must then say that there is none instead
    // of showing an empty list.
    picker->findChild<QLineEdit*>("reminderContactSearch")->setText("Bloquée");
    EXPECT_TRUE(waitUntil([&] {
        return picker->findChild<QLabel*>("reminderContactsMessage")->text() == "Aucun contact.";
    }));
}

TEST_F(RemindersScreenTest, NamesThatLookLikeMarkupShowAsTypedInTheTilesAndThePicker)
{
    models::Conversation hostile;
    hostile.conversationId = "c-h";
    hostile.contactName = test::kHostileMarkup;
    hostile.phone = "+243810000002";
    contacts = {hostile};
    store("p", {{"contactName", test::kHostileMarkup}, {"note", test::kHostileMarkup}});
    open(remindersUser("admin", "tenant_admin"));
    // Takes the fixture helper's name inside this test, but looks for a visible label that holds
    // the markup unchanged.
    const auto showing = [](QWidget* root) {
        for (const QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(test::kHostileMarkup))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return showing(screen.get()); }));

    screen->findChild<QPushButton*>("remindersCreate")->click();
    QWidget* picker = remindersTopLevel("reminderContactPicker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return showing(picker); }));
    // Asked at the end, when the name is on screen both in the tile and in the picker.
    EXPECT_EQ(test::labelsRenderingMarkup(), QStringList());
}

TEST_F(RemindersScreenTest, AThemeChangeReachesTheOpenScreen)
{
    store("p", {{"contactName", "Awa"}, {"note", "Rappeler pour la proposition"}});
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // The two themes must differ in this colour, or the checks below would pass without any change
    // having reached the screen.
    ASSERT_NE(light.hint, dark.hint);
    theme::ZeryaTheme::apply(light, false);
    open(remindersUser("admin", "tenant_admin"));
    ASSERT_TRUE(showing("p"));
    test::drainEvents();
    // The details must follow the theme's hint colour, while the status is compared with the
    // colour its own label declares.
    const auto looks = [&](const theme::ThemeData& t) {
        EXPECT_EQ(tile("p")->findChild<QLabel*>("reminderDetails")->palette().color(QPalette::WindowText), t.hint);
        // The status keeps its own colour whatever the look.
        EXPECT_EQ(tile("p")->findChild<QLabel*>("reminderStatus")->palette().color(QPalette::WindowText).name(),
                  tile("p")->findChild<QLabel*>("reminderStatus")->property("colour").toString());
    };
    looks(light);
    test::shootWidget(screen.get(), QStringLiteral("reminders_screen_light"));

    theme::ZeryaTheme::apply(dark, false);
    // Lets the already open screen take in the change. It is not rebuilt, which is the point of
    // the test.
    test::drainEvents();
    looks(dark);
    test::shootWidget(screen.get(), QStringLiteral("reminders_screen_dark"));
    // The theme applies to the whole application, so the light one is put back for the tests that
    // follow.
    theme::ZeryaTheme::apply(light, false);
}

// On a wide list a reminder's name, state and details sit in columns at the
// same x on every row; on a narrow one they are stacked under the name.
TEST_F(RemindersScreenTest, AWideListShowsTheFactsInColumnsANarrowOneStacksThem)
{
    // The names differ in length on purpose: if a column started where the name ends, the two rows
    // would not line up.
    store("a", {{"contactName", "Awa"}}, 10);
    store("b", {{"contactName", "Benoît Kasongo"}, {"note", "Rappeler pour la proposition"}}, 20);
    open(remindersUser("admin", "tenant_admin"));
    ASSERT_TRUE(showing("a,b"));
    // Where a part sits in its row.
    const auto box = [&](const QString& id, const char* part) {
        // Positions are mapped to the tile, since a label's own coordinates are relative to its
        // direct parent and could not be compared between rows.
        QWidget* t = tile(id);
        const QLabel* label = t->findChild<QLabel*>(QString::fromLatin1(part));
        return QRect(label->mapTo(t, QPoint(0, 0)), label->size());
    };
    const auto at = [&](const QString& id, const char* part) { return box(id, part).topLeft(); };
    // Columns means that the status is level with the name and that no part begins before the
    // previous one ends.
    const auto columns = [&] {
        return at("a", "reminderStatus").y() == at("a", "reminderTitle").y()
            && box("a", "reminderStatus").left() > box("a", "reminderTitle").right()
            && box("a", "reminderDetails").left() > box("a", "reminderStatus").right();
    };
    // Stacked means that the status starts at the same x as the name and that each part lies lower
    // than the one before.
    const auto stacked = [&] {
        return at("a", "reminderStatus").x() == at("a", "reminderTitle").x()
            && at("a", "reminderStatus").y() > at("a", "reminderTitle").y()
            && at("a", "reminderDetails").y() > at("a", "reminderStatus").y();
    };

    screen->resize(1200, 800);
    // The layout settles only after the resize has been processed, so the arrangement is waited
    // for before single positions are compared.
    ASSERT_TRUE(waitUntil(columns));
    for (const char* part : {"reminderTitle", "reminderStatus", "reminderDetails"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(at("a", part).x(), at("b", part).x());
    }

    screen->resize(500, 800);
    EXPECT_TRUE(waitUntil(stacked));
    EXPECT_EQ(at("a", "reminderStatus").x(), at("b", "reminderStatus").x());
}
