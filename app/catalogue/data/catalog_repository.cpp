/*
 * Reads and writes one workspace's catalogue, its list of online products, its advertised product
 * and its invoice settings in the document store, and hands the CRM exchange to callable
 * functions. Paths are built from the tenant id held by the repository. One-off reads are
 * coroutines and live reads are streams, and both pass through the same map-to-model converters,
 * so a fetched value and a watched one are decoded alike. Writes to existing documents are merges,
 * which leave fields they do not name untouched.
 */
#include "catalogue/data/catalog_repository.h"

#include "catalogue/data/catalogue_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QList<models::CatalogItem> itemsOf(const cloud::QuerySnapshot& snap)
{
    QList<models::CatalogItem> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::CatalogItem::fromMap(doc.id, doc.data);
    return out;
}

// With merge false the document is new, so there is no stored rate to remove and the map goes out
// as is. With merge true, an item whose rate went from 16 to none carries a delete marker; without
// it the stored 16 would survive the save.
QVariantMap catalogWrite(const models::CatalogItem& item, bool merge)
{
    QVariantMap data = item.toMap();
    // A merge keeps keys it does not name: a cleared rate must be removed.
    if (merge && !item.tvaPercent)
        data.insert(QStringLiteral("tvaPercent"), cloud::FieldValue::deleteField());
    return data;
}

// A missing document decodes as an empty map, so callers get an AdProduct in either case.
models::AdProduct adProductOf(const cloud::DocumentSnapshot& snap)
{
    return models::AdProduct::fromMap(snap.exists ? snap.data : QVariantMap());
}

} // namespace

// A null store falls back to the shared one from cloudServices(); passing one in replaces it for
// this repository alone.
CatalogRepository::CatalogRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                     CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

Stream<QList<models::CatalogItem>> CatalogRepository::watch() const
{
    const cloud::Query byName = m_documents->collection(cloudpath::catalog(m_tenantId)).orderBy(QStringLiteral("name"));
    return services::SafeQuerySnapshots::safeSnapshots(byName).map(&itemsOf);
}

// Filters in memory after the full read, so the name order of fetchAll is kept.
QCoro::Task<QList<models::CatalogItem>> CatalogRepository::fetchActive() const
{
    QList<models::CatalogItem> items = co_await fetchAll();
    items.removeIf([](const models::CatalogItem& item) { return !item.active; });
    co_return items;
}

QCoro::Task<QList<models::CatalogItem>> CatalogRepository::fetchAll() const
{
    const cloud::Query byName = m_documents->collection(cloudpath::catalog(m_tenantId)).orderBy(QStringLiteral("name"));
    const cloud::QuerySnapshot snap = co_await services::cacheDabord(byName);
    co_return itemsOf(snap);
}

// An empty id means creation: the store picks the id, which is returned because the caller's item
// does not receive it. Otherwise the same id comes back. The item is taken by value so that it
// lives in the coroutine across the awaits.
QCoro::Task<QString> CatalogRepository::save(models::CatalogItem item) const
{
    const cloud::CollectionReference catalog = m_documents->collection(cloudpath::catalog(m_tenantId));
    if (item.id.isEmpty()) {
        QVariantMap data = catalogWrite(item, false);
        // Set on creation only, so later merges leave the original time in place.
        data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
        const cloud::DocumentReference added = co_await catalog.add(std::move(data));
        co_return added.id();
    }
    const QVariantMap data = catalogWrite(item, true);
    co_await catalog.doc(item.id).set(data, true);
    co_return item.id;
}

QCoro::Task<void> CatalogRepository::remove(QString itemId) const
{
    co_await m_documents->collection(cloudpath::catalog(m_tenantId)).doc(itemId).remove();
}

QCoro::Task<QVariantMap> CatalogRepository::exportToCrm(std::optional<QStringList> itemIds) const
{
    QVariantMap args{{QStringLiteral("tenantId"), m_tenantId}};
    // No list and an empty list differ: the first leaves the key out of the call, the second sends
    // it with no ids.
    if (itemIds)
        args.insert(QStringLiteral("itemIds"), QVariant(*itemIds));
    co_return co_await m_client.call(QStringLiteral("exportCatalogToCrm"), std::move(args));
}

QCoro::Task<QVariantMap> CatalogRepository::importFromCrm() const
{
    QVariantMap args{{QStringLiteral("tenantId"), m_tenantId}};
    co_return co_await m_client.call(QStringLiteral("importCatalogFromCrm"), std::move(args));
}

QStringList CatalogRepository::onlineIdsOf(const QVariant& items)
{
    QStringList ids;
    // The type test is strict: a missing field, or a variant holding a QStringList, yields no ids.
    // Entries that are not maps or lack a string id are skipped; duplicates stay.
    if (items.typeId() != QMetaType::QVariantList)
        return ids;
    for (const QVariant& entry : items.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant id = entry.toMap().value(QStringLiteral("id"));
        if (id.typeId() == QMetaType::QString)
            ids << id.toString();
    }
    return ids;
}

// Pure computation of the new list. The item's old entry is dropped first, then a fresh one is
// appended if it goes online: with A and B stored, putting A online gives B, A, so repeating it
// refreshes the entry without duplicating it. Taking A offline gives B.
QVariantList CatalogRepository::toggledOnlineItems(const QVariant& items, const models::CatalogItem& item, bool online)
{
    QVariantList kept;
    if (items.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : items.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariant id = entry.toMap().value(QStringLiteral("id"));
            if (id.typeId() == QMetaType::QString && id.toString() == item.id)
                continue;
            // Maps with another id, or without a string id, are carried over whole, including keys
            // this code does not know.
            kept << entry;
        }
    }
    if (online) {
        const QString name = item.name.trimmed();
        kept << QVariantMap{{QStringLiteral("id"), item.id},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("produit"), name},
                            {QStringLiteral("idCategorie"), item.idCategorie},
                            {QStringLiteral("categoryName"), item.categoryName}};
    }
    return kept;
}

Stream<QStringList> CatalogRepository::watchOnlineProductIds() const
{
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::onlineProducts(m_tenantId));
    return services::SafeDocSnapshots::safeSnapshots(ref).map(
        [](const cloud::DocumentSnapshot& snap) { return onlineIdsOf(snap.data.value(QStringLiteral("items"))); });
}

QCoro::Task<void> CatalogRepository::toggleOnlineProduct(models::CatalogItem item, bool online) const
{
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::onlineProducts(m_tenantId));
    // The captures live in the function object, not in the coroutine's frame, so that object must
    // outlive the run.
    std::function<QCoro::Task<void>(cloud::Transaction&)> body = [ref, item, online](cloud::Transaction& tx)
        -> QCoro::Task<void> {
        const cloud::DocumentSnapshot snap = co_await tx.get(ref);
        // The list is rebuilt from the snapshot read in this same transaction, not from one the
        // caller saw earlier, so other entries present at that moment are kept.
        const QVariantList items = toggledOnlineItems(snap.data.value(QStringLiteral("items")), item, online);
        const QVariantMap data{{QStringLiteral("items"), items}};
        tx.set(ref, data, true);
    };
    co_await m_documents->runTransaction(std::move(body));
}

QCoro::Task<models::AdProduct> CatalogRepository::fetchAdProduct() const
{
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(m_documents->doc(cloudpath::adProduct(m_tenantId)));
    co_return adProductOf(snap);
}

Stream<models::AdProduct> CatalogRepository::watchAdProduct() const
{
    return services::SafeDocSnapshots::safeSnapshots(m_documents->doc(cloudpath::adProduct(m_tenantId))).map(&adProductOf);
}

// No item clears the choice by writing empty strings; the document stays, and "since" is renewed
// in that case too.
QCoro::Task<void> CatalogRepository::setAdProduct(std::optional<models::CatalogItem> item) const
{
    const QVariantMap data{
        {QStringLiteral("productId"), item ? item->id : QString()},
        {QStringLiteral("productName"), item ? item->name.trimmed() : QString()},
        {QStringLiteral("since"), cloud::FieldValue::serverTimestamp()},
    };
    co_await m_documents->doc(cloudpath::adProduct(m_tenantId)).set(data, true);
}

QCoro::Task<models::InvoiceSettings> CatalogRepository::fetchInvoice() const
{
    const cloud::DocumentSnapshot snap =
        co_await services::cacheDabordDoc(m_documents->doc(cloudpath::invoiceSettings(m_tenantId)));
    co_return models::InvoiceSettings::fromMap(snap.exists ? snap.data : QVariantMap());
}

// Uses the members again after the first await, so the repository must stay alive until the task
// ends.
QCoro::Task<void> CatalogRepository::saveInvoice(models::InvoiceSettings settings) const
{
    QVariantMap data = settings.toMap();
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    co_await m_documents->doc(cloudpath::invoiceSettings(m_tenantId)).set(data, true);
    const QString name = settings.companyName.trimmed();
    // A blank company name leaves the workspace's display name as it was. The settings are already
    // written by then.
    if (name.isEmpty())
        co_return;
    const QVariantMap workspace{{QStringLiteral("displayName"), name}};
    co_await m_documents->doc(cloudpath::tenant(m_tenantId)).set(workspace, true);
}

} // namespace zerya::data
