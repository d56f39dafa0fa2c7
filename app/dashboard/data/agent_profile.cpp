/*
 * Reads an agent's user document from the workspace and completes its fields for building the
 * user, the two steps being separate so that a missing document can still yield a usable map.
 */
#include "dashboard/data/agent_profile.h"

#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <stdexcept>

namespace zerya::data {

QCoro::Task<std::optional<QVariantMap>> readAgentProfile(std::shared_ptr<cloud::DocumentStore> documents,
                                                         QString tenantId, QString uid)
{
    if (tenantId.isEmpty())
        throw std::runtime_error("aucune entreprise");
    if (uid.trimmed().isEmpty())
        throw std::runtime_error("agent inconnu");
    // A store passed in wins over the process-wide one; the local pointer keeps it alive while the
    // read is suspended.
    std::shared_ptr<cloud::DocumentStore> store = documents ? documents : cloud::cloudServices().documents;
    if (!store)
        throw std::runtime_error("no cloud connection");
    const cloud::DocumentReference ref = store->doc(cloudpath::tenantUser(tenantId, uid));
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
    if (!snap.exists)
        co_return std::nullopt;
    co_return snap.data;
}

QVariantMap agentProfileMap(const std::optional<QVariantMap>& document, const QString& tenantId,
                            const QString& name)
{
    QVariantMap map = document.value_or(QVariantMap());
    // Replaces any tenantId held in the document.
    map.insert(QStringLiteral("tenantId"), tenantId);
    // A stored name wins unless it is absent, null or only spaces; "  " gives way to the name
    // passed in.
    const QVariant stored = map.value(QStringLiteral("displayName"));
    if (!stored.isValid() || stored.isNull() || stored.toString().trimmed().isEmpty())
        map.insert(QStringLiteral("displayName"), name);
    return map;
}

} // namespace zerya::data
