/*
 * Keeps one current screen in a stacked layout and swaps it when the session controller reports a
 * change. rebuild() reads the auth status, picks the screen and passes it to show(), which fades
 * it in and deletes the one before. The work tied to signing in or out waits for a later event
 * loop turn, in runOpening() and runClosing(), so that it does not nest inside the controller's
 * signal. Two records are kept apart: m_currentKey with m_homeTenant says what is displayed, while
 * m_tenantOuvert says for which workspace the opening was scheduled.
 */
#include "shell/ui/zerya_app.h"

#include "base/guarded_await.h"
#include "base/log.h"
#include "base/stream.h"
#include "common/cloud/network_service.h"
#include "common/models/tenant.h"
#include "common/services/boot_trace.h"
#include "common/services/notification_service.h"
#include "common/theme/theme_controller.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "shell/ui/first_paints.h"
#include "shell/ui/home_shell.h"
#include "shell/ui/login_screen.h"
#include "store/local_account_repository.h"
#include "store/local_database.h"
#include "widgets/basics/after_first_paint.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_logo.h"

#include <QDate>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The maker named in the splash footer.
const QString kMakerName = QStringLiteral("Morvane");
const QString kMakerCompany = QStringLiteral("Morvane Technologies");

} // namespace

// The logo's white tile, rounded like the app's icon.
constexpr int kSplashTileRadius = 22;

// May be built without a parent, as rebuild() does: adding it to the stack in show() gives it one.
QWidget* createSplash(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("splash"));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, theme::brandRed());
    page->setPalette(pal);
    // The object name in the selector keeps the background off the child widgets, whereas the
    // QLabel rule does reach the labels inside the page.
    page->setStyleSheet(QStringLiteral("QWidget#splash { background: %1; } QLabel { color: %2; }")
                            .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed())));

    auto* layout = new QVBoxLayout(page);
    // This stretch and the equal one after the progress bar share the spare height, which centres
    // the logo and bar in the space above the footer.
    layout->addStretch(1);

    auto* tile = new QWidget(page);
    tile->setObjectName(QStringLiteral("splashLogoTile"));
    tile->setFixedSize(96, 96);
    tile->setStyleSheet(QStringLiteral("QWidget#splashLogoTile { background: %1; border-radius: %2px; }")
                            .arg(theme::css(theme::onBrandRed()))
                            .arg(kSplashTileRadius));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    tileLayout->addWidget(new ZeryaLogo(64, tile), 0, Qt::AlignCenter);
    layout->addWidget(tile, 0, Qt::AlignHCenter);

    layout->addSpacing(theme::space::xl);
    auto* ring = new QProgressBar(page);
    ring->setObjectName(QStringLiteral("splashProgress"));
    // An empty range, 0 to 0, puts the bar in Qt's busy mode: it moves without claiming any
    // progress.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(120, 4);
    QColor track = theme::onBrandRed();
    track.setAlphaF(0.3);
    ring->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                       "QProgressBar::chunk { background: %2; }")
                            .arg(theme::css(track), theme::css(theme::onBrandRed())));
    layout->addWidget(ring, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto* maker = new QLabel(QStringLiteral("© %1 %2").arg(QDate::currentDate().year()).arg(kMakerName), page);
    maker->setAlignment(Qt::AlignCenter);
    auto* company = new QLabel(kMakerCompany, page);
    company->setAlignment(Qt::AlignCenter);
    QColor soft = theme::onBrandRed();
    soft.setAlphaF(0.7);
    // A label's own sheet wins over the page's QLabel rule, so this line is drawn at 70 % opacity
    // and the one above it stays full.
    company->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(soft)).arg(theme::text::caption));
    layout->addWidget(maker);
    layout->addWidget(company);
    layout->addSpacing(theme::space::l);
    return page;
}

ZeryaApp::ZeryaApp(QWidget* parent, state::AuthController* auth, state::TenantController* tenant,
                   state::ThemeController* themeController)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zeryaApp"));
    // A controller made here is a child of this widget and dies with it; one passed in keeps the
    // owner it had.
    m_context.auth = auth ? auth : new state::AuthController(this);
    m_context.tenant = tenant ? tenant : new state::TenantController(this);
    m_context.theme = themeController ? themeController : new state::ThemeController(this);

    m_stack = new QStackedLayout(this);
    // Both screens must stay visible during the fade. In the default mode the old one would be
    // hidden as soon as the new one became current, and the fade would start from a bare
    // background.
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (FirstPaints::wanted())
        m_paints = new FirstPaints(this);

    connect(m_context.auth, &state::AuthController::changed, this, &ZeryaApp::rebuild);
    connect(m_context.tenant, &state::TenantController::changed, this, &ZeryaApp::applyTheme);
    connect(m_context.theme, &state::ThemeController::changed, this, &ZeryaApp::applyTheme);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &ZeryaApp::onApplicationStateChanged);

    // The theme comes before rebuild(), so the first screen is built with its colours already in
    // place.
    applyTheme();
    // As wide as the window it fills: a screen made at once is laid out once.
    if (parent)
        resize(parent->size());
    rebuild();
}

ZeryaApp::~ZeryaApp() = default;

// Mode and colour make up one theme, so a change of either controller applies the whole again.
// Until a workspace is loaded, the brand red serves as the seed.
void ZeryaApp::applyTheme()
{
    const auto& tenant = m_context.tenant->tenant();
    const QColor seed = tenant ? tenant->brandColor : theme::brandRed();
    theme::ZeryaTheme::apply(theme::ZeryaTheme::forMode(m_context.theme->mode(), seed));
}

// Runs at each change of the auth controller, even one that alters nothing here, so the branches
// first test whether their work is already done. A second signed-in signal for the same workspace
// neither schedules another opening nor builds another shell.
void ZeryaApp::rebuild()
{
    state::AuthController& auth = *m_context.auth;
    const auto& user = auth.user();
    const QString tenantId = user ? user->tenantId : QString();
    const bool signedIn = auth.status() == state::AuthStatus::SignedIn && user;

    if (signedIn && !tenantId.isEmpty() && m_tenantOuvert != tenantId) {
        // Recorded now and not when the timer fires, so that a second change within the same turn
        // does not schedule the opening twice.
        m_tenantOuvert = tenantId;
        QPointer<ZeryaApp> self = this;
        QTimer::singleShot(0, this, [self, tenantId] {
            if (self)
                self->runOpening(tenantId);
        });
    } else if (!signedIn && m_tenantOuvert) {
        // Forgetting the workspace makes a later sign-in to the same one count as a new opening.
        // Any status other than SignedIn leads here, Unknown included.
        m_tenantOuvert.reset();
        QPointer<ZeryaApp> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->runClosing();
        });
    }

    switch (auth.status()) {
    case state::AuthStatus::Unknown:
        if (!m_current) {
            // The session is most often decided on the event loop's first
            // turn, before any frame: the splash would only delay the screen.
            QPointer<ZeryaApp> self = this;
            QTimer::singleShot(0, this, [self] {
                // Tested again when the timer fires, because a status settled in the meantime has
                // already put up its own screen.
                if (self && !self->m_current && self->m_context.auth->status() == state::AuthStatus::Unknown)
                    self->show(createSplash(), QStringLiteral("splash"));
            });
        } else if (m_currentKey != u"splash") {
            // Here a login or home screen is already up, so there is no blank first turn to wait
            // out and the splash replaces it at once.
            show(createSplash(), QStringLiteral("splash"));
        }
        return;
    case state::AuthStatus::SignedIn: {
        // A change to the user that leaves the workspace alone keeps the shell, with whatever is
        // open in it.
        if (m_currentKey == u"home" && m_homeTenant == tenantId)
            return;
        m_homeTenant = tenantId;
        // A new workspace gets a new session, with its inbox controller, owned by its shell.
        if (m_session)
            m_session->end();
        // A copy, so the session and chat reach this shell alone; m_context, which the login
        // screen is given, holds neither.
        state::AppContext context = m_context;
        auto* session = new state::WorkspaceSession(
            state::WorkspaceSession::User{tenantId, user->uid, user->displayName, user->isCommercial()},
            db::localDatabase());
        context.session = session;
        context.chat = session->chat();
        // Made in the root, so that it is laid out for the window's width at
        // once, not for a parentless widget's and then again.
        auto* shell = new HomeShell(context, this);
        // The shell needs the session to be built, so it can become its parent only afterwards.
        // From then on, deleting the shell deletes the session and m_session turns null by itself.
        session->setParent(shell);
        m_session = session;
        show(shell, QStringLiteral("home"));
        return;
    }
    case state::AuthStatus::SignedOut:
    case state::AuthStatus::SigningIn:
        // Signing in shares the login screen with signed out: the widget survives the attempt, and
        // so does what was typed in it.
        if (m_currentKey != u"login")
            show(new LoginScreen(m_context, this), QStringLiteral("login")); // in the root, as the shell
        return;
    }
}

// Takes over the screen, which lives until a later call has faded another one in over it.
void ZeryaApp::show(QWidget* screen, const QString& key)
{
    // Fades can overlap. If home follows login 100 ms after login followed the splash, login is
    // the new screen of one fade and the old one of the next: the splash goes at 250 ms, login at
    // 350 ms. Hence the guarded pointers in the finishing handler.
    QPointer<QWidget> old = m_current;
    m_current = screen;
    m_currentKey = key;
    if (key != u"home")
        m_homeTenant.clear();
    // Null unless FirstPaints::wanted() held at construction. Watching starts before the screen
    // enters the stack, hence before it can paint.
    if (m_paints) {
        m_paints->watchScreen(screen, key);
        if (key == u"home")
            m_paints->watchList(QStringLiteral("inboxList"), QStringLiteral("home-list"));
    }
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    // With all the screens visible, stacking order decides which is seen and clicked; focus must
    // then be moved as well, or keys would still go to the covered screen.
    screen->raise();
    screen->setFocus();
    // Asking opens the device's store, which the login's first frame does not need.
    if (key != u"splash" && !m_storeNoticeAsked) {
        // Two screens shown in quick succession can both queue this. tellStoreNotice() tests the
        // flag again, so the notice is still asked for once.
        QPointer<ZeryaApp> self = this;
        widgets::afterFirstPaint(screen, [self] {
            if (self)
                self->tellStoreNotice();
        });
    }

    // The first screen has nothing to cover and appears at full opacity straight away.
    if (!old) {
        return;
    }
    // The new screen fades in over the old one, which goes once covered.
    auto* effect = new QGraphicsOpacityEffect(screen);
    // Set before the effect is installed, or the screen could flash fully opaque for a frame
    // before the animation's first step.
    effect->setOpacity(0.0);
    screen->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", screen);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QPointer<QWidget> shown = screen;
    // Removing the effect also deletes it, and spares the screen the offscreen rendering that a
    // graphics effect costs at each repaint. Deleting an old shell takes its session along.
    connect(fade, &QPropertyAnimation::finished, this, [old, shown] {
        if (shown)
            shown->setGraphicsEffect(nullptr);
        if (old)
            old->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZeryaApp::runOpening(const QString& tenantId)
{
    m_context.tenant->load(tenantId);
    services::NotificationService::instance().onSignedIn();
    const auto& user = m_context.auth->user();
    // A turn has passed since this was scheduled, and the user may have signed out in between;
    // there is then no one to remember.
    if (!user)
        return;
    // Remembered for the login screen's suggestions; a failure is harmless.
    auto accounts = std::make_shared<data::LocalAccountRepository>(db::localDatabase());
    // The lambda captures nothing because it is a temporary, gone at the end of this statement
    // while the coroutine may still be suspended. Parameters are copied into the coroutine's
    // frame, so the repository and the strings last until it ends. Nobody awaits the task, which
    // is why the failure is logged here.
    [](std::shared_ptr<data::LocalAccountRepository> accounts, QString name, QString email, QString tenant) -> QCoro::Task<void> {
        try {
            co_await accounts->remember(name, email, tenant);
        } catch (const std::exception& e) {
            zlog(LogTag::auth, QStringLiteral("compte local non retenu : ") + QString::fromUtf8(e.what()));
        }
    }(accounts, user->displayName, user->email, tenantId);
}

// What the opening of the local store must tell the person (a damaged copy
// set aside, or no store at all), once, over whichever screen is shown.
void ZeryaApp::tellStoreNotice()
{
    if (m_storeNoticeAsked)
        return;
    // Set before the wait below, so that a call arriving while the store is still opening returns
    // at once.
    m_storeNoticeAsked = true;
    [](ZeryaApp* app) -> QCoro::Task<void> {
        std::optional<db::StoreNotice> notice = co_await guarded(app, db::takeLocalStoreNotice());
        // The device cache of the remote backend is rescued the same way.
        if (const QString cloud = cloud::takeCloudNotice(); !cloud.isEmpty()) {
            // Both notices share one message, separated by a blank line, and the local store's
            // failure mark decides how it looks. A notice from the cloud cache alone is shown as
            // information.
            if (notice)
                notice->text += QStringLiteral("\n\n") + cloud;
            else
                notice = db::StoreNotice{cloud, false};
        }
        if (!notice)
            co_return;
        SnackBar::showMessage(app, notice->text, notice->failure ? SnackKind::Failure : SnackKind::Info,
                              kStoreNoticeMs, true);
    }(this);
}

void ZeryaApp::runClosing()
{
    m_context.tenant->clear();
    services::NotificationService::instance().onSignedOut();
    // The shell fades out a little longer; its session's work stops now.
    if (m_session)
        m_session->end();
}

void ZeryaApp::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only a move into Active from another state counts as a return. Inactive by itself does
    // nothing, so Active, Inactive, Active calls appResumed() with no appPaused() before it, and
    // Hidden followed by Suspended pauses twice. m_appState starts as Active, so an Active
    // reported at launch is no return.
    const Qt::ApplicationState previous = m_appState;
    m_appState = state;
    if (state == Qt::ApplicationActive && previous != Qt::ApplicationActive) {
        zlog("[CYCLE]", QStringLiteral("retour au premier plan → recyclage Firestore"));
        services::NetworkService::instance().appResumed();
    } else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        services::NetworkService::instance().appPaused();
    }
}

} // namespace zerya::ui
