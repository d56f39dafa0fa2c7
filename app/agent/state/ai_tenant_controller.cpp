/*
 * Reads one workspace's usage report and writes changes built from it. basculer(), retirer() and
 * the two enregistrer methods each work out a new value and hand it on to agir(), the single place
 * that writes. agir() then calls charger(), so that the next change starts from a fresh report.
 * mayAct() guards the chain: it needs a report, a last read that succeeded and no write under way.
 */
#include "agent/state/ai_tenant_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"

namespace zerya::state {

using models::AiTemplateDecl;

AiTenantController::AiTenantController(data::SuperAdminRepository repository, QString tenantId, QString from,
                                       QString to, QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_tenantId(std::move(tenantId))
    , m_from(std::move(from))
    , m_to(std::move(to))
{
}

AiTenantController::~AiTenantController() = default;

QCoro::Task<void> AiTenantController::charger()
{
    m_loading = true;
    m_readError.clear();
    emit changed();
    const data::SuperAdminRepository repository = m_repository;
    const Attempt<models::AiUsageReport> read = co_await attempt(this, repository.aiUsage(m_tenantId, m_from, m_to));
    m_loading = false;
    if (read) {
        m_report = *read;
        m_readOk = true;
    } else {
        // The old report stays on show, but mayAct() now refuses, so no change is built on it.
        m_readOk = false;
        m_readError = failureText(read.error());
    }
    emit changed();
}

QCoro::Task<void> AiTenantController::agir(std::optional<bool> enabled, std::optional<QList<AiTemplateDecl>> templates)
{
    if (!mayAct())
        co_return;
    m_busy = true;
    m_error.clear();
    emit changed();
    const data::SuperAdminRepository repository = m_repository;
    const Attempt<void> done =
        co_await attempt(this, repository.setTenantAi(m_tenantId, enabled, std::nullopt, std::nullopt, templates));
    if (done) {
        // m_busy is still true during this read, which holds back another change until the report
        // has landed.
        co_await charger();
    } else {
        m_error = failureText(done.error());
        emit failed(m_error);
    }
    m_busy = false;
    emit changed();
}

QCoro::Task<void> AiTenantController::basculer()
{
    if (!mayAct())
        co_return;
    const std::optional<bool> enabled = !m_report->settings.enabled;
    co_await agir(enabled, std::nullopt);
}

QCoro::Task<void> AiTenantController::retirer(QString name)
{
    // agir() checks again, but m_report is dereferenced before agir() is reached.
    if (!mayAct())
        co_return;
    const std::optional<QList<AiTemplateDecl>> left = models::aiTemplatesWithout(m_report->templates, name);
    co_await agir(std::nullopt, left);
}

QCoro::Task<void> AiTenantController::enregistrerModele(AiTemplateDecl decl)
{
    if (!mayAct())
        co_return;
    co_await enregistrerModeles(models::aiTemplatesWith(m_report->templates, decl));
}

QCoro::Task<void> AiTenantController::enregistrerModeles(QList<AiTemplateDecl> templates)
{
    const std::optional<QList<AiTemplateDecl>> all = templates;
    co_await agir(std::nullopt, all);
}

} // namespace zerya::state
