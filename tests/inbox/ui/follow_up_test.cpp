/*
 * Exercises follow-ups from the template text to the screens that send them. Fake sources and
 * template calls, written as coroutine lambdas, stand in for the cloud and record what reaches
 * them; the widgets are found by object name and clicked like a user would. The usual path is a
 * list pushed into a stream, a wait for the row to appear, a click, and then a check of the
 * recorded call or of the message shown. Streams, fakes and recording variables are declared
 * before the widgets that use them, so that they are destroyed after them.
 */
#include "inbox/ui/bulk_follow_up_sheet.h"
#include "inbox/ui/follow_up_screen.h"
#include "inbox/ui/template_picker.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "common/theme/zerya_theme.h"
#include "inbox/register.h"
#include "inbox/state/inbox_work.h"
#include "session/section_registry.h"
#include "session/workspace_session.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using models::Conversation;
using test::await;
using ui::SendableTemplate;

namespace {

// Builds a template from the same kind of map the parser reads. The header and the three buttons
// are there in every template, while the component types mix lower and upper case so that parsing
// must ignore case.
SendableTemplate makeTemplate(const QString& name, const QString& status, const QString& body)
{
    QVariantList components;
    // A null body leaves the body component out altogether, while an empty but non-null string
    // would still add one.
    if (!body.isNull())
        components << QVariantMap{{"type", "body"}, {"text", body}};
    components << QVariantMap{{"type", "HEADER"}, {"text", "Bonjour {{1}}"}}
               << QVariantMap{{"type", "BUTTONS"},
                              {"buttons", QVariantList{QVariantMap{{"text", "Oui"}}, QVariantMap{{"url", "https://z"}},
                                                       QVariantMap{}}}};
    return SendableTemplate::fromMap({{"name", name}, {"language", "fr"}, {"status", status}, {"components", components}});
}

// No phone is set, only the conversation id. The step goes into followUpStage and counts the
// follow-ups already done, so 0 means that the first one is due.
Conversation due(const QString& id, QDateTime at, int step, bool blocked = false)
{
    Conversation c;
    c.conversationId = id;
    c.contactName = "Client " + id;
    c.lastMessagePreview = "Merci";
    c.followUpActive = true;
    c.followUpDueAt = at;
    c.followUpStage = step;
    c.followUpBlocked = blocked;
    return c;
}

} // namespace

TEST(TemplateSendingTest, ReadsPlaceholdersButtonsAndArguments)
{
    const auto t = makeTemplate("relance", "approved", "Bonjour {{1}}, {{ 2 }} et encore {{1}}");
    EXPECT_TRUE(t.isApproved());
    // Placeholders are counted by distinct number: {{1}} stands twice and {{ 2 }} has inner
    // spaces, which gives 2 rather than 3.
    EXPECT_EQ(t.variableCount(), 2);
    // A button is labelled by its text, or by its url when it has no text; the third button has
    // neither and is dropped.
    EXPECT_EQ(t.buttonLabels(), QStringList({"Oui", "https://z"}));
    EXPECT_EQ(SendableTemplate::fillVariables(t.bodyText(), {"Awa", "vous"}), "Bonjour Awa, vous et encore Awa");
    // The header still contains {{1}} here, so a count of 0 shows that only the body's
    // placeholders count.
    EXPECT_EQ(makeTemplate("x", "APPROVED", QString()).variableCount(), 0);
    EXPECT_FALSE(makeTemplate("x", "PENDING", "a").isApproved());

    // The blank second value stays in the list, because each value belongs to a placeholder by
    // position. The header takes the first value too, so its {{1}} is filled from the same list as
    // the body.
    const auto withVars = ui::broadcastArgs(ui::RelanceSheet::requestFor(t, QStringList{"Awa", ""}, "Moi"));
    EXPECT_EQ(withVars.value("params").toStringList(), QStringList({"Awa", ""}));
    EXPECT_EQ(withVars.value("followUpDue"), QVariant(true));
    EXPECT_EQ(withVars.value("header"), "Bonjour Awa");
    EXPECT_EQ(withVars.value("createdByName"), "Moi");
    EXPECT_EQ(withVars.value("batchSize"), 300);
    // Without a list of values, and with an empty sender name, the keys are left out of the
    // arguments instead of being sent empty.
    const auto plain = ui::broadcastArgs(ui::RelanceSheet::requestFor(makeTemplate("y", "APPROVED", "Salut"),
                                                                      std::nullopt, ""));
    EXPECT_FALSE(plain.contains("params"));
    EXPECT_FALSE(plain.contains("createdByName"));
    EXPECT_EQ(plain.value("renderedBody"), "Salut");
}

TEST(TemplateSendingTest, TypedValuesGoInAsTyped)
{
    // Backslashes and text that looks like a placeholder are the customer's own words.
    EXPECT_EQ(SendableTemplate::fillVariables("Dossier {{1}} pour {{2}}", {"C:\\devis", "{{2}}"}),
              "Dossier C:\\devis pour {{2}}");
    // A placeholder whose number has no value stays in the text as written: one value fills {{1}}
    // and leaves {{3}} alone.
    EXPECT_EQ(SendableTemplate::fillVariables("{{1}} {{3}}", {"a"}), "a {{3}}");
    EXPECT_EQ(SendableTemplate::fillVariables("{{1}}", {}), "{{1}}");
}

TEST(TemplateSendingTest, ResultMessages)
{
    // The last two numbers are the contacts reached and those still to do. Some left over adds the
    // invitation to continue, none left over ends the message after the count, and zero reached
    // changes it to "Aucun envoi".
    EXPECT_EQ(ui::RelanceSheet::resultMessage({std::nullopt, 300, 150}),
              "Relance envoyée à 300 contact(s) 📣 — 150 restant(s), relancez pour continuer.");
    EXPECT_EQ(ui::RelanceSheet::resultMessage({std::nullopt, 12, 0}), "Relance envoyée à 12 contact(s) 📣");
    EXPECT_TRUE(ui::RelanceSheet::resultMessage({std::nullopt, 0, 0}).startsWith("Aucun envoi : "));
}

TEST(FollowUpScreenTest, HeaderBadgesAndOverdue)
{
    EXPECT_TRUE(ui::followUpHeader(1).startsWith("1 relance à traiter."));
    EXPECT_TRUE(ui::followUpHeader(2).startsWith("2 relances à traiter."));
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
    // Due at 18:00 with the clock at 09:00 the same day, so it is not late; step 2 gives J+7.
    EXPECT_EQ(ui::followUpBadge(due("a", QDateTime(QDate(2026, 3, 10), QTime(18, 0)), 2), now), "Relance J+7");
    // Due at 18:00 the day before, 15 hours ago, so the late mark comes in front; step 3 gives
    // J+14.
    EXPECT_EQ(ui::followUpBadge(due("b", QDateTime(QDate(2026, 3, 9), QTime(18, 0)), 3), now),
              "En retard · Relance J+14");
    // Steps past the end of the schedule keep its last day, so step 7 still gives 14.
    EXPECT_EQ(ui::followUpDayOffset(7), 14);
}

TEST(FollowUpScreenTest, ListsDueRowsAndRunsActions)
{
    StreamController<QList<Conversation>> source;
    QStringList calls;
    ui::FollowUpSource fake;
    fake.watchDue = [&] { return source.stream(); };
    // The co_return makes the lambda a coroutine, as the declared task type requires; the call is
    // recorded once its body runs.
    fake.markDone = [&](Conversation c) -> QCoro::Task<void> {
        calls << "done:" + c.conversationId;
        co_return;
    };
    QString opened;
    ui::FollowUpScreen screen("t1", [&](const Conversation& c) { opened = c.conversationId; }, nullptr, fake);
    screen.resize(400, 700);
    screen.show();
    // Nothing has been added to the stream yet, so the loading widget must be there before any row
    // is.
    EXPECT_NE(screen.findChild<QWidget*>("followUpLoading"), nullptr);

    // The first client is two days late at step 0, the second is due right now at step 1 and
    // marked as blocked; the bulk button counts both.
    source.add({due("c1", zerya::now().addDays(-2), 0), due("c2", zerya::now(), 1, true)});
    ASSERT_TRUE(test::waitUntil([&] { return screen.findChild<QPushButton*>("followUpBulk") != nullptr; }));
    EXPECT_EQ(screen.findChild<QPushButton*>("followUpBulk")->text(), "Relancer tout le monde (2)");
    auto* first = screen.findChild<QWidget*>("followUpRow_c1");
    EXPECT_TRUE(first->findChild<QLabel*>("followUpBadge")->text().startsWith("En retard · Relance J+1"));
    EXPECT_NE(screen.findChild<QWidget*>("followUpRow_c2")->findChild<QLabel*>("followUpBlocked"), nullptr);

    // The fake sends no new list after this click, and the test goes on using the same row
    // pointer, so the row must outlive the action.
    first->findChild<QPushButton*>("followUpDone")->click();
    EXPECT_TRUE(test::waitUntil([&] { return calls == QStringList{"done:c1"}; }));
    bool closed = false;
    QObject::connect(&screen, &ui::FollowUpScreen::closeRequested, [&] { closed = true; });
    // Opening hands the conversation to the callback and asks for the screen to close, both within
    // the click itself, which is why no wait follows.
    first->findChild<QPushButton*>("followUpOpen")->click();
    EXPECT_EQ(opened, "c1");
    EXPECT_TRUE(closed);

    // An empty list replaces the rows with the empty message; it is a valid answer, unlike having
    // no list yet.
    source.add({});
    ASSERT_TRUE(test::waitUntil([&] { return screen.findChild<QLabel*>("followUpEmpty") != nullptr; }));
}

TEST(FollowUpScreenTest, SnackOnlyWhenTheCloudWriteSucceeds)
{
    StreamController<QList<Conversation>> source;
    ui::FollowUpSource fake;
    fake.watchDue = [&] { return source.stream(); };
    fake.markDone = [](Conversation) -> QCoro::Task<void> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine, so
        // the exception is stored in the task and surfaces where the task is awaited instead of
        // leaving the call.
        throw std::runtime_error("");
        co_return;
    };
    fake.snooze = [](QString) -> QCoro::Task<void> { co_return; };
    ui::FollowUpScreen screen("t1", {}, nullptr, fake);
    screen.resize(400, 700);
    screen.show();
    source.add({due("c1", zerya::now(), 0)});
    ASSERT_TRUE(test::waitUntil([&] { return screen.findChild<QWidget*>("followUpRow_c1") != nullptr; }));
    auto* row = screen.findChild<QWidget*>("followUpRow_c1");

    // The write fails, so once events are drained there must be no snack bar that would claim
    // success.
    row->findChild<QPushButton*>("followUpDone")->click();
    test::drainEvents();
    EXPECT_EQ(ui::SnackBar::current(&screen), nullptr);

    auto* menu = row->findChild<QPushButton*>("followUpMenu")->menu();
    // The first menu entry snoozes the follow-up. Its fake succeeds, so this time the confirmation
    // has to appear.
    menu->actions().at(0)->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&screen) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(&screen)->message(), "Reporté à demain.");
}

TEST(FollowUpScreenTest, NoWorkspace)
{
    // With no workspace id the screen shows its notice from the constructor on, without a source
    // or an event loop turn.
    ui::FollowUpScreen screen(std::nullopt, {});
    EXPECT_NE(screen.findChild<QLabel*>("followUpNoWorkspace"), nullptr);
}

// The step counts the follow-ups done; its badge names the day the due one
// falls on, counted from the start: J+1, J+3, J+7, then J+14.
TEST(FollowUpScreenTest, EachStepNamesItsDay)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
    // Later on the same day than now, so that no badge gets the late mark in front.
    const QDateTime today(QDate(2026, 3, 10), QTime(18, 0));
    // Indexed by step. Step 4 lies past the four scheduled days and repeats the last badge.
    const char* badges[] = {"Relance J+1", "Relance J+3", "Relance J+7", "Relance J+14", "Relance J+14"};
    for (int step = 0; step < 5; ++step)
        EXPECT_EQ(ui::followUpBadge(due("a", today, step), now), badges[step]) << step;
}

// On a wide window the rows keep to a centred column: the check and the
// menu stand beside the client, not at the far edge of the window.
TEST(FollowUpScreenTest, RowActionsStayBesideTheClient)
{
    // Under the application's look, which lays fixed-size widgets out its own way.
    const QFont appFont = QApplication::font();
    // The theme changes the whole application, so its former look is kept here and restored after
    // the last check.
    const QPalette appPalette = QApplication::palette();
    const QString appSheet = qApp->styleSheet();
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(theme::brandRed()), false);
    StreamController<QList<Conversation>> source;
    ui::FollowUpSource fake;
    fake.watchDue = [&] { return source.stream(); };
    ui::FollowUpScreen screen("t1", {}, nullptr, fake);
    screen.show();
    source.add({due("c1", zerya::now().addDays(-2), 0), due("c2", zerya::now(), 1, true),
                due("c3", zerya::now(), 2)});
    ASSERT_TRUE(test::waitUntil([&] { return screen.findChild<QWidget*>("followUpRow_c3") != nullptr; }));
    // The row and its buttons are looked up once and measured at both widths, so a resize must
    // rearrange the row rather than rebuild it.
    QWidget* row = screen.findChild<QWidget*>("followUpRow_c1");
    auto* done = row->findChild<QPushButton*>("followUpDone");
    auto* more = row->findChild<QPushButton*>("followUpMenu");
    ASSERT_NE(done, nullptr);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(done->property("kind").toString(), "text") << "the theme's button, not a bare tool button";
    EXPECT_EQ(more->menu()->actions().size(), 2);
    for (const int width : {1400, 700}) {
        screen.resize(width, 800);
        test::drainEvents();
        const QRect rowBox(row->mapTo(&screen, QPoint(0, 0)), row->size());
        EXPECT_LE(rowBox.width(), ui::FollowUpScreen::kColumnWidth) << width;
        // Centres are whole pixels, hence the tolerance of 1: a row 800 wide starting at 300 ends
        // at 1099, its centre is 699, and half of a 1400 window is 700.
        EXPECT_LE(std::abs(rowBox.center().x() - screen.width() / 2), 1) << width;
        // The whole menu button must lie inside the row's box, not just start in it.
        EXPECT_TRUE(rowBox.contains(QRect(more->mapTo(&screen, QPoint(0, 0)), more->size()))) << width;
    }
    test::shootWidget(&screen, "follow_up_rows");
    QApplication::setFont(appFont);
    QApplication::setPalette(appPalette);
    qApp->setStyleSheet(appSheet);
}

TEST(BulkFollowUpSheetTest, PickFillAndSend)
{
    ui::TemplateSending sending;
    // Two templates are listed and one is rejected, so a single row may be offered below.
    sending.list = []() -> QCoro::Task<QList<SendableTemplate>> {
        co_return QList<SendableTemplate>{makeTemplate("r1", "approved", "Bonjour {{1}}"),
                                          makeTemplate("r2", "REJECTED", "x")};
    };
    std::optional<ui::BroadcastRequest> sent;
    sending.broadcast = [&sent](ui::BroadcastRequest r) -> QCoro::Task<ui::BroadcastResult> {
        sent = r;
        co_return ui::BroadcastResult{std::nullopt, 3, 0};
    };
    {
        ui::RelanceSheet sheet(3, "Moi", nullptr, std::nullopt, sending);
        sheet.show();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet.findChildren<QPushButton*>("relanceTemplateRow").isEmpty(); }));
        EXPECT_EQ(sheet.findChildren<QPushButton*>("relanceTemplateRow").size(), 1);
        sheet.findChild<QPushButton*>("relanceTemplateRow")->click();
        auto* field = sheet.findChild<QLineEdit*>("relanceVariable");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), "Variable {{1}}");
        // The blanks around the value are there to be trimmed: the rendered body must read
        // "Bonjour Awa" with no extra spaces.
        field->setText("  Awa ");
        bool finished = false;
        // The signal is connected before the click, so it cannot be missed if sending ends at
        // once.
        QObject::connect(&sheet, &ui::RelanceSheet::finished, [&] { finished = true; });
        sheet.findChild<QPushButton*>("relanceSend")->click();
        ASSERT_TRUE(test::waitUntil([&] { return finished; }));
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->renderedBody, "Bonjour Awa");
        EXPECT_TRUE(sent->followUpDue);
    }
}

TEST(BulkFollowUpSheetTest, FailureKeepsTheSheetAndItsValues)
{
    ui::TemplateSending sending;
    sending.list = []() -> QCoro::Task<QList<SendableTemplate>> {
        co_return QList<SendableTemplate>{makeTemplate("r1", "APPROVED", "Bonjour {{1}}")};
    };
    // Acts as a gate: each broadcast waits for the next number added here, which lets the test
    // look at the sheet while a send is still under way.
    StreamController<int> release;
    int calls = 0;
    sending.broadcast = [&](ui::BroadcastRequest) -> QCoro::Task<ui::BroadcastResult> {
        ++calls;
        Stream<int> released = release.stream();
        co_await firstOf(std::move(released));
        // Thrown only after the gate opens, so the failure arrives on a sheet that already shows
        // its sending state.
        throw ui::TemplateSendError("Modèle en pause.");
    };
    {
        ui::RelanceSheet sheet(2, "", nullptr, std::nullopt, sending);
        sheet.show();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.findChild<QPushButton*>("relanceTemplateRow") != nullptr; }));
        sheet.findChild<QPushButton*>("relanceTemplateRow")->click();
        sheet.findChild<QLineEdit*>("relanceVariable")->setText("Awa");
        test::drainEvents(); // the new step shows on the next turn of the loop
        auto* send = sheet.findChild<QPushButton*>("relanceSend");
        send->click();
        // Read right after the click with no event loop turn, so the label and the progress widget
        // must change at once; otherwise a second click could start a second send.
        EXPECT_EQ(send->text(), "Envoi…");
        EXPECT_TRUE(sheet.findChild<QWidget*>("relanceSending")->isVisibleTo(&sheet));
        send->click(); // ignored while sending
        // The count is already 1 although the broadcast has not finished: the first click started
        // it and the second one added nothing.
        EXPECT_EQ(calls, 1);

        release.add(1);
        // The send button takes its former label back once the failure is handled, which shows
        // that the sheet can be used again.
        ASSERT_TRUE(test::waitUntil([&] { return send->text() == "Relancer 2 contact(s)"; }));
        ASSERT_NE(ui::SnackBar::current(&sheet), nullptr);
        EXPECT_EQ(ui::SnackBar::current(&sheet)->message(), "Modèle en pause.");
        EXPECT_EQ(ui::SnackBar::current(&sheet)->kind(), ui::SnackKind::Failure);
        // The typed value survives the failure, so trying again does not mean filling in the form
        // again.
        EXPECT_EQ(sheet.findChild<QLineEdit*>("relanceVariable")->text(), "Awa");
        send->click();
        EXPECT_TRUE(test::waitUntil([&] { return calls == 2; }));
        // The second broadcast is still waiting at the gate; it is let through and drained so that
        // it ends while the sheet exists.
        release.add(2);
        test::drainEvents();
    }
}

TEST(SendTemplatePickerTest, OffersApprovedTemplatesAndOpensTheSendSheetOnTheStage)
{
    ui::TemplateSending sending;
    int listed = 0;
    sending.list = [&listed]() -> QCoro::Task<QList<SendableTemplate>> {
        ++listed;
        // Of the three states only the approved template may be offered. Its body is null, which
        // also makes the variable count 0 in the parameters checked below.
        co_return QList<SendableTemplate>{makeTemplate("ok", "approved", QString()),
                                          makeTemplate("wait", "PENDING", "a"), makeTemplate("no", "REJECTED", "b")};
    };
    QVariantMap opened;
    // Replaces whatever sheet is registered under this name with a recorder, so the test sees the
    // parameters handed over without building the real send sheet.
    ui::registerSheet("SendTemplateSheet", [&opened](QWidget*, const ui::ScreenArgs& args) -> QCoro::Task<void> {
        opened = args.params;
        co_return;
    });
    QWidget window;
    window.resize(400, 700);
    window.show();
    // The picker's calls are the signed-in workspace's session's.
    state::WorkspaceSession session({"t1", "u1", "Awa", false}, nullptr, {&inboxModule()});
    // The picker takes its template calls from the session, so the fakes must be in place before
    // it is shown.
    state::InboxWork::of(&session)->templateSending() = sending;
    state::AppContext context;
    context.session = &session;
    // The task is kept rather than awaited here: it ends only after a row has been chosen, and
    // that click comes later in this same function.
    auto task = ui::SendTemplatePicker::show(&window, QStringLiteral("Devis"), "t1", context);
    QList<QPushButton*> rows;
    ASSERT_TRUE(test::waitUntil([&] {
        // The picker is searched for among the top-level widgets, as it need not be a child of the
        // window it was opened from.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = w->findChild<QWidget*>("templatePicker"))
                rows = picker->findChildren<QPushButton*>("templateRow");
        return !rows.isEmpty();
    }));
    EXPECT_EQ(rows.size(), 1);
    rows.first()->click();
    // Waiting for the task makes sure the recorder has run before its parameters are read.
    await(std::move(task));
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(opened.value("name").toString(), "ok");
    EXPECT_EQ(opened.value("initialStage").toString(), "Devis");
    EXPECT_EQ(opened.value("tenantId").toString(), "t1");
    EXPECT_EQ(opened.value("variableCount").toInt(), 0);
    // The registry outlives this test while the recorder refers to a local variable, so the
    // recorder must be taken out again.
    ui::registerSheet("SendTemplateSheet", {});
}

// A template list that cannot be read says so and offers to ask again; it
// never reads as a workspace without approved templates.
TEST(BulkFollowUpSheetTest, FailedListSaysSoAndRetries)
{
    ui::TemplateSending sending;
    int listed = 0;
    sending.list = [&listed]() -> QCoro::Task<QList<SendableTemplate>> {
        // Only the first call fails; the retry is the second call and gets a list, so the count of
        // 2 below proves that it asked again.
        if (++listed == 1)
            throw ui::TemplateSendError("Compte WhatsApp non raccordé.");
        co_return QList<SendableTemplate>{makeTemplate("r1", "APPROVED", "Bonjour")};
    };
    {
        ui::RelanceSheet sheet(2, "", nullptr, std::nullopt, sending);
        sheet.show();
        // The sheet may keep hidden widgets of its other states, so finding a name is not enough:
        // this returns the first match that is visible within the sheet, or null.
        auto visible = [&sheet](const QString& name) {
            for (QWidget* w : sheet.findChildren<QWidget*>(name))
                if (w->isVisibleTo(&sheet))
                    return w;
            return static_cast<QWidget*>(nullptr);
        };
        ASSERT_TRUE(test::waitUntil([&] { return visible("relanceFailure") != nullptr; }));
        // Failure and emptiness are separate states, and only the failure may show here.
        EXPECT_EQ(visible("relanceEmpty"), nullptr);
        // The text is the sheet's own wording, not the message carried by the exception.
        EXPECT_EQ(qobject_cast<QLabel*>(visible("relanceFailureText"))->text(),
                  "Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou réseau).");
        auto* retry = qobject_cast<QPushButton*>(visible("relanceFailureRetry"));
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), "Réessayer");
        test::shootWidget(&sheet, "relance_templates_failed");
        retry->click();
        ASSERT_TRUE(test::waitUntil([&] { return visible("relanceTemplateRow") != nullptr; }));
        EXPECT_EQ(listed, 2);
        // The failure notice must give way to the rows once the retry has succeeded.
        EXPECT_EQ(visible("relanceFailure"), nullptr);
    }
}

TEST(SendTemplatePickerTest, FailedListSaysSoAndRetries)
{
    ui::TemplateSending sending;
    int listed = 0;
    sending.list = [&listed]() -> QCoro::Task<QList<SendableTemplate>> {
        // Fails on the first call only, like an unreachable host that answers on the retry.
        if (++listed == 1)
            throw ui::TemplateSendError("Hôte injoignable.");
        co_return QList<SendableTemplate>{makeTemplate("ok", "APPROVED", "Bonjour")};
    };
    QVariantMap opened;
    ui::registerSheet("SendTemplateSheet", [&opened](QWidget*, const ui::ScreenArgs& args) -> QCoro::Task<void> {
        opened = args.params;
        co_return;
    });
    QWidget window;
    window.resize(400, 700);
    window.show();
    // The picker's calls are the signed-in workspace's session's.
    state::WorkspaceSession session({"t1", "u1", "Awa", false}, nullptr, {&inboxModule()});
    state::InboxWork::of(&session)->templateSending() = sending;
    state::AppContext context;
    context.session = &session;
    // No stage is passed this time. The task stays pending through the failure and the retry, and
    // ends after a template has been picked.
    auto task = ui::SendTemplatePicker::show(&window, std::nullopt, "t1", context);
    // Looks in each open picker for a widget that is visible within it, so parts kept hidden do
    // not count; null means that nothing of that name is showing.
    auto inPicker = [](const QString& name) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = w->findChild<QWidget*>("templatePicker"))
                for (QWidget* found : picker->findChildren<QWidget*>(name))
                    if (found->isVisibleTo(picker))
                        return found;
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return inPicker("templateFailure") != nullptr; }));
    EXPECT_EQ(inPicker("templateEmpty"), nullptr);
    // The exception carries other words than in the sheet's test, yet the same general sentence is
    // expected.
    EXPECT_EQ(qobject_cast<QLabel*>(inPicker("templateFailureText"))->text(),
              "Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou réseau).");
    test::shootWidget(inPicker("templateFailure")->window(), "template_picker_failed");
    qobject_cast<QPushButton*>(inPicker("templateFailureRetry"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return inPicker("templateRow") != nullptr; }));
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(inPicker("templateFailure"), nullptr);
    qobject_cast<QPushButton*>(inPicker("templateRow"))->click();
    await(std::move(task));
    EXPECT_EQ(opened.value("name").toString(), "ok");
    // Takes the recorder out of the registry before the map it writes to goes out of scope.
    ui::registerSheet("SendTemplateSheet", {});
}

// A sales agent's follow-ups (list, bell count, bulk send) hold only the
// clients assigned to them; other roles see every due follow-up.
TEST(FollowUpScreenTest, SalesAgentSeesAndRemindsOnlyTheirOwnClients)
{
    struct Case {
        bool salesAgent;
        const char* id;
        bool seen;
    };
    // One line for each role and client. The unassigned client is hidden from a sales agent just
    // like a colleague's client.
    const Case cases[] = {
        {false, "c_mine", true}, {false, "c_other", true}, {false, "c_none", true},
        {true, "c_mine", true},  {true, "c_other", false}, {true, "c_none", false},
    };
    QList<Conversation> dueList;
    for (const auto& [id, assignee] : {std::pair{"c_mine", "u1"}, std::pair{"c_other", "u2"}, std::pair{"c_none", ""}}) {
        Conversation c = due(id, zerya::now(), 0);
        // An empty string leaves assignedTo unset, which is how the unassigned client is made.
        if (*assignee)
            c.assignedTo = QString::fromUtf8(assignee);
        dueList << c;
    }
    ui::TemplateSending sending;
    sending.list = []() -> QCoro::Task<QList<SendableTemplate>> {
        co_return QList<SendableTemplate>{makeTemplate("r1", "APPROVED", "Bonjour")};
    };
    std::optional<ui::BroadcastRequest> sent;
    sending.broadcast = [&sent](ui::BroadcastRequest r) -> QCoro::Task<ui::BroadcastResult> {
        sent = r;
        co_return ui::BroadcastResult{std::nullopt, 1, 0};
    };
    // Both roles run against the same three due clients with fresh screens, so only the scope can
    // explain a difference.
    for (const bool salesAgent : {false, true}) {
        SCOPED_TRACE(salesAgent ? "sales agent" : "administrator");
        const state::inbox::AgentScope scope{salesAgent, "u1"};
        StreamController<QList<Conversation>> source;
        ui::FollowUpSource fake;
        fake.watchDue = [&] { return source.stream(); };
        // This count delivers no number, so a value reaching the bell must have been counted from
        // the due rows after filtering.
        fake.watchDueCount = [] { return StreamController<int>().stream(); }; // the workspace's count
        std::optional<int> bell;
        // The subscription is kept in a variable for the whole round, and it listens before the
        // list is added.
        Subscription count = fake.within(scope).watchDueCount().listen([&](int n) { bell = n; });

        QWidget window;
        window.resize(500, 800);
        // The window owns the screen and is declared after the source and the subscription, so the
        // screen goes before them.
        auto* screen = new ui::FollowUpScreen("t1", {}, &window, fake, "Moi", scope);
        screen->setTemplateSending(sending);
        screen->resize(500, 800);
        window.show();
        source.add(dueList);
        ASSERT_TRUE(test::waitUntil([&] { return screen->findChild<QPushButton*>("followUpBulk") != nullptr; }));
        const int expected = salesAgent ? 1 : 3;
        // The number is checked for the agent only: 1 of the 3 due clients is theirs.
        if (salesAgent) {
            ASSERT_TRUE(test::waitUntil([&] { return bell.has_value(); }));
            EXPECT_EQ(*bell, expected) << "the bell counts the rows kept";
        }
        for (const Case& k : cases) {
            if (k.salesAgent == salesAgent) {
                EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("followUpRow_") + k.id) != nullptr, k.seen) << k.id;
            }
        }
        auto* bulk = screen->findChild<QPushButton*>("followUpBulk");
        EXPECT_EQ(bulk->text(), QStringLiteral("Relancer tout le monde (%1)").arg(expected));

        // Clears the request of the previous round; otherwise the wait below would pass on the old
        // one.
        sent.reset();
        bulk->click();
        ui::RelanceSheet* sheet = nullptr;
        // The bulk sheet is looked for in all top-level windows, and the wait lasts until its
        // template rows have loaded too. The template has no placeholder, so sending can follow
        // the choice directly.
        ASSERT_TRUE(test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!sheet)
                    sheet = top->findChild<ui::RelanceSheet*>();
            return sheet && !sheet->findChildren<QPushButton*>("relanceTemplateRow").isEmpty();
        }));
        sheet->findChild<QPushButton*>("relanceTemplateRow")->click();
        sheet->findChild<QPushButton*>("relanceSend")->click();
        ASSERT_TRUE(test::waitUntil([&] { return sent.has_value(); }));
        if (salesAgent) {
            // These clients have no phone field set, so the id is what goes out as the number.
            EXPECT_EQ(sent->phones, QStringList{"c_mine"}) << "only the agent's numbers";
            EXPECT_EQ(ui::broadcastArgs(*sent).value("phones").toStringList(), QStringList{"c_mine"});
        } else {
            // Without a restriction the list of numbers is absent, not empty, and the key stays
            // out of the arguments as well.
            EXPECT_FALSE(sent->phones.has_value());
            EXPECT_FALSE(ui::broadcastArgs(*sent).contains("phones"));
        }
        // Lets the finished send settle while this round's window and source still exist.
        test::drainEvents();
    }
}

// On a wide row the name, the due badge and the rest stand in columns at the
// same places on every row; on a narrow one the badge goes under the name.
TEST(FollowUpScreenTest, WideRowsShowTheirFactsInColumns)
{
    StreamController<QList<Conversation>> source;
    ui::FollowUpSource fake;
    fake.watchDue = [&] { return source.stream(); };
    ui::FollowUpScreen screen("t1", {}, nullptr, fake);
    screen.show();
    source.add({due("c1", zerya::now().addDays(-2), 0), due("c2", zerya::now(), 1, true),
                due("c3", zerya::now(), 2)});
    ASSERT_TRUE(test::waitUntil([&] { return screen.findChild<QWidget*>("followUpRow_c3") != nullptr; }));
    const QStringList ids{"c1", "c2", "c3"};
    // Looks the widget up afresh at each call and gives its box in the screen's coordinates, so
    // boxes from different rows can be compared and a row rebuilt on resize does no harm.
    const auto at = [&](const QString& id, const char* name) {
        auto* row = screen.findChild<QWidget*>("followUpRow_" + id);
        auto* w = row->findChild<QWidget*>(name);
        return QRect(w->mapTo(&screen, QPoint(0, 0)), w->size());
    };
    struct Case {
        int width;
        bool columns;
    };
    for (const Case& c : {Case{1400, true}, Case{500, false}}) {
        screen.resize(c.width, 800);
        test::drainEvents();
        for (const QString& id : ids) {
            const QRect name = at(id, "followUpName");
            const QRect badge = at(id, "followUpBadge");
            if (c.columns) {
                EXPECT_GT(badge.left(), name.right()) << id.toStdString() << " beside the name";
                // The badge only has to start above the name's lower edge, since the two may
                // differ in height and need not share the same top.
                EXPECT_LT(badge.top(), name.bottom()) << id.toStdString() << " on the name's line";
                // Each row is compared with the first one. The rows differ in badge text, and the
                // second is blocked, so equal left edges show that the columns do not depend on
                // content.
                EXPECT_EQ(badge.left(), at(ids.first(), "followUpBadge").left()) << id.toStdString();
                EXPECT_EQ(at(id, "followUpDetail").left(), at(ids.first(), "followUpDetail").left())
                    << id.toStdString();
            } else {
                // On the narrow screen the badge starts at or below the name's lower edge and
                // lines up with its left side.
                EXPECT_GE(badge.top(), name.bottom()) << id.toStdString() << " under the name";
                EXPECT_EQ(badge.left(), name.left()) << id.toStdString();
            }
        }
    }
    test::shootWidget(&screen, "follow_up_columns");
}
