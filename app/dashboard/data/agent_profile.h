#pragma once

// One agent's user document of the workspace, read once for the activity
// screen the dashboard opens for that agent.

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// The fields of `tenants/{tenantId}/users/{uid}`, none when it does not
// exist. Null documents: the process's cloud connection. A failed read, an
// empty workspace or uid reaches the caller.
QCoro::Task<std::optional<QVariantMap>> readAgentProfile(std::shared_ptr<cloud::DocumentStore> documents,
                                                         QString tenantId, QString uid);

// The map the agent's user is built from: the document's fields, the
// workspace, and the name shown when the stored one is blank.
QVariantMap agentProfileMap(const std::optional<QVariantMap>& document, const QString& tenantId,
                            const QString& name);

} // namespace zerya::data
