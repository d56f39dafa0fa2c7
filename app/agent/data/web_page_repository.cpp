/*
 * Reads and writes one workspace's web pages in the document store. Each operation starts from
 * col(), which checks the workspace identifier before any path is built. watch() turns store
 * snapshots into sorted page lists, while the writes are coroutines that return no list.
 */
#include "agent/data/web_page_repository.h"

#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <algorithm>

namespace zerya::data {

namespace {

QList<models::WebPage> webPagesOfSnapshot(const cloud::QuerySnapshot& snapshot)
{
    QList<models::WebPage> pages;
    pages.reserve(snapshot.docs.size());
    for (const cloud::DocumentSnapshot& doc : snapshot.docs)
        pages.append(models::WebPage::fromMap(doc.id, doc.data));
    // Lower-cased labels are compared, and the stable sort keeps the snapshot's order between
    // equal ones: "beta", "Alpha", "alpha" becomes "Alpha", "alpha", "beta".
    std::stable_sort(pages.begin(), pages.end(), [](const models::WebPage& a, const models::WebPage& b) {
        return a.label.toLower() < b.label.toLower();
    });
    return pages;
}

QVariantMap webPageCacheDrop()
{
    return QVariantMap{{QStringLiteral("cachedAt"), cloud::FieldValue::deleteField()}};
}

} // namespace

WebPageRepository::WebPageRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

cloud::CollectionReference WebPageRepository::col() const
{
    // A slash would add segments to the path and lead to another collection; an empty identifier
    // would leave a segment blank.
    if (m_tenantId.isEmpty() || m_tenantId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Aucune entreprise."));
    return m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/webPages"));
}

Stream<QList<models::WebPage>> WebPageRepository::watch() const
{
    // This is not a coroutine, so a bad workspace identifier throws at once and not through the
    // stream.
    const cloud::Query query = col();
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&webPagesOfSnapshot);
}

QCoro::Task<QString> WebPageRepository::save(models::WebPage page) const
{
    QVariantMap data = page.toMap();
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    const cloud::CollectionReference pages = col();
    if (page.id.isEmpty()) {
        // Set only on the first save; later merges leave the creation time alone.
        data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
        const cloud::DocumentReference added = co_await pages.add(std::move(data));
        co_return added.id();
    }
    const cloud::DocumentReference ref = pages.doc(page.id);
    // True asks for a merge: fields absent from data stay as stored.
    co_await ref.set(std::move(data), true);
    co_return page.id;
}

QCoro::Task<void> WebPageRepository::remove(QString id) const
{
    const cloud::DocumentReference ref = col().doc(id);
    co_await ref.remove();
}

QCoro::Task<void> WebPageRepository::invalidateCache(QString id) const
{
    const cloud::DocumentReference ref = col().doc(id);
    const QVariantMap data = webPageCacheDrop();
    // Merging is essential here, since data holds nothing but the field to delete.
    co_await ref.set(data, true);
}

} // namespace zerya::data
