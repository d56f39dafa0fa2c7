/*
 * Reads and maintains the shared list of business sectors, turning stored documents into
 * BusinessSector values through one helper, whether the read is a single fetch or a live stream.
 * The right to write is settled once, at construction, and checked by setActive and save before
 * they touch the store. A workspace's own sector takes another path: a server call rather than a
 * document write.
 */
#include "contacts/business_sector_repository.h"

#include "common/cloud/callable_client.h"
#include "common/cloud/safe_reads.h"
#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

using models::BusinessSector;

namespace {

const QString kBusinessSectorsCollection = QStringLiteral("businessSectors");

QList<BusinessSector> sectorsOf(const cloud::QuerySnapshot& snap)
{
    QList<BusinessSector> out;
    for (const auto& doc : snap.docs)
        out << BusinessSector::fromMap(doc.id, doc.data);
    return out;
}

} // namespace

// The caller is consulted only here and its pointer is not kept, so a role that changes later
// needs a new repository. A null caller gives a read-only one.
BusinessSectorRepository::BusinessSectorRepository(std::shared_ptr<cloud::DocumentStore> documents,
                                                   const models::AppUser* caller)
    : m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_mayWrite(caller && caller->isSuperAdmin())
{
}

QCoro::Task<QList<BusinessSector>> BusinessSectorRepository::fetch() const
{
    const cloud::Query query = m_documents->collection(QStringLiteral("businessSectors")).orderBy(QStringLiteral("order"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    QList<BusinessSector> out;
    // Withdrawn sectors are dropped after the read; filtering in sequence keeps the order the
    // query gave.
    for (const BusinessSector& s : sectorsOf(snap))
        if (s.active)
            out << s;
    co_return out;
}

QCoro::Task<QList<BusinessSector>> BusinessSectorRepository::fetchAll() const
{
    const cloud::Query query = m_documents->collection(QStringLiteral("businessSectors"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    co_return sectorsOf(snap);
}

Stream<QList<BusinessSector>> BusinessSectorRepository::watchAll() const
{
    const cloud::Query query = m_documents->collection(kBusinessSectorsCollection).orderBy(QStringLiteral("order"));
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&sectorsOf);
}

QCoro::Task<void> BusinessSectorRepository::setActive(QString sectorId, bool active) const
{
    // Thrown inside the coroutine, the refusal reaches whoever awaits the task.
    if (!m_mayWrite)
        throw BusinessSectorException(BusinessSectorException::kRefused);
    const QVariantMap data{{QStringLiteral("active"), active}};
    // Merging matters here: the map holds nothing but "active", and the sector's other fields must
    // survive.
    co_await m_documents->collection(kBusinessSectorsCollection).doc(sectorId).set(data, true);
}

QCoro::Task<void> BusinessSectorRepository::save(BusinessSector sector) const
{
    if (!m_mayWrite)
        throw BusinessSectorException(BusinessSectorException::kRefused);
    QVariantMap data = sector.toMap();
    if (!sector.id.isEmpty()) {
        co_await m_documents->collection(kBusinessSectorsCollection).doc(sector.id).set(data, true);
        co_return;
    }
    // Set only on the path that adds a document, so saving an existing sector does not renew its
    // creation time.
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference added = co_await m_documents->collection(kBusinessSectorsCollection).add(data);
    Q_UNUSED(added);
}

QCoro::Task<void> BusinessSectorRepository::setTenantSector(QString tenantId, QString sectorId) const
{
    const CallableClient client;
    QVariantMap args{{QStringLiteral("tenantId"), tenantId}, {QStringLiteral("sectorId"), sectorId}};
    co_await client.call(QStringLiteral("setTenantSector"), std::move(args));
}

} // namespace zerya::data
