#include "operator/state/tenant_sheet_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "operator/data/tenant_document_repository.h"

#include <QPointer>

#include <exception>

namespace zerya::state {

TenantSheetController::TenantSheetController(std::shared_ptr<data::SuperAdminRepository> repo, QString tenantId,
                                             bool whatsapp, bool email, QObject* parent)
    : QObject(parent)
    , m_repo(std::move(repo))
    , m_tenantId(std::move(tenantId))
    , m_whatsapp(whatsapp)
    , m_email(email)
{
}

TenantSheetController::~TenantSheetController() = default;

bool TenantSheetController::mayChange() const
{
    return m_repo && m_repo->isSuperAdmin();
}

void TenantSheetController::watchSector()
{
    if (!mayChange())
        return;
    const data::TenantDocumentRepository documents(m_tenantId);
    m_sectorWatch = documents.watchSector().listen(
        [this](const data::TenantSectorRef& sector) {
            m_sectorId = sector.sectorId;
            m_sectorName = sector.sectorName;
            emit sectorChanged();
        },
        [](std::exception_ptr) {});
}

void TenantSheetController::beginChange()
{
    m_busy = true;
    m_error.clear();
    emit busyChanged();
}

QCoro::Task<bool> TenantSheetController::endChange(QCoro::Task<void> call)
{
    const Attempt<void> done = co_await attempt(this, std::move(call));
    if (done)
        m_changed = true;
    else
        m_error = failureText(done.error());
    m_busy = false;
    emit busyChanged();
    co_return done.ok();
}

QCoro::Task<void> TenantSheetController::chargerIa()
{
    if (m_aiLoading || !mayChange())
        co_return;
    m_aiLoading = true;
    const auto repo = m_repo;
    QCoro::Task<models::AiUsageReport> read = repo->aiUsage(m_tenantId);
    const Attempt<models::AiUsageReport> report = co_await attempt(this, std::move(read));
    // A failure leaves the progress bar; no second try while the sheet stays.
    if (!report)
        co_return;
    m_report = *report;
    emit aiChanged();
}

QCoro::Task<void> TenantSheetController::setWhatsapp(bool on)
{
    if (!mayChange() || m_busy)
        co_return;
    m_whatsapp = on;
    emit channelsChanged();
    beginChange();
    const auto repo = m_repo;
    const std::optional<bool> whatsapp = on;
    QCoro::Task<void> call = [](std::shared_ptr<data::SuperAdminRepository> r, QString id,
                                std::optional<bool> w) -> QCoro::Task<void> {
        co_await r->setTenantModules(id, w, std::nullopt);
    }(repo, m_tenantId, whatsapp);
    const bool ok = co_await endChange(std::move(call));
    if (!ok) {
        m_whatsapp = !on; // refused: the switch shows what still holds
        emit channelsChanged();
    }
}

QCoro::Task<void> TenantSheetController::setEmail(bool on)
{
    if (!mayChange() || m_busy)
        co_return;
    m_email = on;
    emit channelsChanged();
    beginChange();
    const auto repo = m_repo;
    const std::optional<bool> email = on;
    QCoro::Task<void> call = [](std::shared_ptr<data::SuperAdminRepository> r, QString id,
                                std::optional<bool> e) -> QCoro::Task<void> {
        co_await r->setTenantModules(id, std::nullopt, e);
    }(repo, m_tenantId, email);
    const bool ok = co_await endChange(std::move(call));
    if (!ok) {
        m_email = !on;
        emit channelsChanged();
    }
}

QCoro::Task<void> TenantSheetController::changeAi(std::optional<QString> model, std::optional<bool> transcribe)
{
    beginChange();
    const auto repo = m_repo;
    QCoro::Task<void> call = [](std::shared_ptr<data::SuperAdminRepository> r, QString id, std::optional<QString> m,
                                std::optional<bool> t) -> QCoro::Task<void> {
        co_await r->setTenantAi(id, std::nullopt, m, t, std::nullopt);
    }(repo, m_tenantId, model, transcribe);
    const bool ok = co_await endChange(std::move(call));
    if (ok) {
        m_aiLoading = false;
        co_await chargerIa();
    } else {
        emit aiChanged(); // the drop-down back on the model that serves
    }
}

QCoro::Task<void> TenantSheetController::chooseModel(QString model)
{
    if (model.isEmpty() || !mayChange() || m_busy)
        co_return;
    const std::optional<QString> chosen = model;
    co_await changeAi(chosen, std::nullopt);
}

QCoro::Task<void> TenantSheetController::setTranscription(bool on)
{
    if (!mayChange() || m_busy)
        co_return;
    const std::optional<bool> transcribe = on;
    co_await changeAi(std::nullopt, transcribe);
}

QCoro::Task<bool> TenantSheetController::supprimer(QString confirmName)
{
    if (!mayChange() || m_busy)
        co_return false;
    // The call completes even when the sheet is dismissed meanwhile.
    beginChange();
    const auto repo = m_repo;
    const QString tenantId = m_tenantId;
    const QPointer<TenantSheetController> self(this);
    std::exception_ptr failure;
    try {
        co_await repo->deleteTenantDeep(tenantId, confirmName);
    } catch (...) {
        failure = std::current_exception();
    }
    ifAlive(self, [&] {
        m_busy = false;
        if (failure)
            m_error = failureText(failure);
        else
            m_changed = true;
        emit busyChanged();
    });
    co_return !failure;
}

} // namespace zerya::state
