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

CashRepository::CashRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                               CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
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

// --- Placeholders until the cash book's reads and writes land. ---

CashSettings CashSettings::fromMap(const QVariantMap&)
{
    return {};
}

PendingExpense PendingExpense::fromMap(const QString& id, const QVariantMap&)
{
    PendingExpense p;
    p.id = id;
    return p;
}

QString PendingExpense::label() const
{
    return {};
}

QString PendingExpense::searchIndex() const
{
    return {};
}

void sortPending(QList<PendingExpense>&) {}

QCoro::Task<OpeningBalance> CashRepository::openingBalance(QDateTime, QString, QString, bool) const
{
    co_return OpeningBalance{};
}

QCoro::Task<models::CashBalances> CashRepository::currentBalance(QString, bool) const
{
    co_return models::CashBalances{};
}

QCoro::Task<CashPeriod> CashRepository::fetchEntries(QString, QDateTime, QDateTime, QString,
                                                     std::optional<models::CashKind>) const
{
    co_return CashPeriod{};
}

Stream<CashPeriod> CashRepository::watchEntries(const QString&, const QDateTime&, const QDateTime&) const
{
    return streamOf(CashPeriod{});
}

Stream<CashPeriod> CashRepository::watchByKind(const QString&, const QDateTime&, models::CashKind,
                                               const QDateTime&) const
{
    return streamOf(CashPeriod{});
}

QString CashRepository::add(const models::CashEntry&) const
{
    return {};
}

QString CashRepository::addIncome(const IncomeInput&) const
{
    return {};
}

QCoro::Task<QString> CashRepository::addExpense(ExpenseInput) const
{
    co_return QString();
}

QString CashRepository::addExchange(const ExchangeInput&) const
{
    return {};
}

QCoro::Task<void> CashRepository::deleteEntry(QString) const
{
    co_return;
}

QCoro::Task<CashSuggestions> CashRepository::suggestions(QString) const
{
    co_return CashSuggestions{};
}

QCoro::Task<QStringList> CashRepository::fetchCategories() const
{
    co_return QStringList{};
}

QCoro::Task<CashSettings> CashRepository::fetchSettings() const
{
    co_return CashSettings{};
}

QCoro::Task<void> CashRepository::saveSettings(CashSettings) const
{
    co_return;
}

QString CashRepository::submitExpense(const ExpenseInput&) const
{
    return {};
}

Stream<QList<PendingExpense>> CashRepository::watchPending(int) const
{
    return streamOf(QList<PendingExpense>{});
}

Stream<int> CashRepository::watchPendingCount() const
{
    return streamOf(0);
}

Stream<QList<PendingExpense>> CashRepository::watchMine(const QString&) const
{
    return streamOf(QList<PendingExpense>{});
}

QCoro::Task<void> CashRepository::reviewPending(QString, bool, QString) const
{
    co_return;
}

QCoro::Task<QVariantMap> CashRepository::dismissMine(QString) const
{
    co_return QVariantMap{};
}

} // namespace zerya::data
