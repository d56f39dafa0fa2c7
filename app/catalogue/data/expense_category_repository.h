#pragma once

// The expense categories of a workspace ("expenseCategories"): the headings
// a cashier files an expense under, each a "charge" or an "investissement".
// Entries keep the category's name, not its identifier.

#include "base/stream.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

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

class ExpenseCategoryRepository {
public:
    // Null documents: the process's cloud connection.
    explicit ExpenseCategoryRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Every category ordered by name, blank names kept.
    Stream<QList<ExpenseCategoryRow>> watchRows() const;
    // Trimmed names ordered by name, blanks dropped, cache first.
    QCoro::Task<QStringList> fetchNames() const;
    // Trimmed name -> nature, blank names left out; of two categories with
    // one name, the later read wins.
    QCoro::Task<QMap<QString, QString>> fetchNatures() const;
    // A blank name writes nothing. Without an id, a new category with its
    // creation time; with one, name and nature merged into it.
    QCoro::Task<void> save(QString id, QString name, QString nature) const;
    QCoro::Task<void> remove(QString id) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
