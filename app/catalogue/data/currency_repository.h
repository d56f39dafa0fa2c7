#pragma once

// The workspace's currencies, "tenants/{tenantId}/currencies", one document
// per code. Built per use; it keeps nothing but the workspace and the store.

#include "base/errors.h"
#include "base/stream.h"
#include "common/models/currency.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// A refused currency change; its message is for the user.
class CurrencyException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class CurrencyRepository {
public:
    // Null documents: the process's cloud connection.
    explicit CurrencyRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The list the session offers, from the documents in their stored order:
    // withdrawn ones and those without a code left out; none left, the
    // built-in list.
    static QList<models::Currency> offered(const QList<QVariantMap>& documents);

    // offered() over the collection ordered by "order" (guarded read).
    QCoro::Task<QList<models::Currency>> fetch() const;
    // fetch() into Currency::all(); never fails (the list then stays). The
    // list is only written while `stillWanted` (when given) says so, so a
    // load that ends after its session closed leaves it alone.
    QCoro::Task<void> chargerDansLeModele(std::function<bool()> stillWanted = {}) const;
    // Every currency ordered by "order", withdrawn ones included.
    Stream<QList<models::Currency>> watchAll() const;
    QCoro::Task<void> setActive(QString code, bool active) const;
    // Merged into the document of its code (trimmed, in capitals); a blank
    // code writes nothing.
    QCoro::Task<void> save(models::Currency currency) const;
    // save() for a currency that must not exist yet: throws
    // CurrencyException "Cette devise existe déjà." when its document does.
    QCoro::Task<void> add(models::Currency currency) const;
    // The built-in currencies, in one batch, when the server says the
    // collection is empty; fails while the server cannot be reached.
    QCoro::Task<void> seedIfEmpty() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
