#pragma once

// Prints an operation's receipt: the thermal ticket, or the A4 document,
// each with the client's earlier unpaid invoices.

#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::operations {

// Reads once, from "tenants/{tenantId}/operations", the operations of a
// conversation that have no "settledAt", at most `limit` of them, in no
// particular order. Supplied by the caller (the operations repository).
using OperationsNonSoldees = std::function<QCoro::Task<QList<models::FieldOperation>>(
    QString tenantId, QString conversationId, int limit)>;

struct ReceiptPrintOptions {
    bool duplicata = false;
    std::optional<QByteArray> logo = std::nullopt; // none: fetched
};

class ReceiptPrinter {
public:
    ReceiptPrinter() = delete;

    static constexpr int kDettesLues = 60;
    static constexpr int kDettesImprimees = 20;

    // The operations repository's read of a conversation's unsettled
    // operations, in the workspace's documents.
    static OperationsNonSoldees nonSoldeesDe(std::shared_ptr<cloud::DocumentStore> documents);

    // The client's other invoices with something left to pay, oldest
    // first, at most 20; empty without a conversation. Never fails: an
    // error gives the empty list and a debug line.
    static QCoro::Task<QList<models::FieldOperation>> dettesAnterieures(models::FieldOperation operation,
                                                                       QString tenantId, OperationsNonSoldees read);

    // Prints the thermal ticket; completes once the print channel answered
    // (its answer is not looked at). A failure to build reaches the caller.
    static QCoro::Task<void> thermique(models::FieldOperation operation, models::InvoiceSettings settings,
                                       QString tenantId, OperationsNonSoldees read,
                                       ReceiptPrintOptions options = {});
    // Prints the A4 document, marked "DUPLICATA" for a duplicate; earlier
    // debts only with a workspace.
    static QCoro::Task<void> a4(models::FieldOperation operation, models::InvoiceSettings settings, QString tenantId,
                                OperationsNonSoldees read, ReceiptPrintOptions options = {});
};

} // namespace zerya::operations
