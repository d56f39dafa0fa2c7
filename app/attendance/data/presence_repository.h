#pragma once

// The repository of attendance and payroll, over `tenants/{tenantId}`:
// today the workspace's pay items (`rhRubriques`). Cheap to build, holds
// nothing open.

#include "common/cloud/callable_client.h"
#include "common/models/rubrique_paie.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class PresenceRepository {
public:
    // Null documents: the process's cloud connection.
    explicit PresenceRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }
    const CallableClient& client() const { return m_client; }

    // Every pay item, active or not, ordered by `ordre`, read once; a
    // failure reaches the caller.
    QCoro::Task<QList<models::RubriquePaie>> fetchRubriques() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
