#pragma once

// The ad welcome rules of a workspace, `tenants/{tenantId}/adWelcomes`: read
// live, in priority order, and written by an administrator of a workspace
// whose WhatsApp channel is on. Made by the screen that edits them.

#include "ads/models/ad_welcome.h"
#include "base/stream.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class CollectionReference;
class DocumentReference;
class DocumentStore;
}

namespace zerya::models {
struct AppUser;
struct Tenant;
}

namespace zerya::data {

class AdWelcomeRepository {
public:
    // Writes are allowed to the user only by adsMayRouteWhatsapp of the
    // workspace; null documents: the process's cloud connection.
    AdWelcomeRepository(QString tenantId, const models::AppUser* user, const models::Tenant* tenant,
                        std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    bool mayWrite() const { return m_mayWrite; }

    // The whole list at each change, smallest priority first; a document
    // that cannot be read fails that event.
    Stream<QList<models::AdWelcome>> watch() const;

    // Every write throws UserFacingError, before writing, when not allowed;
    // the store's failures pass unchanged.
    QCoro::Task<cloud::DocumentReference> add(models::AdWelcome rule) const;
    // Merges the whole payload: "createdAt" stays.
    QCoro::Task<void> update(QString id, models::AdWelcome rule) const;
    // add for a rule without id, else update; completes with its id.
    QCoro::Task<QString> save(models::AdWelcome rule) const;
    QCoro::Task<void> setEnabled(QString id, bool enabled) const;
    QCoro::Task<void> remove(QString id) const;

private:
    cloud::CollectionReference col() const;
    void checkAllowed() const;

    QString m_tenantId;
    bool m_mayWrite = false;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
