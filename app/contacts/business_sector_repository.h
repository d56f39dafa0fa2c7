#pragma once

// The platform-wide list of business sectors, "businessSectors", and the
// server call that records a workspace's sector (the workspace document's
// sector is the server's to change).

#include "base/errors.h"
#include "base/stream.h"
#include "common/models/business_sector.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::models {
struct AppUser;
}

namespace zerya::data {

// A write refused before anything is sent.
class BusinessSectorException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;

    static inline const QString kRefused = QStringLiteral("Accès refusé : réservé à l'opérateur de la plateforme.");
};

class BusinessSectorRepository {
public:
    // Null documents: the process's cloud connection. The list is the
    // platform's: only a super administrator caller may change it; without
    // one the repository only reads.
    explicit BusinessSectorRepository(std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                      const models::AppUser* caller = nullptr);

    // The active sectors ordered by `order`. Fails when the read fails.
    QCoro::Task<QList<models::BusinessSector>> fetch() const;
    // Every sector, withdrawn ones included, in stored order.
    QCoro::Task<QList<models::BusinessSector>> fetchAll() const;
    // Every sector, withdrawn ones included, ordered by `order`, live.
    Stream<QList<models::BusinessSector>> watchAll() const;
    bool mayWrite() const { return m_mayWrite; }

    // Offers the sector to workspaces or withdraws it (merge). Both writes
    // fail with BusinessSectorException for any caller but the operator.
    QCoro::Task<void> setActive(QString sectorId, bool active) const;
    // Merges into the stored sector; one without identifier is added with
    // its creation time.
    QCoro::Task<void> save(models::BusinessSector sector) const;
    // "setTenantSector"; an empty sector takes the workspace's sector away.
    // Fails with the server's CallableException.
    QCoro::Task<void> setTenantSector(QString tenantId, QString sectorId) const;

private:
    std::shared_ptr<cloud::DocumentStore> m_documents;
    bool m_mayWrite = false;
};

} // namespace zerya::data
