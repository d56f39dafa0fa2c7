#include "cash/data/cash_repository.h"

#include "base/values.h"
#include "cash/data/cash_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/cash_entry.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

cloud::CollectionReference expenseCategoriesOf(const std::shared_ptr<cloud::DocumentStore>& store,
                                               const QString& tenantId)
{
    return store->collection(cloudpath::expenseCategories(tenantId));
}

ExpenseCategoryRow expenseCategoryRow(const cloud::DocumentSnapshot& doc)
{
    return {doc.id, values::text(doc.data, QStringLiteral("name")).trimmed(),
            models::natureDepense(values::text(doc.data, QStringLiteral("nature")))};
}

QList<ExpenseCategoryRow> expenseCategoryRows(const cloud::QuerySnapshot& snap)
{
    QList<ExpenseCategoryRow> out;
    out.reserve(snap.docs.size());
    for (const auto& doc : snap.docs)
        out << expenseCategoryRow(doc);
    return out;
}

} // namespace

CashRepository::CashRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<QList<ExpenseCategoryRow>> CashRepository::watchCategoryRows() const
{
    const cloud::Query byName = expenseCategoriesOf(m_documents, m_tenantId).orderBy(QStringLiteral("name"));
    return services::SafeQuerySnapshots::safeSnapshots(byName).map(&expenseCategoryRows);
}

QCoro::Task<void> CashRepository::saveCategory(QString id, QString name, QString nature) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QVariantMap data;
    data.insert(QStringLiteral("name"), trimmed);
    data.insert(QStringLiteral("nature"), models::natureDepense(nature));
    const cloud::CollectionReference categories = expenseCategoriesOf(m_documents, m_tenantId);
    if (!id.isEmpty()) {
        co_await categories.doc(id).set(data, true);
        co_return;
    }
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference added = co_await categories.add(data);
    Q_UNUSED(added);
}

QCoro::Task<void> CashRepository::deleteCategory(QString id) const
{
    co_await expenseCategoriesOf(m_documents, m_tenantId).doc(id).remove();
}

QCoro::Task<QMap<QString, QString>> CashRepository::fetchCategoryNatures() const
{
    const cloud::QuerySnapshot snap = co_await services::safeGet(expenseCategoriesOf(m_documents, m_tenantId));
    QMap<QString, QString> out;
    for (const auto& doc : snap.docs) {
        const ExpenseCategoryRow row = expenseCategoryRow(doc);
        if (!row.name.isEmpty())
            out.insert(row.name, row.nature);
    }
    co_return out;
}

} // namespace zerya::data
