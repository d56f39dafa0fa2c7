/*
 * Keeps the category documents of one workspace, each stored under the category's own id. One-off
 * reads and the live stream share one conversion that also sorts, so both give the same order.
 * Finding a category by name and seeding from items both begin with a full read, withdrawn
 * categories included, then write only what that read shows to be needed. Writes merge into the
 * stored document. The tasks use the repository's members after they resume, so it must outlive
 * them.
 */
#include "catalogue/data/category_repository.h"

#include "catalogue/data/catalogue_paths.h"
#include "common/models/search_folding.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QSet>
#include <QStringList>

namespace zerya::data {

namespace {

// The id comes from the document itself, not from its data. Sorting happens here, after the read,
// because the queries that feed this function ask for no order.
QList<models::ProductCategory> categoriesOf(const cloud::QuerySnapshot& snap)
{
    QList<models::ProductCategory> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::ProductCategory::fromMap(doc.id, doc.data);
    models::ProductCategory::sort(out);
    return out;
}

} // namespace

// The pointer is tested before it is moved, and the process's services are consulted only when it
// is null.
CategoryRepository::CategoryRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<QList<models::ProductCategory>> CategoryRepository::fetch(bool toutes) const
{
    const cloud::Query all = m_documents->collection(cloudpath::categories(m_tenantId));
    const cloud::QuerySnapshot snap = co_await services::safeGet(all);
    QList<models::ProductCategory> categories = categoriesOf(snap);
    // Withdrawn categories are dropped after the sort, so the remaining ones keep their relative
    // order.
    if (!toutes)
        categories.removeIf([](const models::ProductCategory& c) { return !c.active; });
    co_return categories;
}

// Asking for withdrawn categories too lets an item still filed under one of them find its name.
QCoro::Task<QHash<QString, QString>> CategoryRepository::noms() const
{
    const QList<models::ProductCategory> all = co_await fetch(true);
    QHash<QString, QString> names;
    for (const auto& c : all)
        names.insert(c.id, c.name);
    co_return names;
}

Stream<QList<models::ProductCategory>> CategoryRepository::watchAll() const
{
    const cloud::Query all = m_documents->collection(cloudpath::categories(m_tenantId));
    return services::SafeQuerySnapshots::safeSnapshots(all).map(&categoriesOf);
}

QCoro::Task<void> CategoryRepository::saveMany(QList<models::ProductCategory> categories) const
{
    const cloud::CollectionReference collection = m_documents->collection(cloudpath::categories(m_tenantId));
    // With 900 categories the slices start at 0, 400 and 800 and hold 400, 400 and 100 writes. An
    // empty list commits nothing. A failed commit ends the loop: earlier slices stay written and
    // later ones are not tried.
    for (qsizetype start = 0; start < categories.size(); start += kBatchSize) {
        cloud::WriteBatch batch = m_documents->batch();
        const qsizetype end = std::min<qsizetype>(start + kBatchSize, categories.size());
        for (qsizetype i = start; i < end; ++i)
            batch.set(collection.doc(categories[i].id), categories[i].toMap(), true);
        co_await batch.commit();
    }
}

QCoro::Task<void> CategoryRepository::setActive(QString id, bool active) const
{
    // Only this key is sent, and the merge leaves the name and order as stored.
    const QVariantMap data{{QStringLiteral("active"), active}};
    co_await m_documents->collection(cloudpath::categories(m_tenantId)).doc(id).set(data, true);
}

QCoro::Task<void> CategoryRepository::save(models::ProductCategory category) const
{
    const QVariantMap data = category.toMap();
    co_await m_documents->collection(cloudpath::categories(m_tenantId)).doc(category.id).set(data, true);
}

// Without the fallback, "+" and "-" would both fold to an empty text and pass for one category;
// compared as trimmed text they stay apart. The fallback also applies when just one side folds to
// nothing.
bool CategoryRepository::memeNom(const QString& a, const QString& b)
{
    const QString foldedA = foldText(a);
    const QString foldedB = foldText(b);
    // A name of signs alone folds to nothing: then only its own letters count.
    if (foldedA.isEmpty() || foldedB.isEmpty())
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    return foldedA == foldedB;
}

QCoro::Task<CategorieRetenue> CategoryRepository::creerOuReprendre(QString nom) const
{
    const QString name = nom.trimmed();
    const QList<models::ProductCategory> all = co_await fetch(true);
    // An active one first: a withdrawn twin is brought back only when alone.
    std::optional<models::ProductCategory> found;
    // A match replaces the one held only if it is active and the held one is not. With a withdrawn
    // match followed by two active ones, the first active one is kept.
    for (const models::ProductCategory& c : all) {
        if (memeNom(c.name, name) && (!found || (c.active && !found->active)))
            found = c;
    }
    if (found) {
        if (!found->active) {
            co_await setActive(found->id, true);
            // The copy was read before the write, so it is updated by hand to agree with what the
            // caller gets back.
            found->active = true;
        }
        co_return CategorieRetenue{*found, false};
    }
    // Withdrawn ids are in this set as well: save merges, so a reused code would write over an
    // existing category.
    QSet<QString> ids;
    for (const models::ProductCategory& c : all)
        ids.insert(c.id);
    models::ProductCategory category;
    do
        category.id = models::CatalogItem::newCode();
    while (ids.contains(category.id));
    category.name = name;
    category.active = true;
    category.order = kOrdreNouvelle;
    co_await save(category);
    co_return CategorieRetenue{category, true};
}

QCoro::Task<int> CategoryRepository::seedFromCatalog(QList<models::CatalogItem> items) const
{
    const QList<models::ProductCategory> existing = co_await fetch(true);
    QSet<QString> known;
    for (const auto& c : existing)
        known.insert(c.id);
    // First-seen order; a later non-empty name replaces an earlier one.
    QStringList pending;
    QHash<QString, QString> names;
    // Items (A, no name), (A, "Pain"), (B, no name) leave A and B pending, with "Pain" for A and
    // an empty name for B, which then becomes "Catégorie B". Items with a blank or already stored
    // category id are skipped.
    for (const auto& item : items) {
        const QString id = item.idCategorie.trimmed();
        if (id.isEmpty() || known.contains(id))
            continue;
        const QString name = item.categoryName.trimmed();
        if (!names.contains(id))
            pending << id;
        if (!name.isEmpty() || !names.contains(id))
            names.insert(id, name.isEmpty() ? names.value(id) : name);
    }
    if (pending.isEmpty())
        co_return 0;
    QList<models::ProductCategory> created;
    created.reserve(pending.size());
    for (qsizetype i = 0; i < pending.size(); ++i) {
        models::ProductCategory c;
        c.id = pending[i];
        c.name = names.value(c.id);
        if (c.name.isEmpty())
            c.name = QStringLiteral("Catégorie ") + c.id;
        // The position in first-seen order becomes the sort order, starting at 0.
        c.order = i;
        created << c;
    }
    // One batch up to kBatchSize categories; more go in slices.
    co_await saveMany(std::move(created));
    co_return static_cast<int>(pending.size());
}

} // namespace zerya::data
