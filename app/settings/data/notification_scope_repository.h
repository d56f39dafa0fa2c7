#pragma once

// The workspace-wide switch that limits new-message alerts to the agents of
// the message's branch: `cityScoped` of
// "tenants/{tenantId}/automations/notifications".

#include "base/stream.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class NotificationScopeRepository {
public:
    // Null documents: the process's cloud connection.
    explicit NotificationScopeRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // True only when the stored field is the boolean true; live.
    Stream<bool> watchCityScopedNotifications() const;
    // Merges {cityScoped: value}. Fails when the write fails.
    QCoro::Task<void> setCityScopedNotifications(bool value) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
