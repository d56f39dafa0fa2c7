/*
 * Keeps the current workspace and the sector it names up to date from two live subscriptions, the
 * second driven by the first. load() follows the workspace document; when a snapshot brings a
 * different sector id, suivreSecteur() moves the second subscription to it. Both handlers replace
 * the stored value and then emit changed(), so readers always find the newest copy in the getters.
 */
#include "session/tenant_controller.h"

#include "base/stream.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/services/boot_trace.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::state {

namespace {

TenantController::FollowDocument safeFollow()
{
    auto documents = cloud::cloudServices().documents;
    return [documents](const QString& path) {
        return services::SafeDocSnapshots::safeSnapshots(documents->doc(path));
    };
}

QString operatorTenant()
{
    return cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
}

} // namespace

TenantController::TenantController(QObject* parent) : TenantController(safeFollow(), operatorTenant(), parent) {}

TenantController::TenantController(FollowDocument follow, QString operatorTenantId, QObject* parent)
    : QObject(parent), m_follow(std::move(follow)), m_operatorTenantId(std::move(operatorTenantId))
{
}

TenantController::~TenantController() = default;

void TenantController::load(const QString& tenantId)
{
    m_tenantSub.cancel();
    // A snapshot of a document that does not exist is ignored, so the tenant held so far stays in
    // place.
    m_tenantSub = m_follow(cloudpath::tenant(tenantId)).listen([this](const cloud::DocumentSnapshot& snap) {
        if (!snap.exists)
            return;
        services::BootTrace::instance().mark(services::BootTrace::kWorkspaceName,
                                             snap.metadata.fromCache ? QStringLiteral("cache local")
                                                                     : QStringLiteral("serveur"));
        m_tenant = models::Tenant::fromMap(snap.id, snap.data, m_operatorTenantId);
        const QString sectorId = m_tenant->sectorId;
        // Only a new sector id resubscribes: a workspace edited while its sector stays the same
        // keeps the running subscription.
        if (sectorId != m_secteurId) {
            m_secteurId = sectorId;
            suivreSecteur(sectorId);
        }
        emit changed();
    });
}

void TenantController::suivreSecteur(const QString& sectorId)
{
    // Cancelled first, so the former sector can no longer write into m_secteur.
    m_secteurSub.cancel();
    if (sectorId.isEmpty()) {
        m_secteur.reset();
        emit changed();
        return;
    }
    m_secteurSub = m_follow(QStringLiteral("businessSectors/") + sectorId)
                       .listen([this, sectorId](const cloud::DocumentSnapshot& snap) {
                           if (snap.exists)
                               m_secteur = models::BusinessSector::fromMap(sectorId, snap.data);
                           else
                               m_secteur.reset();
                           emit changed();
                       });
}

void TenantController::clear()
{
    m_tenantSub.cancel();
    m_secteurSub.cancel();
    m_secteur.reset();
    // Forgotten along with the subscription: if the id stayed, the next load() of a workspace in
    // the same sector would see no change and never follow it.
    m_secteurId.clear();
    m_tenant.reset();
    emit changed();
}

QString TenantController::headerName() const
{
    return m_tenant ? m_tenant->headerName() : QStringLiteral("Zerya Business");
}

bool TenantController::hasNoChannel() const
{
    return m_tenant && !m_tenant->modules.whatsapp && !m_tenant->modules.email;
}

} // namespace zerya::state
