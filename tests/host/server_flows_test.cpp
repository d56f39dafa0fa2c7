// The whole program on the embedded default, as a new user tries it: its
// own start-up starts the workspace's server on the loopback (no functions
// host is named), and every step below goes through that server, its
// WhatsApp sandbox and zerya-local's arrival of a client's message.

#include "app_loader.h"
#include "main_window.h"

#include "conversation/ui/message_bubble.h"
#include "inbox/ui/conversation_tile.h"
#include "store/local_database.h"
#include "platform/channel/binary_messenger.h"
#include "platform/channel/host_services.h"
#include "platform/prefs/preferences.h"
#include "tests/host/flow_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <optional>

using namespace zerya;

namespace {

// Generous bounds: the suite runs beside others on a loaded machine.
constexpr int kSfScreenMs = 30000;
constexpr int kSfServerMs = 45000;

template<class T>
T* sfVisible(const QString& name)
{
    return qobject_cast<T*>(test::flows::visibleNamed(name));
}

// The texts of the visible labels under root, for a failure's message.
std::string sfLabels(QWidget* root)
{
    QStringList texts;
    if (root)
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().trimmed().isEmpty())
                texts << label->text().simplified();
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// The inbox rows as the list holds them.
ui::ConversationListModel* sfInboxModel(QListView* list)
{
    return list ? qobject_cast<ui::ConversationListModel*>(list->model()) : nullptr;
}

int sfRowOf(QListView* list, const QString& name)
{
    const auto* model = sfInboxModel(list);
    if (!model)
        return -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->conversationAt(r).contactName == name)
            return r;
    return -1;
}

std::string sfInboxRows(QListView* list)
{
    QStringList rows;
    if (const auto* model = sfInboxModel(list))
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->conversationAt(r).contactName + u'/' + model->conversationAt(r).conversationId;
    return rows.join(QStringLiteral(", ")).toStdString();
}

// The outgoing bubble holding this text, and its status tick.
std::optional<ui::StatusTick> sfTickOf(QWidget* thread, const QString& text)
{
    if (!thread)
        return std::nullopt;
    for (QWidget* bubble : thread->findChildren<QWidget*>(QStringLiteral("messageBubble"))) {
        if (!bubble->isVisible())
            continue;
        bool holds = false;
        for (QLabel* label : bubble->findChildren<QLabel*>())
            holds = holds || label->text().contains(text);
        if (!holds)
            continue;
        if (auto* ticks = bubble->findChild<QLabel*>(QStringLiteral("bubbleTicks")))
            return static_cast<ui::StatusTick>(ticks->property("tick").toInt());
        return ui::StatusTick::None;
    }
    return std::nullopt;
}

} // namespace

// A fresh data folder and fresh device folders; the program finds no
// functions host in its environment, so it starts its own server.
class ServerFlows : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.set(folder, dir.filePath(QString::fromLatin1(folder)).toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("XDG_CONFIG_HOME")));
        environment.set("ZERYA_FUNCTIONS_HOST", {});
        qunsetenv("ZERYA_FUNCTIONS_HOST");
        environment.set("ZERYA_DATA_DIR", data.toUtf8());
        QDir().mkpath(data);
        // The device's preferences and database are the process's: the last
        // test's session and conversations must not be restored into this one.
        prefs::Preferences::useFile(dir.filePath(QStringLiteral("preferences.ini")));
        db::setLocalDatabase(nullptr);
    }

    void TearDown() override { prefs::Preferences::useFile(QString()); }

    // A WhatsApp workspace made with zerya-local: its administrator Awa and
    // an agent, Ibrahima.
    void makeWorkspace(const QString& id, const QString& name)
    {
        workspace = id;
        workspaceName = name;
        test::flows::zeryaLocal(data, {"create-workspace", "--id", id, "--name", name, "--modules", "whatsapp,email"});
        test::flows::zeryaLocal(data, {"create-user", "--workspace", id, "--email", adminEmail(), "--password", "secret-awa",
                            "--name", "Awa Ndiaye", "--role", "tenant_admin"});
        test::flows::zeryaLocal(data, {"create-user", "--workspace", id, "--email", QStringLiteral("ibrahima@%1.sn").arg(id),
                            "--password", "secret-ibrahima", "--name", "Ibrahima Sarr", "--role", "agent"});
    }

    QString adminEmail() const { return QStringLiteral("awa@%1.sn").arg(workspace); }

    void start()
    {
        const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
        ASSERT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), services).failure,
                  QString());
        window.resize(1400, 900);
        window.show();
    }

    // Signs in on the login page when it shows, then waits for the home shell.
    void signIn(const QString& email, const QString& password)
    {
        QLineEdit* field = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            field = nullptr;
            if (QWidget* login = test::flows::visibleNamed(QStringLiteral("loginScreen")))
                field = login->findChild<QLineEdit*>(QStringLiteral("emailField"));
            return (field && field->isVisible()) || homeShown();
        }, kSfScreenMs)) << "the login or the home shell shows";
        if (field && field->isVisible()) {
            QWidget* login = test::flows::visibleNamed(QStringLiteral("loginScreen"));
            field->setText(email);
            login->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(password);
            login->findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
        }
        ASSERT_TRUE(test::waitUntil([&] {
            auto* header = sfVisible<QLabel>(QStringLiteral("appBarHeaderName"));
            return homeShown() && header && header->text() == workspaceName;
        }, kSfScreenMs)) << "the home shell of " << workspaceName.toStdString() << " shows";
    }

    bool homeShown() const
    {
        auto* tab = window.findChild<QToolButton*>(QStringLiteral("tab_reglages"));
        return tab && tab->isVisible();
    }

    // The inbox once it holds at least `rows` conversations.
    QListView* inboxWith(int rows)
    {
        QListView* list = nullptr;
        test::waitUntil([&] {
            list = sfVisible<QListView>(QStringLiteral("inboxList"));
            return list && list->model() && list->model()->rowCount() >= rows;
        }, kSfServerMs);
        return list;
    }

    // With ZERYA_TEST_SHOTS set to a folder: the screen over the window,
    // wide and narrow, as "<name>-1400.png" and "<name>-700.png".
    void shoot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        const QSize before = window.size();
        for (const int width : {1400, 700}) {
            window.resize(width, 900);
            QTest::qWait(600);
            const QRect frame = window.frameGeometry().united(window.geometry());
            QGuiApplication::primaryScreen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(width));
        }
        window.resize(before);
        QTest::qWait(300);
    }

    // Opens the inbox's menu and picks the entry with this key.
    bool inboxMenu(const QString& key)
    {
        return test::flows::pickFromMenu(sfVisible<QToolButton>(QStringLiteral("inboxMenuButton")), key);
    }

    // Opens the settings tab, searches the hub and taps the row with this title.
    void openHubRow(const QString& search, const QString& title)
    {
        auto* tab = window.findChild<QToolButton*>(QStringLiteral("tab_reglages"));
        ASSERT_TRUE(tab && tab->isVisible());
        tab->click();
        QListView* hub = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            hub = window.findChild<QListView*>(QStringLiteral("settingsList"));
            return hub && hub->isVisible() && hub->model() && hub->model()->rowCount() > 20;
        }, kSfScreenMs));
        auto* field = window.findChild<QLineEdit*>(QStringLiteral("settingsSearch"));
        ASSERT_NE(field, nullptr);
        field->setText(search);
        QModelIndex row;
        ASSERT_TRUE(test::waitUntil([&] {
            for (int i = 0; i < hub->model()->rowCount(); ++i) {
                const QModelIndex index = hub->model()->index(i, 0);
                if (index.data(Qt::DisplayRole).toString() == title)
                    row = index;
            }
            return row.isValid() && hub->visualRect(row).height() > 10;
        }, kSfScreenMs)) << title.toStdString();
        QTest::mouseClick(hub->viewport(), Qt::LeftButton, {}, hub->visualRect(row).center());
    }

    // The visible app bar with this title.
    QLabel* waitForBar(const QString& title)
    {
        QLabel* bar = nullptr;
        test::waitUntil([&] {
            for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("appBarTitle")))
                if (label->isVisible() && label->text() == title)
                    bar = label;
            if (!bar)
                for (QWidget* top : QApplication::topLevelWidgets())
                    for (QLabel* label : top->findChildren<QLabel*>(QStringLiteral("appBarTitle")))
                        if (label->isVisible() && label->text() == title)
                            bar = label;
            return bar != nullptr;
        }, kSfScreenMs);
        return bar;
    }

    // The screen's own back button, in the bar's window.
    void back(QLabel* bar)
    {
        ASSERT_NE(bar, nullptr);
        QToolButton* button = nullptr;
        for (QToolButton* candidate : bar->window()->findChildren<QToolButton*>(QStringLiteral("appBarBack")))
            if (candidate->isVisible() && candidate->parentWidget() == bar->parentWidget())
                button = candidate;
        if (!button)
            for (QToolButton* candidate : bar->window()->findChildren<QToolButton*>(QStringLiteral("appBarBack")))
                if (candidate->isVisible())
                    button = candidate;
        ASSERT_NE(button, nullptr);
        QPointer<QLabel> guard(bar);
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return !guard || !guard->isVisible(); }, kSfScreenMs));
    }

    // Waits for the add-contacts sheet, opened from the inbox's menu.
    QWidget* openAddContacts()
    {
        EXPECT_TRUE(inboxMenu(QStringLiteral("add_contacts"))) << "the inbox's menu offers to add contacts";
        QWidget* sheet = nullptr;
        test::waitUntil([&] { return (sheet = test::flows::visibleNamed(QStringLiteral("AddContactsSheet"))) != nullptr; },
                        kSfScreenMs);
        return sheet;
    }

    test::ScopedEnvironment environment;
    QString workspace;
    QString workspaceName;
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    host::MainWindow window;
    channel::LocalMessenger messenger;
};

TEST_F(ServerFlows, ACompanySignsUpAndAddsItsContactsByHandAndFromAFile)
{
    start();
    QPushButton* signup = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (signup = sfVisible<QPushButton>(QStringLiteral("signupButton"))); },
                                kSfScreenMs))
        << "a fresh data folder opens on the login page";
    signup->click();
    QWidget* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (page = test::flows::visibleNamed(QStringLiteral("signupScreen"))); },
                                kSfScreenMs));
    page->findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Quincaillerie Diallo"));
    page->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Fatou Diallo"));
    page->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("fatou@diallo.sn"));
    page->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("Secret-fatou-26"));
    page->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(QStringLiteral("221770000099"));
    page->findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
    page->findChild<QPushButton*>(QStringLiteral("createButton"))->click();

    // The new workspace's home shell, under the company's name.
    QPointer<QWidget> signupPage(page);
    const auto landed = [&] {
        auto* header = sfVisible<QLabel>(QStringLiteral("appBarHeaderName"));
        return homeShown() && header && header->text() == QStringLiteral("Quincaillerie Diallo");
    };
    const auto refused = [&] {
        auto* error = signupPage ? signupPage->findChild<QLabel*>(QStringLiteral("signupError")) : nullptr;
        return error && error->isVisible();
    };
    ASSERT_TRUE(test::waitUntil([&] { return landed() || refused(); }, kSfServerMs));
    ASSERT_FALSE(refused()) << signupPage->findChild<QLabel*>(QStringLiteral("signupError"))->text().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("inboxEmpty")) != nullptr; }, kSfScreenMs))
        << "the new workspace's inbox is empty";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("signup-inbox"));

    // One client typed by hand.
    QWidget* sheet = openAddContacts();
    ASSERT_NE(sheet, nullptr) << "the inbox's menu opens the add-contacts sheet";
    sheet->findChild<QLineEdit*>(QStringLiteral("phone"))->setText(QStringLiteral("221770000021"));
    sheet->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Moussa Ndiaye"));
    sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("AddContactsSheet")) == nullptr; },
                                kSfServerMs))
        << "the sheet closes once saved: " << sfLabels(test::flows::visibleNamed(QStringLiteral("AddContactsSheet")));
    QListView* inbox = inboxWith(1);
    ASSERT_NE(inbox, nullptr) << "the typed contact reaches the inbox";
    EXPECT_TRUE(test::waitUntil([&] { return sfRowOf(inbox, QStringLiteral("Moussa Ndiaye")) >= 0; }, kSfServerMs))
        << sfInboxRows(inbox);

    // Two more from a CSV file, picked in the file dialog.
    const QString csv = dir.filePath(QStringLiteral("clients.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("Numéro WhatsApp;Nom;Entreprise\n"
                                  "221770000022;Aminata Fall;Boutique Fall\n"
                                  "221770000023;Cheikh Ba;\n")
                       .toUtf8());
    }
    sheet = openAddContacts();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>(QStringLiteral("mode_file"))->click();
    // The file dialog runs its own loop: the file is typed into it from
    // inside that loop, as a user would type the path.
    bool picked = false;
    QTimer poll;
    poll.setInterval(200);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                continue;
            picked = true;
            name->setText(csv);
            QTest::keyClick(name, Qt::Key_Return);
        }
    });
    poll.start();
    sheet->findChild<QPushButton*>(QStringLiteral("pickFile"))->click();
    poll.stop();
    ASSERT_TRUE(picked) << "the file button opens a file dialog";
    auto* count = sheet->findChild<QLabel*>(QStringLiteral("contactCount"));
    ASSERT_TRUE(test::waitUntil([&] { return count->isVisible(); }, kSfScreenMs)) << sfLabels(sheet);
    EXPECT_EQ(count->text(), QStringLiteral("2 contact(s) détecté(s)."));
    sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("AddContactsSheet")) == nullptr; },
                                kSfServerMs))
        << "the sheet closes once imported: " << sfLabels(test::flows::visibleNamed(QStringLiteral("AddContactsSheet")));
    EXPECT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        return sfRowOf(inbox, QStringLiteral("Aminata Fall")) >= 0 && sfRowOf(inbox, QStringLiteral("Cheikh Ba")) >= 0;
    }, kSfServerMs)) << sfInboxRows(inbox);
    EXPECT_EQ(sfInboxModel(inbox)->rowCount(), 3) << sfInboxRows(inbox);
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("contacts-added"));
}

TEST_F(ServerFlows, AClientsMessageArrivesUnreadIsAnsweredAndDeliveredThenThreeAreAssigned)
{
    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));

    // Three clients write while the program runs; Moussa twice.
    const auto receive = [&](const char* from, const char* name, const QString& text) {
        test::flows::zeryaLocal(data, {"receive", "--from", from, "--text", text, "--name", name});
    };
    receive("221770000011", "Moussa Ndiaye", QStringLiteral("Bonjour, le colis est arrivé ?"));
    receive("221770000011", "Moussa Ndiaye", QStringLiteral("Je passe le prendre ce soir."));
    receive("221770000012", "Aminata Fall", QStringLiteral("Avez-vous des tuyaux de 32 ?"));
    receive("221770000013", "Cheikh Ba", QStringLiteral("Merci pour la livraison."));

    QListView* inbox = inboxWith(3);
    ASSERT_NE(inbox, nullptr) << "the arrivals reach the running program's inbox";
    int row = -1;
    ASSERT_TRUE(test::waitUntil([&] {
        row = sfRowOf(inbox, QStringLiteral("Moussa Ndiaye"));
        return row >= 0
               && inbox->model()->index(row, 0).data(ui::ConversationListModel::BadgeRole).toString() == u"2";
    }, kSfServerMs)) << "Moussa's row counts his two unread messages: " << sfInboxRows(inbox);
    EXPECT_EQ(inbox->model()->index(row, 0).data(ui::ConversationListModel::PreviewRole).toString(),
              QStringLiteral("Je passe le prendre ce soir."));
    const int aminata = sfRowOf(inbox, QStringLiteral("Aminata Fall"));
    ASSERT_GE(aminata, 0);
    EXPECT_EQ(inbox->model()->index(aminata, 0).data(ui::ConversationListModel::BadgeRole).toString(), u"1");
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("message-received"));

    // Awa opens Moussa's conversation and answers; the sandbox delivers.
    // (A narrow window lays the inbox out again: it is looked up anew.)
    inbox = inboxWith(3);
    ASSERT_NE(inbox, nullptr);
    row = sfRowOf(inbox, QStringLiteral("Moussa Ndiaye"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(test::waitUntil([&] { return inbox->visualRect(inbox->model()->index(row, 0)).height() > 10; }));
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(inbox->model()->index(row, 0)).center());
    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (screen = test::flows::visibleNamed(QStringLiteral("conversation_221770000011"))); },
                                kSfScreenMs));
    QWidget* thread = screen->findChild<QWidget*>(QStringLiteral("messageList"));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::showsAnywhere(thread, QStringLiteral("Je passe le prendre ce soir.")); },
                                kSfScreenMs));
    auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
    ASSERT_TRUE(field && field->isVisible()) << "the client wrote today: the composer takes free text";
    const QString reply = QStringLiteral("Oui, il vous attend en boutique jusqu'à 20 h.");
    field->setFocus();
    field->setPlainText(reply);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return sfTickOf(thread, reply).has_value(); }, kSfScreenMs))
        << "the reply shows in the thread";
    EXPECT_TRUE(test::waitUntil([&] { return sfTickOf(thread, reply) == ui::StatusTick::Double; }, kSfServerMs))
        << "the reply is delivered; its tick is " << int(sfTickOf(thread, reply).value_or(ui::StatusTick::None));
    EXPECT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        const int r = sfRowOf(inbox, QStringLiteral("Moussa Ndiaye"));
        return r >= 0 && inbox->model()->index(r, 0).data(ui::ConversationListModel::BadgeRole).toString().isEmpty();
    }, kSfServerMs)) << "the opened conversation is read";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("message-delivered"));

    // The three conversations go to Ibrahima at once.
    inbox = inboxWith(3);
    ASSERT_NE(inbox, nullptr) << "the wide window keeps the inbox beside the conversation";
    ASSERT_TRUE(inboxMenu(QStringLiteral("select"))) << "the inbox's menu offers the selection";
    auto* all = sfVisible<QPushButton>(QStringLiteral("selectAllButton"));
    ASSERT_NE(all, nullptr);
    all->click();
    auto* count = sfVisible<QLabel>(QStringLiteral("selectionCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->text().startsWith(u'3')) << count->text().toStdString();
    QToolButton* assign = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        assign = sfVisible<QToolButton>(QStringLiteral("bulk:Assigner"));
        return assign && assign->isEnabled();
    }, kSfScreenMs)) << "the bulk actions offer the assignment";
    assign->click();
    QPushButton* ibrahima = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (QPushButton* b : top->findChildren<QPushButton*>())
                    if (b->isVisible() && b->objectName().startsWith(QStringLiteral("assign:"))
                        && b->text() == QStringLiteral("Ibrahima Sarr"))
                        ibrahima = b;
        return ibrahima != nullptr;
    }, kSfServerMs)) << "the sheet lists the team's members";
    // Not pictured: a narrow window lays the inbox out again, which ends
    // its selection and the sheet with it.
    ibrahima->click();
    EXPECT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        const auto* model = sfInboxModel(inbox);
        if (!model || model->rowCount() != 3)
            return false;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->conversationAt(r).assignedToName.value_or(QString()) != QStringLiteral("Ibrahima Sarr"))
                return false;
        return true;
    }, kSfServerMs)) << "the three conversations are Ibrahima's";
    EXPECT_TRUE(test::waitUntil([] { return test::flows::visibleNamed(QStringLiteral("selectionHeader")) == nullptr; },
                                kSfScreenMs))
        << "the selection ends";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("bulk-assigned"));
}

TEST_F(ServerFlows, ATemplateIsApprovedThenACampaignReachesThreeContacts)
{
    makeWorkspace(QStringLiteral("quincaillerie-awa"), QStringLiteral("Quincaillerie Awa"));
    // Three clients who wrote in the last days.
    {
        QString documents = QStringLiteral("{");
        const char* names[] = {"Moussa Ndiaye", "Aminata Fall", "Cheikh Ba"};
        for (int i = 0; i < 3; ++i) {
            const QString phone = QStringLiteral("2217700000%1").arg(31 + i);
            const QString at = QDateTime::currentDateTimeUtc().addDays(-(i + 1)).toString(Qt::ISODate);
            const QString name = QString::fromUtf8(names[i]);
            documents += QStringLiteral(R"(%1"tenants/%6/conversations/%2": {"contactName": "%3",
                "contactNameLower": "%4", "phone": "%2", "lastMessagePreview": "Bonjour",
                "unreadCount": 0, "lastMessageTime": {"$timestamp": "%5"}, "createdAt": {"$timestamp": "%5"}})")
                             .arg(i == 0 ? QString() : QStringLiteral(","), phone, name, name.toLower(), at, workspace);
        }
        documents += u'}';
        QFile file(dir.filePath(QStringLiteral("clients.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(documents.toUtf8());
        file.close();
        test::flows::zeryaLocal(data, {"import", "--file", file.fileName()});
    }
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));
    ASSERT_NE(inboxWith(3), nullptr);

    openHubRow(QStringLiteral("modeles whatsapp"), QStringLiteral("Modèles WhatsApp"));
    QWidget* templates = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (templates = test::flows::visibleNamed(QStringLiteral("templatesScreen"))); },
                                kSfScreenMs));
    // A workspace made without WhatsApp's account: its administrator names it.
    QPushButton* fab = nullptr;
    QPushButton* configure = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        fab = templates->findChild<QPushButton*>(QStringLiteral("templatesNew"));
        configure = templates->findChild<QPushButton*>(QStringLiteral("templatesConfigureWaba"));
        return (fab && fab->isVisible()) || (configure && configure->isVisible());
    }, kSfServerMs)) << sfLabels(templates);
    if (configure && configure->isVisible()) {
        configure->click();
        QLineEdit* waba = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (waba = sfVisible<QLineEdit>(QStringLiteral("wabaField"))); },
                                    kSfScreenMs));
        waba->setText(QStringLiteral("102938475610"));
        sfVisible<QPushButton>(QStringLiteral("wabaSave"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return fab->isVisible(); }, kSfServerMs))
            << "the account is recorded: " << sfLabels(templates);
    }

    fab->click();
    QWidget* composer = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (composer = test::flows::visibleNamed(QStringLiteral("TemplateComposerScreen"))); },
                                kSfScreenMs));
    if (auto* marketing = composer->findChild<QAbstractButton*>(QStringLiteral("category_MARKETING")))
        marketing->click();
    composer->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("nouveautes_rentree"));
    composer->findChild<QPlainTextEdit*>(QStringLiteral("body"))
        ->setPlainText(QStringLiteral("Bonjour, nos nouveautés de la rentrée sont arrivées en boutique !"));
    QPointer<QWidget> composerGuard(composer);
    composer->findChild<QPushButton*>(QStringLiteral("submitButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !composerGuard || !composerGuard->isVisible(); }, kSfServerMs))
        << "the composer closes once submitted: " << sfLabels(composerGuard);

    // Submitted for review, then approved by the sandbox; the screen reads
    // the list again from its menu, as its user would.
    QWidget* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        return (card = test::flows::visibleNamed(QStringLiteral("templateCard_nouveautes_rentree")));
    }, kSfServerMs)) << sfLabels(templates);
    QElapsedTimer sinceRefresh;
    sinceRefresh.start();
    const bool approved = test::waitUntil([&] {
        card = test::flows::visibleNamed(QStringLiteral("templateCard_nouveautes_rentree"));
        auto* badge = card ? card->findChild<QLabel*>(QStringLiteral("templateBadge")) : nullptr;
        if (badge && badge->text() == QStringLiteral("Approuvé"))
            return true;
        if (sinceRefresh.elapsed() > 1500) {
            sinceRefresh.restart();
            auto* options = templates->findChild<QToolButton*>(QStringLiteral("templatesOptions"));
            for (QAction* action : options->menu()->actions())
                if (action->objectName() == QStringLiteral("refresh") && action->isEnabled())
                    action->trigger();
        }
        return false;
    }, kSfServerMs);
    EXPECT_TRUE(approved) << "the template is approved: " << sfLabels(templates);
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("template-approved"));
    back(waitForBar(QStringLiteral("Modèles")));

    // The campaign: WhatsApp, the whole address book, the approved template.
    window.findChild<QLineEdit*>(QStringLiteral("settingsSearch"))->clear();
    openHubRow(QStringLiteral("campagnes"), QStringLiteral("Campagnes"));
    QLabel* historyBar = waitForBar(QStringLiteral("Campagnes"));
    ASSERT_NE(historyBar, nullptr);
    QWidget* history = historyBar->window();
    QAbstractButton* add = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        add = history->findChild<QAbstractButton*>(QStringLiteral("newCampaignButton"));
        return add && add->isVisible();
    }, kSfScreenMs));
    add->click();
    QWidget* campaign = nullptr;
    QPushButton* send = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        campaign = test::flows::visibleNamed(QStringLiteral("campaignComposerScreen"));
        send = campaign ? campaign->findChild<QPushButton*>(QStringLiteral("sendButton")) : nullptr;
        return send && send->isVisible();
    }, kSfServerMs)) << sfLabels(campaign);
    auto* whatsapp = campaign->findChild<QPushButton*>(QStringLiteral("channelWhatsapp"));
    ASSERT_TRUE(whatsapp && whatsapp->isVisible());
    if (!whatsapp->isChecked())
        whatsapp->click();
    campaign->findChild<QPushButton*>(QStringLiteral("allContacts"))->click();
    auto* box = campaign->findChild<QComboBox*>(QStringLiteral("templateBox"));
    ASSERT_NE(box, nullptr);
    const int index = box->findText(QStringLiteral("nouveautes_rentree"));
    ASSERT_GE(index, 0) << "the approved template is offered";
    box->setCurrentIndex(index);
    emit box->activated(index);
    auto* countLine = campaign->findChild<QLabel*>(QStringLiteral("countLine"));
    ASSERT_TRUE(test::waitUntil([&] { return countLine->isVisible() && !countLine->text().isEmpty(); }, kSfServerMs))
        << sfLabels(campaign);
    EXPECT_TRUE(countLine->text().endsWith(QStringLiteral("→ envoi à 3"))) << countLine->text().toStdString();
    ASSERT_TRUE(send->isEnabled()) << send->text().toStdString();
    test::flows::settleBeforePicture(500);
    shoot(QStringLiteral("campaign-composer"));
    campaign = test::flows::visibleNamed(QStringLiteral("campaignComposerScreen"));
    ASSERT_NE(campaign, nullptr);
    send = campaign->findChild<QPushButton*>(QStringLiteral("sendButton"));
    QPointer<QWidget> campaignGuard(campaign);
    send->click();
    ASSERT_TRUE(test::waitUntil([&] { return !campaignGuard || !campaignGuard->isVisible(); }, kSfServerMs))
        << "the composer closes once sent: " << sfLabels(campaignGuard);

    // The history lists it, three targeted and sent. Its card is built
    // again at each change of the campaign's counts.
    const auto campaignCard = [&]() -> QWidget* {
        for (QWidget* c : history->findChildren<QWidget*>(QStringLiteral("campaignCard")))
            if (c->isVisible())
                return c;
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return campaignCard() != nullptr; }, kSfServerMs)) << sfLabels(history);
    const auto stat = [&](const QString& label) {
        QWidget* sent = campaignCard();
        if (!sent)
            return QString();
        for (QWidget* chip : sent->findChildren<QWidget*>(QStringLiteral("campaignStat")))
            if (test::flows::showsAnywhere(chip, label))
                if (auto* value = chip->findChild<QLabel*>(QStringLiteral("campaignStatValue")))
                    return value->text();
        return QString();
    };
    EXPECT_TRUE(test::waitUntil([&] {
        return stat(QStringLiteral("Ciblés")) == u"3" && stat(QStringLiteral("Envoyés")) == u"3";
    }, kSfServerMs)) << sfLabels(campaignCard());
    EXPECT_TRUE(test::waitUntil([&] { return stat(QStringLiteral("Délivrés")) == u"3"; }, kSfServerMs))
        << "the sandbox delivers the three: " << sfLabels(campaignCard());
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("campaign-history"));

    // Back in the inbox, each of the three conversations shows the
    // template's message.
    back(waitForBar(QStringLiteral("Campagnes")));
    auto* chats = window.findChild<QToolButton*>(QStringLiteral("tab_chat"));
    ASSERT_TRUE(chats && chats->isVisible());
    chats->click();
    QListView* inbox = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        const auto* model = sfInboxModel(inbox);
        if (!model || model->rowCount() != 3)
            return false;
        for (int r = 0; r < model->rowCount(); ++r)
            if (!model->index(r, 0).data(ui::ConversationListModel::PreviewRole).toString().contains(
                    QStringLiteral("nouveautés de la rentrée")))
                return false;
        return true;
    }, kSfServerMs)) << sfInboxRows(inbox);
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("campaign-inbox"));
}
