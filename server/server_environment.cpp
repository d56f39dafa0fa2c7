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

void ServerEnvironment::schedule(int delayMs, std::function<void(cloud::local::LocalBackend&)> job)
{
    QPointer<QObject> context = m_context;
    if (!context)
        return;
    cloud::local::LocalBackend* backend = m_backend.get();
    QMetaObject::invokeMethod(
        context,
        [context, backend, delayMs, job = std::move(job)]() mutable {
            if (!context)
                return;
            QTimer::singleShot(std::max(0, delayMs), context.data(),
                               [backend, job = std::move(job)] { runGuarded(*backend, job); });
        },
        Qt::QueuedConnection);
}

void ServerEnvironment::every(int intervalMs, std::function<void(cloud::local::LocalBackend&)> job)
{
    QPointer<QObject> context = m_context;
    if (!context)
        return;
    cloud::local::LocalBackend* backend = m_backend.get();
    QMetaObject::invokeMethod(
        context,
        [context, backend, intervalMs, job = std::move(job)]() mutable {
            if (!context)
                return;
            auto* timer = new QTimer(context.data());
            timer->setInterval(std::max(1, intervalMs));
            QObject::connect(timer, &QTimer::timeout, timer, [backend, job = std::move(job)] { runGuarded(*backend, job); });
            timer->start();
        },
        Qt::QueuedConnection);
}

} // namespace zerya::server
