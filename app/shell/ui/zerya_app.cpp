#include "shell/ui/zerya_app.h"

#include "base/log.h"
#include "base/stream.h"
#include "common/models/tenant.h"
#include "common/services/boot_trace.h"
#include "common/services/network_service.h"
#include "common/services/notification_service.h"
#include "common/theme/theme_controller.h"
#include "common/theme/zerya_theme.h"
#include "inbox/data/stage_repository.h"
#include "inbox/state/chat_controller.h"
#include "shell/state/auth_controller.h"
#include "shell/state/tenant_controller.h"
#include "shell/ui/home_shell.h"
#include "shell/ui/login_screen.h"
#include "store/app_database.h"
#include "store/daos/account_dao.h"
#include "store/drira_duda_repository.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/sync_coordinator.h"
#include "widgets/zerya_logo.h"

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

QWidget* createSplash(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("splash"));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, theme::brandRed());
    page->setPalette(pal);
    page->setStyleSheet(QStringLiteral("QWidget#splash { background: %1; } QLabel { color: %2; }")
                            .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed())));

    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);

    auto* tile = new QWidget(page);
    tile->setObjectName(QStringLiteral("splashLogoTile"));
    tile->setFixedSize(96, 96);
    tile->setStyleSheet(QStringLiteral("QWidget#splashLogoTile { background: white; border-radius: 22px; }"));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(16, 16, 16, 16);
    tileLayout->addWidget(new ZeryaLogo(64, tile), 0, Qt::AlignCenter);
    layout->addWidget(tile, 0, Qt::AlignHCenter);

    layout->addSpacing(24);
    auto* ring = new QProgressBar(page);
    ring->setObjectName(QStringLiteral("splashProgress"));
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(120, 4);
    ring->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,0.3); border: none; }"
                                       "QProgressBar::chunk { background: white; }"));
    layout->addWidget(ring, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto* maker = new QLabel(QStringLiteral("© %1 %2").arg(QDate::currentDate().year()).arg(kMakerName), page);
    maker->setAlignment(Qt::AlignCenter);
    auto* company = new QLabel(kMakerCompany, page);
    company->setAlignment(Qt::AlignCenter);
    company->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7); font-size: 11px;"));
    layout->addWidget(maker);
    layout->addWidget(company);
    layout->addSpacing(16);
    return page;
}

ZeryaApp::ZeryaApp(QWidget* parent, state::AuthController* auth, state::TenantController* tenant,
                   state::ThemeController* themeController)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zeryaApp"));
    m_context.auth = auth ? auth : new state::AuthController(this);
    m_context.tenant = tenant ? tenant : new state::TenantController(this);
    m_context.theme = themeController ? themeController : new state::ThemeController(this);

    m_stack = new QStackedLayout(this);
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);

    connect(m_context.auth, &state::AuthController::changed, this, &ZeryaApp::rebuild);
    connect(m_context.tenant, &state::TenantController::changed, this, &ZeryaApp::applyTheme);
    connect(m_context.theme, &state::ThemeController::changed, this, &ZeryaApp::applyTheme);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &ZeryaApp::onApplicationStateChanged);

    applyTheme();
    rebuild();
}

ZeryaApp::~ZeryaApp() = default;

void ZeryaApp::applyTheme()
{
    const auto& tenant = m_context.tenant->tenant();
    const QColor seed = tenant ? tenant->brandColor : theme::brandRed();
    theme::ZeryaTheme::apply(theme::ZeryaTheme::forMode(m_context.theme->mode(), seed));
}

void ZeryaApp::rebuild()
{
    state::AuthController& auth = *m_context.auth;
    const auto& user = auth.user();
    const QString tenantId = user ? user->tenantId : QString();
    const bool signedIn = auth.status() == state::AuthStatus::SignedIn && user;

    if (signedIn && !tenantId.isEmpty() && m_tenantOuvert != tenantId) {
        m_tenantOuvert = tenantId;
        QPointer<ZeryaApp> self = this;
        QTimer::singleShot(0, this, [self, tenantId] {
            if (self)
                self->runOpening(tenantId);
        });
    } else if (!signedIn && m_tenantOuvert) {
        m_tenantOuvert.reset();
        QPointer<ZeryaApp> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->runClosing();
        });
    }

    switch (auth.status()) {
    case state::AuthStatus::Unknown:
        if (m_currentKey != u"splash")
            show(createSplash(), QStringLiteral("splash"));
        return;
    case state::AuthStatus::SignedIn: {
        if (m_currentKey == u"home" && m_homeTenant == tenantId)
            return;
        m_homeTenant = tenantId;
        // A new workspace gets a new inbox controller, owned by its shell.
        state::AppContext context = m_context;
        auto repository = construireDepot(tenantId, user->displayName);
        state::ChatControllerServices services;
        auto crm = std::make_shared<data::CrmStageRepository>();
        services.syncWonStage = [crm](const QString& conversationId, const QString&) {
            crm->syncWon(conversationId);
        };
        context.chat = new state::ChatController(repository, user->isCommercial(), user->uid, nullptr, services);
        show(new HomeShell(context), QStringLiteral("home"));
        return;
    }
    case state::AuthStatus::SignedOut:
    case state::AuthStatus::SigningIn:
        if (m_currentKey != u"login")
            show(new LoginScreen(m_context), QStringLiteral("login"));
        return;
    }
}

void ZeryaApp::show(QWidget* screen, const QString& key)
{
    QPointer<QWidget> old = m_current;
    m_current = screen;
    m_currentKey = key;
    if (key != u"home")
        m_homeTenant.clear();
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    screen->raise();
    screen->setFocus();

    if (!old) {
        return;
    }
    // The new screen fades in over the old one, which goes once covered.
    auto* effect = new QGraphicsOpacityEffect(screen);
    effect->setOpacity(0.0);
    screen->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", screen);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QPointer<QWidget> shown = screen;
    connect(fade, &QPropertyAnimation::finished, this, [old, shown] {
        if (shown)
            shown->setGraphicsEffect(nullptr);
        if (old)
            old->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

std::shared_ptr<data::DriraDudaRepository> ZeryaApp::construireDepot(const QString& tenantId,
                                                                     const QString& agentName)
{
    auto cloud = std::make_shared<data::FirestoreChatRepository>(tenantId, agentName);
    sync::SyncCoordinator& coordinator = sync::SyncCoordinator::instance();
    coordinator.configureOutbox(tenantId, cloud);

    data::ChatSyncHooks hooks;
    hooks.watchConversationMessages = [](const QString& conversationId, int limit) {
        sync::SyncCoordinator::instance().watchConversationMessages(conversationId, limit);
    };
    hooks.pokeOutbox = [] { sync::SyncCoordinator::instance().pokeOutbox(); };
    hooks.fetchOlderConversations = [](QDateTime before, int count, std::optional<QStringList> tokens) {
        return sync::SyncCoordinator::instance().fetchOlderConversations(before, count, tokens);
    };
    hooks.traceMark = [](const QString& step, const QString& detail) {
        services::BootTrace::instance().mark(step, detail);
    };
    return std::make_shared<data::DriraDudaRepository>(tenantId, coordinator.db(), cloud, agentName,
                                                       std::move(hooks));
}

void ZeryaApp::runOpening(const QString& tenantId)
{
    m_context.tenant->load(tenantId);
    services::NotificationService::instance().onSignedIn();
    const auto& user = m_context.auth->user();
    if (!user)
        return;
    // Remembered for the login screen's suggestions; a failure is harmless.
    auto database = sync::SyncCoordinator::instance().db();
    [](std::shared_ptr<db::AppDatabase> database, QString name, QString email, QString tenant) -> QCoro::Task<void> {
        try {
            co_await database->accountDao().remember(name, email, tenant);
        } catch (const std::exception& e) {
            zlog(LogTag::auth, QStringLiteral("compte local non retenu : ") + QString::fromUtf8(e.what()));
        }
    }(database, user->displayName, user->email, tenantId);
}

void ZeryaApp::runClosing()
{
    m_context.tenant->clear();
    services::NotificationService::instance().onSignedOut();
    sync::SyncCoordinator::instance().stop();
}

void ZeryaApp::onApplicationStateChanged(Qt::ApplicationState state)
{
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
