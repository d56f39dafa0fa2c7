#pragma once

// The one way the trade screens reach the cloud: purchase orders and
// proformas, the suppliers' address book, the two sending functions and
// the proforma's message into its client's conversation.

#include "base/errors.h"
#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "trade/models/trade.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// A failure of this feature; the message is French, shown unchanged.
class TradeException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class TradeRepository {
public:
    static constexpr int kWatchLimit = 200;

    // Null documents: the process's cloud connection.
    explicit TradeRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                             CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // The 200 most recently created, newest first; reconnects on failures.
    Stream<QList<models::TradeDoc>> watchDocs(models::TradeDocType type) const;
    // Non-empty identifier: merged there; empty: a new document with
    // "createdAt". The identifier.
    QCoro::Task<QString> saveDoc(models::TradeDoc doc) const;
    // An identifier for a document not yet written, drawn by the store.
    QString newDocId(models::TradeDocType type) const;
    // Writes the document under its (already drawn) identifier, stamping
    // "createdAt" only when it does not exist yet, in one transaction: a
    // retry after a failure lands on the same document.
    QCoro::Task<void> createDoc(models::TradeDoc doc) const;
    QCoro::Task<void> deleteDoc(models::TradeDocType type, QString id) const;
    // The type's prefix, this device's counter and its tag
    // (services::newDocumentNumber): unique in the workspace.
    static QString newNumber(models::TradeDocType type);
    QCoro::Task<void> attachPdf(models::TradeDocType type, QString id, QString url) const;
    QCoro::Task<void> markSent(models::TradeDocType type, QString id) const;

    QCoro::Task<void> sendDocEmail(QString docId, QString text, QString to, models::TradeDocType type) const;
    QCoro::Task<void> sendPurchaseOrderWhatsapp(QString docId, QString templateLang, QString templateName,
                                                QString text) const;

    // Whether the conversation's 24-hour window is open now; none when the
    // conversation does not exist.
    QCoro::Task<std::optional<bool>> conversationWindowOpen(QString conversationId) const;
    // Adds the outgoing message (its "timestamp" set here) and merges the
    // preview into the conversation.
    QCoro::Task<void> addConversationMessage(QString conversationId, QVariantMap message, QString preview) const;

    // The bytes at a document's PDF address; an answer other than 200
    // fails with "PDF illisible (HTTP {code}).".
    static QCoro::Task<QByteArray> downloadPdf(QString url);

    QCoro::Task<QList<models::Supplier>> fetchSuppliers() const;
    Stream<QList<models::Supplier>> watchSuppliers() const;
    QCoro::Task<void> saveSupplier(models::Supplier supplier) const;
    QCoro::Task<void> deleteSupplier(QString id) const;

private:
    QCoro::Task<QVariantMap> call(QString function, QVariantMap args) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
