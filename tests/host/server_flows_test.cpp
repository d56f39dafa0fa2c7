// The whole program on the embedded default, as a new user tries it: its
// own start-up starts the workspace's server on the loopback (no functions
// host is named), and every step below goes through that server, its
// WhatsApp sandbox and zerya-local's arrival of a client's message.

#include "app_loader.h"
#include "common/models/montant_texte.h"
#include "main_window.h"

#include "base/clock.h"
#include "cash/ui/cash_screen.h"
#include "conversation/ui/message_bubble.h"
#include "inbox/ui/conversation_tile.h"
#include "mail/data/email_repository.h"
#include "operations/data/operation_repository.h"
#include "stock/data/stock_repository.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"
#include "platform/channel/binary_messenger.h"
#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/network/connectivity.h"
#include "platform/prefs/preferences.h"
#include "common/cloud/network_service.h"
#include "common/models/code_pointage.h"
#include "store/daos/outbox_dao.h"
#include "tests/common/services/services_fixture.h"
#include "tests/host/flow_support.h"
#include "tests/support/loopback_site.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTableView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

using namespace zerya;

namespace {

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

// A PDF the program handed to the host's print channel.
struct SfPrinted {
    QString job;
    QByteArray bytes;
};

// The text of a PDF's pages, its white space folded into single spaces.
QString sfPdfText(const QByteArray& bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("printed.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    file.close();
    QPdfDocument document(nullptr);
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    for (int i = 0; i < document.pageCount(); ++i)
        pages << document.getAllText(i).text();
    return pages.join(u' ').simplified();
}

// The visible widget with this name whose property `key` is `value`.
QWidget* sfVisibleWith(const QString& name, const char* key, const QString& value)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget* w : top->findChildren<QWidget*>(name))
            if (w->isVisible() && w->property(key).toString() == value)
                return w;
    }
    return nullptr;
}

// The quantity the stock screen shows for an article.
QString sfStockShown(const QString& productId)
{
    QWidget* row = sfVisibleWith(QStringLiteral("stockRow"), "productId", productId);
    auto* qte = row ? row->findChild<QLabel*>(QStringLiteral("stockRowQte")) : nullptr;
    return qte ? qte->text() : QString();
}

// The cash book's visible lines as "title = amount".
QStringList sfCashLines()
{
    QStringList lines;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget* line : top->findChildren<QWidget*>(QStringLiteral("cashLine"))) {
            auto* title = line->findChild<QLabel*>(QStringLiteral("cashLineTitle"));
            auto* amount = line->findChild<QLabel*>(QStringLiteral("cashLineAmount"));
            if (line->isVisible() && title && amount)
                lines << title->text() + QStringLiteral(" = ") + amount->text();
        }
    }
    return lines;
}

// Every mail the workspace's server wrote under the data folder.
QList<QByteArray> sfMailsUnder(const QString& folder)
{
    QList<QByteArray> mails;
    QDirIterator it(folder, {QStringLiteral("*.eml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            mails << file.readAll();
    }
    return mails;
}

// The workspace's operations of the last hour, as the app's repository reads them.
QList<models::FieldOperation> sfOperationsOfTheHour(const QString& workspace)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const data::OperationRepository repository(workspace);
    return test::await(repository.fetchPeriod(now.addSecs(-3600), now.addSecs(600))).operations;
}

// The computer's clock, moved forward by the test as hours go by; timers
// keep running in real time.
class SfLaterClock final : public Clock {
public:
    QDateTime now() const override { return m_system.now().addMSecs(m_aheadMs.load()); }
    Subscription singleShot(qint64 delayMs, std::function<void()> callback) override
    {
        return m_system.singleShot(delayMs, std::move(callback));
    }
    Subscription periodic(qint64 intervalMs, std::function<void()> callback) override
    {
        return m_system.periodic(intervalMs, std::move(callback));
    }
    void goForward(qint64 ms) { m_aheadMs += ms; }

private:
    SystemClock m_system;
    std::atomic<qint64> m_aheadMs{0};
};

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

    // The account id of the user whose e-mail starts with this.
    QString uidOf(const QString& emailStart) const
    {
        for (const QString& line : test::flows::zeryaLocal(data, {"list-users"}).split(u'\n'))
            if (line.startsWith(emailStart))
                return line.section(u'\t', 4, 4);
        return {};
    }

    // Brings documents in with zerya-local import, as a JSON object of paths.
    void importDocuments(const QString& json)
    {
        QFile file(dir.filePath(QStringLiteral("import.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json.toUtf8());
        file.close();
        test::flows::zeryaLocal(data, {"import", "--file", file.fileName()});
    }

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
        })) << "the login or the home shell shows";
        if (field && field->isVisible()) {
            QWidget* login = test::flows::visibleNamed(QStringLiteral("loginScreen"));
            field->setText(email);
            login->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(password);
            login->findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
        }
        ASSERT_TRUE(test::waitUntil([&] {
            auto* header = sfVisible<QLabel>(QStringLiteral("appBarHeaderName"));
            return homeShown() && header && header->text() == workspaceName;
        })) << "the home shell of " << workspaceName.toStdString() << " shows";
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
        });
        return list;
    }

    // Taps the inbox row of this contact and waits for its conversation; null
    // (with the failure recorded) when either does not come.
    QWidget* openConversation(const QString& name, const QString& conversationId)
    {
        QListView* inbox = inboxWith(1);
        const int row = sfRowOf(inbox, name);
        EXPECT_GE(row, 0) << sfInboxRows(inbox);
        if (row < 0 || !test::waitUntil([&] { return inbox->visualRect(inbox->model()->index(row, 0)).height() > 10; }))
            return nullptr;
        QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(inbox->model()->index(row, 0)).center());
        QWidget* screen = nullptr;
        test::waitUntil(
            [&] { return (screen = test::flows::visibleNamed(QStringLiteral("conversation_") + conversationId)); });
        return screen;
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
        // The shell may keep an earlier, hidden hub: the shown one is searched,
        // from an empty search.
        QLineEdit* field = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            hub = sfVisible<QListView>(QStringLiteral("settingsList"));
            field = sfVisible<QLineEdit>(QStringLiteral("settingsSearch"));
            if (field && !field->text().isEmpty())
                field->clear();
            return hub && field && hub->model() && hub->model()->rowCount() > 20;
        }));
        field->setText(search);
        QModelIndex row;
        ASSERT_TRUE(test::waitUntil([&] {
            for (int i = 0; i < hub->model()->rowCount(); ++i) {
                const QModelIndex index = hub->model()->index(i, 0);
                if (index.data(Qt::DisplayRole).toString() == title)
                    row = index;
            }
            return row.isValid() && hub->visualRect(row).height() > 10;
        })) << title.toStdString();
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
        });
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
        ASSERT_TRUE(test::waitUntil([&] { return !guard || !guard->isVisible(); }));
    }

    // Waits for the add-contacts sheet, opened from the inbox's menu.
    QWidget* openAddContacts()
    {
        EXPECT_TRUE(inboxMenu(QStringLiteral("add_contacts"))) << "the inbox's menu offers to add contacts";
        QWidget* sheet = nullptr;
        test::waitUntil([&] { return (sheet = test::flows::visibleNamed(QStringLiteral("AddContactsSheet"))) != nullptr; });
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
    ASSERT_TRUE(test::waitUntil([&] { return (signup = sfVisible<QPushButton>(QStringLiteral("signupButton"))); }))
        << "a fresh data folder opens on the login page";
    signup->click();
    QWidget* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (page = test::flows::visibleNamed(QStringLiteral("signupScreen"))); }));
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
    ASSERT_TRUE(test::waitUntil([&] { return landed() || refused(); }));
    ASSERT_FALSE(refused()) << signupPage->findChild<QLabel*>(QStringLiteral("signupError"))->text().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("inboxEmpty")) != nullptr; }))
        << "the new workspace's inbox is empty";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("signup-inbox"));

    // A client writes before any contact is added.
    test::flows::zeryaLocal(data, {"receive", "--from", "221770000031", "--text", "Bonjour, vous avez du ciment ?",
                                   "--name", "Ibou Sy"});
    ASSERT_NE(inboxWith(1), nullptr);

    // One client typed by hand.
    QWidget* sheet = openAddContacts();
    ASSERT_NE(sheet, nullptr) << "the inbox's menu opens the add-contacts sheet";
    sheet->findChild<QLineEdit*>(QStringLiteral("phone"))->setText(QStringLiteral("221770000021"));
    sheet->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Moussa Ndiaye"));
    sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("AddContactsSheet")) == nullptr; }))
        << "the sheet closes once saved: " << sfLabels(test::flows::visibleNamed(QStringLiteral("AddContactsSheet")));
    QListView* inbox = inboxWith(1);
    ASSERT_NE(inbox, nullptr) << "the typed contact reaches the inbox";
    EXPECT_TRUE(test::waitUntil([&] { return sfRowOf(inbox, QStringLiteral("Moussa Ndiaye")) >= 0; }))
        << sfInboxRows(inbox);

    // Two more from a CSV file, picked in the file dialog.
    const QString csv = dir.filePath(QStringLiteral("clients.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("Numéro WhatsApp;Nom;Entreprise;Ville\n"
                                  "221770000022;Aminata Fall;Boutique Fall;Thiès\n"
                                  "00221770000023;Cheikh Ba;;Dakar\n")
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
    ASSERT_TRUE(test::waitUntil([&] { return count->isVisible(); })) << sfLabels(sheet);
    EXPECT_EQ(count->text(), QStringLiteral("2 contact(s) détecté(s)."));
    // How the columns were read, the unknown one named before anything is sent.
    auto* columns = sheet->findChild<QLabel*>(QStringLiteral("contactColumns"));
    ASSERT_TRUE(columns && columns->isVisible());
    EXPECT_EQ(columns->text(), QStringLiteral("Colonnes lues : « Numéro WhatsApp » → Numéro WhatsApp, « Nom » → Nom, "
                                              "« Entreprise » → Entreprise.\nNon importées (colonne inconnue) : "
                                              "« Ville »."));
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("contacts-file-read"));
    sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("AddContactsSheet")) == nullptr; }))
        << "the sheet closes once imported: " << sfLabels(test::flows::visibleNamed(QStringLiteral("AddContactsSheet")));
    EXPECT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        return sfRowOf(inbox, QStringLiteral("Aminata Fall")) >= 0 && sfRowOf(inbox, QStringLiteral("Cheikh Ba")) >= 0;
    })) << sfInboxRows(inbox);
    EXPECT_EQ(sfInboxModel(inbox)->rowCount(), 4) << sfInboxRows(inbox);

    // Contacts without messages stay below the client who wrote, with no time.
    EXPECT_EQ(sfRowOf(inbox, QStringLiteral("Ibou Sy")), 0) << sfInboxRows(inbox);
    for (const char* name : {"Moussa Ndiaye", "Aminata Fall", "Cheikh Ba"}) {
        const int row = sfRowOf(inbox, QString::fromUtf8(name));
        ASSERT_GT(row, 0) << name;
        EXPECT_TRUE(inbox->model()->index(row, 0).data(ui::ConversationListModel::StampRole).toString().isEmpty())
            << name << " has no message, so no time";
    }
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("contacts-added"));
}

TEST_F(ServerFlows, AnAccountLeftWithoutItsWorkspaceFinishesItsSignUp)
{
    start();
    QWidget* login = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (login = test::flows::visibleNamed(QStringLiteral("loginScreen"))); }));
    // An earlier sign-up stopped after the account.
    cloud::local::LocalAuthAdmin(cloud::cloudServices().localBackend)
        .createAccount(QStringLiteral("moussa@kane.sn"), QStringLiteral("Secret-moussa-26"), QStringLiteral("Moussa"));

    login->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("moussa@kane.sn"));
    login->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("Secret-moussa-26"));
    login->findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] {
        auto* box = login->findChild<QLabel*>(QStringLiteral("errorBox"));
        return box && box->isVisible() && box->text().startsWith(u"Ce compte n'est rattaché à aucune entreprise.");
    })) << sfLabels(login);

    // The sign-up, with the same address and password, makes its workspace.
    login->findChild<QPushButton*>(QStringLiteral("signupButton"))->click();
    QWidget* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (page = test::flows::visibleNamed(QStringLiteral("signupScreen"))); }));
    page->findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Boutique Kane"));
    page->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Moussa Kane"));
    page->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("moussa@kane.sn"));
    page->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("Secret-moussa-26"));
    page->findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
    page->findChild<QPushButton*>(QStringLiteral("createButton"))->click();
    QPointer<QWidget> signupPage(page);
    const auto refused = [&] {
        auto* error = signupPage ? signupPage->findChild<QLabel*>(QStringLiteral("signupError")) : nullptr;
        return error && error->isVisible();
    };
    ASSERT_TRUE(test::waitUntil([&] {
        auto* header = sfVisible<QLabel>(QStringLiteral("appBarHeaderName"));
        return refused() || (homeShown() && header && header->text() == QStringLiteral("Boutique Kane"));
    }));
    ASSERT_FALSE(refused()) << signupPage->findChild<QLabel*>(QStringLiteral("signupError"))->text().toStdString();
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
    })) << "Moussa's row counts his two unread messages: " << sfInboxRows(inbox);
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
    ASSERT_TRUE(test::waitUntil([&] { return (screen = test::flows::visibleNamed(QStringLiteral("conversation_221770000011"))); }));
    QWidget* thread = screen->findChild<QWidget*>(QStringLiteral("messageList"));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::showsAnywhere(thread, QStringLiteral("Je passe le prendre ce soir.")); }));
    auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
    ASSERT_TRUE(field && field->isVisible()) << "the client wrote today: the composer takes free text";
    const QString reply = QStringLiteral("Oui, il vous attend en boutique jusqu'à 20 h.");
    field->setFocus();
    field->setPlainText(reply);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return sfTickOf(thread, reply).has_value(); }))
        << "the reply shows in the thread";
    EXPECT_TRUE(test::waitUntil([&] { return sfTickOf(thread, reply) == ui::StatusTick::Double; }))
        << "the reply is delivered; its tick is " << int(sfTickOf(thread, reply).value_or(ui::StatusTick::None));
    EXPECT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        const int r = sfRowOf(inbox, QStringLiteral("Moussa Ndiaye"));
        return r >= 0 && inbox->model()->index(r, 0).data(ui::ConversationListModel::BadgeRole).toString().isEmpty();
    })) << "the opened conversation is read";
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
    })) << "the bulk actions offer the assignment";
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
    })) << "the sheet lists the team's members";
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
    })) << "the three conversations are Ibrahima's";
    EXPECT_TRUE(test::waitUntil([] { return test::flows::visibleNamed(QStringLiteral("selectionHeader")) == nullptr; }))
        << "the selection ends";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("bulk-assigned"));
}

TEST_F(ServerFlows, ASalesAgentWorksOnHisOwnClientsOnly)
{
    makeWorkspace(QStringLiteral("boutique-fatou"), QStringLiteral("Boutique Fatou"));
    const QString fatouEmail = QStringLiteral("fatou@boutique-fatou.sn");
    test::flows::zeryaLocal(data, {"create-user", "--workspace", workspace, "--email", fatouEmail, "--password",
                                   "secret-fatou", "--name", "Fatou Diop", "--role", "commercial"});
    QString fatou;
    for (const QString& line : test::flows::zeryaLocal(data, {"list-users"}).split(u'\n'))
        if (line.startsWith(fatouEmail + u'\t'))
            fatou = line.section(u'\t', 4, 4);
    ASSERT_FALSE(fatou.isEmpty());
    {
        // Moussa is Fatou's client, Aminata a colleague's.
        const QString at = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
        const QString documents = QStringLiteral(R"({
            "tenants/%1/conversations/221770000041": {"contactName": "Moussa Ndiaye", "contactNameLower": "moussa ndiaye",
                "phone": "221770000041", "assignedTo": "%2", "assignedToName": "Fatou Diop", "unreadCount": 0,
                "lastMessageTime": {"$timestamp": "%3"}, "createdAt": {"$timestamp": "%3"}},
            "tenants/%1/conversations/221770000042": {"contactName": "Aminata Fall", "contactNameLower": "aminata fall",
                "phone": "221770000042", "assignedTo": "u-ibrahima", "assignedToName": "Ibrahima Sarr", "unreadCount": 0,
                "lastMessageTime": {"$timestamp": "%3"}, "createdAt": {"$timestamp": "%3"}}})")
                                      .arg(workspace, fatou, at);
        QFile file(dir.filePath(QStringLiteral("clients.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(documents.toUtf8());
        file.close();
        test::flows::zeryaLocal(data, {"import", "--file", file.fileName()});
    }
    test::flows::zeryaLocal(data, {"receive", "--from", "221770000041", "--text", "Il me faut deux sacs de ciment."});
    test::flows::zeryaLocal(data, {"receive", "--from", "221770000042", "--text", "Vous livrez à Thiès ?"});

    start();
    signIn(fatouEmail, QStringLiteral("secret-fatou"));
    QListView* inbox = inboxWith(1);
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(test::waitUntil([&] {
        const int r = sfRowOf(inbox, QStringLiteral("Moussa Ndiaye"));
        return r >= 0 && inbox->model()->index(r, 0).data(ui::ConversationListModel::BadgeRole).toString() == u"1";
    })) << "Fatou's client's message reaches her inbox: " << sfInboxRows(inbox);
    // Her device holds her own clients only: the colleague's never reached it.
    const std::shared_ptr<db::AppDatabase> local = db::localDatabase();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(test::await(local->conversationDao().count(workspace)), 1);
    EXPECT_EQ(sfRowOf(inbox, QStringLiteral("Aminata Fall")), -1) << sfInboxRows(inbox);

    // She answers her client; the sandbox delivers.
    const int row = sfRowOf(inbox, QStringLiteral("Moussa Ndiaye"));
    ASSERT_TRUE(test::waitUntil([&] { return inbox->visualRect(inbox->model()->index(row, 0)).height() > 10; }));
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(inbox->model()->index(row, 0)).center());
    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (screen = test::flows::visibleNamed(QStringLiteral("conversation_221770000041"))); }));
    QWidget* thread = screen->findChild<QWidget*>(QStringLiteral("messageList"));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::showsAnywhere(thread, QStringLiteral("Il me faut deux sacs de ciment.")); }));
    auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
    ASSERT_TRUE(field && field->isVisible());
    const QString reply = QStringLiteral("Bien noté, je vous les réserve.");
    field->setFocus();
    field->setPlainText(reply);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return sfTickOf(thread, reply) == ui::StatusTick::Double; }))
        << "the reply is delivered; its tick is " << int(sfTickOf(thread, reply).value_or(ui::StatusTick::None));
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("sales-agent-inbox"));
}

TEST_F(ServerFlows, TheWelcomeSwitchedOnGreetsANewClientAndAnAdsLeadGoesToItsRulesAgent)
{
    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));

    openHubRow(QStringLiteral("reponses automatiques"), QStringLiteral("Réponses automatiques"));
    QWidget* welcome = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (welcome = test::flows::visibleNamed(QStringLiteral("automationWelcome"))); }));
    auto* on = welcome->findChild<QAbstractButton*>(QStringLiteral("automationMessageEnabled"));
    auto* text = welcome->findChild<QPlainTextEdit*>(QStringLiteral("autoMessageText"));
    ASSERT_TRUE(on && text);
    if (!on->isChecked())
        on->click();
    text->setPlainText(QStringLiteral("Bienvenue chez Boutique Awa, {client} ! Un conseiller vous répond."));
    auto* save = sfVisible<QPushButton>(QStringLiteral("automationSave"));
    ASSERT_NE(save, nullptr);
    save->click();
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::showsAnywhere(&window, QStringLiteral("Réglages enregistrés ✅")); }));
    shoot(QStringLiteral("welcome-saved"));

    test::flows::zeryaLocal(data, {"receive", "--from", "221770000051", "--text", "Bonjour, c'est ouvert ?", "--name",
                                   "Khady Sow"});
    back(waitForBar(QStringLiteral("Réponses automatiques")));
    auto* chat = window.findChild<QToolButton*>(QStringLiteral("tab_chat"));
    ASSERT_NE(chat, nullptr);
    chat->click();
    QListView* inbox = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        const int r = sfRowOf(inbox, QStringLiteral("Khady Sow"));
        return r >= 0 && inbox->model()->index(r, 0).data(ui::ConversationListModel::PreviewRole).toString() ==
                             QStringLiteral("Vous : Bienvenue chez Boutique Awa, Khady Sow ! Un conseiller vous répond.");
    })) << "the welcome reaches the new client: " << sfInboxRows(inbox);
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("welcome-sent"));

    // A client from an ad of the "soldes": the routing rule gives him to Ibrahima.
    QString ibrahima;
    for (const QString& line : test::flows::zeryaLocal(data, {"list-users"}).split(u'\n'))
        if (line.startsWith(QStringLiteral("ibrahima@")))
            ibrahima = line.section(u'\t', 4, 4);
    ASSERT_FALSE(ibrahima.isEmpty());
    {
        QFile file(dir.filePath(QStringLiteral("rules.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"tenants/%1/campaignRules/r1": {"sourceId": "", "keyword": "soldes",
            "agentUid": "%2", "agentName": "Ibrahima Sarr", "stage": "", "priority": 0, "enabled": true}})")
                       .arg(workspace, ibrahima)
                       .toUtf8());
        file.close();
        test::flows::zeryaLocal(data, {"import", "--file", file.fileName()});
    }
    test::flows::zeryaLocal(data, {"receive", "--from", "221770000052", "--text", "C'est encore en promo ?", "--name",
                                   "Pape Diop", "--ad", "120211", "--ad-headline", "Grandes soldes de janvier"});
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        const int r = sfRowOf(inbox, QStringLiteral("Pape Diop"));
        return r >= 0 && sfInboxModel(inbox)->conversationAt(r).assignedToName.value_or(QString()) ==
                             QStringLiteral("Ibrahima Sarr");
    })) << "the ad's lead goes to the rule's agent: " << sfInboxRows(inbox);
}

TEST_F(ServerFlows, AClockInMadeWithoutNetworkLeavesOnceTheConnectionIsBack)
{
    // The device's links are the test's to cut; the rest is the program's own.
    auto links = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network(links);
    services::NetworkService::setInstance(&network);
    const auto restore = qScopeGuard([] { services::NetworkService::setInstance(nullptr); });

    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    const QString ibrahima = uidOf(QStringLiteral("ibrahima@"));
    ASSERT_FALSE(ibrahima.isEmpty());
    const QString secret = QStringLiteral("b5c1e0a4f7d2398e6a0b1c2d3e4f5a6b");
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique-awa/automations/presence": {"depuis": "%1", "graceMin": 5, "antiRebondMin": 2,
        "horaire": {"lun": {"ouvre": true, "debut": "00:00", "fin": "23:59"},
                    "mar": {"ouvre": true, "debut": "00:00", "fin": "23:59"},
                    "mer": {"ouvre": true, "debut": "00:00", "fin": "23:59"},
                    "jeu": {"ouvre": true, "debut": "00:00", "fin": "23:59"},
                    "ven": {"ouvre": true, "debut": "00:00", "fin": "23:59"},
                    "sam": {"ouvre": true, "debut": "00:00", "fin": "23:59"},
                    "dim": {"ouvre": true, "debut": "00:00", "fin": "23:59"}}},
      "tenants/boutique-awa/serverSecrets/presence": {"secret": "%2"},
      "tenants/boutique-awa/rhTravailleurs/w1": {"nom": "Ibrahima Sarr", "posteNom": "Vendeur", "salaire": 300,
        "devise": "USD", "actif": true, "suiviPresence": true, "uid": "%3"}
    })json")
                        .arg(QDate::currentDate().addDays(-7).toString(Qt::ISODate), secret, ibrahima));
    start();
    signIn(QStringLiteral("ibrahima@boutique-awa.sn"), QStringLiteral("secret-ibrahima"));

    openHubRow(QStringLiteral("pointer"), QStringLiteral("Pointer mon arrivée"));
    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (screen = test::flows::visibleNamed(QStringLiteral("pointerScreen"))); }));
    // His record is found before he clocks in: no "not linked" card.
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->findChild<QAbstractButton*>(QStringLiteral("pointerTaper"))->isEnabled() &&
               !test::flows::showsAnywhere(screen, QStringLiteral("Fiche non rattachée"));
    }));
    QTest::qWait(300);
    ASSERT_FALSE(test::flows::showsAnywhere(screen, QStringLiteral("Fiche non rattachée"))) << sfLabels(screen);

    // Following the device's queue of clock-ins.
    const auto database = db::localDatabase();
    ASSERT_NE(database, nullptr);
    db::OutboxDao outbox(*database);
    std::optional<QList<db::OutboxRow>> queued;
    const Subscription following =
        outbox.watchPointages(workspace).listen([&queued](const QList<db::OutboxRow>& rows) { queued = rows; });

    links->report({network::LinkKind::None});
    ASSERT_TRUE(test::waitUntil([] { return !services::NetworkService::instance().online(); }));

    screen->findChild<QAbstractButton*>(QStringLiteral("pointerTaper"))->click();
    QLineEdit* field = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (field = sfVisible<QLineEdit>(QStringLiteral("saisirCodeChamp"))); }));
    field->setText(models::codePointage(secret, QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("pointerResultat")) != nullptr; }))
        << "the arrival is taken on the device: " << sfLabels(screen);
    ASSERT_TRUE(test::waitUntil([&] { return queued && queued->size() == 1; })) << "one clock-in waits in the queue";
    EXPECT_EQ(queued->first().kind, db::outbox_kind::pointerPresence);
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("presence-offline"));

    // The connection is back: the queue sends it, and the server books it once.
    links->report({network::LinkKind::Wifi});
    ASSERT_TRUE(test::waitUntil([&] { return queued && queued->isEmpty(); }, 60000))
        << "the queued clock-in leaves: " << (queued && !queued->isEmpty() ? queued->first().status.toStdString() : "");
    const QString day = QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("_w1");
    const cloud::DocumentSnapshot booked = test::await(cloud::cloudServices().documents->getDocument(
        QStringLiteral("tenants/boutique-awa/rhPresence/") + day, cloud::Source::Server));
    ASSERT_TRUE(booked.exists) << "the day of Ibrahima is written by the workspace's server";
    EXPECT_TRUE(booked.data.contains(QStringLiteral("arriveeMin")));
    EXPECT_EQ(booked.data.value(QStringLiteral("sourceArrivee")).toString(), QStringLiteral("code"));
}

TEST_F(ServerFlows, ACandidateEnrolsByTheSessionsLinkAndIsRemindedOfHisClassOnWhatsapp)
{
    // A training centre with a session whose next class is tomorrow morning
    // on its clock (Kinshasa), and the approved reminder template.
    makeWorkspace(QStringLiteral("centre-awa"), QStringLiteral("Centre Awa"));
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(3600).date();
    const QDate tomorrow = today.addDays(1);
    static const char* const weekdays[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
    importDocuments(QStringLiteral(R"json({
      "businessSectors/ecole": {"name": "Centre de formation", "active": true, "order": 1, "modules": ["formation"]},
      "tenants/centre-awa": {"displayName": "Centre Awa", "brandColor": "#E4322B", "sectorId": "ecole",
                             "modules": {"whatsapp": true, "email": true}},
      "tenants/centre-awa/sessions/s1": {"titre": "Excel avancé", "mode": "session", "statut": "ouverte",
        "debut": "%1", "fin": "%2", "horaires": [{"jour": "%3", "de": "09:00", "a": "12:00"}],
        "lieu": "Salle 2", "prix": 100, "devise": "USD", "capacite": 20, "inscrits": 0, "inscriptionOuverte": true},
      "tenants/centre-awa/templates/rc": {"name": "rappel_cours", "language": "fr", "status": "APPROVED",
        "category": "UTILITY", "components": [{"type": "BODY", "text": "Bonjour {{1}}, votre cours {{2}} a lieu {{3}}."}]}
    })json")
                        .arg(today.addDays(-1).toString(Qt::ISODate), today.addDays(30).toString(Qt::ISODate),
                             QString::fromLatin1(weekdays[tomorrow.dayOfWeek() - 1])));
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));

    // The link the screen hands out, as the centre pastes it in its ad.
    openHubRow(QStringLiteral("promotion"), QStringLiteral("Promotions et inscriptions"));
    QWidget* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (card = test::flows::visibleNamed(QStringLiteral("sessionsCarte"))); }));
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    QAbstractButton* linkAction = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (linkAction = sfVisible<QAbstractButton>(QStringLiteral("sessionDetailLien"))); }));
    linkAction->click();
    QLabel* shown = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (shown = sfVisible<QLabel>(QStringLiteral("lienInscriptionLien"))); }));
    const QUrl link(shown->text());
    ASSERT_EQ(link.host(), QStringLiteral("127.0.0.1")) << shown->text().toStdString();
    sfVisible<QAbstractButton>(QStringLiteral("lienInscriptionFermer"))->click();

    // A candidate opens it on this computer and fills the form.
    httplib::Client browser(link.host().toStdString(), link.port());
    const std::string target = link.path(QUrl::FullyEncoded).toStdString() + "?" + link.query(QUrl::FullyEncoded).toStdString();
    const httplib::Result page = browser.Get(target);
    ASSERT_TRUE(page) << "the enrolment page answers";
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Excel avancé"), std::string::npos);
    const httplib::Params form{{"nom", "Grâce Mbuyi"}, {"phone", "+243 810 000 001"}, {"email", ""}, {"note", ""}};
    const httplib::Result sent = browser.Post(target, form);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    EXPECT_NE(sent->body.find("Votre inscription est enregistrée."), std::string::npos) << sent->body;
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::showsAnywhere(&window, QStringLiteral("Grâce Mbuyi")); }))
        << "the new trainee shows at once in the session's list";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("training-web-enrolment"));

    // The centre switches the reminders on, two days ahead.
    back(waitForBar(QStringLiteral("Excel avancé")));
    QAbstractButton* settings = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (settings = sfVisible<QAbstractButton>(QStringLiteral("sessionsReglages"))); }));
    settings->click();
    QAbstractButton* reminders = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (reminders = sfVisible<QAbstractButton>(QStringLiteral("formationReglagesRappels"))); }));
    reminders->click();
    QAbstractButton* twoDays = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (twoDays = sfVisible<QAbstractButton>(QStringLiteral("formationReglagesHeures_48"))); }));
    twoDays->click();
    ASSERT_TRUE(test::waitUntil([&] { return twoDays->isChecked() && reminders->isChecked(); }));

    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("training-reminders-on"));
    back(waitForBar(QStringLiteral("Centre de formation")));
    back(waitForBar(QStringLiteral("Promotions")));

    // The workspace's server reminds the trainee; the team sees it in the inbox.
    auto* chat = window.findChild<QToolButton*>(QStringLiteral("tab_chat"));
    ASSERT_NE(chat, nullptr);
    chat->click();
    QListView* inbox = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        const int r = sfRowOf(inbox, QStringLiteral("Grâce Mbuyi"));
        return r >= 0 && inbox->model()->index(r, 0).data(ui::ConversationListModel::PreviewRole).toString().contains(
                             QStringLiteral("Bonjour Grâce Mbuyi, votre cours Excel avancé a lieu"));
    }, 60000)) << "the class reminder reaches the trainee: " << sfInboxRows(inbox);
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("training-reminder-sent"));
}

TEST_F(ServerFlows, AClientSignsAContractOnItsLinkAndTheTeamSeesItSigned)
{
    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    // The contract's PDF in the workspace's storage, as the editor leaves it.
    const QString pdf = QDir(data).filePath(QStringLiteral("local-cloud/storage/tenants/boutique-awa/contracts/k1.pdf"));
    {
        QDir().mkpath(QFileInfo(pdf).path());
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 400), QStringLiteral("Contrat de maintenance CT-2026-0003"));
    }
    importDocuments(QStringLiteral(R"json({
      "tenants/boutique-awa/contracts/k1": {"number": "CT-2026-0003", "templateName": "Contrat de maintenance",
        "clientName": "Quincaillerie Ndiaye", "clientPhone": "221770000001", "status": "sent", "byName": "Awa Ndiaye",
        "signToken": "f3b9c2a17d4e4c0a9b8e6d5c4b3a2910", "pdfUrl": "%1",
        "createdAt": {"$timestamp": "%2"}}
    })json")
                        .arg(QUrl::fromLocalFile(pdf).toString(QUrl::FullyEncoded),
                             QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate)));
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));

    openHubRow(QStringLiteral("signature"), QStringLiteral("Contrats"));
    QWidget* row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (row = test::flows::visibleNamed(QStringLiteral("contractRow"))); }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QWidget* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = test::flows::visibleNamed(QStringLiteral("contractSendSheet"))); }));
    QString shown;
    for (QLabel* label : sheet->findChild<QWidget*>(QStringLiteral("contractSendCopy"))->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("http")))
            shown = label->text();
    const QUrl link(shown);
    ASSERT_EQ(link.host(), QStringLiteral("127.0.0.1")) << "the signing link opens on this computer: " << shown.toStdString();
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("contract-send-link"));
    QTest::keyClick(sheet, Qt::Key_Escape);

    // The client reads it, then signs.
    httplib::Client browser(link.host().toStdString(), link.port());
    const std::string target = link.path(QUrl::FullyEncoded).toStdString() + "?" + link.query(QUrl::FullyEncoded).toStdString();
    const httplib::Result page = browser.Get(target);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("CT-2026-0003"), std::string::npos);
    const httplib::Result signedNow = browser.Post(target, httplib::Params{{"nom", "Moussa Ndiaye"}, {"accord", "oui"}});
    ASSERT_TRUE(signedNow);
    EXPECT_EQ(signedNow->status, 200);
    EXPECT_NE(signedNow->body.find("le contrat est signé"), std::string::npos) << signedNow->body;

    ASSERT_TRUE(test::waitUntil([&] { return test::flows::showsAnywhere(&window, QStringLiteral("Aucun contrat en attente")); }))
        << "the contract leaves the ones to sign at once: " << sfLabels(&window);
    auto* tabs = sfVisible<QTabBar>(QStringLiteral("contractsTabs"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(test::waitUntil([&] {
        auto* state = sfVisible<QLabel>(QStringLiteral("contractRowState"));
        return state && state->text() == QStringLiteral("SIGNÉ");
    })) << "and shows signed: " << sfLabels(&window);
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("contract-signed"));
    // A second try on the same link is refused.
    const httplib::Result again = browser.Post(target, httplib::Params{{"nom", "Quelqu'un"}, {"accord", "oui"}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409);
}

TEST_F(ServerFlows, TheFollowUpSequenceRemindsAClientWhoLeftTheTeamsQuestionUnanswered)
{
    SfLaterClock clock;
    Clock::setCurrent(&clock);
    const auto restore = qScopeGuard([] { Clock::setCurrent(nullptr); });

    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    test::flows::zeryaLocal(data, {"receive", "--from", "221770000061", "--text", "Vous avez des chaises pliantes ?",
                                   "--name", "Ousmane Faye"});
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));

    // A first step six hours after the team's question, then the switches.
    openHubRow(QStringLiteral("relance"), QStringLiteral("Relance automatique"));
    QAbstractButton* addStep = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (addStep = sfVisible<QAbstractButton>(QStringLiteral("followUpAddStep"))); }));
    addStep->click();
    QWidget* stepSheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (stepSheet = test::flows::visibleNamed(QStringLiteral("followUpStepSheet"))); }));
    auto* delay = stepSheet->findChild<QComboBox*>(QStringLiteral("followUpStepDelay"));
    ASSERT_NE(delay, nullptr);
    // As a pick in the list does.
    const int sixHours = delay->findData(6);
    ASSERT_GE(sixHours, 0);
    delay->setCurrentIndex(sixHours);
    emit delay->activated(sixHours);
    auto* text = stepSheet->findChild<QPlainTextEdit*>(QStringLiteral("autoMessageText"));
    ASSERT_NE(text, nullptr);
    text->setPlainText(QStringLiteral("Bonjour {client}, avez-vous pu regarder notre proposition ?"));
    stepSheet->findChild<QAbstractButton*>(QStringLiteral("followUpStepSave"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return sfVisible<QWidget>(QStringLiteral("followUpStep_0")) != nullptr; }));
    for (const char* name : {"followUpEnabled", "followUpAutoStart"}) {
        auto* toggle = sfVisible<QAbstractButton>(QString::fromLatin1(name));
        ASSERT_NE(toggle, nullptr) << name;
        if (!toggle->isChecked())
            toggle->click();
        ASSERT_TRUE(test::waitUntil([&] { return toggle->isChecked(); })) << name;
    }
    // The server arms the sequence on the team's message only once it holds both switches.
    ASSERT_TRUE(test::waitUntil([&] {
        const cloud::DocumentSnapshot config = test::await(cloud::cloudServices().documents->getDocument(
            QStringLiteral("tenants/boutique-awa/automations/followUp"), cloud::Source::Server));
        return config.data.value(QStringLiteral("enabled")).toBool() && config.data.value(QStringLiteral("autoStart")).toBool();
    })) << "the switches reach the server";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("follow-up-on"));
    back(waitForBar(QStringLiteral("Relance automatique")));

    // Awa asks the client a question; he does not answer.
    window.findChild<QToolButton*>(QStringLiteral("tab_chat"))->click();
    QWidget* screen = openConversation(QStringLiteral("Ousmane Faye"), QStringLiteral("221770000061"));
    ASSERT_NE(screen, nullptr);
    QWidget* thread = screen->findChild<QWidget*>(QStringLiteral("messageList"));
    auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
    ASSERT_TRUE(thread && field && field->isVisible());
    const QString question = QStringLiteral("Oui, à 5 000 F pièce. Combien vous en faut-il ?");
    field->setFocus();
    field->setPlainText(question);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return sfTickOf(thread, question) == ui::StatusTick::Double; }))
        << "the question is delivered";

    // The server arms the sequence on the question, before the clock moves on.
    ASSERT_TRUE(test::waitUntil([&] {
        const cloud::DocumentSnapshot conversation = test::await(cloud::cloudServices().documents->getDocument(
            QStringLiteral("tenants/boutique-awa/conversations/221770000061"), cloud::Source::Server));
        return conversation.data.value(QStringLiteral("followUpActive")).toBool() &&
               conversation.data.value(QStringLiteral("followUpDueAt")).isValid();
    })) << "the question arms the sequence";

    // Seven hours later, the sequence's first step leaves by itself.
    clock.goForward(7LL * 3600 * 1000);
    const QString reminder = QStringLiteral("Bonjour Ousmane Faye, avez-vous pu regarder notre proposition ?");
    ASSERT_TRUE(test::waitUntil([&] { return sfTickOf(thread, reminder).has_value(); }, 60000))
        << "the follow-up reaches the client";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("follow-up-sent"));
}

TEST_F(ServerFlows, TheTeamAsksTheActiveProviderForAReplyAndGetsItInTheComposer)
{
    // A provider speaking the chat completions protocol on this computer.
    const QString proposal = QStringLiteral("Bonjour Fatou, oui : votre colis est prêt, passez quand vous voulez.");
    test::LoopbackSite provider;
    provider.server().Post("/v1/chat/completions", [&proposal](const httplib::Request&, httplib::Response& res) {
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("content"), proposal}};
        const QJsonObject body{{QStringLiteral("model"), QStringLiteral("fake-mini")},
                               {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}},
                               {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 60},
                                                                     {QStringLiteral("completion_tokens"), 14}}}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    provider.start();
    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    importDocuments(QStringLiteral(R"json({
      "aiProviders/essai": {"name": "Essai", "family": "openai", "usage": "texte", "baseUrl": "%1/v1",
                            "model": "fake-mini", "active": true, "hasKey": true},
      "aiProviderKeys/essai": {"apiKey": "sk-essai-0123456789"}
    })json")
                        .arg(provider.origin()));
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));
    test::flows::zeryaLocal(data, {"receive", "--from", "221770000071", "--text", "Mon colis est arrivé ?", "--name",
                                   "Fatou Diop"});
    QWidget* screen = openConversation(QStringLiteral("Fatou Diop"), QStringLiteral("221770000071"));
    ASSERT_NE(screen, nullptr);
    auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
    auto* ask = screen->findChild<QAbstractButton*>(QStringLiteral("proposerReponse"));
    ASSERT_TRUE(field && ask && ask->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return ask->isEnabled(); }));
    ask->click();
    EXPECT_TRUE(test::waitUntil([&] { return field->toPlainText() == proposal; }))
        << "the provider's proposal fills the composer: " << field->toPlainText().toStdString() << " | "
        << sfLabels(screen->window());
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("ai-proposal"));
}

TEST_F(ServerFlows, AnotherDataFolderOpensOnItsOwnSessionAndConversations)
{
    // The usual data folder: Awa's shop, her client, her session kept.
    const QString usual = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString kept = data;
    environment.set("ZERYA_DATA_DIR", usual.toUtf8());
    {
        const QString& folder = usual;
        test::flows::zeryaLocal(folder, {"create-workspace", "--id", "boutique-awa", "--name", "Boutique Awa"});
        test::flows::zeryaLocal(folder, {"create-user", "--workspace", "boutique-awa", "--email", "awa@boutique-awa.sn",
                                         "--password", "secret-awa", "--name", "Awa Ndiaye", "--role", "tenant_admin"});
        test::flows::zeryaLocal(folder, {"receive", "--from", "221770000081", "--text", "Bonjour", "--name", "Khady Sow"});
    }
    workspace = QStringLiteral("boutique-awa");
    workspaceName = QStringLiteral("Boutique Awa");
    {
        host::MainWindow first;
        const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &first, &messenger};
        ASSERT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), services).failure, QString());
        first.show();
        QLineEdit* field = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (field = sfVisible<QLineEdit>(QStringLiteral("emailField"))); }));
        field->setText(adminEmail());
        sfVisible<QLineEdit>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret-awa"));
        sfVisible<QPushButton>(QStringLiteral("signInButton"))->click();
        QListView* inbox = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
            return sfRowOf(inbox, QStringLiteral("Khady Sow")) >= 0;
        })) << "Awa's client is in the usual folder's inbox";
        first.close();
    }
    // A new program: the process's local store is opened again, on the folder given.
    db::setLocalDatabase(nullptr);

    // Another data folder, another shop: its own login, none of Awa's clients.
    environment.set("ZERYA_DATA_DIR", kept.toUtf8());
    test::flows::zeryaLocal(kept, {"create-workspace", "--id", "atelier-bintou", "--name", "Atelier Bintou"});
    test::flows::zeryaLocal(kept, {"create-user", "--workspace", "atelier-bintou", "--email", "bintou@atelier.sn",
                                   "--password", "secret-bintou", "--name", "Bintou Diallo", "--role", "tenant_admin"});
    workspace = QStringLiteral("atelier-bintou");
    workspaceName = QStringLiteral("Atelier Bintou");
    start();
    QLineEdit* field = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (field = sfVisible<QLineEdit>(QStringLiteral("emailField"))) || homeShown(); }));
    ASSERT_FALSE(homeShown()) << "the other folder's session is not opened here";
    shoot(QStringLiteral("data-folder-login"));
    signIn(QStringLiteral("bintou@atelier.sn"), QStringLiteral("secret-bintou"));
    test::flows::zeryaLocal(kept, {"receive", "--from", "221770000082", "--text", "Bonsoir", "--name", "Moussa Fall"});
    QListView* inbox = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = sfVisible<QListView>(QStringLiteral("inboxList"));
        return sfRowOf(inbox, QStringLiteral("Moussa Fall")) >= 0;
    })) << "the shop's own client shows";
    EXPECT_LT(sfRowOf(inbox, QStringLiteral("Khady Sow")), 0) << sfInboxRows(inbox);
    EXPECT_TRUE(QFile::exists(QDir(kept).filePath(QStringLiteral("zerya.sqlite"))))
        << "the device's store lives in its data folder";
}

TEST_F(ServerFlows, TheClientsTabShowsAContactAtOnceWhenItIsAddedInTheFrenchOrder)
{
    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    for (const auto& [from, name] : {std::pair{"221770000091", "Zoé Kabila"}, std::pair{"221770000092", "Aminata Fall"},
                                     std::pair{"221770000094", "Élodie Mbaye"}})
        test::flows::zeryaLocal(data, {"receive", "--from", from, "--text", "Bonjour", "--name", name});
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));
    auto* tab = window.findChild<QToolButton*>(QStringLiteral("tab_clients"));
    ASSERT_TRUE(tab && tab->isVisible());
    tab->click();
    QTableView* table = nullptr;
    const auto names = [&] {
        QStringList out;
        if (table && table->model())
            for (int r = 0; r < table->model()->rowCount(); ++r)
                out << table->model()->index(r, 0).data().toString();
        return out;
    };
    ASSERT_TRUE(test::waitUntil([&] {
        table = sfVisible<QTableView>(QStringLiteral("contactsTable"));
        return names().size() >= 3;
    })) << names().join(u',').toStdString();

    sfVisible<QAbstractButton>(QStringLiteral("contactsAdd"))->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = test::flows::visibleNamed(QStringLiteral("AddContactsSheet"))); }));
    sheet->findChild<QLineEdit*>(QStringLiteral("phone"))->setText(QStringLiteral("+221 77 000 00 93"));
    sheet->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Moussa Ndiaye"));
    sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("AddContactsSheet")) == nullptr; }));
    // Read again as the sheet closes: the new contact is in it, not on a later refresh.
    ASSERT_TRUE(test::waitUntil([&] {
        table = sfVisible<QTableView>(QStringLiteral("contactsTable"));
        return names().size() == 4;
    })) << names().join(u',').toStdString();
    // In the French order: É among the E, not after Z.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Aminata Fall"), QStringLiteral("Élodie Mbaye"),
                                    QStringLiteral("Moussa Ndiaye"), QStringLiteral("Zoé Kabila")}));
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("clients-added"));
}

TEST_F(ServerFlows, AnEmailBroughtInShowsAtOnceInTheSharedMailbox)
{
    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));
    openHubRow(QStringLiteral("boite e-mail"), QStringLiteral("Boîte e-mail"));
    QWidget* mailbox = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (mailbox = test::flows::visibleNamed(QStringLiteral("emailInboxScreen"))); }));

    const QString devis = dir.filePath(QStringLiteral("Devis 12.pdf"));
    {
        QFile file(devis);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 devis");
    }
    test::flows::zeryaLocal(data, {"receive-mail", "--from", "Mariam Sy <mariam@exemple.sn>", "--subject",
                                   "Commande de 40 sacs", "--text", "Bonjour, pouvez-vous livrer jeudi ?", "--attach",
                                   devis});
    EXPECT_TRUE(test::waitUntil([&] { return test::flows::showsAnywhere(mailbox, QStringLiteral("Mariam Sy")); }))
        << sfLabels(mailbox);
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("mail-received"));
}

TEST_F(ServerFlows, TheAgentAnswersAClientThroughTheProviderAndTheTeamReadsIt)
{
    // A provider speaking the chat completions protocol on this computer.
    const QString answer = QStringLiteral("Bonjour ! Votre colis vous attend en boutique jusqu'à 20 h.");
    test::LoopbackSite provider;
    provider.server().Post("/v1/chat/completions", [&answer](const httplib::Request&, httplib::Response& res) {
        const QJsonObject content{{QStringLiteral("reponse"), answer}};
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("content"),
                                   QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}};
        const QJsonObject body{{QStringLiteral("model"), QStringLiteral("fake-mini")},
                               {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}},
                               {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 40},
                                                                     {QStringLiteral("completion_tokens"), 9}}}};
        res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    provider.start();

    // The operator's provider and the workspace's agent, as their screens store them.
    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    {
        const auto backend = cloud::local::LocalBackend::open(QDir(data).filePath(QStringLiteral("local-cloud")));
        const QList<cloud::Write> writes{
            {cloud::WriteKind::Set, QStringLiteral("aiProviders/essai"),
             QVariantMap{{QStringLiteral("name"), QStringLiteral("Essai")},
                         {QStringLiteral("family"), QStringLiteral("openai")},
                         {QStringLiteral("usage"), QStringLiteral("texte")},
                         {QStringLiteral("baseUrl"), provider.origin() + QStringLiteral("/v1")},
                         {QStringLiteral("model"), QStringLiteral("fake-mini")},
                         {QStringLiteral("active"), true},
                         {QStringLiteral("hasKey"), true}}},
            {cloud::WriteKind::Set, QStringLiteral("aiProviderKeys/essai"),
             QVariantMap{{QStringLiteral("apiKey"), QStringLiteral("sk-essai-0123456789")}}},
            {cloud::WriteKind::Merge, QStringLiteral("tenants/boutique-awa"),
             QVariantMap{{QStringLiteral("aiConfig"), QVariantMap{{QStringLiteral("enabled"), true},
                                                                  {QStringLiteral("replyDelaySeconds"), 0}}}}},
        };
        backend->runSync([&writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));

    // A client writes; the running program's server answers through the agent.
    test::flows::zeryaLocal(data, {"receive", "--from", "221770000021", "--text",
                                   QStringLiteral("Bonjour, mon colis est arrivé ?"), "--name", "Fatou Diop"});
    QListView* inbox = inboxWith(1);
    ASSERT_NE(inbox, nullptr);
    int row = -1;
    ASSERT_TRUE(test::waitUntil([&] {
        row = sfRowOf(inbox, QStringLiteral("Fatou Diop"));
        return row >= 0 &&
               inbox->model()->index(row, 0).data(ui::ConversationListModel::PreviewRole).toString().endsWith(answer);
    })) << "the agent's answer is the conversation's last message: " << sfInboxRows(inbox) << " "
        << (row >= 0 ? inbox->model()->index(row, 0).data(ui::ConversationListModel::PreviewRole).toString().toStdString()
                     : std::string());
    ASSERT_TRUE(test::waitUntil([&] { return inbox->visualRect(inbox->model()->index(row, 0)).height() > 10; }));
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(inbox->model()->index(row, 0)).center());
    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (screen = test::flows::visibleNamed(QStringLiteral("conversation_221770000021"))); }));
    QWidget* thread = screen->findChild<QWidget*>(QStringLiteral("messageList"));
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return sfTickOf(thread, answer) == ui::StatusTick::Double; }))
        << "the agent's answer shows in the thread, delivered";
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("agent-answered"));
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
    ASSERT_TRUE(test::waitUntil([&] { return (templates = test::flows::visibleNamed(QStringLiteral("templatesScreen"))); }));
    // A workspace made without WhatsApp's account: its administrator names it.
    QPushButton* fab = nullptr;
    QPushButton* configure = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        fab = templates->findChild<QPushButton*>(QStringLiteral("templatesNew"));
        configure = templates->findChild<QPushButton*>(QStringLiteral("templatesConfigureWaba"));
        return (fab && fab->isVisible()) || (configure && configure->isVisible());
    })) << sfLabels(templates);
    if (configure && configure->isVisible()) {
        configure->click();
        QLineEdit* waba = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (waba = sfVisible<QLineEdit>(QStringLiteral("wabaField"))); }));
        waba->setText(QStringLiteral("102938475610"));
        sfVisible<QPushButton>(QStringLiteral("wabaSave"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return fab->isVisible(); }))
            << "the account is recorded: " << sfLabels(templates);
    }

    fab->click();
    QWidget* composer = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (composer = test::flows::visibleNamed(QStringLiteral("TemplateComposerScreen"))); }));
    if (auto* marketing = composer->findChild<QAbstractButton*>(QStringLiteral("category_MARKETING")))
        marketing->click();
    composer->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("nouveautes_rentree"));
    composer->findChild<QPlainTextEdit*>(QStringLiteral("body"))
        ->setPlainText(QStringLiteral("Bonjour, nos nouveautés de la rentrée sont arrivées en boutique !"));
    QPointer<QWidget> composerGuard(composer);
    composer->findChild<QPushButton*>(QStringLiteral("submitButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !composerGuard || !composerGuard->isVisible(); }))
        << "the composer closes once submitted: " << sfLabels(composerGuard);

    // Submitted for review, then approved by the sandbox; the screen reads
    // the list again from its menu, as its user would.
    QWidget* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        return (card = test::flows::visibleNamed(QStringLiteral("templateCard_nouveautes_rentree")));
    })) << sfLabels(templates);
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
    });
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
    }));
    add->click();
    QWidget* campaign = nullptr;
    QPushButton* send = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        campaign = test::flows::visibleNamed(QStringLiteral("campaignComposerScreen"));
        send = campaign ? campaign->findChild<QPushButton*>(QStringLiteral("sendButton")) : nullptr;
        return send && send->isVisible();
    })) << sfLabels(campaign);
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
    ASSERT_TRUE(test::waitUntil([&] { return countLine->isVisible() && !countLine->text().isEmpty(); }))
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
    ASSERT_TRUE(test::waitUntil([&] { return !campaignGuard || !campaignGuard->isVisible(); }))
        << "the composer closes once sent: " << sfLabels(campaignGuard);

    // The history lists it, three targeted and sent. Its card is built
    // again at each change of the campaign's counts.
    const auto campaignCard = [&]() -> QWidget* {
        for (QWidget* c : history->findChildren<QWidget*>(QStringLiteral("campaignCard")))
            if (c->isVisible())
                return c;
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return campaignCard() != nullptr; })) << sfLabels(history);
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
    })) << sfLabels(campaignCard());
    EXPECT_TRUE(test::waitUntil([&] { return stat(QStringLiteral("Délivrés")) == u"3"; }))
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
    })) << sfInboxRows(inbox);
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("campaign-inbox"));
}

// The money of one sale, end to end on the workspace's server: VAT set and
// stock switched on from their screens, goods received, an invoice with a
// discount and an advance whose ticket reaches the host's printer, the stock
// taken, the rest collected as a debt, both in the branch's cash book, then a
// proforma mailed to the client.
TEST_F(ServerFlows, ASaleWithDiscountTaxAndAdvanceThenStockDebtAndProforma)
{
    makeWorkspace(QStringLiteral("depot-awa"), QStringLiteral("Dépôt Awa"));
    const QString ws = workspace;
    // The branch, three articles of the catalogue and a client who wrote an
    // hour ago, in that branch, with an e-mail address on his record.
    {
        const QString hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
        const QString windowEnds = QDateTime::currentDateTimeUtc().addSecs(3600 * 20).toString(Qt::ISODate);
        QFile file(dir.filePath(QStringLiteral("depot.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"json({
          "tenants/%1/cities/nord": {"name": "Nord"},
          "tenants/%1/catalog/ciment": {"nature": "produit", "name": "Ciment CPJ 45", "devise": "USD",
                                        "pv": 10, "pa": 7, "active": true},
          "tenants/%1/catalog/tuyau": {"nature": "produit", "name": "Tuyau PVC 32", "devise": "USD",
                                       "pv": 25, "pa": 18, "active": true},
          "tenants/%1/catalog/robinet": {"nature": "produit", "name": "Robinet laiton", "devise": "USD",
                                         "pv": 40, "pa": 28, "active": true},
          "tenants/%1/conversations/221770000041": {"contactName": "Moussa Ndiaye", "contactNameLower": "moussa ndiaye",
              "phone": "221770000041", "city": "Nord", "lastMessagePreview": "Je passe prendre la commande.",
              "unreadCount": 1, "lastMessageTime": {"$timestamp": "%2"}, "createdAt": {"$timestamp": "%2"},
              "windowExpiresAt": {"$timestamp": "%3"},
              "business": {"entreprise": "Quincaillerie Ndiaye", "email": "moussa@ndiaye.sn",
                           "telWhatsapp": "221770000041"}},
          "tenants/%1/conversations/221770000041/messages/m1": {"direction": "incoming", "type": "text",
              "text": "Je passe prendre la commande.", "status": "read", "timestamp": {"$timestamp": "%2"}}
        })json")
                       .arg(ws, hourAgo, windowEnds)
                       .toUtf8());
        file.close();
        test::flows::zeryaLocal(data, {"import", "--file", file.fileName()});
    }
    // The host's print channel: what the program prints is kept.
    const auto printed = std::make_shared<QList<SfPrinted>>();
    channel::MethodChannel(&messenger, QString::fromLatin1(channel::kPrintChannel))
        .setMethodCallHandler([printed](const channel::MethodCall& call, const channel::MethodResponder& reply) {
            if (call.method == QStringLiteral("printPdf")) {
                const QVariantMap arguments = call.arguments.toMap();
                printed->append({arguments.value(QStringLiteral("jobName")).toString(),
                                 arguments.value(QStringLiteral("bytes")).toByteArray()});
                reply.success(true);
                return;
            }
            reply.success();
        });
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));
    // The proforma goes by e-mail: the workspace's sending address, through
    // the app's own repository (its screen is another flow's).
    {
        data::EmailConfigForm form;
        form.enabled = true;
        form.host = QStringLiteral("smtp.depot-awa.sn");
        form.username = QStringLiteral("ventes@depot-awa.sn");
        form.password = QStringLiteral("secret");
        form.senderName = QStringLiteral("Dépôt Awa");
        form.senderEmail = QStringLiteral("ventes@depot-awa.sn");
        ASSERT_NO_THROW(test::await(data::EmailRepository().save(form)));
    }
    const auto clickAt = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(60, w->height() / 2)); };

    // The workspace's WhatsApp account, named on the templates screen: the
    // receipts go out on it.
    openHubRow(QStringLiteral("modeles whatsapp"), QStringLiteral("Modèles WhatsApp"));
    {
        QWidget* templates = nullptr;
        QPushButton* configure = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            templates = test::flows::visibleNamed(QStringLiteral("templatesScreen"));
            configure = templates ? templates->findChild<QPushButton*>(QStringLiteral("templatesConfigureWaba")) : nullptr;
            return configure && configure->isVisible();
        })) << sfLabels(templates);
        configure->click();
        QLineEdit* waba = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (waba = sfVisible<QLineEdit>(QStringLiteral("wabaField"))); }));
        waba->setText(QStringLiteral("102938475611"));
        sfVisible<QPushButton>(QStringLiteral("wabaSave"))->click();
        ASSERT_TRUE(test::waitUntil([&] {
            auto* fab = templates->findChild<QPushButton*>(QStringLiteral("templatesNew"));
            return fab && fab->isVisible();
        })) << "the account is recorded: " << sfLabels(templates);
        back(waitForBar(QStringLiteral("Modèles")));
    }

    // 1. The invoices charge 16 % VAT.
    openHubRow(QStringLiteral("tva"), QStringLiteral("Facturation"));
    QCheckBox* tva = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (tva = sfVisible<QCheckBox>(QStringLiteral("invoiceTvaSwitch"))); }));
    if (!tva->isChecked())
        tva->click();
    ASSERT_TRUE(tva->isChecked());
    auto* rate = sfVisible<QLineEdit>(QStringLiteral("invoiceTvaRate"));
    ASSERT_NE(rate, nullptr) << "the rate shows once VAT is charged";
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("16"));
    sfVisible<QPushButton>(QStringLiteral("invoiceSave"))->click();
    EXPECT_TRUE(test::waitUntil(
        [&] { return test::flows::showsAnywhere(&window, QStringLiteral("Identité de facturation enregistrée")); }))
        << sfLabels(&window);
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-01-facturation"));
    back(waitForBar(QStringLiteral("Facturation")));

    // Stock tracking is switched on from the stock screen, sales blocked
    // without stock.
    openHubRow(QStringLiteral("inventaire"), QStringLiteral("Stock et inventaire"));
    QPushButton* activate = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (activate = sfVisible<QPushButton>(QStringLiteral("stockActivate"))); }))
        << sfLabels(&window);
    activate->click();
    QWidget* settings = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (settings = test::flows::visibleNamed(QStringLiteral("stockSettingsSheet"))); }));
    for (const char* name : {"stockSettingsEnabled", "stockSettingsBlock"}) {
        auto* toggle = settings->findChild<QCheckBox*>(QString::fromLatin1(name));
        ASSERT_NE(toggle, nullptr) << name;
        if (!toggle->isChecked())
            toggle->click();
    }
    test::flows::settleBeforePicture(400);
    shoot(QStringLiteral("argent-02-stock-reglages"));
    settings->findChild<QPushButton*>(QStringLiteral("stockSettingsSave"))->click();
    const QStringList articles{QStringLiteral("ciment"), QStringLiteral("tuyau"), QStringLiteral("robinet")};
    ASSERT_TRUE(test::waitUntil([&] {
        if (test::flows::visibleNamed(QStringLiteral("stockSettingsSheet")))
            return false;
        for (const QString& id : articles)
            if (sfStockShown(id) != u"0")
                return false;
        return true;
    })) << "the screen lists the three articles, none in stock: " << sfLabels(&window);

    // 2. The cash book of the branch, still empty.
    back(waitForBar(QStringLiteral("Stock et inventaire")));
    openHubRow(QStringLiteral("tiroir"), QStringLiteral("Caisse"));
    const auto openBranchBook = [&]() -> QLabel* {
        QAbstractButton* nord = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QAbstractButton* chip : top->findChildren<QAbstractButton*>(QStringLiteral("cashChip")))
                    if (chip->isVisible() && chip->isEnabled() && chip->text() == QStringLiteral("Nord"))
                        nord = chip;
            return nord != nullptr;
        });
        if (!nord)
            return nullptr;
        nord->click();
        return waitForBar(QStringLiteral("Caisse - Nord"));
    };
    QLabel* book = openBranchBook();
    ASSERT_NE(book, nullptr) << "the cash book offers the branch: " << sfLabels(&window);
    EXPECT_TRUE(test::waitUntil([&] {
        return test::flows::visibleNamed(QStringLiteral("cashNoMovement"))
               || test::flows::visibleNamed(QStringLiteral("cashHistoryEmpty"));
    })) << sfLabels(book->window());
    EXPECT_TRUE(sfCashLines().isEmpty()) << sfCashLines().join(QStringLiteral(" | ")).toStdString();
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-03-caisse-nord"));
    back(book);

    // 3. The goods arrive: one entry per article through the move sheet.
    openHubRow(QStringLiteral("inventaire"), QStringLiteral("Stock et inventaire"));
    const QList<std::pair<QString, int>> arrivals{
        {QStringLiteral("ciment"), 20}, {QStringLiteral("tuyau"), 10}, {QStringLiteral("robinet"), 15}};
    for (const auto& [id, quantity] : arrivals) {
        SCOPED_TRACE(id.toStdString());
        QWidget* row = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (row = sfVisibleWith(QStringLiteral("stockRow"), "productId", id)); }));
        clickAt(row);
        QWidget* move = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (move = test::flows::visibleNamed(QStringLiteral("stockMoveSheet"))); }));
        auto* kind = move->findChild<QComboBox*>(QStringLiteral("stockMoveKind"));
        ASSERT_TRUE(kind && kind->currentData().toString() == QStringLiteral("entree"))
            << "an administrator's sheet opens on an entry";
        QTest::keyClicks(move->findChild<QLineEdit*>(QStringLiteral("stockMoveQte")), QString::number(quantity));
        QTest::keyClicks(move->findChild<QLineEdit*>(QStringLiteral("stockMoveInvoice")), QStringLiteral("fa-2026-0142"));
        if (id == articles.first()) {
            test::flows::settleBeforePicture(400);
            shoot(QStringLiteral("argent-04-entree"));
            move = test::flows::visibleNamed(QStringLiteral("stockMoveSheet"));
            ASSERT_NE(move, nullptr);
        }
        move->findChild<QPushButton*>(QStringLiteral("stockMoveSave"))->click();
        EXPECT_TRUE(test::waitUntil([&] {
            return !test::flows::visibleNamed(QStringLiteral("stockMoveSheet")) && sfStockShown(id) == QString::number(quantity);
        })) << "the level shows the entry: " << sfStockShown(id).toStdString() << " — " << sfLabels(&window);
    }
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-05-stock-recu"));
    back(waitForBar(QStringLiteral("Stock et inventaire")));

    // 4. In Moussa's conversation, the operation sheet: an invoice of three
    // lines, 10 % off, 16 % VAT, 100 USD paid now, its ticket printed.
    const auto openConversation = [&]() -> QWidget* {
        auto* chats = window.findChild<QToolButton*>(QStringLiteral("tab_chat"));
        if (!chats || !chats->isVisible())
            return nullptr;
        chats->click();
        QListView* inbox = inboxWith(1);
        const int row = sfRowOf(inbox, QStringLiteral("Moussa Ndiaye"));
        if (row < 0 || !test::waitUntil([&] { return inbox->visualRect(inbox->model()->index(row, 0)).height() > 10; }))
            return nullptr;
        QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(inbox->model()->index(row, 0)).center());
        QWidget* screen = nullptr;
        test::waitUntil([&] { return (screen = test::flows::visibleNamed(QStringLiteral("conversation_221770000041"))); });
        return screen;
    };
    const auto conversationMenu = [&](const QString& key) {
        auto* more = qobject_cast<QAbstractButton*>(test::flows::visibleNamed(QStringLiteral("conversationMenu")));
        if (!more)
            return false;
        more->click();
        QAction* action = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QMenu* menu : top->findChildren<QMenu*>(QStringLiteral("conversationMenu")))
                    if (menu->isVisible())
                        action = menu->findChild<QAction*>(QStringLiteral("menu_") + key);
            return action != nullptr;
        });
        if (action)
            action->trigger();
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QMenu* menu : top->findChildren<QMenu*>(QStringLiteral("conversationMenu")))
                menu->close();
        return action != nullptr;
    };
    ASSERT_NE(openConversation(), nullptr) << sfInboxRows(sfVisible<QListView>(QStringLiteral("inboxList")));
    ASSERT_TRUE(conversationMenu(QStringLiteral("operation"))) << "the conversation's menu offers to collect";
    QWidget* form = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (form = test::flows::visibleNamed(QStringLiteral("operationForm"))); }));
    form->findChild<QPushButton*>(QStringLiteral("operationKindInvoice"))->click();
    const auto addArticle = [&](const QString& typed, const QString& name) {
        auto* search = form->findChild<QWidget*>(QStringLiteral("operationProductSearch"))->findChild<QLineEdit*>();
        auto* options = form->findChild<QListWidget*>(QStringLiteral("operationProductOptions"));
        search->setFocus();
        search->clear();
        QTest::keyClicks(search, typed);
        QListWidgetItem* found = nullptr;
        test::waitUntil([&] {
            found = nullptr;
            for (int i = 0; options->isVisible() && i < options->count(); ++i)
                if (options->item(i)->text().startsWith(name))
                    found = options->item(i);
            return found != nullptr;
        });
        if (found)
            QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, options->visualItemRect(found).center());
        return found != nullptr;
    };
    const auto more = [&](int line) {
        auto* tile = form->findChild<QWidget*>(QStringLiteral("operationLine%1").arg(line));
        auto* plus = tile ? tile->findChild<QPushButton*>(QStringLiteral("operationLinePlus")) : nullptr;
        if (plus)
            plus->click();
        return plus != nullptr;
    };
    ASSERT_TRUE(addArticle(QStringLiteral("cim"), QStringLiteral("Ciment CPJ 45")));
    ASSERT_TRUE(addArticle(QStringLiteral("tuy"), QStringLiteral("Tuyau PVC 32")));
    ASSERT_TRUE(addArticle(QStringLiteral("rob"), QStringLiteral("Robinet laiton")));
    ASSERT_TRUE(more(0)); // 2 bags of cement
    ASSERT_TRUE(more(2));
    ASSERT_TRUE(more(2)); // 3 taps
    form->findChild<QPushButton*>(QStringLiteral("operationRemisePourcentage"))->click();
    QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("operationRemiseValue")), QStringLiteral("10"));
    auto* advance = form->findChild<QLineEdit*>(QStringLiteral("operationAmount_USD"));
    ASSERT_NE(advance, nullptr);
    advance->clear();
    QTest::keyClicks(advance, QStringLiteral("100"));
    // 165 gross, 16.50 off, 148.50 before tax, 23.76 of VAT: 172.26 due, 72.26 left.
    auto* total = form->findChild<QLabel*>(QStringLiteral("operationTotal_USD"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), QStringLiteral("172,26 USD")) << sfLabels(form);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("operationReste_USD"))->text(),
              QStringLiteral("Reste à payer 72,26 USD"));
    EXPECT_TRUE(test::waitUntil([&] { return test::flows::showsAnywhere(form, QStringLiteral("TVA 16 %")); }))
        << sfLabels(form);
    form->findChild<QCheckBox*>(QStringLiteral("operationPrintTicket"))->click();
    ASSERT_TRUE(form->findChild<QCheckBox*>(QStringLiteral("operationDelivered"))->isChecked())
        << "the goods leave with the client";
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-06-feuille"));
    form = test::flows::visibleNamed(QStringLiteral("operationForm"));
    ASSERT_NE(form, nullptr) << "the sheet stays open while it is pictured";
    QPointer<QWidget> formGuard(form);
    form->findChild<QPushButton*>(QStringLiteral("operationSubmit"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !printed->isEmpty(); }))
        << "the ticket reaches the print channel: "
        << (formGuard ? formGuard->findChild<QLabel*>(QStringLiteral("operationError"))->text().toStdString()
                      : sfLabels(&window));
    EXPECT_TRUE(test::waitUntil([&] { return !formGuard || !formGuard->isVisible(); }));
    const QString ticket = sfPdfText(printed->first().bytes);
    EXPECT_TRUE(printed->first().job.endsWith(QStringLiteral("-ticket.pdf"))) << printed->first().job.toStdString();
    for (const char* shown : {"FACTURE", "Sous-total", "165 USD", "Remise", "-16,50 USD", "Hors taxes", "148,50 USD",
                              "TVA", "23,76 USD", "TOTAL", "172,26 USD", "Payé", "100 USD", "RESTE À PAYER",
                              "72,26 USD", "Moussa Ndiaye", "221770000041"})
        EXPECT_TRUE(ticket.contains(QString::fromUtf8(shown))) << shown << " in: " << ticket.toStdString();
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-07-facture-emise"));

    // The server recorded the same figures.
    models::FieldOperation sold;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const models::FieldOperation& op : sfOperationsOfTheHour(ws))
            if (op.conversationId == QStringLiteral("221770000041"))
                sold = op;
        return !sold.id.isEmpty();
    }));
    EXPECT_EQ(sold.kind, models::OperationKind::invoice);
    EXPECT_DOUBLE_EQ(sold.due, 172.26);
    EXPECT_DOUBLE_EQ(sold.paid, 100);
    EXPECT_DOUBLE_EQ(sold.totalsDetail.value(QStringLiteral("USD")).tva, 23.76);
    EXPECT_EQ(sold.city, QStringLiteral("Nord"));
    EXPECT_FALSE(sold.isSettled());
    EXPECT_TRUE(ticket.contains(sold.invoiceNumber)) << sold.invoiceNumber.toStdString();

    // 5. What was sold left the branch's stock.
    openHubRow(QStringLiteral("inventaire"), QStringLiteral("Stock et inventaire"));
    EXPECT_TRUE(test::waitUntil([&] {
        return sfStockShown(QStringLiteral("ciment")) == u"18" && sfStockShown(QStringLiteral("tuyau")) == u"9"
               && sfStockShown(QStringLiteral("robinet")) == u"12";
    })) << sfStockShown(QStringLiteral("ciment")).toStdString() << " / "
                     << sfStockShown(QStringLiteral("tuyau")).toStdString() << " / "
                     << sfStockShown(QStringLiteral("robinet")).toStdString();
    {
        QMap<QString, double> levels;
        for (const models::StockLevel& level : test::await(data::StockRepository(ws).fetchLevels(QStringLiteral("nord"))))
            levels.insert(level.productId, level.qte);
        EXPECT_EQ(levels, (QMap<QString, double>{{QStringLiteral("ciment"), 18}, {QStringLiteral("tuyau"), 9},
                                                  {QStringLiteral("robinet"), 12}}));
    }
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-08-stock-apres-vente"));
    back(waitForBar(QStringLiteral("Stock et inventaire")));

    // 6. The rest is collected as a debt repayment.
    openHubRow(QStringLiteral("dette"), QStringLiteral("Dettes clients"));
    QWidget* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (card = test::flows::visibleNamed(QStringLiteral("debtorCard"))); }))
        << sfLabels(&window);
    EXPECT_TRUE(test::flows::showsAnywhere(card, QStringLiteral("Quincaillerie Ndiaye"))) << sfLabels(card);
    EXPECT_TRUE(test::flows::showsAnywhere(card, QStringLiteral("72"))) << sfLabels(card);
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-09-dettes"));
    card = test::flows::visibleNamed(QStringLiteral("debtorCard"));
    ASSERT_NE(card, nullptr);
    clickAt(card);
    QWidget* debtor = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        debtor = test::flows::visibleNamed(QStringLiteral("debtorScreen"));
        return debtor && test::flows::showsAnywhere(debtor, sold.invoiceNumber);
    })) << sfLabels(debtor);
    sfVisible<QAbstractButton>(QStringLiteral("debtorSettle"))->click();
    QWidget* settle = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (settle = test::flows::visibleNamed(QStringLiteral("settleDebtSheet"))); }));
    auto* submit = settle->findChild<QPushButton*>(QStringLiteral("settleSubmit"));
    ASSERT_TRUE(submit->isEnabled()) << "the whole debt is offered: " << sfLabels(settle);
    EXPECT_TRUE(test::flows::showsAnywhere(settle, QStringLiteral("soldée"))) << sfLabels(settle);
    test::flows::settleBeforePicture(400);
    shoot(QStringLiteral("argent-10-encaisser-dette"));
    settle = test::flows::visibleNamed(QStringLiteral("settleDebtSheet"));
    ASSERT_NE(settle, nullptr);
    QPointer<QWidget> settleGuard(settle);
    settle->findChild<QPushButton*>(QStringLiteral("settleSubmit"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !settleGuard || !settleGuard->isVisible(); }))
        << (settleGuard ? sfLabels(settleGuard) : std::string());
    EXPECT_TRUE(test::waitUntil([&] {
        return !test::flows::visibleNamed(QStringLiteral("debtorScreen"))
               && (test::flows::visibleNamed(QStringLiteral("debtsAllPaid"))
                   || test::flows::visibleNamed(QStringLiteral("debtsNoDebt")));
    })) << "nothing is owed any more: " << sfLabels(&window);
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-11-dettes-soldees"));
    {
        models::FieldOperation settled;
        EXPECT_TRUE(test::waitUntil([&] {
            for (const models::FieldOperation& op : sfOperationsOfTheHour(ws))
                if (op.id == sold.id)
                    settled = op;
            return settled.isSettled();
        })) << "the invoice is settled";
        EXPECT_DOUBLE_EQ(settled.paid, 172.26);
        EXPECT_EQ(settled.payments.size(), 2);
    }
    back(waitForBar(QStringLiteral("Dettes clients")));

    // The branch's cash book holds the advance and the repayment.
    openHubRow(QStringLiteral("tiroir"), QStringLiteral("Caisse"));
    book = openBranchBook();
    ASSERT_NE(book, nullptr);
    const QString advanceLine = QStringLiteral("Facture — ") + sold.invoiceNumber + QStringLiteral(" = +")
                                + models::montantTexte(100) + QStringLiteral(" USD");
    const QString repaymentLine = QStringLiteral("Règlement de dette — ") + sold.invoiceNumber + QStringLiteral(" = +")
                                  + models::montantTexte(72.26) + QStringLiteral(" USD");
    EXPECT_TRUE(test::waitUntil([&] {
        const QStringList lines = sfCashLines();
        return lines.size() == 2 && lines.contains(advanceLine) && lines.contains(repaymentLine);
    })) << sfCashLines().join(QStringLiteral(" | ")).toStdString();
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("argent-12-caisse-nord"));
    back(book);

    // 7. A proforma for the client, sent by e-mail.
    ASSERT_NE(openConversation(), nullptr);
    ASSERT_TRUE(conversationMenu(QStringLiteral("proforma"))) << "the conversation's menu offers a proforma";
    QWidget* editor = nullptr;
    QLineEdit* lookup = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        editor = test::flows::visibleNamed(QStringLiteral("tradeDocEditor"));
        lookup = editor ? editor->findChild<QLineEdit*>(QStringLiteral("tradeEditorSearch")) : nullptr;
        return lookup && lookup->isVisible();
    }));
    lookup->setFocus();
    QTest::keyClicks(lookup, QStringLiteral("Robinet"));
    auto* offers = editor->findChild<QListWidget*>(QStringLiteral("tradeEditorOffers"));
    ASSERT_TRUE(test::waitUntil([&] { return offers->isVisible() && offers->count() == 1; }));
    QTest::mouseClick(offers->viewport(), Qt::LeftButton, {}, offers->visualItemRect(offers->item(0)).center());
    ASSERT_TRUE(test::waitUntil([&] { return editor->findChild<QWidget*>(QStringLiteral("tradeLine")) != nullptr; }));
    test::flows::settleBeforePicture(500);
    shoot(QStringLiteral("argent-13-proforma"));
    editor = test::flows::visibleNamed(QStringLiteral("tradeDocEditor"));
    ASSERT_NE(editor, nullptr);
    editor->findChild<QPushButton*>(QStringLiteral("tradeEditorSave"))->click();
    // Saved, it opens in the viewer; leaving the viewer offers the sending.
    QWidget* viewer = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (viewer = test::flows::visibleNamed(QStringLiteral("attachmentViewer"))); }))
        << sfLabels(&window);
    QToolButton* leave = nullptr;
    for (QToolButton* b : viewer->findChildren<QToolButton*>(QStringLiteral("appBarBack")))
        if (b->isVisible())
            leave = b;
    ASSERT_NE(leave, nullptr);
    QPointer<QWidget> viewerGuard(viewer);
    leave->click();
    ASSERT_TRUE(test::waitUntil([&] {
        // The saving waits for the page's deletion, which the test's own
        // event processing leaves pending: delivered as an event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !viewerGuard;
    })) << "the viewer closes; shown: " << (viewerGuard ? viewerGuard->isVisible() : false);
    EXPECT_TRUE(test::waitUntil([&] { return !test::flows::visibleNamed(QStringLiteral("tradeDocEditor")); }))
        << "the editor closes once saved";
    QWidget* send = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (send = test::flows::visibleNamed(QStringLiteral("sendTradeDocSheet"))); }))
        << sfLabels(&window);
    EXPECT_EQ(send->findChild<QLineEdit*>(QStringLiteral("sendTradeEmailField"))->text(), QStringLiteral("moussa@ndiaye.sn"));
    const QString number =
        send->findChild<QLabel*>(QStringLiteral("sendTradeTitle"))->text().remove(QStringLiteral("Envoyer ")).trimmed();
    ASSERT_FALSE(number.isEmpty());
    test::flows::settleBeforePicture(400);
    shoot(QStringLiteral("argent-14-proforma-envoi"));
    send = test::flows::visibleNamed(QStringLiteral("sendTradeDocSheet"));
    ASSERT_NE(send, nullptr);
    QPointer<QWidget> sendGuard(send);
    clickAt(send->findChild<QWidget*>(QStringLiteral("sendTradeEmail")));
    ASSERT_TRUE(test::waitUntil([&] { return !sendGuard || !sendGuard->isVisible(); }))
        << (sendGuard ? sfLabels(sendGuard) : std::string());
    QByteArray mail;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QByteArray& m : sfMailsUnder(data))
            if (m.contains(number.toUtf8()))
                mail = m;
        return !mail.isEmpty();
    })) << "the proforma's mail is in the server's mail-out folder";
    EXPECT_TRUE(mail.contains("Subject: Facture proforma " + number.toUtf8())) << mail.left(800).toStdString();
    EXPECT_TRUE(mail.contains("moussa@ndiaye.sn"));
    EXPECT_TRUE(mail.contains("application/pdf"));
    EXPECT_TRUE(mail.contains(number.toUtf8() + ".pdf"));
}

// A shop's month of counter sales, brought in: the owner's dashboard shows
// the business with no conversation at all, and the collections' totals,
// the list capped at its page, are the whole month's.
TEST_F(ServerFlows, TheOwnersDashboardAndCollectionsShowTheWholeMonthOfSales)
{
    makeWorkspace(QStringLiteral("boutique-awa"), QStringLiteral("Boutique Awa"));
    const QString owner = uidOf(adminEmail());
    ASSERT_FALSE(owner.isEmpty());
    // 600 paid sales of 10 USD, more than the list's page.
    const int sales = 600;
    QStringList docs{QStringLiteral(R"("tenants/%1/cities/centre": {"name": "Centre"})").arg(workspace),
                     QStringLiteral(R"("tenants/%1/catalog/savon": {"nature": "produit", "name": "Savon", "devise": "USD",
                                       "pv": 10, "pa": 6, "active": true})")
                         .arg(workspace)};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < sales; ++i) {
        // A second apart, in the last minutes: within any period the screens open on.
        const QDateTime at = now.addSecs(-(i + 1));
        docs << QStringLiteral(R"("tenants/%1/operations/v%2": {"kind": "sale", "city": "Centre", "devise": "USD",
              "paid": 10, "due": 10, "userUid": "%3", "userName": "Awa Ndiaye", "contactName": "Client %2",
              "createdAt": {"$timestamp": "%4"},
              "lines": [{"productId": "savon", "name": "Savon", "pv": 10, "qte": 1, "devise": "USD"}],
              "payments": [{"amount": 10, "devise": "USD", "mode": 0, "at": {"$timestamp": "%4"}}]})")
                    .arg(workspace)
                    .arg(i)
                    .arg(owner, at.toString(Qt::ISODateWithMs));
    }
    importDocuments(QLatin1Char('{') + docs.join(QLatin1Char(',')) + QLatin1Char('}'));
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));

    // The dashboard: no conversation, yet the business's blocks.
    auto* activity = window.findChild<QToolButton*>(QStringLiteral("tab_activite"));
    ASSERT_TRUE(activity && activity->isVisible());
    activity->click();
    ASSERT_TRUE(test::waitUntil([&] {
        return test::flows::visibleNamed(QStringLiteral("dashboardNoConversation"))
               && test::flows::visibleNamed(QStringLiteral("financeSection"));
    })) << sfLabels(&window);
    EXPECT_FALSE(test::flows::showsAnywhere(&window, QStringLiteral("Aucune activité sur cette période")));
    test::flows::settleBeforePicture(800);
    shoot(QStringLiteral("tableau-de-bord-ventes"));

    // The collections of the last 30 days: a page listed, the month counted whole.
    openHubRow(QStringLiteral("encaissements"), QStringLiteral("Encaissements"));
    const auto plain = [](QString text) {
        text.remove(QChar(u' ')).remove(QChar(0x202F)).remove(QChar(0xA0));
        return text;
    };
    QLabel* collected = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        collected = sfVisible<QLabel>(QStringLiteral("operationsEncaisse"));
        return collected && plain(collected->text()).contains(QStringLiteral("6000USD"));
    })) << (collected ? collected->text().toStdString() : sfLabels(&window));
    auto* all = sfVisible<QPushButton>(QStringLiteral("operationsKind_tout"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), QStringLiteral("Tout (600)"));
    auto* cap = sfVisible<QLabel>(QStringLiteral("operationsTronque"));
    ASSERT_NE(cap, nullptr) << "the list says it holds a page";
    EXPECT_TRUE(cap->text().contains(QStringLiteral("toute la période"))) << cap->text().toStdString();
    test::flows::settleBeforePicture(600);
    shoot(QStringLiteral("encaissements-periode-entiere"));
}

// A workspace just created by the server's tool: its owner picks the
// training centre's trade, and the training sessions open from the hub.
TEST_F(ServerFlows, ANewWorkspacesOwnerPicksTheTrainingTradeAndOpensItsSessions)
{
    makeWorkspace(QStringLiteral("centre-awa"), QStringLiteral("Centre Awa"));
    start();
    signIn(adminEmail(), QStringLiteral("secret-awa"));

    openHubRow(QStringLiteral("metier"), QStringLiteral("Métier de l’entreprise"));
    QToolButton* trade = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (trade = sfVisible<QToolButton>(QStringLiteral("sectorRow_formation"))); }))
        << "the trade is offered on a fresh platform: " << sfLabels(&window);
    test::flows::settleBeforePicture(500);
    shoot(QStringLiteral("metier-formation"));
    trade = sfVisible<QToolButton>(QStringLiteral("sectorRow_formation"));
    ASSERT_NE(trade, nullptr);
    trade->click();
    ASSERT_TRUE(test::waitUntil([&] { return !test::flows::visibleNamed(QStringLiteral("sectorPicker")); }));

    openHubRow(QStringLiteral("promotions"), QStringLiteral("Promotions et inscriptions"));
    ASSERT_TRUE(test::waitUntil([&] { return test::flows::visibleNamed(QStringLiteral("sessionsScreen")) != nullptr; }))
        << sfLabels(&window);
    ASSERT_NE(waitForBar(QStringLiteral("Promotions")), nullptr);
    test::flows::settleBeforePicture(500);
    shoot(QStringLiteral("formation-promotions"));
}
