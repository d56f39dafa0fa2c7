#pragma once

// The activity sectors a workspace classifies its clients by,
// "tenants/{tenantId}/sectors": a free list each workspace edits, seeded
// with fifteen defaults the first time a screen needs it. Screens keep the
// sector's name on the client, not its identifier.

#include "base/stream.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// The default sectors' names; the sector of order i is stored as "sector_i".
QStringList defaultSectorNames();

class SectorRepository {
public:
    // (identifier, name)
    using SectorDoc = QPair<QString, QString>;

    // Null documents: the process's cloud connection.
    explicit SectorRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The names ordered by position, blank names left out. Fails when the
    // read fails or a name is not text.
    QCoro::Task<QStringList> fetch() const;
    // Writes the defaults in one batch when the server says the workspace
    // has no sector at all; fails while the server cannot be reached.
    QCoro::Task<void> ensureDefaults() const;
    // Every sector ordered by position, blank names kept; a snapshot with a
    // name that is not text gives an error event and the stream goes on.
    Stream<QList<SectorDoc>> watchDocs() const;
    QCoro::Task<void> rename(QString sectorId, QString name) const;
    // Appends a sector after the highest position; a blank name writes nothing.
    QCoro::Task<void> add(QString name) const;
    QCoro::Task<void> remove(QString sectorId) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
