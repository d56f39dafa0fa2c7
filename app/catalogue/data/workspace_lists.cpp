#include "catalogue/data/workspace_lists.h"

#include "catalogue/data/currency_repository.h"
#include "catalogue/data/payment_mode_repository.h"
#include "common/models/currency.h"
#include "common/models/payment_mode.h"

namespace zerya::data {

WorkspaceLists& WorkspaceLists::instance()
{
    static WorkspaceLists lists;
    return lists;
}

void WorkspaceLists::load(const QString& tenantId, std::shared_ptr<cloud::DocumentStore> documents)
{
    if (tenantId.isEmpty())
        return;
    m_current.emplace(run(++m_generation, tenantId, std::move(documents)));
}

void WorkspaceLists::reset()
{
    ++m_generation;
    models::PaymentMode::setAll(models::PaymentMode::builtIn());
    models::Currency::setAll(models::Currency::builtIn());
}

QCoro::Task<void> WorkspaceLists::run(quint64 generation, QString tenantId,
                                      std::shared_ptr<cloud::DocumentStore> documents)
{
    ++m_running;
    // The instance lives as long as the process.
    auto stillWanted = [this, generation] { return m_generation == generation; };
    // Both reads start now, the currencies without waiting for the modes;
    // the repositories live in this frame while their loads run.
    const PaymentModeRepository modeRepository(tenantId, documents);
    const CurrencyRepository currencyRepository(tenantId, documents);
    QCoro::Task<void> modes = modeRepository.chargerDansLeModele(stillWanted);
    QCoro::Task<void> currencies = currencyRepository.chargerDansLeModele(stillWanted);
    co_await std::move(modes);
    co_await std::move(currencies);
    --m_running;
}

} // namespace zerya::data
