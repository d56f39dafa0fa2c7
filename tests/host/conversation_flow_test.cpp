// The program's own start-up on a workspace made with zerya-local: sign in,
// open a conversation from the inbox, read its thread and answer it.

#include "app_loader.h"
#include "main_window.h"

#include "platform/channel/binary_messenger.h"
#include "platform/channel/host_services.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>


using namespace zerya;

namespace {

// Runs the tool and waits for its end, so successive calls work on the folder one after the other.
// ASSERT_* needs a function returning void, and leaves only this helper: the test is marked as
// failed but its body goes on.
void zeryaLocal(const QString& dataDir, const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(ZERYA_LOCAL_PROGRAM), QStringList{QStringLiteral("--data-dir"), dataDir} + arguments);
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// The text must match exactly, and hidden labels don't count, so a widget that was built but is
// not displayed gives false.
bool showsText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text)
            return true;
    }
    return false;
}

} // namespace

TEST(ConversationFlow, AConversationOpenedFromTheInboxShowsItsThreadAndSends)
{
    // The device's own folders (preferences, database, caches) start empty.
    QTemporaryDir dir;
    // Must precede the start of the library, which runs in this process and reads the same
    // environment.
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(folder, dir.filePath(QString::fromLatin1(folder)).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    const QString data = dir.filePath(QStringLiteral("data"));
    // The workspace is created first because the user below names it. The tenant_admin role is
    // what later puts the deletion entry in the conversation's menu.
    zeryaLocal(data, {"create-workspace", "--id", "boutique", "--name", "Boutique Awa"});
    zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "awa@boutique.sn", "--password",
                      "secret-awa", "--name", "Awa", "--role", "tenant_admin"});
    // Ten minutes ago, in UTC. It dates both the message and the conversation's last activity.
    const QString at = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
    // The last part of this path returns below in the name of the conversation's widget.
    const QString conv = QStringLiteral("tenants/boutique/conversations/221770000001");
    QFile imported(dir.filePath(QStringLiteral("import.json")));
    ASSERT_TRUE(imported.open(QIODevice::WriteOnly));
    // %1 is the conversation's path, %2 the message's time and %3 the end of the window, 3600 * 20
    // = 72,000 seconds ahead. That end must lie in the future for the composer to show its text
    // field. The three values go through one arg() call, which replaces them in a single pass.
    imported.write(QStringLiteral(R"({
      "%1": {"contactName": "Moussa Ndiaye", "phone": "221770000001", "lastMessagePreview": "Le colis est arrivé ?",
             "unreadCount": 1, "lastMessageTime": {"$timestamp": "%2"}, "windowExpiresAt": {"$timestamp": "%3"}},
      "%1/messages/m1": {"direction": "incoming", "type": "text", "text": "Le colis est arrivé ?",
                          "status": "read", "timestamp": {"$timestamp": "%2"}}
    })")
                       .arg(conv, at, QDateTime::currentDateTimeUtc().addSecs(3600 * 20).toString(Qt::ISODate))
                       .toUtf8());
    // Closed before the import so that the tool, another process, finds the whole text on disk.
    imported.close();
    zeryaLocal(data, {"import", "--file", imported.fileName()});

    // The library now opens the folder the tool has just filled; the tool's last run ended before
    // this point.
    qputenv("ZERYA_DATA_DIR", data.toUtf8());
    host::MainWindow window;
    channel::LocalMessenger messenger;
    const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
    ASSERT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), services).failure, QString());
    window.resize(1400, 900);
    window.show();

    // The embedded backend may keep the account signed in on this device.
    QLineEdit* email = nullptr;
    QListView* inbox = nullptr;
    // Either screen may come first, so the wait ends on whichever is visible. The widgets are
    // looked up again at each try, since they may not exist yet.
    ASSERT_TRUE(test::waitUntil([&] {
        email = window.findChild<QLineEdit*>(QStringLiteral("emailField"));
        inbox = window.findChild<QListView*>(QStringLiteral("inboxList"));
        return (email && email->isVisible()) || (inbox && inbox->isVisible());
    }, 15000));
    // Skipped when the inbox is already there, as no sign-in form is then on screen.
    if (email && email->isVisible()) {
        email->setText(QStringLiteral("awa@boutique.sn"));
        window.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret-awa"));
        window.findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    }

    // Looked up afresh, because the pointer found above may be null or belong to the time before
    // the sign-in. The single row expected is the imported conversation.
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = window.findChild<QListView*>(QStringLiteral("inboxList"));
        return inbox && inbox->isVisible() && inbox->model() && inbox->model()->rowCount() == 1;
    }, 20000));
    const QModelIndex first = inbox->model()->index(0, 0);
    // A row can exist in the model before the view has laid it out; clicking the centre of an
    // empty rectangle would miss it.
    ASSERT_TRUE(test::waitUntil([&] { return inbox->visualRect(first).height() > 10; }));
    // visualRect is in the viewport's coordinates, and the viewport is the widget that receives an
    // item view's mouse events.
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(first).center());

    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        screen = window.findChild<QWidget*>(QStringLiteral("conversation_221770000001"));
        return screen && screen->isVisible();
    }, 15000));
    // The placeholder shows the last message at once; the thread follows.
    QWidget* thread = screen->findChild<QWidget*>(QStringLiteral("messageList"));
    ASSERT_NE(thread, nullptr);
    // Searched under the thread and not the whole window, because the import also gives this text
    // as the conversation's preview.
    ASSERT_TRUE(test::waitUntil([&] { return showsText(thread, QStringLiteral("Le colis est arrivé ?")); }, 15000))
        << "the imported message is in the thread";
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("conversationName"))->text(), "Moussa Ndiaye");
    // The number was imported without its plus sign; the header adds it.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("conversationPhone"))->text(), "+221770000001");

    // The menu offers an administrator the whole list, deletion included.
    screen->findChild<QToolButton*>(QStringLiteral("conversationMenu"))->click();
    QMenu* menu = nullptr;
    // The click returns before the menu closes, so the test can wait for it to show and read it
    // from here.
    ASSERT_TRUE(test::waitUntil([&] {
        menu = screen->findChild<QMenu*>();
        return menu && menu->isVisible();
    }));
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    // Tests for presence only, so other entries may come and go; a failure prints the list joined
    // with "|".
    EXPECT_TRUE(entries.contains(QStringLiteral("🔵 Marquer comme non lue"))) << entries.join(u'|').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("🗑️ Supprimer la conversation")));
    // An open popup takes the keyboard from other widgets, so it is closed before the composer
    // receives the focus.
    menu->close();

    auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible()) << "the window is open: the composer shows its text field";
    field->setFocus();
    field->setPlainText(QStringLiteral("Oui, il vous attend en boutique."));
    // Return without a modifier sends the message rather than adding a line.
    QTest::keyClick(field, Qt::Key_Return);
    // The composer is not a QLabel, so the typed text can't satisfy this check: the reply has to
    // appear as a label in the thread.
    EXPECT_TRUE(test::waitUntil([&] { return showsText(thread, QStringLiteral("Oui, il vous attend en boutique.")); },
                                15000));
}
