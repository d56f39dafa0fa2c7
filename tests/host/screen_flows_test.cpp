// The program's own start-up on a workspace made with zerya-local: sign in,
// then reach a screen through the application's own wiring (a conversation
// from the inbox, a settings screen from the hub).

#include "app_loader.h"
#include "main_window.h"

#include "common/models/currency.h"
#include "platform/channel/binary_messenger.h"
#include "platform/channel/host_services.h"
#include "platform/prefs/preferences.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/host/flow_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <QAction>
#include <QAbstractItemModel>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QWidgetAction>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>


using namespace zerya;
using test::flows::pickFromMenu;
using test::flows::settleBeforePicture;
using test::flows::showsAnywhere;
using test::flows::visibleNamed;
using test::flows::zeryaLocal;

namespace {

// An hour ago, or earlier today just after midnight: the screens open on today.
QString earlierToday()
{
    // Takes the later of two moments: an hour ago, or halfway between midnight and now. At 10:00
    // these are 09:00 and 05:00, so 09:00 wins; at 00:30 they are 23:30 of the day before and
    // 00:15, so 00:15 wins. The result stays on the local day and is written as UTC text for the
    // import.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime dayStart(now.date(), QTime(0, 0));
    return std::max(now.addSecs(-3600), dayStart.addMSecs(dayStart.msecsTo(now) / 2)).toUTC().toString(Qt::ISODate);
}

// Waits for the login or the home shell, and signs in when the login shows.
void signInIfAsked(QWidget& window, const QString& email, const QString& password)
{
    // Both widgets are searched for again at each poll, because they are built after the start. If
    // the session was kept, the settings tab shows without a login and the function returns
    // without typing anything.
    QLineEdit* field = nullptr;
    QToolButton* settingsTab = nullptr;
    // A failed assertion ends this helper and not the test that called it; the test then fails at
    // its next step.
    ASSERT_TRUE(test::waitUntil([&] {
        field = window.findChild<QLineEdit*>(QStringLiteral("emailField"));
        settingsTab = window.findChild<QToolButton*>(QStringLiteral("tab_reglages"));
        return (field && field->isVisible()) || (settingsTab && settingsTab->isVisible());
    })) << "the login or the home shell shows";
    if (field && field->isVisible()) {
        field->setText(email);
        window.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(password);
        window.findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    }
}

// Compares the whole text of visible labels below root, so a longer label that contains the text
// does not count.
bool showsText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text)
            return true;
    }
    return false;
}

// Opens the inbox's menu and picks the navigation entry with this key.
bool triggerNavEntry(QWidget& window, const QString& key)
{
    // The name may belong to more than one button, so the last visible one is kept. With none
    // visible the pointer stays null and is passed on as it is.
    QToolButton* button = nullptr;
    for (QToolButton* candidate : window.findChildren<QToolButton*>(QStringLiteral("inboxMenuButton")))
        if (candidate->isVisible())
            button = candidate;
    return pickFromMenu(button, key);
}

// A visible label of any window shows this text.
bool showsAnywhereVisible(const QString& text)
{
    // Sheets can be windows of their own, so the search starts from the visible top-level widgets
    // and not from the main window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && showsAnywhere(top, text))
            return true;
    return false;
}

// Closes the sheets standing over the window.
void closeVisibleSheets()
{
    // reject() leaves a dialog as its Cancel would, so a form opened by a test is closed without
    // being submitted. The pause gives the closing time to finish before the next search.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<QDialog*>(top); sheet && sheet->isVisible())
            sheet->reject();
    settleBeforePicture(300);
}

// Clicks the visible button with this name, waits for a sheet, pictures it
// and closes it.
void shootSheetFrom(const QString& button, const std::function<void(const QString&)>& shoot, const QString& name)
{
    // The cast gives null both for a missing widget and for one that is not a button, and the
    // assertion stops on either. The picture function is passed in because it belongs to the
    // fixture, while this helper stands outside it.
    auto* b = qobject_cast<QAbstractButton*>(visibleNamed(button));
    ASSERT_NE(b, nullptr) << button.toStdString();
    b->click();
    // A visible dialog of whatever name is taken for the sheet, so no other dialog may be open
    // when this helper is called.
    ASSERT_TRUE(test::waitUntil([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top) && top->isVisible())
                return true;
        return false;
    })) << name.toStdString() << " opens as a sheet";
    settleBeforePicture(800);
    shoot(name);
    closeVisibleSheets();
}


// The visible list of that name holds a row showing this text.
bool listShows(const QString& view, const QString& text)
{
    // Reads the first column of the model and not what is painted, so a row scrolled out of view
    // counts too. A hidden list or a list without a model gives false, which lets a caller poll
    // while the screen is still being built.
    auto* list = qobject_cast<QAbstractItemView*>(visibleNamed(view));
    if (!list || !list->model())
        return false;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 0).data(Qt::DisplayRole).toString() == text)
            return true;
    return false;
}

} // namespace

// A workspace made with zerya-local, with its administrator, in a fresh
// data folder; the device's own folders (preferences, database, caches)
// start empty too.
class ScreenFlows : public ::testing::Test {
protected:
    // Points the device's folders at the temporary directory first, then makes the workspace and
    // its administrator with zerya-local. The application is not running yet, so it finds both
    // when a test starts it.
    void SetUp() override
    {
        // Qt's test mode keeps them under $HOME/.qttest, whatever the XDG
        // variables say.
        for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(folder, dir.filePath(QString::fromLatin1(folder)).toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        // The preferences' folder is read once per process: the suite's
        // tests share one, so each test points it at its own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("XDG_CONFIG_HOME")));
        // The device's preferences object outlives a test: without its own
        // file, a test would start on the session the previous one cached.
        prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
        // The id given here is the "boutique" that appears in the document paths of the imports.
        QStringList workspace{"create-workspace", "--id", "boutique", "--name", "Boutique Awa"};
        // A subclass fills workspaceModules in its constructor, which runs before SetUp. Left
        // empty, the option is not passed at all, which differs from passing an empty list.
        if (!workspaceModules.isEmpty())
            workspace << "--modules" << workspaceModules;
        zeryaLocal(data, workspace);
        zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "awa@boutique.sn", "--password",
                          "secret-awa", "--name", "Awa", "--role", "tenant_admin"});
    }

    // Starts the program's library in the window on that folder and signs
    // in (the embedded backend may keep the account signed in).
    void startAndSignIn(const QString& email = QStringLiteral("awa@boutique.sn"),
                        const QString& password = QStringLiteral("secret-awa"))
    {
        // The folder is handed over through the environment, so it must be set before the library
        // starts. The tests also import their documents before calling this, while the application
        // is not yet using the folder.
        qputenv("ZERYA_DATA_DIR", data.toUtf8());
        const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
        // An empty failure text means that the library started; with another text the assertion
        // prints the reason.
        ASSERT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), services).failure,
                  QString());
        // At this width the screens use their wide layout: the clients tab, for one, shows its
        // contacts as a table.
        window.resize(1400, 900);
        window.show();
        signInIfAsked(window, email, password);
    }

    // Documents written into the workspace with zerya-local's import.
    void importDocuments(const QString& json)
    {
        // The keys of the JSON are document paths, and {"$timestamp": ...} marks an ISO date to be
        // stored as a time. The file is closed before zerya-local reads it, since text could
        // otherwise still sit in the buffer.
        QFile imported(dir.filePath(QStringLiteral("documents.json")));
        ASSERT_TRUE(imported.open(QIODevice::WriteOnly));
        imported.write(json.toUtf8());
        imported.close();
        zeryaLocal(data, {"import", "--file", imported.fileName()});
    }

    // With ZERYA_TEST_SHOTS set to a folder: the window as it stands, wide
    // and narrow, as "<name>-1400.png" and "<name>-700.png".
    void shoot(const QString& name)
    {
        // Without the variable the method returns at once, so the calls spread over the tests
        // neither resize the window nor wait in an ordinary run.
        const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS");
        if (folder.isEmpty())
            return;
        // The size is put back afterwards because the tests click at the wide layout's places.
        // Passing through the narrow width can make a screen rebuild its widgets, so a pointer
        // taken before a picture may need a new search after it.
        const QSize before = window.size();
        for (const int width : {1400, 700}) {
            window.resize(width, 900);
            QTest::qWait(400);
            // The screen, not the window: a sheet is a window of its own.
            const QRect frame = window.frameGeometry().united(window.geometry());
            // The grabbed area is cut from the screen, so a sheet is pictured as far as it lies
            // over the window's frame; what sticks out is cut off.
            QGuiApplication::primaryScreen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(width));
        }
        window.resize(before);
        QTest::qWait(200);
    }

    // One conversation with Moussa Ndiaye, its last message ten minutes ago.
    void importOneConversation()
    {
        const QString at = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
        const QString conv = QStringLiteral("tenants/boutique/conversations/221770000001");
        // A file name different from the one importDocuments uses, so a test can call both.
        QFile imported(dir.filePath(QStringLiteral("import.json")));
        ASSERT_TRUE(imported.open(QIODevice::WriteOnly));
        // %1 is the conversation's path and also starts the path of its message. %2 dates both the
        // message and the conversation's last activity. %3 ends the reply window 20 hours from
        // now, which keeps the composer's text field on show.
        imported.write(QStringLiteral(R"({
          "%1": {"contactName": "Moussa Ndiaye", "contactNameLower": "moussa ndiaye", "phone": "221770000001", "lastMessagePreview": "Le colis est arrivé ?",
                 "unreadCount": 1, "lastMessageTime": {"$timestamp": "%2"}, "windowExpiresAt": {"$timestamp": "%3"}},
          "%1/messages/m1": {"direction": "incoming", "type": "text", "text": "Le colis est arrivé ?",
                              "status": "read", "timestamp": {"$timestamp": "%2"}}
        })")
                           .arg(conv, at, QDateTime::currentDateTimeUtc().addSecs(3600 * 20).toString(Qt::ISODate))
                           .toUtf8());
        imported.close();
        zeryaLocal(data, {"import", "--file", imported.fileName()});
    }

    // Opens the settings tab, searches the hub and taps the row with this title.
    void openHubRow(const QString& search, const QString& title)
    {
        // The tab is searched for at each poll because the home shell appears some time after the
        // sign-in click, which startAndSignIn does not wait for.
        QToolButton* tab = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            tab = window.findChild<QToolButton*>(QStringLiteral("tab_reglages"));
            return tab && tab->isVisible();
        }));
        tab->click();
        QListView* hub = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            hub = window.findChild<QListView*>(QStringLiteral("settingsList"));
            // More than 20 rows means that the hub shows its full list. The search text is typed
            // after that, so a list still being filled is not mistaken for a filtered one.
            return hub && hub->isVisible() && hub->model() && hub->model()->rowCount() > 20;
        }));
        auto* field = window.findChild<QLineEdit*>(QStringLiteral("settingsSearch"));
        ASSERT_NE(field, nullptr);
        field->setText(search);
        QModelIndex row;
        ASSERT_TRUE(test::waitUntil([&] {
            // The rows change as the filter works, so the model is read again at each poll. The
            // title must match in full: a search for "categories" can leave both "Catégories" and
            // "Catégories de dépenses", and the tap must reach the right one.
            for (int i = 0; i < hub->model()->rowCount(); ++i) {
                const QModelIndex index = hub->model()->index(i, 0);
                if (index.data(Qt::DisplayRole).toString() == title)
                    row = index;
            }
            // A valid index is not enough for a click: the view must also have laid the row out,
            // which its height shows.
            return row.isValid() && hub->visualRect(row).height() > 10;
        })) << [&] {
            // Runs only if the wait fails, because an assertion builds its message on failure. It
            // then lists the titles the search had left.
            QStringList titles;
            for (int i = 0; i < hub->model()->rowCount(); ++i)
                titles << hub->model()->index(i, 0).data(Qt::DisplayRole).toString();
            return titles.join(QStringLiteral(" | ")).toStdString();
        }();
        QTest::mouseClick(hub->viewport(), Qt::LeftButton, {}, hub->visualRect(row).center());
    }

    // Opens a hub row and waits for the screen whose bar shows `barTitle`.
    void openHubScreen(const QString& search, const QString& rowTitle, const QString& barTitle, QLabel*& bar)
    {
        // The bar is handed back through a reference because a function that uses ASSERT_TRUE has
        // to return void. Callers check the pointer, since a failed assertion here does not stop
        // them.
        openHubRow(search, rowTitle);
        ASSERT_TRUE(test::waitUntil([&] {
            for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("appBarTitle")))
                if (label->isVisible() && label->text() == barTitle)
                    bar = label;
            return bar != nullptr;
        })) << "the row opens its screen";
    }

    // The visible app bar whose title starts with `title` (or is it).
    QLabel* waitForBar(const QString& title, bool exact = false)
    {
        // Null means that no bar came in time, and the caller asserts on it. By default the start
        // of the title is enough, so "Vente" accepts a longer title. An exact match is needed
        // where one title begins another, as "Inventaire" begins "Inventaires".
        QLabel* bar = nullptr;
        test::waitUntil([&] {
            for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("appBarTitle")))
                if (label->isVisible() && (exact ? label->text() == title : label->text().startsWith(title)))
                    bar = label;
            return bar != nullptr;
        });
        return bar;
    }

    // The screen's own back button returns to the hub, whose search is emptied.
    void backToHub(QLabel* bar)
    {
        // Goes back one screen. Back buttons are looked for in the bar's own top-level window and
        // must be visible, since screens lying underneath can keep theirs. The wait on the bar
        // proves that the screen was left.
        QToolButton* back = nullptr;
        for (QToolButton* button : window.findChildren<QToolButton*>(QStringLiteral("appBarBack")))
            if (button->isVisible() && button->window() == bar->window())
                back = button;
        ASSERT_NE(back, nullptr);
        back->click();
        ASSERT_TRUE(test::waitUntil([&] { return !bar->isVisible(); }));
        // openHubRow waits for more than 20 rows, and a search left in the field would keep the
        // hub below that. The hub must have been built before this line is reached, as the field
        // is used without a check.
        window.findChild<QLineEdit*>(QStringLiteral("settingsSearch"))->clear();
    }

    // The item form from "Nouveau", then the spreadsheet import from the
    // menu, each closed again.
    void openTheCatalogueSheets(QWidget* page)
    {
        // The name may be on the top-level widget itself or on a widget inside it, so both are
        // tried. A hidden match counts as none, which lets the same function tell that a sheet has
        // closed.
        const auto visibleSheet = [](const QString& name) -> QWidget* {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                QWidget* sheet = top->objectName() == name ? top : top->findChild<QWidget*>(name);
                if (sheet && sheet->isVisible())
                    return sheet;
            }
            return nullptr;
        };
        auto* add = page->findChild<QAbstractButton*>(QStringLiteral("catalogNew"));
        ASSERT_NE(add, nullptr);
        add->click();
        QWidget* form = nullptr;
        // The assignment inside the condition keeps the widget that ended the wait, so that it can
        // be used after it.
        ASSERT_TRUE(test::waitUntil([&] { return (form = visibleSheet(QStringLiteral("itemForm"))) != nullptr; }))
            << "\"Nouveau\" opens the item form";
        EXPECT_TRUE(showsAnywhere(form, QStringLiteral("Nouvelle référence")));
        shoot(QStringLiteral("fiche-article"));
        // The named form may sit inside a dialog; window() reaches the top-level widget, which is
        // what has to close.
        form->window()->close();
        ASSERT_TRUE(test::waitUntil([&] { return visibleSheet(QStringLiteral("itemForm")) == nullptr; }));

        auto* menuButton = page->findChild<QToolButton*>(QStringLiteral("catalogMenu"));
        ASSERT_NE(menuButton, nullptr);
        QAction* excel = nullptr;
        // The entry is found by its object name, so a new label would not break the test.
        // Triggering the action does not need the menu to be open.
        for (QAction* action : menuButton->menu()->actions())
            if (action->objectName() == QStringLiteral("excel"))
                excel = action;
        ASSERT_NE(excel, nullptr);
        excel->trigger();
        QWidget* import = nullptr;
        ASSERT_TRUE(test::waitUntil(
            [&] { return (import = visibleSheet(QStringLiteral("catalogImportSheet"))) != nullptr; }))
            << "the menu opens the spreadsheet import";
        EXPECT_TRUE(showsAnywhere(import, QStringLiteral("Importer depuis Excel")));
        shoot(QStringLiteral("import-excel"));
        import->window()->close();
        ASSERT_TRUE(test::waitUntil([&] { return visibleSheet(QStringLiteral("catalogImportSheet")) == nullptr; }));
    }

    // The preferences object outlives the fixture, while prefs.ini is deleted with the temporary
    // folder. This call comes before the members are destroyed, so the object is moved off that
    // file in time.
    void TearDown() override { prefs::Preferences::useFile({}); }

    // The workspace's channels ("whatsapp,email"); empty: none stored.
    QString workspaceModules;
    QTemporaryDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in declaration
    // order.
    const QString data = dir.filePath(QStringLiteral("data"));
    // The library gets pointers to the window and to the messenger below when it starts, so both
    // are kept for the whole test.
    host::MainWindow window;
    channel::LocalMessenger messenger;
};

// Follows one conversation from the imported documents to a reply: inbox row, thread, header, menu
// and composer. The import comes before the start, so the row is there on the first load and no
// live change is involved.
TEST_F(ScreenFlows, AConversationOpenedFromTheInboxShowsItsThreadAndSends)
{
    importOneConversation();

    startAndSignIn();
    QListView* inbox = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = window.findChild<QListView*>(QStringLiteral("inboxList"));
        return inbox && inbox->isVisible() && inbox->model() && inbox->model()->rowCount() == 1;
    }));
    const QModelIndex first = inbox->model()->index(0, 0);
    // The model knows the row before the view has given it a place. Clicking the centre of an
    // empty rectangle would hit nothing.
    ASSERT_TRUE(test::waitUntil([&] { return inbox->visualRect(first).height() > 10; }));
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(first).center());

    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        screen = window.findChild<QWidget*>(QStringLiteral("conversation_221770000001"));
        return screen && screen->isVisible();
    }));
    // The placeholder shows the last message at once; the thread follows.
    QWidget* thread = screen->findChild<QWidget*>(QStringLiteral("messageList"));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return showsText(thread, QStringLiteral("Le colis est arrivé ?")); }))
        << "the imported message is in the thread";
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("conversationName"))->text(), "Moussa Ndiaye");
    // The number is stored without a plus sign; the header adds it.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("conversationPhone"))->text(), "+221770000001");

    // The menu offers an administrator the whole list, deletion included.
    screen->findChild<QToolButton*>(QStringLiteral("conversationMenu"))->click();
    // The search goes by type, without a name, below the conversation's screen. Waiting for
    // visibility makes sure that the entries are read from the menu the click has opened.
    QMenu* menu = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        menu = screen->findChild<QMenu*>();
        return menu && menu->isVisible();
    }));
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    EXPECT_TRUE(entries.contains(QStringLiteral("🔵 Marquer comme non lue"))) << entries.join(u'|').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("🗑️ Supprimer la conversation")));
    // An open popup menu takes keyboard and mouse input for itself, so it is closed before the
    // composer is used.
    menu->close();

    auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible()) << "the window is open: the composer shows its text field";
    field->setFocus();
    field->setPlainText(QStringLiteral("Oui, il vous attend en boutique."));
    // Return sends the text. No button is needed, and the thread must then show the reply as a
    // message of its own.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return showsText(thread, QStringLiteral("Oui, il vous attend en boutique.")); }));
}

// The shortest way through the hub, with no document imported: tab, search, row, screen. When this
// test fails, the longer hub tests can be expected to fail too, as they use the same openHubRow.
TEST_F(ScreenFlows, TheSettingsHubOpensFromItsTabFindsARowAndOpensItsScreen)
{
    startAndSignIn();
    // An accent-free search finds the administrator's branches row.
    openHubRow(QStringLiteral("succursale"), QStringLiteral("Succursales"));
    QWidget* cities = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        cities = window.findChild<QWidget*>(QStringLiteral("citiesScreen"));
        return cities && cities->isVisible();
    })) << "the row opens the branches screen";
}

TEST_F(ScreenFlows, TheTemplatesRowOpensTheTemplatesScreenAskingForTheWabaId)
{
    // The search is typed in lower case and without the accent of "Modèles", so the hub has to
    // ignore both to find the row.
    startAndSignIn();
    openHubRow(QStringLiteral("modeles whatsapp"), QStringLiteral("Modèles WhatsApp"));
    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        screen = window.findChild<QWidget*>(QStringLiteral("templatesScreen"));
        return screen && screen->isVisible();
    })) << "the row opens the templates screen";
    // A workspace without a WhatsApp Business account: its administrator is
    // asked for the account's identifier.
    EXPECT_TRUE(test::waitUntil([&] {
        // The button and the notice are awaited together, because the screen itself can be visible
        // before it knows that the workspace has no such account.
        auto* configure = screen->findChild<QPushButton*>(QStringLiteral("templatesConfigureWaba"));
        return configure && configure->isVisible() && showsText(screen, QStringLiteral("WABA ID non configuré"));
    }));
}

// Opens twelve screens one after the other in a single session. Each of them has to give the hub
// back, since the next search is typed there.
TEST_F(ScreenFlows, TheAutomationRowsOpenTheirScreensAndComeBackToTheHub)
{
    startAndSignIn();
    // Separate fields because a row's title and its screen's title can differ in the hub, although
    // they are equal throughout this table.
    struct Row {
        const char* search;
        const char* title; // the hub row's title
        const char* bar;   // the opened screen's title
    };
    // The searches have no accents and may match the middle of a title: "appel manque" finds
    // "Réponse après appel manqué".
    const Row rows[] = {
        {"attribution automatique", "Attribution automatique", "Attribution automatique"},
        {"assignation en masse", "Assignation en masse", "Assignation en masse"},
        {"messages programmes", "Messages programmés", "Messages programmés"},
        {"son de notification", "Son de notification", "Son de notification"},
        {"alerte de reactivite", "Alerte de réactivité", "Alerte de réactivité"},
        {"etapes de vente", "Étapes de vente", "Étapes de vente"},
        {"appels whatsapp", "Appels WhatsApp", "Appels WhatsApp"},
        {"reponses automatiques", "Réponses automatiques", "Réponses automatiques"},
        {"reponses rapides", "Réponses rapides", "Réponses rapides"},
        {"appel manque", "Réponse après appel manqué", "Réponse après appel manqué"},
        {"relance automatique", "Relance automatique", "Relance automatique"},
        {"relances", "Relances", "Relances"},
    };
    for (const Row& row : rows) {
        // Adds the row's title to failures raised inside the helpers, where the line number would
        // be the same for all twelve rows.
        SCOPED_TRACE(row.title);
        // Declared inside the loop, so each row starts from a null pointer and openHubScreen has
        // to find that row's own bar.
        QLabel* bar = nullptr;
        openHubScreen(QString::fromUtf8(row.search), QString::fromUtf8(row.title), QString::fromUtf8(row.bar), bar);
        ASSERT_NE(bar, nullptr);
        backToHub(bar);
    }
}

// Goes from tab to table, to conversation, to record. No contact document is imported: the table's
// row comes from the conversation, which carries the name and the phone number.
TEST_F(ScreenFlows, TheClientsTabListsTheContactWhoseRecordOpensFromItsConversation)
{
    importOneConversation();
    startAndSignIn();

    QToolButton* tab = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        tab = window.findChild<QToolButton*>(QStringLiteral("tab_clients"));
        return tab && tab->isVisible();
    })) << "the home shell shows the clients tab";
    tab->click();
    QTableView* table = nullptr;
    // The cell's text is part of the condition, so the click is not sent to a table whose first
    // row is still being filled.
    ASSERT_TRUE(test::waitUntil([&] {
        table = window.findChild<QTableView*>(QStringLiteral("contactsTable"));
        return table && table->isVisible() && table->model() && table->model()->rowCount() >= 1
               && table->model()->index(0, 0).data().toString() == QStringLiteral("Moussa Ndiaye");
    })) << "the wide window shows the contacts as a table";

    // A tap on the row opens the conversation; its title opens the record.
    const QModelIndex name = table->model()->index(0, 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(name).center());
    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        screen = window.findChild<QWidget*>(QStringLiteral("conversation_221770000001"));
        return screen && screen->isVisible();
    })) << "a tap on the contact's row opens the conversation";
    QWidget* title = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        title = screen->findChild<QWidget*>(QStringLiteral("conversationTitle"));
        // The click lands 10 pixels from the left edge, so the title must be wider than that
        // before it is sent.
        return title && title->isVisible() && title->width() > 10;
    })) << "the conversation shows its title";
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(10, title->height() / 2));
    QLineEdit* contactName = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The record opens as a sheet, possibly outside the main window's tree, so it is searched
        // for from the top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* sheet = top->findChild<QWidget*>(QStringLiteral("contactSheet")); sheet && sheet->isVisible())
                contactName = sheet->findChild<QLineEdit*>(QStringLiteral("contactName"));
        }
        return contactName != nullptr;
    })) << "the contact's record opens as a sheet";
    EXPECT_EQ(contactName->text(), QStringLiteral("Moussa Ndiaye"));
}

// Checks two things: that the session start loads the workspace's currencies for the whole
// program, and that each list screen shows its entries. The documents are in place before the
// start, so the first load already finds them.
TEST_F(ScreenFlows, TheCatalogueAndReferenceListsOpenFromTheHubWithTheWorkspacesLists)
{
    // A workspace with one product and its own currencies, as another
    // device would have left them.
    importDocuments(QStringLiteral(R"({
      "tenants/boutique/catalog/item1": {"nature": "produit", "name": "Terminal TPE-100", "devise": "USD",
                                          "pv": 349.9, "pa": 260, "qte": 12, "barcode": "5901234123457",
                                          "idCategorie": "100000000001", "categoryName": "Terminaux"},
      "tenants/boutique/categories/100000000001": {"name": "Terminaux", "active": true, "order": 0},
      "tenants/boutique/currencies/CDF": {"code": "CDF", "name": "Franc congolais", "active": true, "order": 0},
      "tenants/boutique/currencies/EUR": {"code": "EUR", "name": "Euro", "active": true, "order": 1}
    })"));
    startAndSignIn();

    // The session start loads the workspace's currencies for every amount field.
    ASSERT_TRUE(test::waitUntil([&] {
        // The list must hold exactly the two imported codes, in the order of their "order" fields:
        // 0 for CDF, then 1 for EUR. Extra codes would mean that a default list was still in use.
        const QStringList codes = models::Currency::choix({});
        return codes == QStringList{QStringLiteral("CDF"), QStringLiteral("EUR")};
    })) << models::Currency::choix({}).join(u',').toStdString();

    struct Row {
        const char* search;
        const char* title; // the hub row's title and the opened screen's
        const char* shown; // a text the screen shows once loaded
        const char* shot;
    };
    // The first three rows expect imported documents. The other four expect what their screens
    // show without an import: a payment method, the notice of an empty list, a business sector and
    // a form's label.
    const Row rows[] = {
        {"produits services", "Produits & services", "Terminal TPE-100", "catalogue"},
        {"categories", "Catégories", "Terminaux", "categories"},
        {"devises", "Devises", "Euro", "devises"},
        {"moyens de paiement", "Moyens de paiement", "Orange Money", "moyens-de-paiement"},
        {"categories de depenses", "Catégories de dépenses", "Aucune catégorie.", "categories-depenses"},
        {"secteurs d activite", "Secteurs d'activité", "Pharmacie", "secteurs"},
        {"facturation", "Facturation", "Raison sociale *", "facturation"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        QLabel* bar = nullptr;
        openHubScreen(QString::fromUtf8(row.search), QString::fromUtf8(row.title), QString::fromUtf8(row.title), bar);
        ASSERT_NE(bar, nullptr);
        QWidget* page = bar->window();
        EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(page, QString::fromUtf8(row.shown)); }))
            << "the screen shows " << row.shown;
        shoot(QString::fromUtf8(row.shot));
        // The catalogue has two sheets to visit on the way. Both are closed again inside the
        // helper, because the back button used below belongs to the page under them.
        if (QString::fromUtf8(row.shot) == QStringLiteral("catalogue"))
            openTheCatalogueSheets(page);
        backToHub(bar);
    }
}

// Makes three trips from the campaign history: resuming, detail and new campaign. Each trip ends
// with one backToHub to the history, and a last one on the history's own bar leaves it for the
// hub.
TEST_F(ScreenFlows, TheCampaignsAndTheAdStudioOpenFromTheHub)
{
    // A broadcast another device started and did not finish.
    importDocuments(QStringLiteral(R"({
      "tenants/boutique/campaigns/c1": {"channel": "email", "subject": "Promo de mai", "recipients": 500, "sent": 300,
                                         "remaining": 200, "audience": "Tout le carnet", "byName": "Awa",
                                         "at": {"$timestamp": "%1"}}
    })")
                        .arg(QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate)));
    startAndSignIn();

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("campagnes"), QStringLiteral("Campagnes"), QStringLiteral("Campagnes"), bar);
    ASSERT_NE(bar, nullptr);
    // window() is the top-level widget around the bar, so the pointer can still be used after
    // pages have opened and closed inside it.
    QWidget* history = bar->window();
    QWidget* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // Both the card and its subject are awaited, as the card may be shown before its text is
        // filled in.
        card = history->findChild<QWidget*>(QStringLiteral("campaignCard"));
        return card && card->isVisible() && showsAnywhere(card, QStringLiteral("Promo de mai"));
    })) << "the history lists the campaign";
    shoot(QStringLiteral("campagnes"));

    // Hides the fixture's method of the same name inside this test and compares the whole title
    // instead of its start.
    const auto waitForBar = [&](const QString& title) -> QLabel* {
        QLabel* found = nullptr;
        test::waitUntil([&] {
            for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("appBarTitle")))
                if (label->isVisible() && label->text() == title)
                    found = label;
            return found != nullptr;
        });
        return found;
    };

    // The unfinished campaign is offered again; this device never kept its
    // filters, and the composer says so.
    auto* resume = card->findChild<QAbstractButton*>(QStringLiteral("resumeButton"));
    // The imported campaign has 500 recipients, of which 300 are sent and 200 remain. That
    // remainder is why the card offers to go on.
    ASSERT_NE(resume, nullptr);
    resume->click();
    QLabel* composer = waitForBar(QStringLiteral("Nouvelle campagne"));
    ASSERT_NE(composer, nullptr) << "\"Reprendre l'envoi\" opens the composer";
    // Expected and not asserted: a missing notice fails the test, yet the detail, the new campaign
    // and the studio screens are still visited.
    EXPECT_TRUE(test::waitUntil(
        [&] { return showsAnywhere(composer->window(), QStringLiteral("Impossible de reprendre cette campagne ici")); }));
    shoot(QStringLiteral("composer-reprise"));
    backToHub(composer);

    // The card opens the campaign's detail.
    QTest::mouseClick(card->findChild<QWidget*>(QStringLiteral("campaignTitle")), Qt::LeftButton);
    QLabel* detail = waitForBar(QStringLiteral("Détail de la campagne"));
    ASSERT_NE(detail, nullptr) << "the card opens the detail";
    shoot(QStringLiteral("campagne-detail"));
    backToHub(detail);

    auto* add = history->findChild<QAbstractButton*>(QStringLiteral("newCampaignButton"));
    ASSERT_NE(add, nullptr);
    add->click();
    composer = waitForBar(QStringLiteral("Nouvelle campagne"));
    ASSERT_NE(composer, nullptr) << "\"Nouvelle\" opens the composer";
    shoot(QStringLiteral("composer"));
    backToHub(composer);
    // The composer has been left just above; this second step leaves the history itself, so the
    // rows below start from the hub.
    backToHub(bar);

    struct Row {
        const char* search;
        const char* title;
        const char* shown;
        const char* shot;
    };
    // These screens need no imported data: the expected texts belong to the forms themselves.
    const Row rows[] = {
        {"ecrire une annonce", "Écrire une annonce", "À dire absolument (facultatif)", "annonce"},
        {"studio image", "Studio image avec IA", "Ce que l'image montre", "studio-image"},
        {"studio video", "Studio vidéo avec IA", "Ambiance (facultatif)", "studio-video"},
        {"campagne par produit", "Campagne par produit acheté", "Produit ou service", "campagne-produit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        QLabel* screenBar = nullptr;
        openHubScreen(QString::fromUtf8(row.search), QString::fromUtf8(row.title), QString::fromUtf8(row.title),
                      screenBar);
        ASSERT_NE(screenBar, nullptr);
        EXPECT_TRUE(test::waitUntil(
            [&] { return showsAnywhere(screenBar->window(), QString::fromUtf8(row.shown)); }))
            << "the screen shows " << row.shown;
        shoot(QString::fromUtf8(row.shot));
        backToHub(screenBar);
    }
}

// The journals come first and the cash book last, since the book leads on to the drawer choice,
// the expense form and the review. The form is closed without being submitted, so the number of
// waiting requests stays at one.
TEST_F(ScreenFlows, TheCashBookItsJournalsAndItsApprovalsOpenOnTheWorkspacesEntries)
{
    // Two branches, an expense category, an expense, an income and an
    // exchange of this month, and an agent's expense waiting for approval.
    const QString hourAgo = earlierToday();
    // The raw string needs its json delimiter: the label of the exchange contains a closing
    // bracket followed by a quote, which would end a plain raw string there. The four documents
    // dated with %1 share one moment of today, so the screens that open on today or on this month
    // show them.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/cities/c1": {"name": "Nord"},
      "tenants/boutique/cities/c2": {"name": "Plateau"},
      "tenants/boutique/expenseCategories/k1": {"name": "Transport", "nature": "charge"},
      "tenants/boutique/cashEntries/e1": {"kind": "depense", "city": "Nord", "label": "Carburant du groupe",
                                           "category": "Transport", "beneficiary": "Station Total",
                                           "amountOut": 40, "deviseOut": "USD", "mode": 1, "modeLabel": "Cash",
                                           "byUid": "u1", "byName": "Awa", "at": {"$timestamp": "%1"}},
      "tenants/boutique/cashEntries/e2": {"kind": "entree", "city": "Plateau", "label": "Apport du gérant",
                                           "amountIn": 500, "deviseIn": "USD", "mode": 1, "modeLabel": "Cash",
                                           "byUid": "u1", "byName": "Awa", "at": {"$timestamp": "%1"}},
      "tenants/boutique/cashEntries/e3": {"kind": "change", "city": "Nord",
                                           "label": "Change USD -> CDF (multiplié par 2800.0)",
                                           "amountOut": 100, "deviseOut": "USD", "amountIn": 280000, "deviseIn": "CDF",
                                           "rate": 2800, "mode": 1, "modeLabel": "Cash",
                                           "byUid": "u1", "byName": "Awa", "at": {"$timestamp": "%1"}},
      "tenants/boutique/pendingExpenses/p1": {"status": "pending", "city": "Nord", "amount": 25, "devise": "USD",
                                               "category": "Fournitures", "motif": "Rames de papier",
                                               "beneficiary": "Librairie", "mode": 1, "modeLabel": "Cash",
                                               "byUid": "u2", "byName": "Moussa", "at": {"$timestamp": "%1"}}
    })json")
                        .arg(hourAgo));
    startAndSignIn();

    struct Row {
        const char* search;
        const char* title; // the hub row's and the screen's
        const char* shown; // a text the screen shows once loaded
        const char* shot;
    };
    // The exchange takes out 100 USD and brings in 100 * 2800 = 280000 CDF. Its journal shows the
    // rate with the thousands set apart, hence "taux 2 800".
    const Row rows[] = {
        {"depenses sorties", "Dépenses", "Carburant du groupe", "caisse-depenses"},
        {"entrees hors vente", "Entrées hors vente", "Apport du gérant", "caisse-entrees"},
        {"operations de change", "Opérations de change", "taux 2 800", "caisse-change"},
        {"budget des depenses", "Budget des dépenses", "Transport", "caisse-budget"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        QLabel* bar = nullptr;
        openHubScreen(QString::fromUtf8(row.search), QString::fromUtf8(row.title), QString::fromUtf8(row.title), bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QString::fromUtf8(row.shown)); }))
            << "the screen shows " << row.shown;
        shoot(QString::fromUtf8(row.shot));
        backToHub(bar);
    }

    // The cash book of every branch: the balances, the history, the
    // writing buttons and the administrator's options.
    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("tiroir"), QStringLiteral("Caisse"), QStringLiteral("Caisse - Toutes les succursales"),
                  bar);
    ASSERT_NE(bar, nullptr);
    // The cash screen's own widget is taken so that the searches below stay inside it and do not
    // find widgets of other pages.
    QWidget* book = bar->window()->findChild<QWidget*>(QStringLiteral("cashScreen"));
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(test::waitUntil([&] {
        // The balance card's name ends in its currency. The expense, the income and the exchange
        // all move USD, so this card has something to show.
        return book->findChild<QWidget*>(QStringLiteral("cashCard_USD")) && showsAnywhere(book, QStringLiteral("Carburant du groupe"));
    })) << "the balances and the history show the month's entries";
    shoot(QStringLiteral("caisse"));

    // "Dépense" asks for the drawer, then opens the expense form.
    book->findChild<QAbstractButton*>(QStringLiteral("cashDepense"))->click();
    // Returns the named widget and not the sheet around it, which is why the sheet is reached
    // through window() further down.
    const auto visibleSheet = [](const QString& name) -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QWidget* found = top->objectName() == name ? top : top->findChild<QWidget*>(name);
            if (found && found->isVisible())
                return found;
        }
        return nullptr;
    };
    QWidget* drawers = nullptr;
    // The workspace has two branches and the book covers both, so a drawer has to be chosen before
    // an expense can be written.
    ASSERT_TRUE(test::waitUntil([&] { return (drawers = visibleSheet(QStringLiteral("cashBranchSheet"))) != nullptr; }));
    EXPECT_TRUE(showsAnywhere(drawers, QStringLiteral("Dans quelle caisse ?")));
    shoot(QStringLiteral("caisse-quelle-caisse"));
    // Takes the first row found; the steps that follow do not depend on which of the two branches
    // it is.
    drawers->findChild<QAbstractButton*>(QStringLiteral("cashBranchRow"))->click();
    QWidget* form = nullptr;
    // The form is recognised by its submit button: form points to that button, and form->window()
    // is the sheet that holds it.
    ASSERT_TRUE(test::waitUntil([&] { return (form = visibleSheet(QStringLiteral("cashSubmit"))) != nullptr; }))
        << "the expense form opens";
    EXPECT_TRUE(showsAnywhere(form->window(), QStringLiteral("Nouvelle dépense")));
    shoot(QStringLiteral("caisse-depense"));
    form->window()->close();
    ASSERT_TRUE(test::waitUntil([&] { return visibleSheet(QStringLiteral("cashSubmit")) == nullptr; }));

    // The options lead to the expenses waiting for approval.
    auto* options = book->findChild<QToolButton*>(QStringLiteral("cashOptions"));
    ASSERT_NE(options, nullptr);
    // The menu is filled as it opens, with the live count of waiting requests.
    QAction* attente = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        // Emitting the signal by hand fills the menu again without showing it, so each poll sees
        // the latest count. The pointer is cleared first, because the action from the previous
        // filling may no longer exist.
        emit options->menu()->aboutToShow();
        attente = nullptr;
        for (QAction* action : options->menu()->actions())
            if (action->objectName() == QStringLiteral("attente"))
                attente = action;
        // This entry is a QWidgetAction: its words are in labels of its widget, so the action's
        // own text would not show the count.
        const auto* line = attente ? qobject_cast<QWidgetAction*>(attente) : nullptr;
        if (!line)
            return false;
        for (const QLabel* label : line->defaultWidget()->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("1 dépense(s) en attente"))
                return true;
        return false;
    }));
    ASSERT_NE(attente, nullptr);
    attente->trigger();
    QLabel* review = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("appBarTitle")))
            if (label->isVisible() && label->text() == QStringLiteral("Dépenses à valider"))
                review = label;
        return review != nullptr;
    })) << "the options open the review screen";
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(review->window(), QStringLiteral("Rames de papier")); }));
    shoot(QStringLiteral("depenses-a-valider"));
    // Two steps back, in the reverse order of opening: first the review screen, then the cash
    // book.
    backToHub(review);
    backToHub(bar);
}

// Stays with the first view of the stock screen; the longer test on the stock journal goes into
// its tabs, sheets and reports.
TEST_F(ScreenFlows, TheStockScreenOpensFromTheHubOnABranchsLevels)
{
    // Stock managed, one branch with one product in stock.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/cities/c1": {"name": "Nord"},
      "tenants/boutique/automations/stock": {"enabled": true},
      "tenants/boutique/catalog/item1": {"nature": "produit", "name": "Terminal TPE-100", "devise": "USD",
                                          "pv": 349.9, "pa": 260, "active": true},
      "tenants/boutique/stockLevels/c1_item1": {"cityId": "c1", "productId": "item1",
                                                 "productName": "Terminal TPE-100", "devise": "USD",
                                                 "qteInit": 10, "entrees": 5, "sorties": 3, "qte": 12}
    })json"));
    startAndSignIn();

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("inventaire"), QStringLiteral("Stock et inventaire"),
                  QStringLiteral("Stock et inventaire"), bar);
    ASSERT_NE(bar, nullptr);
    // The level holds its own copy of the product's name. Its figures agree with one another: 10
    // at the start, 5 in and 3 out give 12.
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("Terminal TPE-100")); }))
        << "the levels of the branch show the product";
    shoot(QStringLiteral("stock"));
    backToHub(bar);
}

TEST_F(ScreenFlows, TheVatReportOpensFromTheHubAndTheInterventionsFromTheMenu)
{
    // A sale of this month charged 18 % VAT, and a technician's visit.
    const QString hourAgo = earlierToday();
    // The sale carries one line at 100 USD with 18 % VAT, and its paid and due amounts both hold
    // the price with the tax added, so nothing is left owing.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/cities/c1": {"name": "Nord"},
      "tenants/boutique/operations/op1": {"kind": "sale", "city": "Nord", "devise": "USD", "paid": 118, "due": 118,
                                           "invoiceNumber": "F1700000000", "userUid": "u1", "userName": "Awa",
                                           "contactName": "Moussa Ndiaye", "createdAt": {"$timestamp": "%1"},
                                           "lines": [{"productId": "item1", "name": "Terminal TPE-100",
                                                      "nature": "produit", "devise": "USD", "pv": 100, "qte": 1,
                                                      "tvaPercent": 18}]},
      "tenants/boutique/interventions/i1": {"conversationId": "221770000001", "clientName": "Moussa Ndiaye",
                                             "phone": "221770000001", "mode": "site",
                                             "description": "Pose du terminal et formation de la caissière",
                                             "byUid": "u1", "byName": "Awa", "at": {"$timestamp": "%1"}}
    })json")
                        .arg(hourAgo));
    startAndSignIn();

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("tva"), QStringLiteral("Rapport de TVA"), QStringLiteral("Rapport de TVA"), bar);
    ASSERT_NE(bar, nullptr);
    // 118 is the price with VAT, 100 + 18; the line itself stores just the price and the rate.
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("118")); }))
        << "the month's sale is in the report with its VAT";
    shoot(QStringLiteral("tva-report"));
    backToHub(bar);

    // The navigation menu of the bar opens the team's interventions.
    QToolButton* inboxTab = window.findChild<QToolButton*>(QStringLiteral("tab_chat"));
    ASSERT_NE(inboxTab, nullptr);
    // The inbox has to be in front, because triggerNavEntry looks for a visible menu button and
    // the hub was shown last.
    inboxTab->click();
    // The message on failure is the number of such buttons, hidden ones included: 0 means that
    // none was built, a higher number that none was on show.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QToolButton* button : window.findChildren<QToolButton*>(QStringLiteral("inboxMenuButton")))
            if (button->isVisible())
                return true;
        return false;
    })) << window.findChildren<QToolButton*>(QStringLiteral("inboxMenuButton")).size();
    ASSERT_TRUE(triggerNavEntry(window, QStringLiteral("interventions")));
    QLabel* interventions = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("appBarTitle")))
            if (label->isVisible() && label->text() == QStringLiteral("Interventions"))
                interventions = label;
        return interventions != nullptr;
    }));
    // The visit is recognised by the first words of its description, while the imported text goes
    // on after them.
    EXPECT_TRUE(test::waitUntil(
        [&] { return showsAnywhere(interventions->window(), QStringLiteral("Pose du terminal")); }));
    shoot(QStringLiteral("interventions"));
}

// Visits the sale from four sides: the counter, the list of collections, the payment and delivery
// sheets, and the conversation. The cart, the forms and the sheets are left without being
// submitted, so the invoice keeps its unpaid part from one step to the next.
TEST_F(ScreenFlows, TheCounterSaleTheOperationSheetAndTheCollectionsOpenOnTheWorkspacesSales)
{
    // One product in the catalogue, an invoice still owed and a conversation.
    const QString hourAgo = earlierToday();
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/cities/c1": {"name": "Nord"},
      "tenants/boutique/catalog/item1": {"nature": "produit", "name": "Terminal TPE-100", "devise": "USD",
                                          "pv": 349.9, "pa": 260, "active": true},
      "tenants/boutique/operations/op1": {"kind": "invoice", "city": "Nord", "devise": "USD", "paid": 100,
                                           "due": 349.9, "invoiceNumber": "F1700000000", "userUid": "u1",
                                           "userName": "Awa", "contactName": "Moussa Ndiaye",
                                           "phone": "221770000001", "delivered": false,
                                           "client": {"entreprise": "Quincaillerie Ndiaye"},
                                           "createdAt": {"$timestamp": "%1"},
                                           "lines": [{"productId": "item1", "name": "Terminal TPE-100",
                                                      "nature": "produit", "devise": "USD", "pv": 349.9, "qte": 1}]}
    })json")
                        .arg(hourAgo));
    importOneConversation();
    startAndSignIn();

    // The counter sale: the article found by its name goes into the cart.
    openHubRow(QStringLiteral("comptoir"), QStringLiteral("Vente au comptoir"));
    // The hub row says "Vente au comptoir" while the bar is only known to start with "Vente".
    // openHubScreen compares whole titles, so the row and the bar are handled in two steps here.
    QLabel* saleBar = waitForBar(QStringLiteral("Vente"));
    ASSERT_NE(saleBar, nullptr) << "the hub row opens the counter sale";
    QLineEdit* search = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The named widget is a frame around the line edit. Waiting until the field is enabled
        // keeps the first keys from being lost.
        QWidget* field = visibleNamed(QStringLiteral("saleSearch"));
        search = field ? field->findChild<QLineEdit*>() : nullptr;
        return search && search->isEnabled();
    }));
    // Keys are sent one by one, because setText would not emit the signal that a QLineEdit
    // reserves for edits made by the user.
    QTest::keyClicks(search, QStringLiteral("Terminal"));
    QPushButton* result = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        result = qobject_cast<QPushButton*>(visibleNamed(QStringLiteral("saleResult")));
        return result != nullptr;
    })) << "the catalogue answers the search";
    result->click();
    // The 0 at the end of the name is the line's position, so this is the first article of the
    // cart.
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("saleLine0")) != nullptr; }))
        << "the article is in the cart";
    shoot(QStringLiteral("sale"));
    backToHub(saleBar);

    // "Encaissements" lists the invoice; a tap opens its detail.
    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("encaissements"), QStringLiteral("Encaissements"), QStringLiteral("Encaissements"),
                  bar);
    ASSERT_NE(bar, nullptr);
    QAbstractItemView* list = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        list = qobject_cast<QAbstractItemView*>(visibleNamed(QStringLiteral("operationsList")));
        // Exactly one row: the conversation imported beside the invoice does not count as an
        // operation.
        return list && list->model() && list->model()->rowCount() == 1;
    })) << "the period's invoice is listed";
    shoot(QStringLiteral("collections"));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 120, row.center().y()));
    // The invoice has 100 paid out of 349.9, so 349.9 - 100 = 249.9 is left for the sheet to show.
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Reste à payer")); }))
        << "the detail sheet shows what is still owed";
    shoot(QStringLiteral("operation-detail"));
    // The sheet stands over the list, and the next click is aimed at the list's own viewport, so
    // the sheet has to go first.
    closeVisibleSheets();

    // The row's quick action collects a payment.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 12 - 36 - 75, row.center().y()));
    // The click just sent was aimed by offsets from the row's right edge. A change in the row's
    // layout moves the target, and the offsets have to follow.
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("paymentForm")) != nullptr; }))
        << "\"Encaisser\" opens the payment form";
    shoot(QStringLiteral("payment-collection"));
    closeVisibleSheets();

    // Its options menu sends the document again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 12 - 18, row.center().y()));
    QAction* again = nullptr;
    // A menu is a top-level widget of its own, so it is not searched for below the list. The entry
    // is recognised by the key stored as its data and not by its label.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()
                                                         && menu->objectName() == QStringLiteral("operationMenu"))
                for (QAction* action : menu->actions())
                    if (action->data().toString() == QStringLiteral("remettre"))
                        again = action;
        return again != nullptr;
    }));
    // The pointer was taken from the open menu, so the action is used at once, before the menu can
    // be closed or filled again.
    again->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("documentDelivery")) != nullptr; }))
        << "the delivery sheet opens";
    shoot(QStringLiteral("delivery-sheet"));
    closeVisibleSheets();
    backToHub(bar);

    // The conversation's menu opens the operation sheet for that client.
    QToolButton* chats = window.findChild<QToolButton*>(QStringLiteral("tab_chat"));
    ASSERT_NE(chats, nullptr);
    chats->click();
    QAbstractItemView* inbox = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = qobject_cast<QAbstractItemView*>(visibleNamed(QStringLiteral("inboxList")));
        return inbox && inbox->model() && inbox->model()->rowCount() >= 1;
    }));
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {},
                      inbox->visualRect(inbox->model()->index(0, 0)).center());
    QWidget* more = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The button and the menu it opens share this object name. Before the click the button is
        // the visible one; afterwards the menu is found by asking for the QMenu type.
        more = visibleNamed(QStringLiteral("conversationMenu"));
        return more != nullptr;
    }));
    qobject_cast<QAbstractButton*>(more)->click();
    QAction* operation = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QMenu* menu : window.findChildren<QMenu*>(QStringLiteral("conversationMenu")))
            if (menu->isVisible())
                operation = menu->findChild<QAction*>(QStringLiteral("menu_operation"));
        return operation != nullptr;
    })) << "the menu offers to collect";
    operation->trigger();
    // trigger() runs the action without closing the menu as a click would. Left open, the menu
    // would stay over the form and hold the mouse.
    for (QMenu* menu : window.findChildren<QMenu*>(QStringLiteral("conversationMenu")))
        menu->close();
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("operationForm")) != nullptr; }))
        << "the operation sheet opens for the conversation";
    shoot(QStringLiteral("operation-sheet"));
    closeVisibleSheets();
}

// Uses the ways out of the stock screen in turn: a product's row, the tabs and the options menu.
// The stock screen itself is not left before the end, so bar stays the one found at the start.
TEST_F(ScreenFlows, TheStockJournalSheetsReportsAndInventoriesOpenFromTheStockScreen)
{
    // Stock managed in one branch: a level, an entry in the journal, an
    // agent's share and an agent's entry waiting for approval.
    const QString hourAgo = earlierToday();
    // The level, the moves, the agent's share, the inventory and the waiting entry refer to one
    // branch and one product through the ids c1 and item1; the level's document id joins the two.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/cities/c1": {"name": "Nord"},
      "tenants/boutique/automations/stock": {"enabled": true, "entryNeedsApproval": true},
      "tenants/boutique/catalog/item1": {"nature": "produit", "name": "Terminal TPE-100", "devise": "USD",
                                          "pv": 349.9, "pa": 260, "active": true},
      "tenants/boutique/stockLevels/c1_item1": {"cityId": "c1", "productId": "item1",
                                                 "productName": "Terminal TPE-100", "devise": "USD",
                                                 "qteInit": 10, "entrees": 5, "sorties": 3, "qte": 12},
      "tenants/boutique/stockMoves/m1": {"type": "entree", "cityId": "c1", "cityName": "Nord", "productId": "item1",
                                          "productName": "Terminal TPE-100", "qte": 5, "newQte": 15,
                                          "motif": "Arrivage du fournisseur", "byName": "Awa",
                                          "at": {"$timestamp": "%1"}},
      "tenants/boutique/stockAgents/a1": {"uid": "u2", "userName": "Moussa", "cityId": "c1", "cityName": "Nord",
                                           "productId": "item1", "productName": "Terminal TPE-100", "qte": 2,
                                           "entrees": 2},
      "tenants/boutique/stockMoves/m2": {"type": "affectation", "cityId": "c1", "cityName": "Nord",
                                          "productId": "item1", "productName": "Terminal TPE-100", "qte": 2,
                                          "newQte": 12, "agentUid": "u2", "agentName": "Moussa", "byName": "Awa",
                                          "motif": "Tournée du marché", "at": {"$timestamp": "%1"}},
      "tenants/boutique/inventories/inv1": {"label": "Inventaire de fin d'année", "cityId": "c1", "cityName": "Nord",
                                             "status": "en_cours", "lignes": 1, "byName": "Awa",
                                             "at": {"$timestamp": "%1"}},
      "tenants/boutique/inventories/inv1/lines/item1": {"productId": "item1", "name": "Terminal TPE-100",
                                                         "theorique": 12},
      "tenants/boutique/stockPendingEntries/p1": {"status": "pending", "cityId": "c1", "cityName": "Nord",
                                            "motif": "Retour client", "byName": "Moussa", "at": {"$timestamp": "%1"},
                                            "lines": [{"productId": "item1", "name": "Terminal TPE-100", "qte": 1}]}
    })json")
                        .arg(hourAgo));
    startAndSignIn();

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("inventaire"), QStringLiteral("Stock et inventaire"),
                  QStringLiteral("Stock et inventaire"), bar);
    ASSERT_NE(bar, nullptr);
    QWidget* row = nullptr;
    // The row is awaited as a widget and not read from a list model, because these rows are
    // widgets with a name of their own.
    ASSERT_TRUE(test::waitUntil([&] {
        row = visibleNamed(QStringLiteral("stockRow"));
        return row != nullptr;
    }));

    // A product's row opens the move sheet.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("stockMoveSheet")) != nullptr; }))
        << "the move sheet opens on the product";
    shoot(QStringLiteral("stock-move-sheet"));
    auto* statementButton = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("stockMoveStatement")));
    ASSERT_NE(statementButton, nullptr);
    statementButton->click();
    // Statements of a product and of an agent have the same kind of title: "Relevé", a dash, then
    // the name of either.
    QLabel* productStatement = waitForBar(QStringLiteral("Relevé — Terminal TPE-100"));
    ASSERT_NE(productStatement, nullptr) << "\"Relevé\" opens the product's statement";
    EXPECT_TRUE(test::waitUntil(
        [&] { return showsAnywhere(productStatement->window(), QStringLiteral("Arrivage du fournisseur")); }));
    shoot(QStringLiteral("stock-product-statement"));
    // The statement was opened from the move sheet. The page is left first, and the sheet is
    // closed after it.
    backToHub(productStatement);
    closeVisibleSheets();

    // The journal tab lists the entry.
    auto* tabs = qobject_cast<QTabBar*>(visibleNamed(QStringLiteral("stockTabs")));
    ASSERT_NE(tabs, nullptr);
    // The tabs are chosen by position: 2 is the journal, 1 holds the agents' shares, and 0 is the
    // tab the screen is put back on afterwards.
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("Arrivage du fournisseur")); }))
        << "the journal shows the entry";
    shoot(QStringLiteral("stock-journal"));
    tabs->setCurrentIndex(1);
    QWidget* share = nullptr;
    // The share is awaited after the change of tab, since its widget becomes visible when its tab
    // is in front.
    ASSERT_TRUE(test::waitUntil([&] {
        share = visibleNamed(QStringLiteral("stockShare"));
        return share != nullptr;
    }));
    QTest::mouseClick(share, Qt::LeftButton, {}, QPoint(60, share->height() / 2));
    QLabel* statement = waitForBar(QStringLiteral("Relevé — Moussa"));
    ASSERT_NE(statement, nullptr) << "an agent's share opens the agent's statement";
    shoot(QStringLiteral("stock-agent-statement"));
    backToHub(statement);
    tabs->setCurrentIndex(0);

    // Each entry of the options menu opens its screen, and comes back.
    const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("rapport"), QStringLiteral("Rapport de stock")},
        {QStringLiteral("agents"), QStringLiteral("Situation des agents")},
        {QStringLiteral("attente"), QStringLiteral("Entrées à valider")},
        {QStringLiteral("controle"), QStringLiteral("Contrôle du stock")},
        {QStringLiteral("inventaire"), QStringLiteral("Inventaires")},
    };
    // Each pair holds the key of a menu entry and the title its screen must start with; the key
    // also ends the picture's name. The inventory entry goes one level deeper, into a count, and
    // comes back from it before the list is left.
    for (const auto& [key, title] : entries) {
        // The button is searched for on each turn, because the screen was covered by another page
        // and the pictures have changed the window's width since.
        auto* options = qobject_cast<QToolButton*>(visibleNamed(QStringLiteral("stockOptions")));
        ASSERT_TRUE(pickFromMenu(options, key)) << key.toStdString();
        QLabel* page = waitForBar(title);
        ASSERT_NE(page, nullptr) << title.toStdString();
        settleBeforePicture(500);
        shoot(QStringLiteral("stock-") + key);
        if (key == QStringLiteral("inventaire")) {
            QWidget* tile = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                tile = visibleNamed(QStringLiteral("inventoryTile"));
                return tile != nullptr;
            }));
            QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(60, tile->height() / 2));
            // Asks for the exact title: the list behind the count is called "Inventaires", which
            // begins with the same word and would be accepted as a prefix.
            QLabel* count = waitForBar(QStringLiteral("Inventaire"), true);
            ASSERT_NE(count, nullptr) << "an inventory opens its count";
            EXPECT_TRUE(test::waitUntil(
                [&] { return showsAnywhere(count->window(), QStringLiteral("Terminal TPE-100")); }));
            shoot(QStringLiteral("stock-inventory-count"));
            backToHub(count);
        }
        backToHub(page);
    }
    // The settings open as a sheet without a bar of their own, so they cannot go through the loop
    // above, which waits for a bar.
    auto* options = qobject_cast<QToolButton*>(visibleNamed(QStringLiteral("stockOptions")));
    ASSERT_TRUE(pickFromMenu(options, QStringLiteral("reglages")));
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("stockSettingsSheet")) != nullptr; }))
        << "the settings sheet opens";
    shoot(QStringLiteral("stock-settings"));
    closeVisibleSheets();
}

// Draws on two sources: the debts come from a fake functions server, the proforma and the supplier
// from imported documents. The purchase order is opened empty in its editor and not saved.
TEST_F(ScreenFlows, TheDebtsTheTradeDocumentsAndTheSuppliersOpenFromTheHub)
{
    // The workspace's server answers the debts; a proforma and a supplier
    // are stored.
    test::FakeFunctionsServer functions;
    // The server's answer gives dates as milliseconds since 1970, unlike the ISO text used in the
    // imports.
    const qint64 weekAgo = QDateTime::currentDateTimeUtc().addDays(-7).toMSecsSinceEpoch();
    // weekAgo is captured by value, so repeated requests get the same answer however often the
    // screens ask.
    functions.on(QStringLiteral("listDebts"), [weekAgo](const test::FakeFunctionsServer::Request&) {
        // The same remainder, 349.9 - 100 = 249.9 USD, serves the invoice, the client and the
        // totals. With a single invoice the three levels have to agree.
        const QVariantMap owed{{QStringLiteral("USD"), 249.9}};
        const QVariantMap invoice{{QStringLiteral("id"), QStringLiteral("op1")},
                                  {QStringLiteral("invoiceNumber"), QStringLiteral("F1700000000")},
                                  {QStringLiteral("createdAt"), weekAgo},
                                  {QStringLiteral("totals"), QVariantMap{{QStringLiteral("USD"), 349.9}}},
                                  {QStringLiteral("paid"), QVariantMap{{QStringLiteral("USD"), 100}}},
                                  {QStringLiteral("reste"), owed}};
        const QVariantMap client{{QStringLiteral("conversationId"), QStringLiteral("221770000001")},
                                 {QStringLiteral("contactName"), QStringLiteral("Moussa Ndiaye")},
                                 {QStringLiteral("entreprise"), QStringLiteral("Quincaillerie Ndiaye")},
                                 {QStringLiteral("phone"), QStringLiteral("221770000001")},
                                 {QStringLiteral("city"), QStringLiteral("Nord")},
                                 {QStringLiteral("factures"), QVariantList{invoice}},
                                 {QStringLiteral("du"), QVariantMap{{QStringLiteral("USD"), 349.9}}},
                                 {QStringLiteral("paye"), QVariantMap{{QStringLiteral("USD"), 100}}},
                                 {QStringLiteral("reste"), owed}};
        return test::FakeFunctionsServer::Reply::ok(QVariantMap{
            {QStringLiteral("clients"), QVariantList{client}},
            {QStringLiteral("totaux"), QVariantMap{{QStringLiteral("du"), QVariantMap{{QStringLiteral("USD"), 349.9}}},
                                                   {QStringLiteral("paye"), QVariantMap{{QStringLiteral("USD"), 100}}},
                                                   {QStringLiteral("reste"), owed}}}});
    });
    // Set before the library starts, so that its start-up finds the fake server in place of its
    // usual one.
    qputenv("ZERYA_FUNCTIONS_HOST", functions.url().toUtf8());
    const QString dayAgo = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate);
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/proformas/pf1": {"number": "PF-2026-0007", "partyName": "Quincaillerie Ndiaye",
                                         "partyPhone": "221770000001", "byName": "Awa", "byUid": "u1",
                                         "createdAt": {"$timestamp": "%1"},
                                         "lines": [{"productId": "item1", "name": "Terminal TPE-100", "qte": 2,
                                                    "price": 349.9, "total": 699.8, "devise": "USD"}]},
      "tenants/boutique/suppliers/s1": {"name": "Grossiste du Port", "phone": "221770000009",
                                        "email": "ventes@grossiste.sn", "address": "Zone portuaire"}
    })json")
                        .arg(dayAgo));
    startAndSignIn();
    // The environment belongs to the process. Removing the variable keeps a later test from
    // starting on the address of a server that stops with this test.
    qunsetenv("ZERYA_FUNCTIONS_HOST");

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("dette"), QStringLiteral("Dettes clients"), QStringLiteral("Dettes clients"), bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("Quincaillerie Ndiaye")); }))
        << "the debtor answered by the server is listed";
    shoot(QStringLiteral("debts"));
    QWidget* card = visibleNamed(QStringLiteral("debtorCard"));
    ASSERT_NE(card, nullptr);
    // The middle of the card's height, near its left edge: the click is meant for the card itself
    // and not for a control that may stand on its right.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, card->height() / 2));
    // The debtor's page carries the company's name, although the answer names a contact person as
    // well.
    QLabel* debtor = waitForBar(QStringLiteral("Quincaillerie Ndiaye"));
    ASSERT_NE(debtor, nullptr) << "a debtor's card opens the debtor";
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(debtor->window(), QStringLiteral("F1700000000")); }));
    shoot(QStringLiteral("debtor"));
    // The lambda passes on the fixture's shoot, which a function outside the class cannot call by
    // itself.
    shootSheetFrom(QStringLiteral("debtorSettle"), [this](const QString& n) { shoot(n); }, QStringLiteral("debt-settle"));
    shootSheetFrom(QStringLiteral("debtorRemind"), [this](const QString& n) { shoot(n); }, QStringLiteral("debt-remind"));
    backToHub(debtor);
    backToHub(bar);

    openHubScreen(QStringLiteral("proforma"), QStringLiteral("Factures proforma"), QStringLiteral("Factures proforma"),
                  bar);
    ASSERT_NE(bar, nullptr);
    // The proforma is recognised by its number. Its stored total agrees with its line: 2 * 349.9 =
    // 699.8.
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("PF-2026-0007")); }))
        << "the stored proforma is listed";
    shoot(QStringLiteral("proformas"));
    backToHub(bar);

    // A purchase order is written in its editor.
    openHubScreen(QStringLiteral("commande"), QStringLiteral("Bons de commande"), QStringLiteral("Bons de commande"),
                  bar);
    ASSERT_NE(bar, nullptr);
    QPushButton* add = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The button is awaited, as it may be added to the page after the bar is already on show.
        add = qobject_cast<QPushButton*>(visibleNamed(QStringLiteral("tradeDocsNew")));
        return add != nullptr;
    }));
    add->click();
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("tradeDocEditor")) != nullptr; }))
        << "\"Nouveau bon\" opens the editor";
    settleBeforePicture(500);
    shoot(QStringLiteral("purchase-order-editor"));
    // Picks the visible back button that lies inside the editor. The editor is searched for again
    // on each turn, because the click may already have closed it, and a null pointer must not be
    // followed.
    for (QToolButton* back : window.findChildren<QToolButton*>(QStringLiteral("appBarBack")))
        if (back->isVisible() && visibleNamed(QStringLiteral("tradeDocEditor"))
            && visibleNamed(QStringLiteral("tradeDocEditor"))->isAncestorOf(back))
            back->click();
    // Dismisses a dialog that may be standing over the editor after the way back, then waits until
    // the editor is gone, so the next step acts on the list.
    closeVisibleSheets();
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("tradeDocEditor")) == nullptr; }));
    backToHub(bar);

    openHubScreen(QStringLiteral("fournisseur"), QStringLiteral("Fournisseurs"), QStringLiteral("Fournisseurs"), bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("Grossiste du Port")); }))
        << "the supplier is listed";
    shoot(QStringLiteral("suppliers"));
    backToHub(bar);
}

// Shows the contracts first and their templates second. The contract repeats the template's name
// as text, so "Contrat de maintenance" belongs to documents of both kinds.
TEST_F(ScreenFlows, TheContractsAndTheirTemplatesOpenFromTheHub)
{
    const QString dayAgo = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate);
    // deltaJson is JSON text stored inside JSON: its quotes are escaped, and the doubled backslash
    // leaves an escaped line feed for the inner document once the outer one has been read.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/contractTemplates/t1": {"name": "Contrat de maintenance", "withHeader": true,
                                                "deltaJson": "[{\"insert\":\"Entre les soussignés {{client}} et la boutique.\\n\"}]",
                                                "createdAt": {"$timestamp": "%1"}},
      "tenants/boutique/contracts/k1": {"number": "CT-2026-0003", "templateName": "Contrat de maintenance",
                                        "clientName": "Quincaillerie Ndiaye", "clientPhone": "221770000001",
                                        "status": "sent", "byName": "Awa", "byUid": "u1", "city": "Nord",
                                        "createdAt": {"$timestamp": "%1"}}
    })json")
                        .arg(dayAgo));
    startAndSignIn();

    QLabel* bar = nullptr;
    // The word "signature" does not occur in the title "Contrats", so the hub's search has to look
    // at more than the titles.
    openHubScreen(QStringLiteral("signature"), QStringLiteral("Contrats"), QStringLiteral("Contrats"), bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("Quincaillerie Ndiaye")); }))
        << "the sent contract is listed";
    shoot(QStringLiteral("contracts"));
    backToHub(bar);

    openHubScreen(QStringLiteral("redaction"), QStringLiteral("Modèles de contrat"),
                  QStringLiteral("Modèles de contrat"), bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("Contrat de maintenance")); }));
    shoot(QStringLiteral("contract-templates"));
    auto* add = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("contractTemplatesNew")));
    ASSERT_NE(add, nullptr);
    add->click();
    // The start of the title is enough here; the editor is opened for a template that has not been
    // saved yet.
    QLabel* editor = waitForBar(QStringLiteral("Nouveau modèle"));
    ASSERT_NE(editor, nullptr) << "\"Nouveau\" opens the template editor";
    settleBeforePicture(500);
    shoot(QStringLiteral("contract-template-editor"));
    backToHub(editor);
    // The options menu holds the stamp and signature settings.
    auto* options = qobject_cast<QToolButton*>(visibleNamed(QStringLiteral("contractTemplatesOptions")));
    // The button and its menu are checked together, since the next line goes straight through the
    // menu pointer.
    ASSERT_TRUE(options && options->menu());
    // The entry is looked up inside the menu object by its name, which works without opening the
    // menu.
    auto* stamp = options->menu()->findChild<QAction*>(QStringLiteral("contractTemplatesSettings"));
    ASSERT_NE(stamp, nullptr);
    stamp->trigger();
    // The sheet is recognised just by being a visible dialog; nothing opened earlier in this test
    // leaves one behind.
    ASSERT_TRUE(test::waitUntil([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top) && top->isVisible())
                return true;
        return false;
    })) << "the settings sheet opens";
    settleBeforePicture(800);
    shoot(QStringLiteral("contract-settings"));
    closeVisibleSheets();
    backToHub(bar);
}

// Goes down from the dashboard to the list and to one subscriber, comes back up through the same
// screens, then takes the two entries of the dashboard's menu.
TEST_F(ScreenFlows, TheSubscribersDashboardListDetailAndOfferOpenFromTheHub)
{
    const QString monthAgo = QDateTime::currentDateTimeUtc().addDays(-30).toString(Qt::ISODate);
    // The subscriber refers to its plan through formuleId, and the payment refers to the
    // subscriber through abonneId. The subscriber's paid total, 25, equals that one payment.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/aboFormules/f1": {"nom": "Maintenance mensuelle", "mode": "fixe", "periodicite": "mois",
                                          "montantFixe": 25, "devise": "USD", "actif": true},
      "tenants/boutique/abonnes/a1": {"nom": "Quincaillerie Ndiaye", "telephone": "221770000001",
                                      "formuleId": "f1", "ville": "Nord", "devise": "USD", "actif": true,
                                      "debut": {"$timestamp": "%1"}, "totalPresta": 0, "totalPaye": 25},
      "tenants/boutique/aboPaiements/p1": {"abonneId": "a1", "abonneNom": "Quincaillerie Ndiaye", "montant": 25,
                                           "devise": "USD", "mode": "Cash", "agentNom": "Awa", "ville": "Nord",
                                           "at": {"$timestamp": "%2"}}
    })json")
                        .arg(monthAgo, QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate)));
    startAndSignIn();

    QLabel* bar = nullptr;
    // The hub row's title is longer than the screen's, so the two are passed separately.
    openHubScreen(QStringLiteral("abonnement"), QStringLiteral("Abonnements et abonnés"), QStringLiteral("Abonnements"),
                  bar);
    ASSERT_NE(bar, nullptr);
    QWidget* tile = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        tile = visibleNamed(QStringLiteral("abonnementsTuileAbonnes"));
        return tile != nullptr;
    })) << "the dashboard shows its tiles";
    settleBeforePicture(800);
    shoot(QStringLiteral("subscribers-dashboard"));

    // The subscribers' tile opens the list; a row opens the subscriber.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, tile->height() / 2));
    QWidget* row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The row's object name ends in the id of the subscriber's document, a1, so the test picks
        // exactly that subscriber.
        row = visibleNamed(QStringLiteral("abonneLigne_a1"));
        return row != nullptr;
    })) << "the list shows the subscriber";
    shoot(QStringLiteral("subscribers-list"));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
    QLabel* detail = waitForBar(QStringLiteral("Abonné"), true);
    ASSERT_NE(detail, nullptr) << "a row opens the subscriber's page";
    EXPECT_TRUE(test::waitUntil(
        [&] { return showsAnywhere(detail->window(), QStringLiteral("Quincaillerie Ndiaye")); }));
    shoot(QStringLiteral("subscriber-detail"));
    // Passed to the three calls below. Each of them closes its sheet before the next begins, which
    // matters because the helper takes any visible dialog for the sheet it has just asked for.
    const auto picture = [this](const QString& n) { shoot(n); };
    shootSheetFrom(QStringLiteral("abonneDetailEncaisser"), picture, QStringLiteral("subscriber-payment"));
    shootSheetFrom(QStringLiteral("abonneDetailFacture"), picture, QStringLiteral("subscriber-invoice"));
    shootSheetFrom(QStringLiteral("abonneDetailModifier"), picture, QStringLiteral("subscriber-form"));
    backToHub(detail);
    // The list has to be on show again before its own back button can be found, hence the wait
    // between the two steps back.
    QLabel* list = waitForBar(QStringLiteral("Tous les abonnés"));
    ASSERT_NE(list, nullptr);
    backToHub(list);

    // The dashboard's menu: the offer (plans and services) and the settings.
    auto* menu = qobject_cast<QToolButton*>(visibleNamed(QStringLiteral("abonnementsMenu")));
    ASSERT_TRUE(menu && menu->menu());
    // Reads the menu's entries by their label without opening the menu. Null for an unknown label
    // is checked by an assertion before the entry is triggered.
    const auto action = [&](const QString& text) -> QAction* {
        for (QAction* a : menu->menu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    ASSERT_NE(action(QStringLiteral("Formules et services")), nullptr);
    action(QStringLiteral("Formules et services"))->trigger();
    QLabel* offer = waitForBar(QStringLiteral("Offre d'abonnement"));
    ASSERT_NE(offer, nullptr) << "the offer screen opens";
    EXPECT_TRUE(test::waitUntil(
        [&] { return showsAnywhere(offer->window(), QStringLiteral("Maintenance mensuelle")); }));
    shoot(QStringLiteral("subscriber-offer"));
    backToHub(offer);
    ASSERT_NE(action(QStringLiteral("Réglages et modèles")), nullptr);
    action(QStringLiteral("Réglages et modèles"))->trigger();
    ASSERT_TRUE(test::waitUntil([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top) && top->isVisible())
                return true;
        return false;
    })) << "the settings sheet opens";
    settleBeforePicture(800);
    shoot(QStringLiteral("subscriber-settings"));
    closeVisibleSheets();
}

// The ad rows of the hub need the workspace's WhatsApp channel for the
// welcome and routing rules.
class AdScreenFlows : public ScreenFlows {
protected:
    // Done in the constructor because SetUp creates the workspace with these modules; an
    // assignment in a test's body would come too late.
    AdScreenFlows() { workspaceModules = QStringLiteral("whatsapp"); }
};

// Follows one ad through its contact, its campaign and its cost, then opens the two screens of
// rules. For those it is enough that the buttons for adding a rule are offered, so nothing is
// written.
TEST_F(AdScreenFlows, TheReceivedAdsTheirProfitabilityAndTheLeadRulesOpenFromTheHub)
{
    const QString dayAgo = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate);
    const QString hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
    // One source id links the documents: it is in the conversation's referral, it names the
    // campaign's document, and the spending lies below that document.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/cities/nord": {"name": "Nord", "agents": [{"uid": "u9", "name": "Fatou"}]},
      "tenants/boutique/conversations/221770000001": {
          "contactName": "Moussa Ndiaye", "contactNameLower": "moussa ndiaye", "phone": "221770000001",
          "lastMessagePreview": "Bonjour, le ciment est à combien ?", "unreadCount": 1,
          "lastMessageTime": {"$timestamp": "%2"}, "createdAt": {"$timestamp": "%2"},
          "referral": {"sourceId": "120210", "headline": "Promo ciment", "body": "Livraison gratuite à Kolwezi"}},
      "tenants/boutique/conversations/221770000001/messages/m1": {
          "direction": "incoming", "type": "text", "text": "Bonjour, le ciment est à combien ?",
          "status": "read", "timestamp": {"$timestamp": "%2"}},
      "tenants/boutique/adCampaigns/120210": {"sourceId": "120210", "name": "Ciment Kolwezi", "city": "",
          "platform": "facebook", "objective": "Messages", "startAt": {"$timestamp": "%1"}, "note": "",
          "active": true},
      "tenants/boutique/adCampaigns/120210/spends/s1": {"at": {"$timestamp": "%2"}, "montant": 40.0,
          "devise": "USD", "categorie": "", "note": ""}
    })json")
                        .arg(dayAgo, hourAgo));
    startAndSignIn();

    // The ad that brought a contact, from the embedded server's own reply.
    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("publicite"), QStringLiteral("Publicités reçues"), QStringLiteral("Publicités reçues"),
                  bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("adSourceCard")) != nullptr; }))
        << "the received ad is listed";
    // The next two texts are read without waiting, because the card that carries them is already
    // visible at this point.
    EXPECT_TRUE(showsAnywhere(bar->window(), QStringLiteral("Ciment Kolwezi")));
    // A single conversation was imported with a referral to this ad, so the count has to be one.
    EXPECT_TRUE(showsAnywhere(bar->window(), QStringLiteral("1 contact")));
    settleBeforePicture(500);
    shoot(QStringLiteral("ad-sources"));
    backToHub(bar);

    // Its line over the current month, then the campaign form and back.
    openHubScreen(QStringLiteral("rentabilite"), QStringLiteral("Rentabilité des publicités"),
                  QStringLiteral("Rentabilité des publicités"), bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("Ciment Kolwezi")); }))
        << "the ad's line is shown";
    settleBeforePicture(800);
    shoot(QStringLiteral("ads-analysis"));
    auto* declare = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("adsAnalysisDeclare")));
    ASSERT_NE(declare, nullptr);
    declare->click();
    QLabel* form = waitForBar(QStringLiteral("Déclarer une campagne"), true);
    // The form is asked for by its exact title, and a null pointer stops the test before the
    // form's content is read.
    ASSERT_NE(form, nullptr) << "\"Déclarer une campagne\" opens the form";
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("adSourceChip")) != nullptr; }))
        << "the form offers the received ad";
    settleBeforePicture(500);
    shoot(QStringLiteral("ad-campaign-form"));
    backToHub(form);
    // The analysis page is searched for again after the form has closed, so the step back uses the
    // bar that is now on show.
    QLabel* analysis = waitForBar(QStringLiteral("Rentabilité des publicités"), true);
    ASSERT_NE(analysis, nullptr);
    backToHub(analysis);

    openHubScreen(QStringLiteral("ctwa"), QStringLiteral("Routage par campagne"), QStringLiteral("Routage par campagne"),
                  bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("campaignRoutingAdd")) != nullptr; }))
        << "the administrator may add a rule";
    shoot(QStringLiteral("campaign-routing"));
    backToHub(bar);

    openHubScreen(QStringLiteral("bienvenue"), QStringLiteral("Accueil pub automatique"),
                  QStringLiteral("Accueil pub automatique"), bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("adWelcomeAdd")) != nullptr; }))
        << "the administrator may add a welcome";
    shoot(QStringLiteral("ad-welcome"));
    backToHub(bar);
}

// Visits four pages about the AI agent. The settings page is the delicate one, because it is
// opened right after sign-in; the other three use the record that has been read by then.
TEST_F(AdScreenFlows, TheAgentsSettingsLessonsAndClientsToCallBackOpenFromTheHub)
{
    const QString hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/conversations/221770000002": {
          "contactName": "Aïda Sow", "contactNameLower": "aida sow", "phone": "221770000002",
          "lastMessagePreview": "Je passerai demain", "unreadCount": 0, "aiMuted": true,
          "lastMessageTime": {"$timestamp": "%1"}}
    })json")
                        .arg(hourAgo));
    startAndSignIn();

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("chatbot"), QStringLiteral("Agent IA"), QStringLiteral("Agent IA"), bar);
    ASSERT_NE(bar, nullptr);
    // Opened at once after sign-in, the screen waits for the workspace's
    // record, whose channels its rights read, then stands in the page.
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("aiAgentSave")) != nullptr; }))
        << "the administrator may set the agent up";
    // The bar found first may belong to the page that was waiting for the record, so it is
    // replaced by the one now on show.
    bar = waitForBar(QStringLiteral("Agent IA"), true);
    ASSERT_NE(bar, nullptr);
    settleBeforePicture(500);
    shoot(QStringLiteral("ai-agent"));
    backToHub(bar);

    openHubScreen(QStringLiteral("apprentissage"), QStringLiteral("Ce que l'agent apprend"),
                  QStringLiteral("Ce que l'agent apprend"), bar);
    ASSERT_NE(bar, nullptr);
    // The bar's title does not tell whether the page was opened or refused, so the notice of
    // refusal is looked for as well.
    EXPECT_FALSE(showsAnywhere(bar->window(), QStringLiteral("Accès refusé")));
    shoot(QStringLiteral("ai-lessons"));
    backToHub(bar);

    openHubScreen(QStringLiteral("rappeler"), QStringLiteral("Clients à rappeler"), QStringLiteral("Clients à rappeler"),
                  bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("handoffsDigest")) != nullptr; }))
        << "an administrator is offered the evening digest";
    shoot(QStringLiteral("handoffs"));
    backToHub(bar);

    openHubScreen(QStringLiteral("sourdine"), QStringLiteral("Agent en silence"), QStringLiteral("Agent en silence"),
                  bar);
    ASSERT_NE(bar, nullptr);
    // The imported conversation has aiMuted set to true, which is what places it in this list.
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhere(bar->window(), QStringLiteral("Aïda Sow")); }))
        << "the muted conversation is listed";
    shoot(QStringLiteral("ai-muted"));
    backToHub(bar);
}

// Signs in with an operator's account, because these pages cover the platform and not a single
// workspace. They are checked by their loaded parts and by the absence of a refusal.
TEST_F(AdScreenFlows, TheOperatorsProvidersConsumptionAndConsoleOpenFromTheHub)
{
    // The administrator made by SetUp stays in the workspace; this second account has the
    // super_admin role and is the one that signs in below.
    zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "ops@boutique.sn", "--password",
                      "secret-ops", "--name", "Opérateur", "--role", "super_admin"});
    startAndSignIn(QStringLiteral("ops@boutique.sn"), QStringLiteral("secret-ops"));

    // Each reads the embedded server's own answers: no provider is declared yet.
    const struct {
        const char* search;
        const char* row;
        const char* body;
        const char* shot;
    } screens[] = {
        {"fournisseur", "Fournisseurs d'IA", "aiProvidersEmpty", "ai-providers"},
        {"consommation", "Consommation de l'IA", "aiConsumptionPeriod", "ai-consumption"},
        {"tokens", "Agent IA — parc", "aiConsoleBody", "ai-console"},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.row);
        QLabel* bar = nullptr;
        // The search "fournisseur" can also match the suppliers' row; the comparison with the full
        // title picks the providers.
        openHubScreen(QString::fromUtf8(screen.search), QString::fromUtf8(screen.row), QString::fromUtf8(screen.row),
                      bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return visibleNamed(QString::fromUtf8(screen.body)) != nullptr; }));
        EXPECT_FALSE(showsAnywhere(bar->window(), QStringLiteral("Accès refusé")));
        settleBeforePicture(500);
        shoot(QString::fromUtf8(screen.shot));
        backToHub(bar);
    }
}

// Starts on an empty manual, has the server cut a pasted text into articles, then looks at the
// staff, the posts and the letters. The letters come last because their composer opens as a
// further page over this screen.
TEST_F(ScreenFlows, TheHrScreenImportsAPastedManualOnTheWorkspacesServerAndListsItsStaffAndPosts)
{
    // The worker refers to the post by its id and repeats its title, so the staff list can show
    // the post without reading a second document.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/rhPostes/p1": {"titre": "Caissier", "description": "Tient la caisse.", "fiche": "", "actif": true},
      "tenants/boutique/rhTravailleurs/w1": {"nom": "Moussa Ndiaye", "telephone": "243812345678", "posteId": "p1",
                                            "posteNom": "Caissier", "salaire": 1000, "devise": "USD", "actif": true}
    })json"));
    startAndSignIn();

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("ressources"), QStringLiteral("Ressources humaines"),
                  QStringLiteral("Ressources humaines"), bar);
    ASSERT_NE(bar, nullptr);
    // The tabs are chosen by position: the screen opens on the manual, 1 holds the letters, 2 the
    // staff and 3 the posts.
    auto* onglets = qobject_cast<QTabBar*>(visibleNamed(QStringLiteral("rhOnglets")));
    ASSERT_NE(onglets, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("manuelColler")) != nullptr; }))
        << "an empty manual invites its import";
    settleBeforePicture(500);
    shoot(QStringLiteral("rh-manual-empty"));

    // The pasted text is cut into articles by the workspace's server.
    qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("manuelColler")))->click();
    QPlainTextEdit* texte = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        texte = qobject_cast<QPlainTextEdit*>(visibleNamed(QStringLiteral("collerTexte")));
        return texte != nullptr;
    }));
    // The text has one title and two articles. The expected result, "2 articles", counts the
    // articles and leaves the title out.
    texte->setPlainText(QStringLiteral("TITRE I — DISPOSITIONS GÉNÉRALES\n\nArticle 1 — Objet\n"
                                       "Le présent manuel fixe les règles de la boutique.\n\n"
                                       "Article 2 — Horaires\nLa boutique ouvre à 8 h et ferme à 18 h.\n"));
    qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("collerImporter")))->click();
    // "Horaires" heads the second article, so seeing it shows that the cutting went on to the end
    // of the text.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Horaires")); }))
        << "the articles come back through the live manual";
    EXPECT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("2 articles — 2 jours d'envoi.")); }));
    settleBeforePicture(500);
    shoot(QStringLiteral("rh-manual"));

    onglets->setCurrentIndex(2);
    // One active worker was imported, which gives "1 en poste". The name is read right after this
    // without a wait, since the count shows that the staff are loaded.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("1 en poste")); }));
    EXPECT_TRUE(showsAnywhereVisible(QStringLiteral("Moussa Ndiaye")));
    settleBeforePicture(500);
    shoot(QStringLiteral("rh-staff"));
    shootSheetFrom(QStringLiteral("personnelNouveau"), [this](const QString& n) { shoot(n); },
                   QStringLiteral("rh-worker-sheet"));

    onglets->setCurrentIndex(3);
    // The label follows from the imported post: it has a description, and its sheet has still to
    // be generated.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Décrit — fiche à générer")); }));
    settleBeforePicture(500);
    shoot(QStringLiteral("rh-posts"));

    onglets->setCurrentIndex(1);
    settleBeforePicture(800);
    shoot(QStringLiteral("rh-letters"));
    // The composer opens as a page of the shell, over the HR screen.
    auto* nouvelle = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("lettresNouvelleLettre")));
    ASSERT_NE(nouvelle, nullptr);
    nouvelle->click();
    QLabel* composer = waitForBar(QStringLiteral("Nouvelle lettre"));
    ASSERT_NE(composer, nullptr) << "\"Lettre\" opens the composer";
    // The recipients are offered as buttons that carry the worker's name, so buttons are searched
    // and not labels.
    EXPECT_TRUE(test::waitUntil([&] {
        for (QAbstractButton* chip : window.findChildren<QAbstractButton*>())
            if (chip->isVisible() && chip->text() == QStringLiteral("Moussa Ndiaye"))
                return true;
        return false;
    })) << "the staff are offered as recipients";
    settleBeforePicture(800);
    shoot(QStringLiteral("rh-letter-composer"));
    // The composer's own back arrow: the one in the bar that holds its title.
    QToolButton* back = nullptr;
    // Several pages in the window can have a back button. The search climbs from the title's
    // parent until a widget contains one, which gives the button nearest to this title.
    for (QWidget* w = composer->parentWidget(); w && !back; w = w->parentWidget())
        back = w->findChild<QToolButton*>(QStringLiteral("appBarBack"));
    ASSERT_NE(back, nullptr);
    back->click();
    ASSERT_TRUE(test::waitUntil([&] { return !composer->isVisible(); }));
    backToHub(bar);
}

// The two screens lie behind neighbouring hub rows: the scheme is edited by the administrator, and
// the statements are worked out by the server from the accounts of the workspace.
TEST_F(ScreenFlows, TheSalesAgentsStatementsComeFromTheWorkspacesServerAndTheSchemeOpensFromTheHub)
{
    // The statements need somebody to be about: this account has the sales role, unlike the
    // administrator made by SetUp.
    zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "paul@boutique.sn", "--password",
                      "secret-paul", "--name", "Paul Mbaye", "--role", "commercial"});
    startAndSignIn();

    QLabel* bar = nullptr;
    // "commerciaux" occurs in the titles of both rows opened in this test, so the full title
    // decides which one is tapped.
    openHubScreen(QStringLiteral("commerciaux"), QStringLiteral("Traitement des commerciaux"),
                  QStringLiteral("Traitement des commerciaux"), bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("reglagesEnregistrer")) != nullptr; }))
        << "an administrator edits the house scheme";
    settleBeforePicture(800);
    shoot(QStringLiteral("pay-scheme"));
    backToHub(bar);

    // The statements of this week, computed by the workspace's server.
    openHubScreen(QStringLiteral("commerciaux"), QStringLiteral("Décompte des commerciaux"),
                  QStringLiteral("Décompte des commerciaux"), bar);
    ASSERT_NE(bar, nullptr);
    // No statement was imported, so the agent's name can only come from the server's answer, built
    // from the account.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Paul Mbaye")); }))
        << "the sales agent's statement is shown";
    settleBeforePicture(800);
    shoot(QStringLiteral("pay-statements"));
    backToHub(bar);
}

// Follows one worker from an arrival at the station to the day, the month, the pay slip and the
// payroll. The arrival has to be recorded first, since the day's view below expects the worker to
// be listed.
TEST_F(ScreenFlows, AttendanceRunsOnTheWorkspacesServerFromTheStationToThePayrollStatement)
{
    // Forty days back is always before the first of the current month, which lies at most 30 days
    // back. The month shown below is therefore covered from its first day.
    const QString depuis = QDate::currentDate().addDays(-40).toString(QStringLiteral("yyyy-MM-dd"));
    // The timetable names the seven days by three-letter keys; Saturday ends at 13:00 and Sunday
    // is closed. The pay item appears twice: with its default in the list of items and with the
    // worker's own value, both 5 percent.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/automations/presence": {"depuis": "%1", "graceMin": 5, "antiRebondMin": 2,
        "horaire": {"lun": {"ouvre": true, "debut": "08:00", "fin": "17:00"},
                    "mar": {"ouvre": true, "debut": "08:00", "fin": "17:00"},
                    "mer": {"ouvre": true, "debut": "08:00", "fin": "17:00"},
                    "jeu": {"ouvre": true, "debut": "08:00", "fin": "17:00"},
                    "ven": {"ouvre": true, "debut": "08:00", "fin": "17:00"},
                    "sam": {"ouvre": true, "debut": "08:00", "fin": "13:00"},
                    "dim": {"ouvre": false, "debut": "08:00", "fin": "17:00"}}},
      "tenants/boutique/rhRubriques/cnss": {"nom": "CNSS", "sens": "retenue", "ordre": 1, "actif": true,
                                            "modeDefaut": "pct", "valeurDefaut": 5},
      "tenants/boutique/rhTravailleurs/w1": {"nom": "Moussa Ndiaye", "posteNom": "Caissier", "salaire": 1000,
                                            "devise": "USD", "actif": true, "suiviPresence": true,
                                            "rubriques": {"cnss": {"mode": "pct", "valeur": 5}}}
    })json")
                        .arg(depuis));
    startAndSignIn();

    // The station: its code once the server gave the secret, then an arrival
    // recorded by hand, confirmed by a manager's password.
    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("poste"), QStringLiteral("Afficher le code de pointage"), QStringLiteral("Pointage"),
                  bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("stationMenu")) != nullptr; }))
        << "the station's secret comes from the workspace's server";
    // An empty day first: the name that shows up later then comes from the arrival recorded by
    // this test.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Personne n'a encore pointé.")); }));
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-station"));
    // The menu is found by name without being opened, and its entry by object name, as the labels
    // are for the user.
    auto* menu = window.findChild<QMenu*>(QStringLiteral("stationMenuListe"));
    ASSERT_NE(menu, nullptr);
    QAction* arrivee = nullptr;
    for (QAction* action : menu->actions())
        if (action->objectName() == QStringLiteral("arrivee"))
            arrivee = action;
    ASSERT_NE(arrivee, nullptr);
    arrivee->trigger();
    QWidget* ligne = nullptr;
    // The assignment is the condition: a null pointer counts as false and the polling goes on, and
    // the widget found stays available for the click.
    ASSERT_TRUE(test::waitUntil([&] { return (ligne = visibleNamed(QStringLiteral("choisirTravailleurLigne"))); }));
    QTest::mouseClick(ligne, Qt::LeftButton, {}, ligne->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("confirmationRhEmail")) != nullptr; }))
        << "a manager confirms before anything is recorded";
    // The session is already open, yet the station asks for an account again. Here the same
    // administrator confirms.
    qobject_cast<QLineEdit*>(visibleNamed(QStringLiteral("confirmationRhEmail")))->setText(QStringLiteral("awa@boutique.sn"));
    qobject_cast<QLineEdit*>(visibleNamed(QStringLiteral("confirmationRhMotDePasse")))->setText(QStringLiteral("secret-awa"));
    settleBeforePicture(400);
    shoot(QStringLiteral("presence-station-confirmation"));
    qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("confirmationRhConfirmer")))->click();
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("stationResultatFermer")) != nullptr; }))
        << "the workspace's server records the arrival";
    // The result of the recording is dismissed first, as it stands over the station's list.
    qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("stationResultatFermer")))->click();
    // The name has to appear where the list was empty before, which shows that the list was loaded
    // again after the recording.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Moussa Ndiaye")); }))
        << "the day's list is read again";
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-station-list"));
    backToHub(bar);

    // The team's day and the worker's month, then his pay slip.
    openHubScreen(QStringLiteral("presence"), QStringLiteral("Présence de l'équipe"), QStringLiteral("Présence"), bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("présents")); }));
    EXPECT_TRUE(showsAnywhereVisible(QStringLiteral("Moussa Ndiaye")));
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-day"));
    auto* onglets = qobject_cast<QTabBar*>(visibleNamed(QStringLiteral("presenceOnglets")));
    ASSERT_NE(onglets, nullptr);
    // The second tab holds the month; the page opens on the day, which was checked above.
    onglets->setCurrentIndex(1);
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("jours présents")); }))
        << "the month comes from the workspace's server";
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-month"));
    qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("moisBulletin")))->click();
    // The slip's closing line is the sign that the whole slip was computed. The pay item is then
    // read without another wait.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("NET À PAYER")); }))
        << "the pay slip is computed by the workspace's server";
    EXPECT_TRUE(showsAnywhereVisible(QStringLiteral("CNSS")));
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-payslip"));
    QLabel* slip = waitForBar(QStringLiteral("Moussa Ndiaye"), true);
    ASSERT_NE(slip, nullptr);
    QToolButton* back = nullptr;
    // The same climb as for the letter composer: the slip lies over the attendance page, whose own
    // back button must not be the one pressed.
    for (QWidget* w = slip->parentWidget(); w && !back; w = w->parentWidget())
        back = w->findChild<QToolButton*>(QStringLiteral("appBarBack"));
    ASSERT_NE(back, nullptr);
    back->click();
    ASSERT_TRUE(test::waitUntil([&] { return !slip->isVisible(); }));
    backToHub(bar);

    openHubScreen(QStringLiteral("horaire"), QStringLiteral("Horaires et règles de présence"),
                  QStringLiteral("Présence et horaires"), bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("presenceReglagesEnregistrer")) != nullptr; }));
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-rules"));
    backToHub(bar);

    openHubScreen(QStringLiteral("rubriques"), QStringLiteral("Rubriques de paie"), QStringLiteral("Rubriques de paie"),
                  bar);
    ASSERT_NE(bar, nullptr);
    // The imported item has the direction "retenue", which the page puts into words as lowering
    // the net pay.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Diminue le net à payer")); }));
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-pay-items"));
    backToHub(bar);

    openHubScreen(QStringLiteral("etat de paie"), QStringLiteral("État de paie du mois"), QStringLiteral("État de paie"),
                  bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return visibleNamed(QStringLiteral("etatPaieLigne")) != nullptr; }))
        << "the statement is computed by the workspace's server";
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-payroll"));
    backToHub(bar);

    // A clock-in typed on one's own screen: the workspace's server judges it
    // (this account has no worker record, and says so).
    openHubScreen(QStringLiteral("pointer"), QStringLiteral("Pointer mon arrivée"), QStringLiteral("Pointer"), bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Fiche non rattachée")); }));
    qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("pointerTaper")))->click();
    QLineEdit* code = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (code = qobject_cast<QLineEdit*>(visibleNamed(QStringLiteral("saisirCodeChamp")))); }));
    // Six digits are enough: no button is pressed afterwards, so the screen submits a complete
    // code by itself. The refusal is the expected outcome, since the account is not linked to a
    // worker.
    code->setText(QStringLiteral("000000"));
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Pointage refusé")); }))
        << "the server's refusal is shown";
    settleBeforePicture(800);
    shoot(QStringLiteral("presence-pointer"));
    backToHub(bar);
}

// Opens a session's page and reads its three tabs against the imported trainee, weekly slot and
// expense. The training rows of the hub depend on the workspace's business sector, so the sector
// is imported along with the session.
TEST_F(ScreenFlows, TheSessionsListOpensASessionWithItsTraineesClassesAndMoney)
{
    // A training centre: its business sector offers the training module.
    importDocuments(QStringLiteral(R"json({
      "businessSectors/ecole": {"name": "Centre de formation", "active": true, "order": 1, "modules": ["formation"]},
      "tenants/boutique": {"displayName": "Boutique Awa", "brandColor": "#E4322B", "sectorId": "ecole",
                           "modules": {"whatsapp": false, "email": false}},
      "tenants/boutique/sessions/s1": {"titre": "Excel avancé", "mode": "session", "statut": "en_cours",
        "debut": "2026-12-01", "fin": "2027-01-31", "horaires": [{"jour": "lundi", "de": "18:00", "a": "20:00"}],
        "prix": 100, "devise": "USD", "capacite": 20, "inscrits": 1, "inscriptionOuverte": true},
      "tenants/boutique/inscriptions/s1__243812345678": {"sessionId": "s1", "sessionTitre": "Excel avancé",
        "nom": "Moussa Ndiaye", "phone": "243812345678", "statut": "inscrit", "montantConvenu": 100,
        "montantPaye": 40, "devise": "USD"},
      "tenants/boutique/formationDepenses/d1": {"sessionId": "s1", "libelle": "Salle", "montant": 30,
        "devise": "USD", "categorie": "salle", "date": "2026-12-02"}
    })json"));
    startAndSignIn();

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("promotion"), QStringLiteral("Promotions et inscriptions"),
                  QStringLiteral("Promotions"), bar);
    if (!bar)
        bar = waitForBar(QStringLiteral("Promotions"));
    ASSERT_NE(bar, nullptr);
    QWidget* carte = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (carte = visibleNamed(QStringLiteral("sessionsCarte"))); }))
        << "the workspace's sessions are listed";
    settleBeforePicture(800);
    shoot(QStringLiteral("training-sessions"));
    // A new width draws the cards again.
    ASSERT_TRUE(test::waitUntil([&] { return (carte = visibleNamed(QStringLiteral("sessionsCarte"))); }));
    // The click goes to the card found after the pictures; the pointer from before them may belong
    // to a card that has been replaced.
    QTest::mouseClick(carte, Qt::LeftButton, {}, carte->rect().center());
    auto* onglets = qobject_cast<QTabBar*>(visibleNamed(QStringLiteral("sessionDetailOnglets")));
    ASSERT_TRUE(test::waitUntil([&] {
        onglets = qobject_cast<QTabBar*>(visibleNamed(QStringLiteral("sessionDetailOnglets")));
        return onglets != nullptr;
    })) << "a card opens its session";
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Moussa Ndiaye")); }));
    settleBeforePicture(800);
    shoot(QStringLiteral("training-trainees"));
    // The tabs are chosen by position: the page opens on the trainees, 1 holds the classes and 2
    // the money.
    onglets->setCurrentIndex(1);
    // The import has a weekly slot and no class of its own, so the listed classes are worked out
    // from the slot and the session's period. None of them has had its roll call.
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("appel non fait")); }))
        << "the classes of the weekly slot are listed";
    settleBeforePicture(800);
    shoot(QStringLiteral("training-classes"));
    onglets->setCurrentIndex(2);
    ASSERT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QStringLiteral("Salle")); }))
        << "the session's expenses are shown";
    settleBeforePicture(800);
    shoot(QStringLiteral("training-money"));
}

// The workspace has switched its e-mail channel on.
class MailScreenFlows : public ScreenFlows {
protected:
    // Several channels are joined by commas, which is the form in which SetUp passes them on to
    // zerya-local.
    MailScreenFlows() { workspaceModules = QStringLiteral("whatsapp,email"); }
};

// Has two halves on one set of documents: the mailbox with reading, answering and drafts, then the
// social inbox with a thread and a post's comments. The answer is not sent; leaving the composer
// turns it into a draft.
TEST_F(MailScreenFlows, TheMailboxAndTheSocialInboxOpenFromTheHubOnTheWorkspacesMessages)
{
    // One moment is the base of all the offsets, so the times in the documents keep their exact
    // distances from one another.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Turns seconds from now into UTC text: at(-600) is ten minutes ago, at(3600 * 20) is 20 hours
    // ahead.
    const auto at = [&now](qint64 secs) { return now.addSecs(secs).toString(Qt::ISODate); };
    // %1 is ten minutes ago, %2 two hours ago, %3 20 hours ahead and %4 twelve minutes ago. The
    // first thread repeats the text and the time of its latest message, so the list and the opened
    // thread agree.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/emails/e1": {"folder": "in", "from": "moussa@client.sn", "fromName": "Moussa Ndiaye",
        "to": "contact@boutique.sn", "subject": "Commande de pagnes",
        "text": "Bonjour,\n\nJe voudrais commander 10 pagnes wax pour samedi.\n\nMoussa",
        "snippet": "Bonjour, Je voudrais commander 10 pagnes wax pour samedi. Moussa",
        "date": {"$timestamp": "%1"}, "read": false, "attachments": 1,
        "attachmentsList": [{"name": "bon-de-commande.pdf", "url": "", "contentType": "application/pdf", "size": 20480}]},
      "tenants/boutique/emails/e2": {"folder": "out", "from": "contact@boutique.sn", "to": "awa.fall@client.sn",
        "subject": "Votre facture", "text": "Voici votre facture.", "snippet": "Voici votre facture.",
        "date": {"$timestamp": "%2"}, "read": true, "byName": "Awa", "byUid": "x"},
      "tenants/boutique/emails/e3": {"folder": "spam", "from": "mailer-daemon@mx.sn", "fromName": "Mail Delivery System",
        "subject": "Undelivered Mail Returned to Sender", "snippet": "Delivery to the following recipient failed",
        "date": {"$timestamp": "%2"}, "spamReason": "Accusé d'échec de remise", "spamAt": {"$timestamp": "%2"}},
      "tenants/boutique/socialThreads/f1": {"reseau": "facebook", "nom": "Aïcha Diop",
        "dernierMessage": "Vous livrez à Thiès ?", "dernierA": {"$timestamp": "%1"}, "nonLus": 2, "repondu": false,
        "fenetreExpireA": {"$timestamp": "%3"}, "compteId": "1234", "dernierEntrant": true},
      "tenants/boutique/socialThreads/f1/messages/m1": {"direction": "incoming", "texte": "Bonjour !",
        "at": {"$timestamp": "%4"}},
      "tenants/boutique/socialThreads/f1/messages/m2": {"direction": "incoming", "texte": "Vous livrez à Thiès ?",
        "at": {"$timestamp": "%1"}},
      "tenants/boutique/socialThreads/f2": {"reseau": "instagram", "nom": "", "dernierMessage": "Merci beaucoup",
        "dernierA": {"$timestamp": "%2"}, "nonLus": 0, "repondu": true, "dernierEntrant": false},
      "tenants/boutique/socialComments/c1": {"commentId": "c1", "reseau": "facebook", "postCle": "p1",
        "auteurNom": "Fatou Sow", "message": "C'est combien le pagne ?", "recuA": {"$timestamp": "%1"}},
      "tenants/boutique/socialPosts/p1": {"message": "Nouvelle collection de pagnes wax",
        "dernierCommentaireA": {"$timestamp": "%1"}}
    })json")
                        .arg(at(-600), at(-7200), at(3600 * 20), at(-720)));
    startAndSignIn();

    // The mailbox: received mail, one opened, answered, and its draft.
    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("e-mail"), QStringLiteral("Boîte e-mail"), QStringLiteral("Boîte e-mail"), bar);
    ASSERT_NE(bar, nullptr);
    // The list's rows are read from its model, since a row painted by the view has no label to
    // search for. Received mail is listed by its sender's name.
    ASSERT_TRUE(test::waitUntil([] { return listShows(QStringLiteral("emailListInboxView"), QStringLiteral("Moussa Ndiaye")); }))
        << "the received mail is listed";
    settleBeforePicture(800);
    shoot(QStringLiteral("mail-inbox"));
    auto* received = qobject_cast<QListView*>(visibleNamed(QStringLiteral("emailListInboxView")));
    ASSERT_NE(received, nullptr);
    const QRect first = received->visualRect(received->model()->index(0, 0));
    QTest::mouseClick(received->viewport(), Qt::LeftButton, {}, first.center());
    // The reading page is titled with the mail's subject, so the exact subject shows that the
    // right row was opened.
    QLabel* reading = waitForBar(QStringLiteral("Commande de pagnes"), true);
    ASSERT_NE(reading, nullptr) << "a row opens its e-mail";
    EXPECT_TRUE(showsAnywhereVisible(QStringLiteral("De : Moussa Ndiaye — moussa@client.sn")));
    settleBeforePicture(800);
    shoot(QStringLiteral("mail-read"));
    auto* reply = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("emailViewReply")));
    ASSERT_NE(reply, nullptr);
    reply->click();
    QLabel* composing = waitForBar(QStringLiteral("Répondre"));
    ASSERT_NE(composing, nullptr) << "\"Répondre\" opens the composer";
    QWidget* body = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (body = visibleNamed(QStringLiteral("composeBody"))) != nullptr; }));
    // Typed as key presses, so the text counts as the user's own input, which is what the step
    // back has to keep.
    QTest::keyClicks(body, QStringLiteral("Oui, livraison samedi."));
    settleBeforePicture(800);
    shoot(QStringLiteral("mail-compose"));
    // Going back keeps what was written as a draft.
    composing = waitForBar(QStringLiteral("Répondre"));
    ASSERT_NE(composing, nullptr);
    // Goes back one screen, from the composer to the mail being answered. The next call goes from
    // there to the mailbox.
    backToHub(composing);
    reading = waitForBar(QStringLiteral("Commande de pagnes"), true);
    ASSERT_NE(reading, nullptr);
    backToHub(reading);
    auto* drafts = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("emailTabDrafts")));
    ASSERT_NE(drafts, nullptr);
    drafts->click();
    // The draft is listed by its recipient, the address of the mail being answered, whereas the
    // received mail was listed by the sender's name.
    ASSERT_TRUE(test::waitUntil([] { return listShows(QStringLiteral("emailListDraftsView"), QStringLiteral("moussa@client.sn")); }))
        << "the reply waits among the drafts";
    qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("emailTabSpam")))->click();
    ASSERT_TRUE(test::waitUntil([] { return listShows(QStringLiteral("emailListSpamView"), QStringLiteral("Mail Delivery System")); }));
    settleBeforePicture(800);
    shoot(QStringLiteral("mail-spam"));
    // The mailbox's bar is searched for again, because pages were opened over it and its tabs were
    // changed since the first search.
    bar = waitForBar(QStringLiteral("Boîte e-mail"), true);
    ASSERT_NE(bar, nullptr);
    backToHub(bar);

    // The social inbox: a thread, then the page's comments by post.
    openHubScreen(QStringLiteral("sociale"), QStringLiteral("Boîte sociale"), QStringLiteral("Boîte sociale"), bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([] { return showsAnywhereVisible(QStringLiteral("Aïcha Diop")); }))
        << "the threads are listed";
    EXPECT_TRUE(showsAnywhereVisible(QStringLiteral("Contact Messenger")));
    settleBeforePicture(800);
    shoot(QStringLiteral("social-inbox"));
    QWidget* row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (row = visibleNamed(QStringLiteral("socialFilLigne"))) != nullptr; }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QLabel* thread = waitForBar(QStringLiteral("Aïcha Diop"), true);
    ASSERT_NE(thread, nullptr) << "a row opens its thread";
    // The reply window ends 20 hours after the moment taken at the start. The test has used up
    // some seconds by now, so 19 full hours are left, and the hours are rounded down.
    ASSERT_TRUE(test::waitUntil([] {
        return showsAnywhereVisible(QStringLiteral("Vous pouvez répondre librement pendant encore 19 h."));
    }));
    settleBeforePicture(800);
    shoot(QStringLiteral("social-thread"));
    backToHub(thread);
    auto* tabs = qobject_cast<QTabBar*>(visibleNamed(QStringLiteral("socialInboxOnglets")));
    ASSERT_NE(tabs, nullptr);
    // The second tab holds the comments; the first one, with the threads, is where the page opens.
    tabs->setCurrentIndex(1);
    QWidget* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (card = visibleNamed(QStringLiteral("commentairesCarte"))) != nullptr; }))
        << "the waiting comments are shown by post";
    EXPECT_TRUE(showsAnywhereVisible(QStringLiteral("Nouvelle collection de pagnes wax")));
    settleBeforePicture(800);
    shoot(QStringLiteral("social-comments"));
    // Searched for again after the pictures, whose change of width may have replaced the card.
    card = visibleNamed(QStringLiteral("commentairesCarte"));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    // Both conditions are needed: the comment's text could already be on the card, while the named
    // sheet shows that the click has opened the post.
    ASSERT_TRUE(test::waitUntil([] { return showsAnywhereVisible(QStringLiteral("C'est combien le pagne ?")) &&
                                            visibleNamed(QStringLiteral("feuillePublication")) != nullptr; }))
        << "a card opens its post's threads";
    settleBeforePicture(800);
    shoot(QStringLiteral("social-post"));
    closeVisibleSheets();
}

// Creates an account through the form and reads the result in the list, which makes this a test
// with a lasting change; the data folder is the test's own, so the change goes away with it. The
// reports are only read.
TEST_F(ScreenFlows, TheUsersScreenCreatesAnAccountAndTheReportsListTheWorkspacesReports)
{
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/reports/r1": {"contactName": "Moussa Ndiaye", "conversationId": "221770000001",
        "motif": "Harcèlement", "note": "Insultes répétées", "reporterName": "Fatou", "reporterUid": "x",
        "status": "open", "createdAt": {"$timestamp": "%1"}}
    })json")
                        .arg(QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate)));
    startAndSignIn();

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("utilisateurs"), QStringLiteral("Gérer les utilisateurs"),
                  QStringLiteral("Utilisateurs"), bar);
    ASSERT_NE(bar, nullptr);
    // The first account in the list is the administrator that SetUp created with zerya-local.
    ASSERT_TRUE(test::waitUntil([] { return listShows(QStringLiteral("usersList"), QStringLiteral("Awa")); }))
        << "the workspace's accounts are listed";
    settleBeforePicture(800);
    shoot(QStringLiteral("users-list"));
    auto* add = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("usersNew")));
    ASSERT_NE(add, nullptr);
    add->click();
    QLineEdit* name = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (name = qobject_cast<QLineEdit*>(visibleNamed(QStringLiteral("userName")))) != nullptr; }))
        << "\"Nouveau compte\" opens the form";
    // Once the name field is visible the form is complete, so the two other fields are used
    // without a wait of their own.
    name->setText(QStringLiteral("Fatou Sow"));
    qobject_cast<QLineEdit*>(visibleNamed(QStringLiteral("userEmail")))->setText(QStringLiteral("fatou@boutique.sn"));
    qobject_cast<QLineEdit*>(visibleNamed(QStringLiteral("userPassword")))->setText(QStringLiteral("secret-fatou"));
    settleBeforePicture(500);
    shoot(QStringLiteral("users-create"));
    auto* submit = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("userSubmit")));
    ASSERT_NE(submit, nullptr);
    submit->click();
    // Waits for the list and not for the form to close: the new name shows that the account was
    // really created and that the list was brought up to date.
    ASSERT_TRUE(test::waitUntil([] { return listShows(QStringLiteral("usersList"), QStringLiteral("Fatou Sow")); }))
        << "the workspace's server creates the account and the list shows it";
    bar = waitForBar(QStringLiteral("Utilisateurs"), true);
    ASSERT_NE(bar, nullptr);
    backToHub(bar);

    openHubScreen(QStringLiteral("signalement"), QStringLiteral("Signalements"), QStringLiteral("Signalements"), bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([] { return showsAnywhereVisible(QStringLiteral("Moussa Ndiaye")); }))
        << "the agents' reports are listed";
    settleBeforePicture(800);
    shoot(QStringLiteral("reports"));
}

// Opens the operator's pages about the platform as a whole: its workspaces, the requests for new
// ones, the business sectors and the form that adds a company. The form is opened and left without
// being filled in.
TEST_F(ScreenFlows, TheOperatorsConsoleListsTheWorkspacesWithTheirSheetTheRequestsAndTheSectors)
{
    // Both collections stand at the top level and not below the workspace, as they belong to the
    // platform; the account created below has the role that reads them.
    importDocuments(QStringLiteral(R"json({
      "businessSectors/ecole": {"name": "Centre de formation", "active": true, "order": 1, "modules": ["formation"]},
      "workspaceRequests/w1": {"company": "Pharmacie Espoir", "contactName": "Aminata Ba", "email": "aminata@espoir.sn",
        "phone": "+221771234567", "status": "new", "attempts": 1, "acceptedTerms": true}
    })json"));
    zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "ops@boutique.sn", "--password",
                      "secret-ops", "--name", "Opérateur", "--role", "super_admin"});
    startAndSignIn(QStringLiteral("ops@boutique.sn"), QStringLiteral("secret-ops"));

    QLabel* bar = nullptr;
    openHubScreen(QStringLiteral("crm"), QStringLiteral("Entreprises et connexion CRM"), QStringLiteral("Entreprises"),
                  bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::waitUntil([] { return listShows(QStringLiteral("tenantsList"), QStringLiteral("Boutique Awa")); }))
        << "the workspace's server lists the platform's workspaces";
    settleBeforePicture(800);
    shoot(QStringLiteral("operator-tenants"));
    auto* list = qobject_cast<QListView*>(visibleNamed(QStringLiteral("tenantsList")));
    ASSERT_NE(list, nullptr);
    // The data folder is new and SetUp made one workspace in it, so row 0 is that workspace.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(test::waitUntil([] { return visibleNamed(QStringLiteral("tenantSheet")) != nullptr; }))
        << "a row opens its workspace's sheet";
    settleBeforePicture(800);
    shoot(QStringLiteral("operator-tenant-sheet"));
    closeVisibleSheets();
    // The bar is searched for again after the sheet has closed, before its window is used for the
    // way back.
    bar = waitForBar(QStringLiteral("Entreprises"), true);
    ASSERT_NE(bar, nullptr);
    backToHub(bar);

    // The row's title, the screen's title and the expected text are kept apart, because they
    // differ for the requests and the sectors. For the last page they are the same, as the form
    // shows no imported document.
    const struct {
        const char* search;
        const char* row;
        const char* title;
        const char* shows;
        const char* shot;
    } screens[] = {
        {"demande", "Demandes d'ouverture d'espace", "Demandes d'espace", "Pharmacie Espoir", "operator-requests"},
        {"referentiel", "Secteurs d'activité des succursales", "Secteurs d'activité", "Centre de formation",
         "operator-sectors"},
        {"provisionner", "Ajouter une entreprise", "Ajouter une entreprise", "Ajouter une entreprise",
         "operator-onboarding"},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.row);
        openHubScreen(QString::fromUtf8(screen.search), QString::fromUtf8(screen.row), QString::fromUtf8(screen.title),
                      bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QString::fromUtf8(screen.shows)); }));
        EXPECT_FALSE(showsAnywhere(bar->window(), QStringLiteral("Accès refusé")));
        settleBeforePicture(800);
        shoot(QString::fromUtf8(screen.shot));
        backToHub(bar);
    }
}

// The client base follow-up serves the platform operator's own workspace:
// the program starts with "boutique" named as that workspace.
class ClientbaseScreenFlows : public ScreenFlows {
protected:
    // The base class comes first, then the variable is set. The library is started later, by the
    // test itself, so it already finds the operator's workspace in the environment.
    void SetUp() override
    {
        ScreenFlows::SetUp();
        // Whether the variable was set is stored apart from its value: qgetenv gives an empty
        // array both for an unset variable and for an empty one, and these have to be restored in
        // different ways.
        hadOperator = qEnvironmentVariableIsSet("ZERYA_OPERATOR_TENANT");
        previousOperator = qgetenv("ZERYA_OPERATOR_TENANT");
        qputenv("ZERYA_OPERATOR_TENANT", "boutique");
    }
    void TearDown() override
    {
        ScreenFlows::TearDown();
        // Puts the environment back as it was, so that tests run later in this process do not
        // start as the operator's workspace.
        if (hadOperator)
            qputenv("ZERYA_OPERATOR_TENANT", previousOperator);
        else
            qunsetenv("ZERYA_OPERATOR_TENANT");
    }

    bool hadOperator = false;
    QByteArray previousOperator;
};

// Visits the follow-up pages from the hub, then reaches the same relaunch dialog from the
// conversation's banner, and ends in the client's record. The dialogs are rejected, so no client
// is written to.
TEST_F(ClientbaseScreenFlows, TheFollowUpScreensOpenFromTheHubOnTheOperatorsWorkspace)
{
    // The previous month is taken as today.addMonths(-1), and both its year and its month are read
    // from that date. In January this gives December of the year before, where subtracting 1 from
    // the month would give 0.
    const QDate today = QDate::currentDate();
    const QDateTime now = QDateTime::currentDateTime();
    // Gives a plain date at a distance in days: day(5) is five days from now and day(-20) twenty
    // days ago, so one subscription ends soon and the other has ended.
    const auto day = [&today](int d) { return today.addDays(d).toString(Qt::ISODate); };
    // Sales and activity are stored as local date and time text, in a format of their own and not
    // as timestamps.
    const auto at = [&now](qint64 secs) { return now.addSecs(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    // The first arg() call fills %1 to %5 at once; each later call fills the lowest mark left, so
    // the order from %6 to %10 must be kept. Qt reads %10 with both its digits and not as %1
    // followed by a 0.
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/conversations/221770000001": {"contactName": "Moussa Ndiaye", "phone": "221770000001",
        "lastMessagePreview": "Mon abonnement ?", "lastMessageTime": {"$timestamp": "%10"},
        "business": {"entreprise": "Quincaillerie Sarr", "finAbonnement": "%1", "idmClient": "4521",
                     "telWhatsapp": "221770000001", "email": "moussa@sarr.sn", "hasBrevlo": true, "brevloSince": "%2"}},
      "tenants/boutique/conversations/221770000002": {"contactName": "Fatou Diop", "phone": "221770000002",
        "business": {"entreprise": "Pharmacie Diop", "finAbonnement": "%3", "idmClient": "4522",
                     "telWhatsapp": "221770000002"}},
      "tenants/boutique/analytics/parc": {"morceaux": 1, "releveA": "%4", "dosraClients": 2, "erreurDosra": ""},
      "tenants/boutique/analytics/parc_0": {"fiches": [
        {"id": "221770000001", "idm": "4521", "nom": "Quincaillerie Sarr", "phone": "221770000001", "fin": "%1",
         "vente": "%4", "activite": "%4", "creation": "%2"},
        {"id": "221770000002", "idm": "4522", "nom": "Pharmacie Diop", "phone": "221770000002", "fin": "%3",
         "vente": "%5", "activite": "%5", "creation": "%2"}]},
      "tenants/boutique/analytics/mrr": {"moisCourant": {"year": %6, "month": %7}, "paiements": 14, "at": {"$timestamp": "%10"},
        "serie": [{"year": %8, "month": %9, "mrr": 420, "clients": 12}, {"year": %6, "month": %7, "mrr": 465, "clients": 13}],
        "abonnements": {"actifs": 13, "montantDosra": 480, "sansMontant": 1},
        "conversion": {"total": 10, "convertis": 6, "parAnnee": {"%6": {"crees": 10, "convertis": 6}}}}
    })json")
                        .arg(day(5), day(-400), day(-20), at(-3600), at(-10 * 86400))
                        .arg(today.year())
                        .arg(today.month())
                        .arg(today.addMonths(-1).year())
                        .arg(today.addMonths(-1).month())
                        .arg(QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate)));
    startAndSignIn();

    // shows is either imported data, such as a client's company or 465, the current month's
    // revenue, or a text that the page shows by itself.
    const struct {
        const char* search;
        const char* row;
        const char* title;
        const char* shows;
        const char* shot;
    } screens[] = {
        {"fidelisation", "Fidélisation des abonnés", "Fidélisation des abonnés", "Quincaillerie Sarr", "clientbase-loyalty"},
        {"brevlo", "Clients Brevlo", "Clients Brevlo", "Clients Brevlo", "clientbase-brevlo"},
        {"parc", "Utilisation du parc Dosra", "Utilisation du parc", "Taux d'utilisation du parc", "clientbase-usage"},
        {"mrr", "Revenu récurrent (MRR)", "Revenu récurrent (MRR)", "465", "clientbase-mrr"},
        {"suivi produit", "Suivi produit", "Suivi produit", "Choisissez un produit.", "clientbase-followup"},
        {"resume du soir", "Résumé du soir aux clients", "Résumé du soir", "Ce que le client reçoit", "clientbase-digest"},
    };
    QLabel* bar = nullptr;
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.row);
        openHubScreen(QString::fromUtf8(screen.search), QString::fromUtf8(screen.row), QString::fromUtf8(screen.title),
                      bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return showsAnywhereVisible(QString::fromUtf8(screen.shows)); }));
        EXPECT_FALSE(showsAnywhere(bar->window(), QStringLiteral("Accès refusé")));
        settleBeforePicture(800);
        shoot(QString::fromUtf8(screen.shot));
        // A string_view compares the characters; with two plain char pointers the comparison would
        // be between addresses.
        if (screen.shot == std::string_view("clientbase-loyalty")) {
            // The section's relaunch of the clients ending soon, by e-mail.
            QPushButton* relance = nullptr;
            // Keeps the first visible button, since other sections of the page may offer a button
            // with the same name.
            for (QPushButton* b : window.findChildren<QPushButton*>(QStringLiteral("relanceEmail")))
                if (b->isVisible() && !relance)
                    relance = b;
            ASSERT_NE(relance, nullptr);
            relance->click();
            QWidget* dialog = nullptr;
            ASSERT_TRUE(test::waitUntil([&] { return (dialog = visibleNamed(QStringLiteral("relanceEmailDialog"))); }))
                << "the relaunch opens its dialog";
            settleBeforePicture(800);
            shoot(QStringLiteral("clientbase-relance-email"));
            // Rejected and not confirmed, so the test stops before an e-mail would be sent.
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
            // The dialog has to be gone before the page is left, because the way back acts on the
            // page under it.
            ASSERT_TRUE(test::waitUntil([] { return !visibleNamed(QStringLiteral("relanceEmailDialog")); }));
        }
        backToHub(bar);
    }

    // The conversation's subscription banner relaunches its client by name.
    QToolButton* chats = window.findChild<QToolButton*>(QStringLiteral("tab_chat"));
    ASSERT_NE(chats, nullptr);
    chats->click();
    QAbstractItemView* inbox = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = qobject_cast<QAbstractItemView*>(visibleNamed(QStringLiteral("inboxList")));
        // Any number of rows from one up is accepted, as two conversations were imported. The
        // height is checked in the same wait, so the row can be clicked at once.
        return inbox && inbox->model() && inbox->model()->rowCount() >= 1
               && inbox->visualRect(inbox->model()->index(0, 0)).height() > 10;
    }));
    // The first row has to be the client whose subscription ends in five days. Of the two
    // conversations it is the one imported with a time for its last message.
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {},
                      inbox->visualRect(inbox->model()->index(0, 0)).center());
    QWidget* relaunch = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (relaunch = visibleNamed(QStringLiteral("relancerButton"))); }))
        << "the client's subscription ends in five days";
    qobject_cast<QAbstractButton*>(relaunch)->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = visibleNamed(QStringLiteral("relanceSheet"))); }));
    // The loyalty page has buttons with this same name, so the search is limited to the sheet that
    // has just opened.
    auto* byEmail = sheet->findChild<QPushButton*>(QStringLiteral("relanceEmail"));
    ASSERT_NE(byEmail, nullptr);
    byEmail->click();
    QWidget* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = visibleNamed(QStringLiteral("relanceEmailDialog"))); }))
        << "the banner's choice opens the relaunch of this one client";
    settleBeforePicture(800);
    shoot(QStringLiteral("clientbase-banner-relance"));
    if (auto* d = qobject_cast<QDialog*>(dialog))
        d->reject();
    ASSERT_TRUE(test::waitUntil([] { return !visibleNamed(QStringLiteral("relanceEmailDialog")); }));

    // The client's record opens the sheet of its extra digest numbers.
    QWidget* title = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (title = visibleNamed(QStringLiteral("conversationTitle"))); }));
    // The click lands near the left edge of the title, which opens the client's record in the same
    // way as in the test of the clients tab.
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(10, title->height() / 2));
    QWidget* numbers = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (numbers = visibleNamed(QStringLiteral("digestNumbers"))); }))
        << "the record offers the digest numbers to an administrator";
    qobject_cast<QAbstractButton*>(numbers)->click();
    ASSERT_TRUE(test::waitUntil([] { return visibleNamed(QStringLiteral("digestNumbersSheet")) != nullptr; }));
    // The sheet can be open before it has read the conversation, so the line about the main number
    // is awaited separately.
    EXPECT_TRUE(test::waitUntil([] { return showsAnywhereVisible(QStringLiteral("Numéro principal — reçoit déjà le résumé")); }))
        << "the sheet read the conversation's numbers";
    settleBeforePicture(800);
    shoot(QStringLiteral("clientbase-digest-numbers"));
    closeVisibleSheets();
}

// Opens the dashboard from its tab and the two other reports from the hub. Their content is not
// compared with figures; the test checks that the pages open for an administrator and are not
// refused.
TEST_F(ScreenFlows, TheDashboardOpensFromItsTabAndTheProfitAndTheSalesTrendFromTheHub)
{
    importOneConversation();
    startAndSignIn();

    // An administrator's section 3 is the dashboard, over the workspace's server.
    QToolButton* tab = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        tab = window.findChild<QToolButton*>(QStringLiteral("tab_activite"));
        return tab && tab->isVisible();
    }));
    tab->click();
    // Asks for the exact title, because the same tab leads to a page with another title for a
    // sales agent.
    QLabel* bar = waitForBar(QStringLiteral("Tableau de bord"), true);
    ASSERT_NE(bar, nullptr) << "the tab opens the dashboard";
    // The bar can be on show before the server has answered, so a text of the report itself is
    // awaited.
    ASSERT_TRUE(test::waitUntil([] { return showsAnywhereVisible(QStringLiteral("Nouveaux contacts")); }))
        << "the period's report is loaded and shown";
    EXPECT_FALSE(showsAnywhere(bar->window(), QStringLiteral("Réservé à l'administrateur.")));
    settleBeforePicture(800);
    shoot(QStringLiteral("dashboard"));

    const struct {
        const char* search;
        const char* row;
        const char* title;
        const char* shot;
    } screens[] = {
        {"profit", "Profit", "Profit", "dashboard-profit"},
        {"tendance", "Tendance des ventes", "Tendance des ventes", "dashboard-sales-trend"},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.row);
        openHubScreen(QString::fromUtf8(screen.search), QString::fromUtf8(screen.row), QString::fromUtf8(screen.title),
                      bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(showsAnywhere(bar->window(), QStringLiteral("Réservé à l'administrateur.")));
        // No text is awaited for these pages, so the pause before the picture is longer than
        // elsewhere in this test.
        settleBeforePicture(1500);
        shoot(QString::fromUtf8(screen.shot));
        backToHub(bar);
    }
}

// The agents' figures on the workspace's server: the dashboard's performance
// block and, from its agent picker, one agent's activity.
TEST_F(ScreenFlows, TheDashboardShowsTheAgentsPerformanceAndOpensAnAgentsActivity)
{
    // The performance block compares sales agents with the targets, so an account with the sales
    // role is needed beside the administrator.
    zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "paul@boutique.sn", "--password",
                      "secret-paul", "--name", "Paul Mbaye", "--role", "commercial"});
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/automations/targets": {"jour": {"visites": 2}, "semaine": {"visites": 10, "ventes": 2},
        "mois": {"visites": 40, "demos": 8, "ventes": 6}}
    })json"));
    importOneConversation();
    startAndSignIn();

    QToolButton* tab = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        tab = window.findChild<QToolButton*>(QStringLiteral("tab_activite"));
        return tab && tab->isVisible();
    }));
    tab->click();
    // The bar is used just as proof that the dashboard has opened; the content is found by name
    // below.
    ASSERT_NE(waitForBar(QStringLiteral("Tableau de bord"), true), nullptr);
    QWidget* table = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        table = visibleNamed(QStringLiteral("performanceTable"));
        return table != nullptr;
    })) << "the agents' results against the workspace's targets, measured by the server";
    EXPECT_TRUE(showsAnywhereVisible(QStringLiteral("Performance des commerciaux")));
    // Brings the performance block into the part of the page that will be pictured. Without a
    // scroll area of that name nothing is scrolled and the test goes on.
    if (auto* list = qobject_cast<QScrollArea*>(visibleNamed(QStringLiteral("dashboardList"))))
        list->ensureWidgetVisible(visibleNamed(QStringLiteral("performanceSection")), 0, 0);
    settleBeforePicture(800);
    shoot(QStringLiteral("dashboard-performance"));

    // The agent picker opens that agent's activity.
    QPushButton* chip = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The chips share the start of their object name, so the wanted agent is told apart by the
        // text on the chip.
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->isVisible() && b->objectName().startsWith(u"dashboardPickerChip") && b->text() == u"Paul Mbaye")
                chip = b;
        return chip != nullptr;
    }));
    chip->click();
    // The title adds the agent's name to "Activités", which tells this page from an agent's view
    // of his own activity.
    QLabel* bar = waitForBar(QStringLiteral("Activités - Paul Mbaye"), true);
    ASSERT_NE(bar, nullptr);
    // The number at the end of the name is the period's position; 2 is the month.
    ASSERT_TRUE(test::waitUntil([] { return visibleNamed(QStringLiteral("activityPeriod_2")) != nullptr; }))
        << "the month's targets of the agent";
    EXPECT_FALSE(showsAnywhere(bar->window(), QStringLiteral("Réservé à l'administrateur.")));
    settleBeforePicture(1200);
    shoot(QStringLiteral("activity-agent"));
}

// A sales agent's section 3 is his own activity; its menu writes the
// activity report and opens it in the viewer.
TEST_F(ScreenFlows, TheAgentsOwnActivityIsHisSectionAndWritesItsReport)
{
    zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "paul@boutique.sn", "--password",
                      "secret-paul", "--name", "Paul Mbaye", "--role", "commercial"});
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique/automations/targets": {"mois": {"visites": 40, "demos": 8, "ventes": 6}}
    })json"));
    // Signs in as the sales agent and not with the default administrator, for whom the same tab
    // opens the dashboard.
    startAndSignIn(QStringLiteral("paul@boutique.sn"), QStringLiteral("secret-paul"));

    QToolButton* tab = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        tab = window.findChild<QToolButton*>(QStringLiteral("tab_activite"));
        return tab && tab->isVisible();
    }));
    tab->click();
    // The exact title matters: the administrator's view of an agent also begins with "Activités",
    // followed by the name.
    QLabel* bar = waitForBar(QStringLiteral("Activités"), true);
    ASSERT_NE(bar, nullptr) << "a sales agent's section 3 is his activity";
    ASSERT_TRUE(test::waitUntil([] { return visibleNamed(QStringLiteral("activityPeriod_2")) != nullptr; }));
    // The buttons may exist and be hidden, so their visibility is tested and not their absence.
    for (QToolButton* back : bar->window()->findChildren<QToolButton*>(QStringLiteral("appBarBack")))
        EXPECT_FALSE(back->isVisible()) << "a section has no back arrow";
    settleBeforePicture(1200);
    shoot(QStringLiteral("activity-own"));

    // "Rapport d'activité" of today, written and opened in the viewer.
    QAction* pdf = nullptr;
    // The action is found anywhere below the window, and its menu does not have to be opened for
    // it to be triggered.
    for (QAction* a : window.findChildren<QAction*>(QStringLiteral("activityReport_pdf")))
        pdf = a;
    ASSERT_NE(pdf, nullptr);
    pdf->trigger();
    QAbstractButton* generate = nullptr;
    // The period is asked for first; nothing is written until the button awaited here is clicked.
    ASSERT_TRUE(test::waitUntil([&] {
        generate = qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("activityReportGenerate")));
        return generate != nullptr;
    })) << "the period dialog";
    settleBeforePicture(500);
    shoot(QStringLiteral("activity-report-period"));
    generate->click();
    // No date is changed in the dialog, so the report covers today alone and its file name has the
    // same eight digits twice. A single arg() call fills both %1 marks.
    const QString file = QStringLiteral("rapport_%1_%1.pdf").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // The viewer's bar shows the file's name, so this one wait checks that the report was written
    // under the expected name and that it was opened.
    ASSERT_NE(waitForBar(file, true), nullptr) << "the report opens in the document viewer";
    settleBeforePicture(1200);
    shoot(QStringLiteral("activity-report"));
}
