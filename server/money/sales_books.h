#pragma once

// What the sale functions share between their files: the stock a recorded
// operation takes out of its branch (at registration when the goods leave at
// once, at delivery otherwise) and gives back when it is deleted, and the
// receipt sent to the client.

#include <QString>
#include <QVariantMap>

namespace zerya::server {

class CallContext;

// Books one "vente" move per product line of the operation stored at `path`
// in its branch, when the workspace tracks stock and nothing was booked for
// it yet; refuses with a French message when the branch lacks a quantity and
// the workspace blocks sales without stock. Marks the operation booked.
// Returns the fields written into the operation (empty when none).
QVariantMap bookOperationStock(CallContext& ctx, const QString& operationId, const QVariantMap& operation);

// Gives back what the operation's "vente" moves took, as "annulation" moves.
void returnOperationStock(CallContext& ctx, const QString& operationId, const QVariantMap& operation);

struct ReceiptSent {
    QString channel;
    bool viaTemplate = false;
    bool withInvoice = false;

    QVariantMap toMap() const;
};

// Sends the operation's receipt ("auto": WhatsApp when the client has a
// number, else e-mail) and notes it on the operation.
ReceiptSent sendOperationReceiptTo(CallContext& ctx, const QString& path, const QVariantMap& operation,
                                   const QString& channel);

} // namespace zerya::server
