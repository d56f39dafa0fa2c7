/*
 * Runs the actions on one operation against a repository and turns each result into a signal. The
 * methods are independent and share only the dependencies given at construction. Delivery and
 * deletion use the given repository and do nothing without it; the branch list and the change of
 * branch build their own from the signed-in user and do nothing without one.
 */
#include "operations/state/operation_actions_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "contacts/city_repository.h"
#include "operations/data/operation_repository.h"

#include <utility>

namespace zerya::operations {

OperationActionsController::OperationActionsController(Deps deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps))
{
}

void OperationActionsController::setBusy(bool busy)
{
    if (m_deps.setBusy)
        m_deps.setBusy(busy);
}

QCoro::Task<void> OperationActionsController::deliver(models::FieldOperation op)
{
    if (!m_deps.repository)
        co_return;
    setBusy(true);
    // attempt() hands a failure back as a value, so the busy flag is lowered on both paths before
    // the signal goes out.
    const auto delivered = co_await attempt(this, m_deps.repository->markDelivered(op.id));
    setBusy(false);
    if (!delivered)
        emit failed(failureText(delivered.error()));
    else
        emit succeeded(QStringLiteral("Marchandise remise — stock décompté (") + op.invoiceNumber
                       + QStringLiteral(")."));
}

QCoro::Task<void> OperationActionsController::remove(models::FieldOperation op)
{
    if (!m_deps.repository)
        co_return;
    // The repository refuses anyone but an administrator.
    data::OperationRepository repository = *m_deps.repository;
    // Set on a local copy, since the given repository is shared and const. Without a user the flag
    // is false, so the deletion is asked for without an administrator's rights.
    repository.setAdministrateur(m_deps.user && m_deps.user->isAdmin());
    setBusy(true);
    const auto deleted = co_await attempt(this, repository.deleteOperation(op.id));
    setBusy(false);
    if (!deleted)
        emit failed(failureText(deleted.error()));
    else
        emit told(QStringLiteral("Encaissement ") + op.invoiceNumber + QStringLiteral(" supprimé."));
}

QCoro::Task<QList<models::City>> OperationActionsController::branches()
{
    if (!m_deps.user)
        co_return QList<models::City>{};
    const data::CityRepository cities(m_deps.user->tenantId, m_deps.documents);
    // No attempt() here: a failed read must not look like a workspace without branches, which is
    // what the empty list below tells the person.
    QList<models::City> list = co_await guarded(this, cities.fetch());
    if (list.isEmpty())
        emit told(QStringLiteral("Aucune succursale définie (Réglages → Succursales)."));
    co_return list;
}

QCoro::Task<void> OperationActionsController::changeBranch(models::FieldOperation op, QString chosen)
{
    // Spaces around the names do not count: "Nord " chosen for an operation in "Nord" writes
    // nothing and tells nothing.
    if (!m_deps.user || chosen.trimmed() == op.city.trimmed())
        co_return;
    data::OperationRepository repository(m_deps.user->tenantId, m_deps.documents);
    repository.setAdministrateur(m_deps.user->isAdmin());
    const auto updated = co_await attempt(this, repository.updateCity(op.id, chosen));
    if (updated)
        emit told(QStringLiteral("Encaissement rattaché à « ") + chosen + QStringLiteral(" »."));
    else
        emit told(QStringLiteral("Échec du changement de succursale."));
}

} // namespace zerya::operations
