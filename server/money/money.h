#pragma once

// What the server's money functions share: amounts in whole cents, and the
// cash-book entry a payment on an operation books.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zerya::server {

// The rights that open money on operations (a sale registered, a payment
// collected) besides the administrators': recording sales, following the
// operations.
inline const QStringList kOperationMoneyRights{QStringLiteral("canRegisterSale"), QStringLiteral("canViewOperations")};

class ServerTransaction;

// The end of today where a branch stands (the branch named `city`, by its
// zone; without one, the easternmost of the workspace's branches, UTC+1 when
// it has none): a date the user picks for an operation is bounded by it.
QDateTime endOfBranchToday(ServerTransaction& tx, const QString& tenantPath, const QString& city);

qint64 toCents(double amount);
double fromCents(qint64 cents);

// A payment received on an operation, as the cash book of the operation's
// branch records it: a "vente" entry keyed by the payment, so that the book
// and the operation tell the same story.
struct PaymentEntry {
    QString payId;
    QString operationId;
    QString city;
    QString label; // "Versement — F-001"
    qint64 cents = 0;
    QString devise;
    int mode = 1;
    QString modeLabel;
    QString byUid;
    QString byName;
    QString note;
    QDateTime at;
};

// The payment in the operation's list of payments.
QVariantMap paymentOf(const PaymentEntry& payment);
QVariantMap cashEntryOf(const PaymentEntry& payment);

} // namespace zerya::server
