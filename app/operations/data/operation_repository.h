#pragma once

// The door to a workspace's field operations. Money never moves by a direct
// write: an operation is registered by the cloud function
// "registerOperation", which writes the operation and its cash and stock
// effects on the server. The request carries an idempotency key `iu` and an
// invoice number drawn on the device before the first attempt; when the
// network is down, the call times out or fails for want of network, the
// very same request goes to this device's offline money queue and is
// replayed later, so the server may see it twice and recognises the key. A
// refusal by the server is never queued.
//
// Also: receipts and invoices sent by the server, payments on an invoice,
// the agents' reads, a whole period's read and the live views of operations.
// Large reads are capped and say so (`tronque`), keeping the newest; the
// period's read is whole.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "common/models/field_operation.h"
#include "common/models/payment_mode.h"
#include "common/models/tax_totals.h"
#include "sync/file_argent.h"
#include "sync/outbox_kind.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zerya::cloud {
class DocumentStore;
class Query;
}

namespace zerya::data {

// How the server delivered a receipt.
struct ReceiptDelivery {
    QString channel; // "whatsapp" or "email"
    bool viaTemplate = false;
    bool withInvoice = false;

    bool operator==(const ReceiptDelivery&) const = default;
};

// A capped read; `tronque` when the cap was reached, so that operations
// beyond it may be missing.
struct OperationsLues {
    QList<models::FieldOperation> operations;
    bool tronque = false;
    // Live reads: the ids added or changed since the stream's last value;
    // none: not known.
    std::optional<QSet<QString>> changees;

    bool operator==(const OperationsLues&) const = default;
};

// One payment made with the registration, in its currency.
struct VersementInitial {
    double amount = 0;
    QString devise;
};

// The optional part of a registration.
struct RegisterOptions {
    // Bound on the wait for the server, in milliseconds; none: as long as
    // the callable client waits.
    std::optional<qint64> attenteMs;
    bool avecFacture = true;
    bool creerFiche = false;
    bool delivered = true;
    std::optional<QDateTime> dueDate;
    // The mobile-money gateway's transaction behind the payment, sent so
    // that the server checks it with the gateway before trusting "paid".
    QString gatewayTransactionId;
    // Drawn here when not given. Callers that print before the server
    // answers draw them first, so that the document and any replay agree.
    std::optional<QString> invoiceNumber;
    std::optional<QString> iu;
    std::optional<QString> note;
    models::PaymentMode paymentMode; // (1, "Cash")
    // The branch whose stock the sale moves, chosen on the device for a
    // seller attached to none; the server ignores it for the others.
    QString stockCityId;
    QList<VersementInitial> payments;
    models::RemiseType remiseType = models::RemiseType::aucune;
    double remiseValeur = 0;
};

// The session's offline queue (sync/file_argent.h).
using MiseEnFileArgent = sync::MiseEnFileArgent;
using FileAvantAppel = sync::FileAvantAppel;

class OperationRepository {
public:
    static constexpr int kAgentLimit = 1500;
    static constexpr int kWatchSinceLimit = 15;
    static constexpr int kBetweenLimit = 500;
    // Documents per page of a whole period's read.
    static constexpr int kPeriodPage = 2000;
    // The first page of a whole period's read of `scope` (the operations,
    // or a filter of them), in the order of creation; the next ones start
    // after the last document of the one before.
    static cloud::Query periodPages(const cloud::Query& scope, const QDateTime& from, const QDateTime& to);
    // Values of one "in" filter the store accepts.
    static constexpr int kBranchChunk = 30;

    // Null documents: the process's cloud connection. The queue is the
    // session's (sync::fileArgentDe); without one, a registration that
    // finds no network fails instead of waiting on the device.
    explicit OperationRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                 CallableClient client = CallableClient(), MiseEnFileArgent file = {});

    // The current time in milliseconds in upper-case base 36, then 6
    // characters drawn by the system's secure generator from A-Z without I
    // and O, and 2-9.
    static QString newIu();
    // "F", this device's counter of seconds and its tag
    // (services::newDocumentNumber): never the same number twice in the
    // workspace, never below one drawn before on this device.
    static QString newInvoiceNumber();

    const QString& tenantId() const { return m_tenantId; }

    // The queue written before a registration's call (the session's
    // sync::fileAvantAppelDe). Registrations go through it when set; without
    // it a request is queued only once its call has failed for want of
    // network.
    void setFileAvantAppel(FileAvantAppel file) { m_avantAppel = std::move(file); }

    // The sale ("register_operation") and the invoice payment
    // ("register_payment") as the outbox sends them again: the queued
    // request unchanged to the function the direct call uses.
    static QList<sync::OutboxKind> outboxKinds();

    // Whether the one who asks is an administrator. Deleting an operation,
    // moving it to another branch and cancelling its sending to Dosra are
    // refused here, before the server is asked, unless it was set to true.
    void setAdministrateur(bool administrateur) { m_administrateur = administrateur; }
    bool administrateur() const { return m_administrateur; }
    // "Action réservée aux administrateurs."
    static const QString& texteReserveAdmin();

    // The new operation's identifier, or "" when the request waits in this
    // device's queue. A refusal of the server reaches the caller unchanged
    // as a CallableException; "Vente non enregistrée : …" when offline
    // without a queue.
    QCoro::Task<QString> registerOperation(models::ClientDetails client, QString conversationId, QString devise,
                                           models::OperationKind kind, QList<models::OperationLine> lines,
                                           double due, double paid, QString receiptChannel,
                                           RegisterOptions options) const;

    // Asks the server to send the operation's receipt ("auto": its choice
    // of channel).
    QCoro::Task<ReceiptDelivery> sendReceipt(QString operationId, QString channel = QStringLiteral("auto")) const;
    // The server's reply, as it is.
    QCoro::Task<QVariantMap> attachInvoice(QString operationId, QString invoiceUrl) const;

    // A payment on an invoice; true when the invoice is now settled. Queued
    // on this device (false) when the network fails. A mobile-money payment
    // names the gateway's transaction, which the server verifies.
    QCoro::Task<bool> addPayment(QString devise, QString operationId, models::PaymentMode mode, double amount,
                                 QString gatewayTransactionId = {}) const;
    // Administrators only.
    QCoro::Task<void> deleteOperation(QString operationId) const;
    QCoro::Task<void> markDelivered(QString operationId) const;
    // Sets the operation's branch, trimmed. Administrators only.
    QCoro::Task<void> updateCity(QString operationId, QString city) const;
    // (cash, crm): each true only when the server says so; a reply that
    // leaves a key out has not done that part. "allowPartial" is sent only
    // when allowed, "cashCity" only when not blank.
    QCoro::Task<std::pair<bool, bool>> pushToCrm(QString operationId, bool partialAllowed, QString cashCity,
                                                 int paymentModeCode) const;
    // Administrators only.
    QCoro::Task<void> unsyncFromCrm(QString operationId) const;

    // An agent's operations created in [from, to]: the 1 500 newest.
    QCoro::Task<OperationsLues> fetchForAgent(QString uid, QDateTime from, QDateTime to) const;
    // One read of the conversation's operations still open ("settledAt"
    // null), at most `limit`, in no particular order: the earlier debts
    // printed on a receipt.
    QCoro::Task<QList<models::FieldOperation>> fetchUnsettled(QString conversationId, int limit) const;
    // Every operation created in [from, to], oldest first, read page after
    // page so that a period's totals are whole (never `tronque`). With
    // branches: only operations whose `city` is one of them (none: empty).
    QCoro::Task<OperationsLues> fetchPeriod(QDateTime from, QDateTime to,
                                            std::optional<QStringList> branches = std::nullopt) const;
    // Live: the operations created after `since`, newest first, at most 15.
    Stream<QList<models::FieldOperation>> watchSince(const QDateTime& since) const;
    // Live: the operations created in [from, to]: the 500 newest.
    Stream<OperationsLues> watchBetween(const QDateTime& from, const QDateTime& to) const;
    // The same, each snapshot turned into operations on the thread pool (its
    // values given on the main thread later, in order): 500 operations read
    // at every write of the period cost the UI thread nothing.
    Stream<OperationsLues> watchBetweenOffThread(const QDateTime& from, const QDateTime& to) const;
    // The same, of these branches only (operations whose `city` is one of
    // the names): a walled user's read never carries other branches'
    // operations. Names are asked in groups of kBranchChunk and merged, the
    // 500 newest kept; no names: an empty list.
    Stream<OperationsLues> watchBetween(const QDateTime& from, const QDateTime& to, const QStringList& branches) const;

    // The arguments of "registerOperation", with the key and the invoice
    // number drawn when not given: the request a queued replay sends again.
    QVariantMap registrationRequest(const models::ClientDetails& client, const QString& conversationId,
                                    const QString& devise, models::OperationKind kind,
                                    const QList<models::OperationLine>& lines, double due, double paid,
                                    const QString& receiptChannel, const RegisterOptions& options) const;

private:

    // Sends a request built by registrationRequest.
    QCoro::Task<QString> registerRequest(QVariantMap request, std::optional<qint64> attenteMs) const;
    QCoro::Task<QVariantMap> appeler(QString name, QVariantMap args) const;
    // True when the queue took the request.
    QCoro::Task<bool> mettreEnFile(QString kind, QVariantMap request) const;
    // Throws UserFacingError unless the one who asks is an administrator.
    void exigerAdministrateur() const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
    MiseEnFileArgent m_file;
    FileAvantAppel m_avantAppel;
    bool m_administrateur = false;
};

} // namespace zerya::data
