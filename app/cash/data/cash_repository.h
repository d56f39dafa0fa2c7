#pragma once

// The way into a workspace's cash book. Today it holds the expense
// categories, "tenants/{tenantId}/expenseCategories": the headings an
// expense is recorded under, each a "charge" (reduces the profit) or an
// "investissement" (does not). Entries keep the category's name, not its
// identifier, so renaming or deleting one never changes past expenses. The
// entries, balances and cash settings join this class with the cash book.

#include "base/stream.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct ExpenseCategoryRow {
    QString id;
    QString name;   // trimmed, "" when missing
    QString nature; // "investissement" or "charge"

    bool operator==(const ExpenseCategoryRow&) const = default;
};

class CashRepository {
public:
    // Null documents: the process's cloud connection.
    explicit CashRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Every category ordered by name, blank names kept.
    Stream<QList<ExpenseCategoryRow>> watchCategoryRows() const;
    // A blank name writes nothing. Without an id, a new category with its
    // creation time; with one, name and nature merged into it.
    QCoro::Task<void> saveCategory(QString id, QString name, QString nature) const;
    QCoro::Task<void> deleteCategory(QString id) const;
    // Trimmed name -> nature, blank names left out; of two categories with
    // one name, the later read wins.
    QCoro::Task<QMap<QString, QString>> fetchCategoryNatures() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
