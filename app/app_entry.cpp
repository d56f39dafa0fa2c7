// The library's entry point, called once by the host with its window: the
// error net, the cloud connection, the modules, the root view, then the
// process-wide services.

#include "base/clock.h"
#include "base/log.h"
#include "common/cloud/network_service.h"
#include "common/services/app_info.h"
#include "common/services/boot_trace.h"
#include "common/services/notification_service.h"
#include "common/services/print_service.h"
#include "common/services/single_instance.h"
#include "common/services/user_activity.h"
#include "common/theme/zerya_theme.h"
#include "modules.h"
#include "platform/channel/host_services.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "platform/paths/standard_paths.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "shell/ui/first_paints.h"
#include "shell/ui/zerya_app.h"
#include "widgets/basics/after_first_paint.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPixmapCache>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

namespace {

// Decoded pictures kept in memory.
constexpr int kImageCacheKb = 24 * 1024;

QtMessageHandler g_previousHandler = nullptr;

// Qt's own errors reach the handler that was there, then our log.
void toolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    if (type == QtCriticalMsg || type == QtFatalMsg)
        zerya::zlog("[ERREUR Qt]", message);
}

void uncaught()
{
    QString text = QStringLiteral("exception inconnue");
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
        }
    }
    zerya::zlog("[ERREUR NON RATTRAPÉE]", text);
    std::abort();
}

void poserLeFiletDErreurs()
{
    // A second start in the same process must not chain the handler to itself.
    const QtMessageHandler previous = qInstallMessageHandler(toolkitMessage);
    if (previous != toolkitMessage)
        g_previousHandler = previous;
    std::set_terminate(uncaught);
}

QWidget* startupFailurePage(const QString& message)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("startupFailure"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Zerya Business ne peut pas démarrer"), page);
    QFont font = title->font();
    font.setBold(true);
    font = zerya::theme::ZeryaTheme::scaled(font, 1.4);
    title->setFont(font);
    auto* detail = new QLabel(message, page);
    detail->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    detail->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(detail);
    layout->addStretch();
    return page;
}

// Before any store opens: a second process on the same folder only brings
// the first one's window forward.
bool holdDataFolder(const QString& dataFolder, QMainWindow* window)
{
    auto* instance = new zerya::services::SingleInstance(dataFolder, window);
    if (instance->acquire() == zerya::services::SingleInstance::Outcome::AlreadyRunning) {
        delete instance;
        return false;
    }
    QObject::connect(instance, &zerya::services::SingleInstance::activationRequested, window, [window] {
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    });
    return true;
}

// The embedded backend's server lives as long as the main window.
class ServerHolder : public QObject {
public:
    ServerHolder(std::unique_ptr<zerya::server::EmbeddedServer> server, QObject* parent)
        : QObject(parent), m_server(std::move(server))
    {
    }

    zerya::server::EmbeddedServer& server() const { return *m_server; }

private:
    std::unique_ptr<zerya::server::EmbeddedServer> m_server;
};

// On the embedded backend with no functions host named, the workspace's
// server answers on the loopback and the process calls it there. Its books
// read the workspace once the first screen is drawn (`startReading`).
ServerHolder* startEmbeddedServer(zerya::cloud::CloudServices& cloud, zerya::settings::AppSettings& settings,
                                  QObject* owner)
{
    if (!cloud.localBackend || !settings.functionsHost.isEmpty())
        return nullptr;
    try {
        zerya::server::ServerOptions options;
        options.operatorTenantId = settings.operatorTenantId;
        options.makerWebsite = settings.makerWebsite;
        options.holdFirstReading = true;
        auto server = zerya::server::EmbeddedServer::start(cloud.localBackend, options);
        settings.functionsHost = server->url();
        zerya::zlog(zerya::LogTag::demarrage, QStringLiteral("serveur de l'espace sur %1").arg(settings.functionsHost));
        return new ServerHolder(std::move(server), owner);
    } catch (const std::exception& e) {
        zerya::zlog(zerya::LogTag::demarrage,
                    QStringLiteral("serveur de l'espace indisponible : %1").arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int zerya_app_start(const ZeryaHostServices* services)
{
    using namespace zerya;
    if (!services || services->abiVersion != ZERYA_HOST_ABI_VERSION || !services->window)
        return 2;

    // The library and what it needs are loaded by now.
    ui::FirstPaints::mark(QStringLiteral("loaded"));
    // The start-up trace's stopwatch runs from here: its first step times the backend's opening.
    services::BootTrace::instance();
    poserLeFiletDErreurs();
    pinLocalTimeZone();
    QPixmapCache::setCacheLimit(kImageCacheKb);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

    QPointer<ServerHolder> workspaceServer;
    try {
        settings::AppSettings appSettings = settings::AppSettings::fromProcess();
        zlog(LogTag::demarrage, appSettings.describe());
        if (!holdDataFolder(appSettings.dataFolder, services->window))
            return ZERYA_APP_ALREADY_RUNNING;
        // Each data folder keeps its own store, copies, cache and
        // preferences (the cached session among them); the usual folder
        // keeps them where earlier versions left them.
        if (!paths::useDataFolder(appSettings.dataFolder))
            prefs::Preferences::useFile(QDir(appSettings.dataFolder).filePath(QStringLiteral("preferences.ini")));
        if (auto* app = QCoreApplication::instance())
            services::UserActivity::follow(*app);
        cloud::CloudServices cloudServices = cloud::openCloud(appSettings);
        workspaceServer = startEmbeddedServer(cloudServices, appSettings, services->window);
        cloud::installCloudApp(std::move(cloudServices), std::move(appSettings));
    } catch (const cloud::CloudUnavailable& e) {
        zlog(LogTag::demarrage, e.message());
        services->window->setCentralWidget(startupFailurePage(e.message()));
        return 0;
    } catch (const settings::SettingsException& e) {
        zlog(LogTag::demarrage, e.message());
        services->window->setCentralWidget(startupFailurePage(e.message()));
        return 0;
    }
    services::BootTrace::instance().mark(cloud::cloudSettings().backend == settings::Backend::Local
                                             ? services::BootTrace::kLocalBackend
                                             : services::BootTrace::kFirebase);

    installApplicationModules();
    services::PrintService::instance().setMessenger(services->messenger);
    services->window->setCentralWidget(new ui::ZeryaApp(services->window));

    services::NotificationService::instance().init();
    services::AppInfo::load();
    // The system's network backend and the printers' plugin load from disk.
    widgets::afterFirstFrames(services->window, [workspaceServer] {
        if (workspaceServer)
            workspaceServer->server().environment().startReading();
        services::NetworkService::instance().start();
        services::PrintService::instance().startWarmup();
    });
    // Backend, server and root view made: the first screen comes from the event loop.
    ui::FirstPaints::mark(QStringLiteral("started"));
    return 0;
}
