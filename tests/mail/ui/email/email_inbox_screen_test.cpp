/*
 * Drives the email inbox screen through its widgets, with signed-in users and seeded mail
 * documents, then checks both what is shown and what ends up stored. Most tests follow one path:
 * sign in, seed mails, open the screen, wait until a folder's list has caught up, act by click or
 * key, and wait again for the result. A virtual clock fixes the time, so search delays and date
 * labels come out the same on each run. The row helper tests call the filtering and label
 * functions directly and need no screen. The last two tests run on the server fixture, for
 * fetching mail and emptying the spam.
 */
#include "mail/ui/email/email_inbox_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "session/auth_controller.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/server/server_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::EmailFolderKind;
using ui::EmailInboxScreen;
using ui::EmailListModel;

namespace {

// The numeric value of an EmailFolderKind is the index into this table, so the names must stay in
// the order of that enum.
const char* const kInboxViewNames[] = {"emailListInboxView", "emailListSentView", "emailListDraftsView",
                                       "emailListSpamView"};

// Today 09:00 on the device's own calendar.
QDateTime inboxTestNow()
{
    return QDateTime(QDate(2026, 3, 10), QTime(9, 0)).toUTC();
}

// The folder, subject and date arguments overwrite the same keys in `more`, while a sender given
// in `more` is kept and the default address fills in only when there is none. The date is stored
// in UTC whatever the caller passes.
QVariantMap inboxMail(const QString& folder, const QString& subject, const QDateTime& date, QVariantMap more = {})
{
    more.insert(QStringLiteral("folder"), folder);
    more.insert(QStringLiteral("subject"), subject);
    more.insert(QStringLiteral("date"), date.toUTC());
    if (!more.contains(QStringLiteral("from")))
        more.insert(QStringLiteral("from"), QStringLiteral("client@exemple.cd"));
    return more;
}

// Holds one user, one controller and one screen at a time. The order within a test matters:
// signIn() before open(), because the screen is handed the controller that exists at that moment,
// and open() before any helper that looks up a view, a menu or the search field.
class EmailInboxScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.setNow(inboxTestNow());
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // Records each page the screen asks for instead of building it, so a test can check the
        // name and parameters of an opening. The lambda captures this fixture, which is why
        // TearDown() replaces it with an empty opener.
        ui::setPageOpener([this](const QString& name, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            opened << name;
            openedParams << args.params;
            return nullptr;
        });
    }
    void TearDown() override
    {
        ui::setPageOpener({});
        // The screen goes before the controller it was given a raw pointer to, and the cloud app
        // goes last. When no screen was opened the pointer is null and the delete does nothing.
        delete screen.data();
        auth.reset();
        cloud::resetCloudApp();
    }

    // Builds a controller on the fixture's cloud, signs the device in and waits until the
    // controller reports that very user. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void signIn(const QString& role)
    {
        user = cloud.createUser(role);
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        // The documents handle is captured by copy, so the callback does not depend on the local
        // variable once signIn() has returned.
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        ASSERT_TRUE(waitUntil([&] { return auth->user() && auth->user()->uid == user.uid; }));
    }

    // Gathers all mails into one commit under the tenant's email path. Each entry is a Set on its
    // id, so seeding an id again writes over the same document.
    void seed(const QList<QPair<QString, QVariantMap>>& mails)
    {
        QList<cloud::Write> writes;
        for (const auto& [id, data] : mails)
            writes.append(cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/emails/") + id, data});
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }
    // `count` received mails, newest first, one minute apart.
    void seedInbox(int count, bool read = true)
    {
        QList<QPair<QString, QVariantMap>> mails;
        for (int i = 0; i < count; ++i)
            mails.append({QStringLiteral("in%1").arg(i, 3, 10, QLatin1Char('0')),
                          inboxMail(QStringLiteral("in"), QStringLiteral("Message %1").arg(i),
                                    inboxTestNow().addSecs(-60 * (i + 1)), {{"read", read}})});
        seed(mails);
    }
    // Reads the document straight from the backend, past the screen and its model. The result is
    // empty once the document is deleted, which is how the tests prove a deletion.
    std::optional<QVariantMap> stored(const QString& id)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            return b.documents().get(QStringLiteral("tenants/t1/emails/") + id);
        });
    }

    void open(int width = 700)
    {
        ui::ScreenArgs args;
        args.context.auth = auth.get();
        args.showBack = true;
        // The screen has no parent and QPointer does not own it, so TearDown() has to delete it. A
        // second open() needs a TearDown() before it.
        screen = new EmailInboxScreen(args);
        screen->resize(width, 800);
        screen->show();
    }
    QListView* view(EmailFolderKind kind) const
    {
        return screen->findChild<QListView*>(kInboxViewNames[int(kind)]);
    }
    const EmailListModel* model(EmailFolderKind kind) const
    {
        return qobject_cast<const EmailListModel*>(view(kind)->model());
    }
    // Waits until the folder's list shows `count` messages.
    bool shows(EmailFolderKind kind, int count)
    {
        // messageCount() leaves the progress row out: checkPaging() waits for 50 messages here and
        // then still expects hasMoreRow().
        return waitUntil([&] { return model(kind)->messageCount() == count; });
    }
    QStringList menuEntries() const
    {
        QStringList out;
        for (QAction* a : screen->findChild<QToolButton*>("emailInboxOptions")->menu()->actions())
            out << a->objectName();
        return out;
    }
    QAction* menuEntry(const QString& name) const
    {
        for (QAction* a : screen->findChild<QToolButton*>("emailInboxOptions")->menu()->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    QPoint rowPoint(EmailFolderKind kind, int row) const
    {
        // visualRect() is in viewport coordinates, so the click has to go to the viewport and not
        // to the view. The offset lands inside the row, away from the trailing button at its end.
        return view(kind)->visualRect(model(kind)->index(row)).topLeft() + QPoint(120, 20);
    }
    void clickRow(EmailFolderKind kind, int row)
    {
        // A row out of sight has no usable rectangle under the mouse, so it is scrolled into view
        // and the pending events are run before rowPoint() is worked out.
        view(kind)->scrollTo(model(kind)->index(row));
        drainEvents();
        QTest::mouseClick(view(kind)->viewport(), Qt::LeftButton, {}, rowPoint(kind, row));
    }
    void clickTrailing(EmailFolderKind kind, int row)
    {
        // Asks the delegate where it places the button, so the click follows the painted layout.
        // Nothing is scrolled here: the row must already be in view on the current tab.
        const QRect rect = view(kind)->visualRect(model(kind)->index(row));
        QTest::mouseClick(view(kind)->viewport(), Qt::LeftButton, {},
                          ui::EmailRowDelegate::trailingArea(rect, kind).center());
    }
    // Gives -1 when no message has this id, so wait with shows() for the list to fill before using
    // the result as a row.
    int rowOf(EmailFolderKind kind, const QString& id) const
    {
        for (int i = 0; i < model(kind)->messageCount(); ++i)
            if (model(kind)->messageAt(i).id == id)
                return i;
        return -1;
    }
    static QWidget* shownWidget(const QString& name)
    {
        // Looks through all widgets of the application, because a dialog need not be a child of
        // the screen. Hidden widgets are passed over, so a non-null result means the widget is
        // really showing.
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        return nullptr;
    }
    // Confirms the dialog `name` once it shows.
    static bool confirm(const QString& name)
    {
        QWidget* dialog = nullptr;
        // The name is a stem: "emailDelete" stands for the dialog "emailDeleteDialog" and its
        // button "emailDeleteConfirm". The lambda keeps the dialog it finds, and a timeout returns
        // false without clicking.
        if (!waitUntil([&] { return (dialog = shownWidget(name + "Dialog")) != nullptr; }))
            return false;
        dialog->findChild<QPushButton*>(name + "Confirm")->click();
        return true;
    }
    void type(const QString& text)
    {
        QLineEdit* edit = screen->findChild<QLineEdit*>("zeryaSearchInput");
        edit->setFocus();
        // Key by key as typed, accents included.
        for (const QChar c : text) {
            // The line edit inserts the event's text, not its key code, so an unknown key can
            // carry letters such as "é". Each event is delivered before the next is built, so the
            // field changes once per character.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    QString snack() const
    {
        ui::SnackBar* bar = ui::SnackBar::current(screen);
        // The placeholder lets snack() be polled or compared before a bar exists, without a null
        // check in each test.
        return bar ? bar->message() : QStringLiteral("<none>");
    }

    // Runs one paging scenario. With 50 stored mails the first window of 50 is full, so the
    // progress row shows and reaching the end raises the window to 100 and opens the stream
    // "in100". With 49 the window stays at 50 and that stream is never asked for.
    void checkPaging(int storedCount, bool moreRow, int windowAfterScroll)
    {
        signIn("agent");
        seedInbox(storedCount, true);
        open();
        ASSERT_TRUE(shows(EmailFolderKind::Inbox, storedCount));
        EXPECT_EQ(model(EmailFolderKind::Inbox)->hasMoreRow(), moreRow);
        EXPECT_EQ(view(EmailFolderKind::Inbox)->findChild<QWidget*>("emailListMore") != nullptr, moreRow);
        QScrollBar* bar = view(EmailFolderKind::Inbox)->verticalScrollBar();
        // Until the list is laid out the scroll range is zero, and setting the bar to its maximum
        // would then move nothing and ask for nothing.
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        drainEvents();
        EXPECT_EQ(screen->windowOf(EmailFolderKind::Inbox), windowAfterScroll);
        EXPECT_EQ(screen->streamKeys().contains("in100"), moreRow);
        // Moves the bar once more near the end while the larger window is already asked for. The
        // window must not grow a second time.
        bar->setValue(bar->maximum() - 1);
        EXPECT_EQ(screen->windowOf(EmailFolderKind::Inbox), windowAfterScroll) << "asked once per window";
        if (!moreRow)
            return;
        // The larger window holds the same 50: the progress row goes, the reader stays where he was.
        const int at = bar->value();
        ASSERT_TRUE(waitUntil([&] { return !model(EmailFolderKind::Inbox)->hasMoreRow(); }));
        EXPECT_GT(bar->value(), 0);
        // Losing the progress row can shorten the scroll range, so the expected position is the
        // old one, cut to the new maximum if it lies beyond it.
        EXPECT_EQ(bar->value(), std::min(at, bar->maximum()));
    }

    VirtualClock clock;
    // Must stay below `clock`: members are built in declaration order and destroyed in reverse, so
    // the clock exists before this receives it and outlives it.
    ScopedClock scopedClock{clock};
    test::CloudFixture cloud;
    test::TestUser user;
    std::unique_ptr<state::AuthController> auth;
    QPointer<EmailInboxScreen> screen;
    QStringList opened;
    QList<QVariantMap> openedParams;
};

} // namespace

TEST_F(EmailInboxScreenTest, WithoutWorkspaceOnlyTheNoticeShows)
{
    EmailInboxScreen page(ui::ScreenArgs{});
    EXPECT_EQ(page.findChild<QLabel*>("emailInboxNoWorkspace")->text(), "Entreprise inconnue.");
    // findChild() also finds hidden children, so a null result shows that the search, write and
    // tab widgets were not built at all.
    EXPECT_FALSE(page.findChild<QWidget*>("emailInboxSearch"));
    EXPECT_FALSE(page.findChild<QWidget*>("emailInboxWrite"));
    EXPECT_FALSE(page.findChild<QWidget*>("emailInboxTabs"));
}

// A full window means more may exist: the progress row shows and the end of
// the list asks 50 more; one fewer and neither happens.
TEST_F(EmailInboxScreenTest, FullWindowShowsProgressRowAndAsksMoreAtTheEnd)
{
    checkPaging(50, true, 100);
}

TEST_F(EmailInboxScreenTest, ShortWindowNeverAsksMore)
{
    checkPaging(49, false, 50);
}

TEST_F(EmailInboxScreenTest, SearchAppliesAfterTheDelayAndRaisesTheWindows)
{
    signIn("agent");
    seedInbox(3, true);
    seed({{"f1", inboxMail("in", "FACTURE de mars", inboxTestNow().addSecs(-30), {{"read", true}})}});
    open();
    ASSERT_TRUE(shows(EmailFolderKind::Inbox, 4));

    type("factu");
    clock.advance(EmailInboxScreen::kSearchDelayMs - 1);
    // The second burst comes 1 ms before the first delay would end. Another advance of the delay
    // minus 1 ms must still apply nothing, and the 1 ms after it applies the text. The trailing
    // space typed here is gone from the applied query.
    type("re ");
    clock.advance(EmailInboxScreen::kSearchDelayMs - 1);
    drainEvents();
    EXPECT_EQ(screen->appliedQuery(), "") << "each keystroke starts the delay again";
    clock.advance(1);
    EXPECT_EQ(screen->appliedQuery(), "facture");
    for (const EmailFolderKind kind :
         {EmailFolderKind::Inbox, EmailFolderKind::Sent, EmailFolderKind::Drafts, EmailFolderKind::Spam})
        EXPECT_EQ(screen->limitOf(kind), 500);
    EXPECT_TRUE(screen->streamKeys().contains("in500"));
    EXPECT_TRUE(screen->streamKeys().contains("sp500"));
    ASSERT_TRUE(shows(EmailFolderKind::Inbox, 1));
    auto* count = screen->findChild<QLabel*>("emailListInboxCount");
    EXPECT_TRUE(count->isVisible());
    // The count is that of the messages searched, 4, not that of the matches, 1.
    EXPECT_EQ(count->text(), "Recherche sur les 4 messages chargés");

    // Under a search, loading more starts from the raised limit: 500 + 50 gives 550. After
    // clearing, the inbox keeps the 550 it was explicitly given, while Sent, whose own window
    // never grew, falls back to 50.
    screen->loadMore(EmailFolderKind::Inbox);
    EXPECT_EQ(screen->windowOf(EmailFolderKind::Inbox), 550);

    auto* clear = screen->findChild<QToolButton*>("zeryaSearchClear");
    EXPECT_EQ(clear->toolTip(), "Effacer la recherche");
    clear->click();
    EXPECT_EQ(screen->appliedQuery(), "") << "clearing applies at once";
    EXPECT_EQ(screen->limitOf(EmailFolderKind::Inbox), 550);
    EXPECT_EQ(screen->limitOf(EmailFolderKind::Sent), 50);
    ASSERT_TRUE(shows(EmailFolderKind::Inbox, 4));
    EXPECT_FALSE(count->isVisible());
    clock.advance(EmailInboxScreen::kSearchDelayMs);
    EXPECT_EQ(screen->appliedQuery(), "") << "the pending delay was cancelled";
}

TEST_F(EmailInboxScreenTest, NoMatchShowsItsNotice)
{
    signIn("agent");
    seedInbox(2, true);
    open();
    ASSERT_TRUE(shows(EmailFolderKind::Inbox, 2));
    type("électricité");
    clock.advance(EmailInboxScreen::kSearchDelayMs);
    ASSERT_TRUE(waitUntil([&] { return shownWidget("emailListInboxNoMatch") != nullptr; }));
    EXPECT_EQ(screen->findChild<QLabel*>("emailListInboxNoMatchText")->text(),
              "Aucun message ne correspond à la recherche.");
}

TEST(EmailInboxRows, QueryIsCaseBlindButKeepsAccents)
{
    models::EmailMessage a;
    a.id = "a";
    a.subject = "Facture Électricité";
    models::EmailMessage b;
    b.id = "b";
    b.isIncoming = false;
    b.to = "Kabila@Exemple.cd";
    b.snippet = "Devis réparation";
    struct Case {
        QString query;
        QStringList ids;
    };
    // The query is looked for in the subject, the snippet and the recipient of a sent message. "é"
    // finds a through its subject and b through "réparation", "electricite" finds nothing because
    // accents count, and an empty query keeps both messages in their order.
    const Case cases[] = {
        {"facture", {"a"}},     {"électricité", {"a"}}, {"electricite", {}},
        {"ÉLECTRI", {"a"}},     {"kabila@", {"b"}},     {"reparation", {}},
        {"é", {"a", "b"}},      {"", {"a", "b"}},
    };
    for (const Case& c : cases) {
        QStringList ids;
        for (const models::EmailMessage& m : ui::emailrows::filtered({a, b}, c.query))
            ids << m.id;
        EXPECT_EQ(ids, c.ids) << c.query.toStdString();
    }
}

TEST(EmailInboxRows, SpamLineTellsWhenThePurgeComes)
{
    const QDateTime now = inboxTestNow();
    struct Case {
        std::optional<QDateTime> spamAt;
        QString reason;
        QString line;
    };
    // The purge falls 24 hours after spamAt, and the time left is rounded up to whole hours: after
    // 23 h 30 the remaining 30 minutes read as 1 h, and after 90 minutes the remaining 22 h 30
    // read as 23 h. A time already past reads as imminent, and a reason, when present, goes in
    // front.
    const Case cases[] = {
        {now.addSecs(-(23 * 3600 + 1800)), "", "effacé dans 1 h"},
        {now.addSecs(-25 * 3600), "", "effacement imminent"},
        {std::nullopt, "", "effacement sous 24 h"},
        {now.addSecs(-90 * 60), "Mail delivery system", "Mail delivery system · effacé dans 23 h"},
    };
    for (const Case& c : cases) {
        models::EmailMessage m;
        m.isSpam = true;
        m.spamAt = c.spamAt;
        m.spamReason = c.reason;
        EXPECT_EQ(ui::emailrows::spamLine(m, now), c.line);
    }
}

TEST(EmailInboxRows, WhenShowsTheHourTodayAndTheDayBefore)
{
    const QDateTime now = inboxTestNow();
    const QDate today = now.toLocalTime().date();
    struct Case {
        QDateTime date;
        QString label;
    };
    // The calendar day decides, not the age: 23:59 yesterday is only about nine hours old yet
    // shows 09/03, while 00:01 today shows its hour. A mail from the same day one year earlier
    // shows 10/03, so matching day and month alone must not count as today.
    const Case cases[] = {
        {QDateTime(today.addDays(-1), QTime(23, 59)), today.addDays(-1).toString("dd/MM")},
        {QDateTime(today, QTime(0, 1)), "00:01"},
        {QDateTime(today, QTime(8, 5)), "08:05"},
        {QDateTime(today.addYears(-1), QTime(8, 5)), today.addYears(-1).toString("dd/MM")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::emailrows::whenLabel(c.date.toUTC(), now), c.label) << c.date.toString().toStdString();
}

// The spam purge is offered on the Spam tab, and to administrators only.
TEST_F(EmailInboxScreenTest, SpamEntryOnlyOnTheSpamTabForAnAdministrator)
{
    for (const QString role : {"tenant_admin", "agent"}) {
        SCOPED_TRACE(role.toStdString());
        // The framework has already run SetUp() once, so each round tears down first and starts
        // afresh, and the framework's own TearDown() closes the last round. The cloud member is
        // not rebuilt between rounds.
        TearDown();
        SetUp();
        signIn(role);
        open();
        for (int tab = 0; tab < 4; ++tab) {
            screen->findChild<QToolButton*>(QStringList{"emailTabInbox", "emailTabSent", "emailTabDrafts",
                                                        "emailTabSpam"}[tab])
                ->click();
            EXPECT_EQ(screen->currentTab(), tab);
            const bool spam = tab == 3 && role == "tenant_admin";
            // Compares the whole list of entries, so an extra entry or a changed order fails as
            // well. The menu is read again after each tab click because its content depends on the
            // tab.
            EXPECT_EQ(menuEntries(), spam ? QStringList({"refresh", "spam"}) : QStringList{"refresh"}) << tab;
        }
    }
}

TEST_F(EmailInboxScreenTest, DeleteButtonsFollowTheRole)
{
    struct Case {
        QString role;
        bool received;
    };
    for (const Case& c : {Case{"agent", false}, Case{"tenant_admin", true}}) {
        SCOPED_TRACE(c.role.toStdString());
        TearDown();
        SetUp();
        signIn(c.role);
        open();
        // Received and sent mail carry a delete button for the administrator only. Drafts and spam
        // have a trailing button for both roles, and on spam it marks the message as not being
        // spam.
        EXPECT_EQ(model(EmailFolderKind::Inbox)->hasTrailing(), c.received);
        EXPECT_EQ(model(EmailFolderKind::Sent)->hasTrailing(), c.received);
        EXPECT_TRUE(model(EmailFolderKind::Drafts)->hasTrailing());
        EXPECT_TRUE(model(EmailFolderKind::Spam)->hasTrailing());
        EXPECT_EQ(model(EmailFolderKind::Spam)->trailingTip(), "Ce n'est pas un indésirable");
    }
}

// Opening writes the read mark of an unread received message only.
TEST_F(EmailInboxScreenTest, OpeningMarksOnlyUnreadReceivedMail)
{
    signIn("agent");
    const QDateTime t = inboxTestNow();
    // "neuf" has no read field, which counts as unread. "parti" and "pub" lack it too, so a read
    // mark wrongly written on them would show up as a new key. The draft carries the uid of the
    // signed-in user.
    seed({{"lu", inboxMail("in", "Déjà lu", t.addSecs(-60), {{"read", true}})},
          {"neuf", inboxMail("in", "Nouveau", t.addSecs(-120))},
          {"parti", inboxMail("out", "Envoyé", t.addSecs(-60), {{"to", "a@b.cd"}})},
          {"pub", inboxMail("spam", "Promo", t.addSecs(-60), {{"spamAt", t.addSecs(-60)}})},
          {"brouillon", inboxMail("draft", "À finir", t.addSecs(-60), {{"byUid", user.uid}, {"read", true}})}});
    open();
    ASSERT_TRUE(shows(EmailFolderKind::Inbox, 2));
    ASSERT_TRUE(shows(EmailFolderKind::Sent, 1));
    ASSERT_TRUE(shows(EmailFolderKind::Spam, 1));
    ASSERT_TRUE(shows(EmailFolderKind::Drafts, 1));
    ASSERT_TRUE(waitUntil([&] { return screen->unreadCount() == 1; }));
    EXPECT_EQ(screen->findChild<QLabel*>("emailInboxUnread")->text(), "1");

    clickRow(EmailFolderKind::Inbox, rowOf(EmailFolderKind::Inbox, "lu"));
    // A row can be clicked only while its folder's tab is showing, hence a tab change before each
    // click.
    screen->selectTab(1);
    clickRow(EmailFolderKind::Sent, 0);
    screen->selectTab(3);
    clickRow(EmailFolderKind::Spam, 0);
    screen->selectTab(2);
    clickRow(EmailFolderKind::Drafts, 0);
    screen->selectTab(0);
    clickRow(EmailFolderKind::Inbox, rowOf(EmailFolderKind::Inbox, "neuf"));
    // Writes of one device land in order: once the last one is in, none other came.
    ASSERT_TRUE(waitUntil([&] { return stored("neuf")->value("read").toBool(); }));
    EXPECT_TRUE(stored("lu")->value("read").toBool());
    EXPECT_FALSE(stored("parti")->contains("read"));
    EXPECT_FALSE(stored("pub")->contains("read"));
    ASSERT_TRUE(waitUntil([&] { return screen->unreadCount() == 0; }));
    EXPECT_FALSE(screen->findChild<QLabel*>("emailInboxUnread")->isVisible());

    ASSERT_EQ(opened, (QStringList{"EmailViewScreen", "EmailViewScreen", "EmailViewScreen", "EmailComposeScreen",
                                   "EmailViewScreen"}));
    EXPECT_EQ(openedParams[0].value("message").value<models::EmailMessage>().id, "lu");
    // The fourth opening is the draft: it goes to the compose page under "draft", where the other
    // rows go to the view page under "message".
    EXPECT_EQ(openedParams[3].value("draft").value<models::EmailMessage>().id, "brouillon");
    EXPECT_FALSE(openedParams[3].contains("message"));
}

TEST_F(EmailInboxScreenTest, AdministratorDeletesAfterConfirming)
{
    signIn("tenant_admin");
    seed({{"m1", inboxMail("in", "", inboxTestNow().addSecs(-60), {{"read", true}})}});
    open();
    ASSERT_TRUE(shows(EmailFolderKind::Inbox, 1));
    clickTrailing(EmailFolderKind::Inbox, 0);
    ASSERT_TRUE(waitUntil([&] { return shownWidget("emailDeleteDialog") != nullptr; }));
    // The subject was seeded empty, so the dialog must name the message "(sans objet)". Without
    // the label the comparison fails against an empty text instead of dereferencing null.
    EXPECT_EQ(shownWidget("emailDeleteText") ? qobject_cast<QLabel*>(shownWidget("emailDeleteText"))->text() : "",
              "« (sans objet) » sera supprimé pour toute l'équipe, sans corbeille ni retour possible. Le message "
              "reste intact chez votre fournisseur de messagerie.");
    EXPECT_TRUE(opened.isEmpty()) << "the button does not open the row";
    ASSERT_TRUE(confirm("emailDelete"));
    // Checks the store before the snack bar, so the success message is backed by a document that
    // is really gone.
    ASSERT_TRUE(waitUntil([&] { return !stored("m1"); }));
    ASSERT_TRUE(waitUntil([&] { return snack() == "Message supprimé définitivement."; }));
    ASSERT_TRUE(shows(EmailFolderKind::Inbox, 0));
}

// A draft the store refuses to delete says so rather than nothing.
TEST_F(EmailInboxScreenTest, FailedDraftDeletionShowsInRed)
{
    signIn("agent");
    seed({{"d1", inboxMail("draft", "À finir", inboxTestNow(), {{"byUid", user.uid}})}});
    open();
    screen->selectTab(2);
    ASSERT_TRUE(shows(EmailFolderKind::Drafts, 1));
    // The refusal is set once the draft is listed, so it meets the deletion and not the seeding.
    // No dialog is confirmed afterwards: for a draft the click alone starts the deletion.
    cloud.faults()->refuse("permission-denied", "tenants/t1/emails/d1");
    clickTrailing(EmailFolderKind::Drafts, 0);
    ASSERT_TRUE(waitUntil([&] { return ui::SnackBar::current(screen) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(snack().startsWith("Suppression impossible : ")) << snack().toStdString();
    EXPECT_TRUE(stored("d1").has_value());
}

TEST_F(EmailInboxScreenTest, ScreenshotsOfTheFolders)
{
    // Without the environment variable the test is skipped before it touches the theme or the
    // cloud.
    if (qEnvironmentVariableIsEmpty("ZERYA_TEST_SHOTS"))
        GTEST_SKIP() << "pictures only when asked";
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    signIn("tenant_admin");
    const QDateTime t = inboxTestNow();
    const QVariantList pdf{QVariantMap{{"name", "facture.pdf"}, {"contentType", "application/pdf"}, {"size", 2048}}};
    // The mails cover the different row looks: unread and read, a contact name or a sender name,
    // an attachment list or a bare count, and spam with 22 h 30 left beside spam whose 24 hours
    // are over. No draft is seeded, so the drafts tab shows its empty notice.
    seed({{"a", inboxMail("in", "Commande de 40 sacs de ciment", t.addSecs(-600),
                          {{"fromName", "Quincaillerie Amani"}, {"snippet", "Bonjour, pouvez-vous livrer demain ?"},
                           {"attachments", 1}, {"attachmentsList", pdf}})},
          {"b", inboxMail("in", "Relance paiement", t.addDays(-1),
                          {{"contactName", "Mme Kahindo"}, {"snippet", "Je reviens vers vous"}, {"read", true}})},
          {"c", inboxMail("in", "Rendez-vous", t.addDays(-3),
                          {{"snippet", "Merci pour votre accueil"}, {"attachments", 2}})},
          {"s1", inboxMail("spam", "Undelivered Mail Returned to Sender", t.addSecs(-5400),
                           {{"spamReason", "Mail delivery system"}, {"spamAt", t.addSecs(-5400)},
                            {"fromName", "Mail Delivery System"}, {"snippet", "This is the mail system"}})},
          {"s2", inboxMail("spam", "Gagnez un téléphone", t.addDays(-1), {{"spamAt", t.addSecs(-25 * 3600)}})}});
    open(1400);
    ASSERT_TRUE(shows(EmailFolderKind::Inbox, 3));
    ASSERT_TRUE(shows(EmailFolderKind::Spam, 2));
    test::shootWidget(screen, "email-inbox-received");
    screen->selectTab(3);
    test::shootWidget(screen, "email-inbox-spam");
    screen->selectTab(2);
    ASSERT_TRUE(waitUntil([&] { return shownWidget("emailListDraftsEmpty") != nullptr; }));
    test::shootWidget(screen, "email-inbox-drafts-empty");
}

namespace {

// Unlike stored() in the fixture above, put() and stored() take the full document path here.
class EmailInboxRefreshTest : public test::ServerTest {};

} // namespace

TEST_F(EmailInboxRefreshTest, FetchFailureShowsTheServersSentence)
{
    const test::TestUser agent = signInAs("agent");
    state::AuthController::Deps deps;
    deps.auth = cloud.auth();
    deps.documents = cloud.documents();
    auto documents = cloud.documents();
    deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
    // Declared before the page, which keeps a raw pointer to it, so that the page is destroyed
    // first.
    state::AuthController controller(deps);
    ASSERT_TRUE(waitUntil([&] { return controller.user() && controller.user()->uid == agent.uid; }));
    ui::ScreenArgs args;
    args.context.auth = &controller;
    EmailInboxScreen page(args);
    page.resize(700, 800);
    page.show();

    QToolButton* options = page.findChild<QToolButton*>("emailInboxOptions");
    QAction* refresh = nullptr;
    for (QAction* a : options->menu()->actions())
        if (a->objectName() == "refresh")
            refresh = a;
    ASSERT_TRUE(refresh);
    refresh->trigger();
    // Checked right after trigger(), with no event loop run in between: the busy state must be set
    // within the trigger itself, before any answer can arrive.
    EXPECT_TRUE(page.busy());
    EXPECT_TRUE(page.findChild<QWidget*>("emailInboxFetching")->isVisible());
    for (QAction* a : options->menu()->actions()) {
        if (a->objectName() == "refresh") {
            EXPECT_FALSE(a->isEnabled()) << "no second fetch while one runs";
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    ui::SnackBar* bar = ui::SnackBar::current(&page);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(bar->message(), "La boîte de réception (IMAP) n'est pas joignable depuis ce poste.");
    EXPECT_FALSE(page.findChild<QWidget*>("emailInboxFetching")->isVisible());
}

TEST_F(EmailInboxRefreshTest, EmptyingTheSpamAsksFirstThenTellsHowMany)
{
    const test::TestUser admin = signInAs("tenant_admin");
    put("tenants/t1/emails/s1", {{"folder", "spam"}, {"subject", "Undelivered"}, {"spamAt", zerya::now().toUTC()},
                                 {"date", zerya::now().toUTC()}});
    put("tenants/t1/emails/m1", {{"folder", "in"}, {"subject", "Bonjour"}, {"date", zerya::now().toUTC()}});
    state::AuthController::Deps deps;
    deps.auth = cloud.auth();
    deps.documents = cloud.documents();
    auto documents = cloud.documents();
    deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
    state::AuthController controller(deps);
    ASSERT_TRUE(waitUntil([&] { return controller.user() && controller.user()->uid == admin.uid; }));
    ui::ScreenArgs args;
    args.context.auth = &controller;
    EmailInboxScreen page(args);
    page.resize(700, 800);
    page.show();
    page.selectTab(3);

    bool ended = false;
    // The task stops at its confirmation dialog, so waiting for it here would block the test
    // before it could click. It is started, and `ended` turns true once it has run through.
    test::awaitToTheEnd(page.viderSpam(), &ended);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == "emailEmptySpamDialog" && w->isVisible())
                dialog = w;
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->findChild<QPushButton*>("emailEmptySpamConfirm")->text(), "Vider");
    dialog->findChild<QPushButton*>("emailEmptySpamConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    ui::SnackBar* bar = ui::SnackBar::current(&page);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Success);
    EXPECT_EQ(bar->message(), "1 message(s) effacé(s) définitivement.");
    // The spam message is gone while the inbox message stays, which matches the count of 1 in the
    // snack bar.
    EXPECT_FALSE(stored("tenants/t1/emails/s1"));
    EXPECT_TRUE(stored("tenants/t1/emails/m1"));
}
