/*
 * Stores the headings for expenses and serves them in three shapes: full rows as a live stream,
 * names alone, and a map from name to nature. Names are trimmed on reading and on writing, and the
 * nature passes through the same normalising function both ways, so readers need not handle other
 * spellings.
 */
#include "catalogue/data/expense_category_repository.h"

#include "base/values.h"
#include "catalogue/data/catalogue_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/cash_entry.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

// Shared by the stream and by fetchNatures, so both see the same trimmed name and the same nature
// for a document.
ExpenseCategoryRow expenseCategoryRowOf(const cloud::DocumentSnapshot& doc)
{
    return {doc.id, values::text(doc.data, QStringLiteral("name")).trimmed(),
            models::natureDepense(values::text(doc.data, QStringLiteral("nature")))};
}

QList<ExpenseCategoryRow> expenseCategoryRowsOf(const cloud::QuerySnapshot& snap)
{
    QList<ExpenseCategoryRow> out;
    out.reserve(snap.docs.size());
    for (const auto& doc : snap.docs)
        out << expenseCategoryRowOf(doc);
    return out;
}

} // namespace

ExpenseCategoryRepository::ExpenseCategoryRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<QList<ExpenseCategoryRow>> ExpenseCategoryRepository::watchRows() const
{
    // The store sorts on the name as stored; trimming comes later, in the conversion.
    const cloud::Query byName =
        m_documents->collection(cloudpath::expenseCategories(m_tenantId)).orderBy(QStringLiteral("name"));
    return services::SafeQuerySnapshots::safeSnapshots(byName).map(&expenseCategoryRowsOf);
}

QCoro::Task<QStringList> ExpenseCategoryRepository::fetchNames() const
{
    const cloud::Query byName =
        m_documents->collection(cloudpath::expenseCategories(m_tenantId)).orderBy(QStringLiteral("name"));
    const cloud::QuerySnapshot snap = co_await services::cacheDabord(byName);
    QStringList out;
    // Two categories with the same name give two entries, as nothing here removes duplicates.
    for (const auto& doc : snap.docs) {
        const QString name = values::text(doc.data, QStringLiteral("name")).trimmed();
        if (!name.isEmpty())
            out << name;
    }
    co_return out;
}

// The key is the name because that is what entries keep. Keys are compared exactly, so names that
// differ in case are separate entries.
QCoro::Task<QMap<QString, QString>> ExpenseCategoryRepository::fetchNatures() const
{
    const cloud::QuerySnapshot snap =
        co_await services::safeGet(m_documents->collection(cloudpath::expenseCategories(m_tenantId)));
    QMap<QString, QString> out;
    for (const auto& doc : snap.docs) {
        const ExpenseCategoryRow row = expenseCategoryRowOf(doc);
        if (!row.name.isEmpty())
            out.insert(row.name, row.nature);
    }
    co_return out;
}

QCoro::Task<void> ExpenseCategoryRepository::save(QString id, QString name, QString nature) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QVariantMap data;
    data.insert(QStringLiteral("name"), trimmed);
    data.insert(QStringLiteral("nature"), models::natureDepense(nature));
    const cloud::CollectionReference categories = m_documents->collection(cloudpath::expenseCategories(m_tenantId));
    // An existing category receives only its name and nature. Returning here keeps the creation
    // time out of the merge, so an edit never resets it.
    if (!id.isEmpty()) {
        co_await categories.doc(id).set(data, true);
        co_return;
    }
    // The server fills in this time, so the device's clock plays no part.
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    // The store picks the new id, which is not handed back; it reaches callers as the id of a row
    // in watchRows.
    const cloud::DocumentReference added = co_await categories.add(data);
    Q_UNUSED(added);
}

// The document is deleted, not flagged as withdrawn. Entries keep the name they were filed under,
// but fetchNatures no longer has a nature for it unless another category bears the same name.
QCoro::Task<void> ExpenseCategoryRepository::remove(QString id) const
{
    co_await m_documents->collection(cloudpath::expenseCategories(m_tenantId)).doc(id).remove();
}

} // namespace zerya::data
