/*
 * Runs the reads and writes of the received ads as coroutines and tells the screen about them
 * through signals. A write marks its ad busy, calls the repository, then goes through load(), so
 * the lists shown afterwards come from a new read and not from a local edit. Once an ad is marked
 * busy, each way out of attach() and rename() clears the mark.
 */
#include "ads/state/ad_sources_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"

namespace zerya::state {

// The loading flag starts set when there is something to read, so the screen can show a wait
// before the first load(). Without a repository load() returns at once and could not clear it.
AdSourcesController::AdSourcesController(std::optional<data::AdCampaignRepository> repository, QString tenantId,
                                         QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_tenantId(std::move(tenantId)),
      m_loading(m_repository.has_value())
{
}

AdSourcesController::~AdSourcesController() = default;

QCoro::Task<void> AdSourcesController::load()
{
    if (!m_repository)
        co_return;
    const int number = ++m_loads;
    m_loading = true;
    m_error.clear();
    emit changed();
    const data::AdCampaignRepository repository = *m_repository;
    const Attempt<data::AdSources> read = co_await attempt(this, repository.sources());
    // If load 2 starts while load 1 waits, m_loads is 2 and load 1 leaves here. It must not clear
    // m_loading either, as load 2 is still waiting.
    if (number != m_loads)
        co_return; // a later load is under way
    if (read) {
        m_sources = read->sources;
        m_cities = read->cities;
    } else {
        m_error = failureText(read.error());
    }
    m_loading = false;
    emit changed();
}

// The texts are taken by value because the coroutine uses them after its awaits, when a caller's
// reference could be gone.
QCoro::Task<void> AdSourcesController::attach(QString id, QString cityId)
{
    if (!m_repository)
        co_return;
    setBusy(id);
    const data::AdCampaignRepository repository = *m_repository;
    const Attempt<data::AdAttachment> trial = co_await attempt(this, repository.attachSource(id, cityId, true));
    if (!trial) {
        emit failed(failureText(trial.error()));
        setBusy({});
        co_return;
    }
    // With 0 contacts to catch up the attachment goes on unasked; with 3 the answer decides. "yes"
    // starts false, so only an explicit yes leads to the real write.
    if (!cityId.isEmpty() && trial->routed >= 1) {
        bool yes = false;
        if (m_demandes.confirmerRattrapage) {
            QCoro::Task<bool> question = m_demandes.confirmerRattrapage(trial->routed, trial->city);
            yes = co_await guarded(this, std::move(question));
        }
        if (!yes) {
            setBusy({});
            co_return;
        }
    }
    const Attempt<data::AdAttachment> done = co_await attempt(this, repository.attachSource(id, cityId));
    if (!done) {
        emit failed(failureText(done.error()));
        setBusy({});
        co_return;
    }
    emit succeeded(cityId.isEmpty() ? QStringLiteral("Publicité détachée.")
                                    : QStringLiteral("%1 contact(s) rattaché(s) · %2 confié(s) à un agent")
                                          .arg(done->routed)
                                          .arg(done->assigned));
    co_await load();
    setBusy({});
}

QCoro::Task<void> AdSourcesController::rename(QString id, QString name)
{
    if (!m_repository || m_tenantId.isEmpty())
        co_return;
    setBusy(id);
    const data::AdCampaignRepository repository = *m_repository;
    const Attempt<void> renamed = co_await attempt(this, repository.rename(id, name));
    if (!renamed) {
        emit failed(failureText(renamed.error()));
        setBusy({});
        co_return;
    }
    co_await load();
    const QString trimmed = name.trimmed();
    emit succeeded(trimmed.isEmpty() ? QStringLiteral("Nom retiré.")
                                     : QStringLiteral("Publicité nommée « %1 »").arg(trimmed));
    setBusy({});
}

void AdSourcesController::setBusy(const QString& id)
{
    m_busy = id;
    emit changed();
}

} // namespace zerya::state
