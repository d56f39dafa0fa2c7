// The root view: its first screen, and what it tells the person, once, of
// the opening of the device's store (a damaged copy set aside, or no store
// at all).

#include "shell/ui/zerya_app.h"

#include "inbox/state/chat_controller.h"
#include "session/workspace_session.h"
#include "shell/ui/home_shell.h"
#include "shell/ui/login_screen.h"
#include "tests/shell/shell_fixture.h"
#include "widgets/controls/snack_bar.h"

#include <QChildEvent>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QSet>

using namespace zerya;

namespace {

class RootViewTest : public test::ShellTest {};

// Where no file can be made, even by root (who ignores permissions).
QString folderWithoutWrites(const QTemporaryDir& dir)
{
    const QString folder = dir.filePath(QStringLiteral("protege"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(folder + QStringLiteral("/essai"));
    if (!probe.open(QIODevice::WriteOnly))
        return folder;
    probe.remove();
    return QStringLiteral("/proc/self");
}

// The widgets of one name given a parent anywhere in the application.
class RootViewChildren : public QObject {
public:
    explicit RootViewChildren(QString name) : m_name(std::move(name)) { QCoreApplication::instance()->installEventFilter(this); }

    qsizetype count() const { return m_seen.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->objectName() == m_name)
                m_seen.insert(child);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_name;
    QSet<QObject*> m_seen;
};

} // namespace

TEST_F(RootViewTest, StoreOpeningIsToldOnceOverTheFirstScreen)
{
    const QString damaged = dir.filePath(QStringLiteral("abime/zerya.sqlite"));
    QDir().mkpath(dir.filePath(QStringLiteral("abime")));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(9000, '#'));
    }
    struct Case {
        const char* name;
        QString path;
        ui::SnackKind kind;
        QString text;
    };
    const Case cases[] = {
        {"damaged copy", damaged, ui::SnackKind::Info,
         QStringLiteral("La copie locale de vos données était endommagée. Elle a été mise de côté sous le nom "
                        "« zerya.sqlite.endommagee-")},
        {"no store", folderWithoutWrites(dir) + QStringLiteral("/zerya.sqlite"), ui::SnackKind::Failure,
         QStringLiteral("Impossible d'ouvrir la base de données locale")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = db::AppDatabase::open(c.path);
        db::setLocalDatabase(store);
        makeControllers();
        {
            ui::ZeryaApp app(nullptr, auth.get(), tenant.get(), theme.get());
            app.resize(1000, 700);
            app.QWidget::show();
            ASSERT_TRUE(test::waitUntil([&] { return app.currentKey() == u"login"; }));
            ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&app) != nullptr; }));
            EXPECT_EQ(ui::SnackBar::current(&app)->kind(), c.kind);
            EXPECT_TRUE(ui::SnackBar::current(&app)->message().startsWith(c.text))
                << ui::SnackBar::current(&app)->message().toStdString();
        }
        {
            // Said once: the next root view over the same store is silent.
            ui::ZeryaApp again(nullptr, auth.get(), tenant.get(), theme.get());
            again.QWidget::show();
            ASSERT_TRUE(test::waitUntil([&] { return again.currentKey() == u"login"; }));
            test::drainEvents();
            EXPECT_EQ(ui::SnackBar::current(&again), nullptr);
        }
        destroyControllers();
        db::setLocalDatabase(database);
    }
}

// A signed-out start decides on the event loop's first turn: the login is
// the first screen drawn, with no splash under it to fade out of.
TEST_F(RootViewTest, ASignedOutStartShowsTheLoginWithoutTheSplash)
{
    makeControllers();
    ui::ZeryaApp app(nullptr, auth.get(), tenant.get(), theme.get());
    app.QWidget::show();
    ASSERT_TRUE(test::waitUntil([&] { return app.currentKey() == u"login"; }));
    EXPECT_EQ(app.findChild<QWidget*>(QStringLiteral("splash")), nullptr);
    EXPECT_EQ(app.currentScreen()->graphicsEffect(), nullptr);
}

// The login is laid out once, for the width of the window it opens in: a
// first layout for another width costs the start a second one.
TEST_F(RootViewTest, TheLoginIsLaidOutOnceForTheWindowsWidth)
{
    makeControllers();
    for (const int width : {1280, 700}) {
        SCOPED_TRACE(width);
        const RootViewChildren brandMarks(QStringLiteral("brandMark"));
        ui::ZeryaApp app(nullptr, auth.get(), tenant.get(), theme.get());
        app.resize(width, 800);
        app.QWidget::show();
        ASSERT_TRUE(test::waitUntil([&] { return app.currentKey() == u"login"; }));
        const auto* login = qobject_cast<ui::LoginScreen*>(app.currentScreen());
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->isWideLayout(), width >= 820);
        EXPECT_EQ(brandMarks.count(), 1);
    }
}

TEST_F(RootViewTest, TheBackendsNoticeIsToldOnceBesideTheStores)
{
    const QString cacheNotice = QStringLiteral("Le cache de cet appareil était endommagé : il a été mis de côté et "
                                               "recommencé. Les 3 écritures en attente d'envoi ont été récupérées et "
                                               "partiront dès que possible.");
    cloud::CloudServices services = cloud.services();
    services.notice = cacheNotice;
    settings::AppSettings settings;
    settings.dataFolder = dir.path();
    cloud::installCloudApp(std::move(services), settings);
    makeControllers();
    {
        ui::ZeryaApp app(nullptr, auth.get(), tenant.get(), theme.get());
        app.QWidget::show();
        ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&app) != nullptr; }));
        EXPECT_EQ(ui::SnackBar::current(&app)->kind(), ui::SnackKind::Info);
        EXPECT_EQ(ui::SnackBar::current(&app)->message(), cacheNotice);
    }
    EXPECT_EQ(cloud::takeCloudNotice(), QString()) << "given once";
}

// A returning person's home is made with the root, before any event: laid
// out from the start for the width of the window the root fills.
TEST_F(RootViewTest, TheRestoredHomeIsLaidOutForTheWindowsWidthFromItsMaking)
{
    const test::TestUser user = rememberedUser();
    cloud.device.signIn(user);
    makeControllers();
    for (const int width : {1280, 700}) {
        SCOPED_TRACE(width);
        QWidget window;
        window.resize(width, 800);
        auto* app = new ui::ZeryaApp(&window, auth.get(), tenant.get(), theme.get());
        ASSERT_EQ(app->currentKey(), u"home");
        const auto* home = qobject_cast<ui::HomeShell*>(app->currentScreen());
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->isWideLayout(), width >= 820);
    }
}

// A returning person's first home frame, through the root's own start: the
// list says it is loading until the local store answers, and the cached
// session is no outage while the cloud has not had its say.
TEST_F(RootViewTest, TheFirstHomeFrameClaimsNeitherAnEmptyListNorAnOutage)
{
    const test::TestUser user = rememberedUser();
    cloud.device.signIn(user);
    makeControllers();
    ui::ZeryaApp app(nullptr, auth.get(), tenant.get(), theme.get());
    app.resize(1200, 700);
    app.QWidget::show();
    ASSERT_EQ(app.currentKey(), u"home") << "the session is restored from the device at once";
    ASSERT_FALSE(auth->sessionConfirmee());
    state::ChatController* chat = app.session()->chat();
    ASSERT_NE(chat, nullptr);
    const auto shown = [&](const char* name) {
        const auto* w = app.findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisibleTo(&app);
    };
    // Every state the start passes through, until the list and the session are known.
    bool emptyBeforeTheRead = false;
    bool banner = false;
    const auto look = [&] {
        emptyBeforeTheRead = emptyBeforeTheRead || (shown("inboxEmpty") && !chat->listRead());
        banner = banner || shown("connectionBanner");
    };
    look();
    ASSERT_TRUE(test::waitUntil([&] {
        look();
        return shown("inboxEmpty") && auth->sessionConfirmee();
    }));
    EXPECT_FALSE(emptyBeforeTheRead);
    EXPECT_FALSE(banner);
    EXPECT_FALSE(shown("inboxLoading"));
    EXPECT_EQ(app.findChild<QLabel*>(QStringLiteral("inboxEmpty"))->text(), "Aucune conversation pour le moment.");
}
