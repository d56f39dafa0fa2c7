#pragma once

// One cash book entry: money in and/or out of a branch's drawer, in a
// currency, by payment mode. Entries standing for operations still waiting
// in this device's outbox carry `queued` and the outbox row's id.

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace zerya::models {

enum class CashKind { vente, entree, depense, change, annulation };

// Stored by name; anything unknown (or missing) is a `depense`.
CashKind fromText(QStringView text, CashKind fallback);
QString toText(CashKind kind);
// "Vente", "Entrée", "Dépense", "Change", "Annulation".
QString label(CashKind kind);

// An expense category's nature as stored: "investissement" only for exactly
// that text, anything else a "charge" (only charges reduce the profit).
QString natureDepense(const QString& nature);

struct CashEntry {
    QString id;
    CashKind kind = CashKind::depense;
    QString city;
    QString label;
    QString category;
    QString beneficiary;
    QString motif;
    QString pieceNumber;
    QString approvedByName;
    double amountIn = 0;
    QString deviseIn;
    double amountOut = 0;
    QString deviseOut;
    double rate = 0;
    int mode = 1;
    QString modeLabel = QStringLiteral("Cash");
    QString byUid;
    QString byName;
    QString operationId;
    QString paieUid;
    QString paieNature;
    QString operationIu; // idempotency key of the sale or payment behind it
    QDateTime at;
    bool annule = false;
    bool queued = false; // stands for an operation waiting on this device
    QString queueId;     // that operation's outbox row

    bool operator==(const CashEntry&) const = default;
};

} // namespace zerya::models
