/*
 * Keeps the registry's list as last read and sends each write through the repository, copied into
 * the coroutine before the wait. charger() is the one place that fills the list: a write that
 * succeeds goes on to call it, while a refused one emits failed() and leaves the list alone. A
 * trial touches neither the list nor the signals.
 */
#include "agent/state/ai_providers_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"

namespace zerya::state {

AiProvidersController::AiProvidersController(const std::optional<models::AppUser>& user,
                                             std::optional<data::CallableClient> client, QObject* parent)
    : QObject(parent)
{
    // The registry serves every workspace: the platform's operator alone.
    if (!user || !user->isSuperAdmin())
        return;
    m_repository.emplace(client ? *client : data::CallableClient());
    m_loading = true; // until the first read lands
}

AiProvidersController::~AiProvidersController() = default;

QCoro::Task<void> AiProvidersController::charger()
{
    if (!m_repository)
        co_return;
    const int load = ++m_loads;
    m_loading = true;
    m_error.clear();
    emit changed();
    const data::AiProviderRepository repository = *m_repository;
    const Attempt<QList<models::AiProvider>> read = co_await attempt(this, repository.list());
    // With reads 1 and 2 under way, number 1 stops here whatever its outcome, and number 2 lowers
    // the loading flag.
    if (load != m_loads)
        co_return;
    // On failure the earlier list stays in place beside the error.
    if (read)
        m_providers = *read;
    else
        m_error = failureText(read.error());
    m_loading = false;
    emit changed();
}

QCoro::Task<AiProvidersController::Trial> AiProvidersController::essayer(QString id)
{
    // Neither a result nor a failure text: the caller gets both fields empty.
    if (!m_repository)
        co_return Trial{std::nullopt, QString()};
    const data::AiProviderRepository repository = *m_repository;
    const Attempt<models::AiProviderTrial> trial = co_await attempt(this, repository.test(std::move(id)));
    if (!trial)
        co_return Trial{std::nullopt, failureText(trial.error())};
    co_return Trial{*trial, QString()};
}

QCoro::Task<void> AiProvidersController::activer(models::AiProvider provider)
{
    if (!m_repository)
        co_return;
    const data::AiProviderRepository repository = *m_repository;
    const Attempt<void> done = co_await attempt(this, repository.activate(provider.id));
    if (!done) {
        emit failed(failureText(done.error()));
        co_return;
    }
    emit activated(provider.name);
    co_await charger();
}

QCoro::Task<void> AiProvidersController::supprimer(QString id)
{
    if (!m_repository)
        co_return;
    const data::AiProviderRepository repository = *m_repository;
    const Attempt<void> done = co_await attempt(this, repository.remove(std::move(id)));
    if (!done) {
        emit failed(failureText(done.error()));
        co_return;
    }
    co_await charger();
}

QCoro::Task<void> AiProvidersController::toutEteindre()
{
    if (!m_repository)
        co_return;
    const data::AiProviderRepository repository = *m_repository;
    const Attempt<void> done = co_await attempt(this, repository.deactivateAll());
    if (!done) {
        emit failed(failureText(done.error()));
        co_return;
    }
    co_await charger();
    // Sent even when that last read failed: the signal vouches for the write, not for the list.
    emit switchedOff();
}

} // namespace zerya::state
