#pragma once

// A sale, invoice payment or stock move waiting in this device's outbox
// because the cloud was out of reach.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct ArgentEnFile {
    QString localId;
    QString tenantId; // the workspace that queued it
    QString kind;      // "register_operation", "register_payment" or "register_stock_moves"
    QString uniqueKey; // `iu` of a sale, `payId` of a payment, `mu` of stock moves
    double amount = 0; // paid; 0 for stock moves
    QString devise;    // empty for stock moves
    int mode = 1;
    QString modeLabel;
    QDateTime at; // local time the row was queued
    QString label;
    QString lastError;
    QString status; // "pending", "in_flight" or "failed"
    QString stockType;
    QString cityId;
    QMap<QString, double> quantities; // product id -> summed quantity (stock moves)
    qint64 attempts = 0;
    // The request as queued, for readers that need more than the above
    // (the operation a payment is for, a sale's client and lines).
    QVariantMap payload;

    bool isFailed() const;
    bool operator==(const ArgentEnFile&) const = default;
};

} // namespace zerya::models
