#include "stock/state/inventory_validation.h"

#include "base/guarded_await.h"

#include <QPointer>

namespace zerya::state {

InventoryValidation::InventoryValidation(QString inventoryId, ValiderPaquet validerPaquet, QObject* parent)
    : QObject(parent), m_inventoryId(std::move(inventoryId)), m_validerPaquet(std::move(validerPaquet))
{
}

void InventoryValidation::suivre(const models::Inventaire& inventaire)
{
    if (inventaire.validationEntamee() && !m_reprise && !m_running)
        m_reprise = Reprise{inventaire.nonComptees == u"zero", inventaire.appliquees};
}

QCoro::Task<InventoryValidation::Issue> InventoryValidation::valider(bool zero)
{
    if (m_running)
        co_return Issue{};
    QPointer<InventoryValidation> self(this);
    // The server goes on where the last press stopped; the choice made then
    // holds for the lines left.
    Reprise run = m_reprise.value_or(Reprise{zero, 0});
    const bool resumed = m_reprise.has_value();
    const QString inventoryId = m_inventoryId;
    const ValiderPaquet validerPaquet = m_validerPaquet;
    m_running = true;
    bool done = false;
    bool applied = false;
    for (int batch = 0; batch < kMaxBatches && !done; ++batch) {
        QCoro::Task<models::PaquetValidation> asking = validerPaquet(inventoryId, run.zero);
        const Attempt<models::PaquetValidation> paquet = co_await attempt(this, std::move(asking));
        if (!paquet) {
            m_running = false;
            // Batches already booked stay booked: the next press goes on with
            // the same choice rather than asking again.
            if (applied || resumed)
                m_reprise = run;
            co_return Issue{Fin::echec, run.total, paquet.error()};
        }
        run.total += paquet->applique;
        applied = true;
        done = paquet->done;
        emit progressed(run.total);
        endIfGone(self);
    }
    m_running = false;
    if (done) {
        m_reprise.reset();
        co_return Issue{Fin::validee, run.total, {}};
    }
    m_reprise = run;
    co_return Issue{Fin::inachevee, run.total, {}};
}

} // namespace zerya::state
