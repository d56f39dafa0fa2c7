/*
 * Reads, seeds and edits the sector list of one collection. fetch and watchDocs share an ordered
 * query but return bare names and identifier-name pairs respectively, the identifiers being what
 * rename and remove need. Removal does not renumber the others, so gaps are normal and only the
 * relative order counts. ensureDefaults reads m_documents again after its await, so the repository
 * must outlive that task.
 */
#include "contacts/sector_repository.h"

#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "contacts/contacts_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <algorithm>

namespace zerya::data {

namespace {

// Holds its own copies of the store pointer and the tenant in the coroutine's frame, so references
// can be built after an await without reading them from the repository.
struct SectorPaths {
    std::shared_ptr<cloud::DocumentStore> store;
    QString tenant;

    cloud::CollectionReference sectors() const
    {
        return store->collection(cloudpath::sectors(tenant));
    }
    cloud::Query byOrder() const { return sectors().orderBy(QStringLiteral("order")); }
};

// A missing name is ""; a name of another type throws FormatError.
QString nameOf(const cloud::DocumentSnapshot& doc)
{
    return models::reading::text(doc.data, QStringLiteral("name")).value_or(QString());
}

QList<SectorRepository::SectorDoc> docsOf(const cloud::QuerySnapshot& snap)
{
    QList<SectorRepository::SectorDoc> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << SectorRepository::SectorDoc(doc.id, nameOf(doc));
    return out;
}

// Shared by seeding and add so both store the same fields. createdAt is a marker that the server
// replaces with its own time, whatever the device's clock says.
QVariantMap newSector(const QString& name, qint64 order)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("order"), order},
            {QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp()}};
}

} // namespace

// The position here becomes both order and identifier: the first name gets 0 and "sector_0",
// "Autre" gets 14 and "sector_14". Inserting a name shifts the identifiers of those after it.
QStringList defaultSectorNames()
{
    return {QStringLiteral("Alimentation & supérette"),
            QStringLiteral("Pharmacie"),
            QStringLiteral("Restaurant & bar"),
            QStringLiteral("Hôtel"),
            QStringLiteral("Station-service"),
            QStringLiteral("Quincaillerie"),
            QStringLiteral("Prêt-à-porter"),
            QStringLiteral("Salon de beauté"),
            QStringLiteral("Électronique & téléphonie"),
            QStringLiteral("Grossiste"),
            QStringLiteral("École & formation"),
            QStringLiteral("Santé & clinique"),
            QStringLiteral("Transport"),
            QStringLiteral("Services"),
            QStringLiteral("Autre")};
}

SectorRepository::SectorRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<QStringList> SectorRepository::fetch() const
{
    const SectorPaths p{m_documents, m_tenantId};
    const cloud::QuerySnapshot snap = co_await services::safeGet(p.byOrder());
    QStringList out;
    for (const auto& doc : snap.docs) {
        const QString name = nameOf(doc);
        // Trimming serves only the test; the name goes out as stored, outer spaces included.
        if (!name.trimmed().isEmpty())
            out << name;
    }
    co_return out;
}

QCoro::Task<void> SectorRepository::ensureDefaults() const
{
    const SectorPaths p{m_documents, m_tenantId};
    // Only the server can say the list is empty: an offline device's cache
    // knows nothing yet.
    const cloud::QuerySnapshot existing = co_await p.sectors().limit(1).get(cloud::Source::Server);
    if (!existing.isEmpty())
        co_return;
    // Fixed identifiers: two devices seeding at once write the same documents.
    const QStringList names = defaultSectorNames();
    // One batch, so an interrupted seeding does not leave a partial list, which the emptiness test
    // above would then accept as complete.
    cloud::WriteBatch batch = m_documents->batch();
    for (int i = 0; i < names.size(); ++i)
        batch.set(p.sectors().doc(QStringLiteral("sector_%1").arg(i)), newSector(names[i], i));
    co_await batch.commit();
}

Stream<QList<SectorRepository::SectorDoc>> SectorRepository::watchDocs() const
{
    const SectorPaths p{m_documents, m_tenantId};
    return services::SafeQuerySnapshots::safeSnapshots(p.byOrder()).map(&docsOf);
}

QCoro::Task<void> SectorRepository::rename(QString sectorId, QString name) const
{
    const SectorPaths p{m_documents, m_tenantId};
    // The merge leaves order and createdAt as they are. Clients that carry the old name are not
    // touched here.
    const QVariantMap data{{QStringLiteral("name"), name.trimmed()}};
    co_await p.sectors().doc(sectorId).set(data, true);
}

QCoro::Task<void> SectorRepository::add(QString name) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    const SectorPaths p{m_documents, m_tenantId};
    const cloud::QuerySnapshot all = co_await p.sectors().get();
    // Starting at -1 gives the first sector order 0. A document without an order counts as 0, so
    // orders 0, 4 and none give the new sector 5.
    qint64 highest = -1;
    for (const auto& doc : all.docs)
        highest = std::max(highest, models::reading::truncatedNumber(doc.data, QStringLiteral("order")).value_or(0));
    const QVariantMap data = newSector(trimmed, highest + 1);
    const cloud::DocumentReference added = co_await p.sectors().add(data);
    Q_UNUSED(added);
}

QCoro::Task<void> SectorRepository::remove(QString sectorId) const
{
    const SectorPaths p{m_documents, m_tenantId};
    co_await p.sectors().doc(sectorId).remove();
}

} // namespace zerya::data
