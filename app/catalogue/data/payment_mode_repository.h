#pragma once

// The workspace's payment modes, "tenants/{tenantId}/paymentModes", one
// document per mode named by its code ("1" is cash). Built per use; it keeps
// nothing but the workspace and the store.

#include "base/stream.h"
#include "common/models/payment_mode.h"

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

// A mode as the settings list shows it, withdrawn ones included.
struct ListedPaymentMode {
    bool active = true; // false only for the stored boolean false
    models::PaymentMode mode;
    qint64 order = 0; // 0 when absent
};

class PaymentModeRepository {
public:
    // The codes below this are the built-in modes': hand-made modes come after.
    static constexpr int kLastBuiltInCode = 6;

    // Null documents: the process's cloud connection.
    explicit PaymentModeRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The list the session offers, from the documents in their stored order:
    // withdrawn ones left out; none left, the built-in list; cash always
    // first when the workspace's own list lacks it.
    static QList<models::PaymentMode> offered(const QList<QVariantMap>& documents);
    // The code after max(highest stored code, 6); a document without a code counts 0.
    static int nextCodeAfter(const QList<QVariantMap>& documents);

    // offered() over the collection ordered by "order" (guarded read).
    QCoro::Task<QList<models::PaymentMode>> fetch() const;
    // fetch() into PaymentMode::all(); never fails (the list then stays).
    // The list is only written while `stillWanted` (when given) says so.
    QCoro::Task<void> chargerDansLeModele(std::function<bool()> stillWanted = {}) const;
    // Every mode ordered by "order", withdrawn ones included.
    Stream<QList<ListedPaymentMode>> watchAll() const;
    // Merges the mode, its order and "active" true: saving brings a mode back.
    QCoro::Task<void> save(models::PaymentMode mode, qint64 order) const;
    QCoro::Task<int> nextCode() const;
    // Cash (code 1) is never withdrawn.
    QCoro::Task<void> disable(int code) const;
    QCoro::Task<void> enable(int code) const;
    // The six built-in modes, in one batch, when the server says the
    // collection is empty; fails while the server cannot be reached.
    QCoro::Task<void> seedIfEmpty() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
