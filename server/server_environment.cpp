#include "server/server_environment.h"

#include "base/log.h"
#include "base/errors.h"
#include "platform/cloud/local/local_backend.h"

#include <QPointer>
#include <QTimer>

namespace zerya::server {

namespace {

void runGuarded(cloud::local::LocalBackend& backend, const std::function<void(cloud::local::LocalBackend&)>& job)
{
    try {
        job(backend);
    } catch (...) {
        zlog("[SERVEUR]", QStringLiteral("tâche différée en échec : %1").arg(errorText(std::current_exception())));
    }
}

} // namespace

ServerEnvironment::ServerEnvironment(std::shared_ptr<cloud::local::LocalBackend> backend, ServerOptions options)
    : m_backend(std::move(backend)), m_options(std::move(options))
{
    m_context = new QObject;
    m_context->moveToThread(m_backend->workerThread());
}

ServerEnvironment::~ServerEnvironment()
{
    stop();
}

void ServerEnvironment::stop()
{
    QObject* context = std::exchange(m_context, nullptr);
    if (!context)
        return;
    // Timers belong to the worker: they are deleted there, between two jobs.
    m_backend->runSync([context](cloud::local::LocalBackend&) { delete context; });
}

void ServerEnvironment::onTimerThread(std::function<void(QObject* context, cloud::local::LocalBackend& backend)> arm)
{
    QPointer<QObject> context = m_context;
    if (!context)
        return;
    cloud::local::LocalBackend* backend = m_backend.get();
    QMetaObject::invokeMethod(
        context,
        [context, backend, arm = std::move(arm)] {
            if (context)
                arm(context.data(), *backend);
        },
        Qt::QueuedConnection);
}

void ServerEnvironment::schedule(int delayMs, std::function<void(cloud::local::LocalBackend&)> job)
{
    onTimerThread([delayMs, job = std::move(job)](QObject* context, cloud::local::LocalBackend& backend) {
        QTimer::singleShot(std::max(0, delayMs), context, [&backend, job] { runGuarded(backend, job); });
    });
}

void ServerEnvironment::every(int intervalMs, std::function<void(cloud::local::LocalBackend&)> job)
{
    onTimerThread([intervalMs, job = std::move(job)](QObject* context, cloud::local::LocalBackend& backend) {
        auto* timer = new QTimer(context);
        timer->setInterval(std::max(1, intervalMs));
        QObject::connect(timer, &QTimer::timeout, timer, [&backend, job] { runGuarded(backend, job); });
        timer->start();
    });
}

} // namespace zerya::server
