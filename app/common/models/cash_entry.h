#pragma once

// One cash book entry: money in and/or out of a branch's drawer, in a
// currency, by payment mode. Entries standing for operations still waiting
// in this device's outbox carry `queued` and the outbox row's id.

#include "base/ordered_map.h"
#include "common/models/centimes.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QVariantMap>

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
    // The period a pay expense settles ("yyyy-MM-dd"), whenever it is paid.
    QString paieDu;
    QString paieAu;
    QString operationIu; // idempotency key of the sale or payment behind it
    QDateTime at;
    bool annule = false;
    bool queued = false; // stands for an operation waiting on this device
    QString queueId;     // that operation's outbox row

    // Missing keys take their defaults ("at" missing: now); a value of the
    // wrong type throws FormatError. An unknown or missing kind is a
    // `depense`; a mode is truncated to an integer.
    static CashEntry fromMap(const QString& id, const QVariantMap& data);
    // What the application writes (texts trimmed); id, approval, operation
    // key, cancellation, time and queue fields are never written here.
    QVariantMap toMap() const;

    bool operator==(const CashEntry&) const = default;
};

// Money of one currency split between the cash drawer (mode 1) and every
// other payment mode. Balances carry outflows as negatives; flows are sums,
// counted in cents.
struct CashBalance {
    double cash = 0;
    double other = 0;

    CashBalance operator+(const CashBalance& b) const
    {
        return {plusCentimes(cash, b.cash), plusCentimes(other, b.other)};
    }
    CashBalance& operator+=(const CashBalance& b) { return *this = *this + b; }
    bool operator==(const CashBalance&) const = default;
};

// Trimmed currency code -> value, in order of first appearance; a blank
// code is never a key.
using CashBalances = OrderedMap<QString, CashBalance>;

// How much came in and went out of a cash book per currency and payment
// mode, with each mode's label. Currencies or modes with nothing recorded
// have no key.
struct CashModeSplit {
    // currency -> (mode code -> sum of positive amounts)
    QMap<QString, QMap<int, double>> entrees;
    QMap<QString, QMap<int, double>> sorties;
    QMap<int, QString> labels;

    // Sums both sides; a label present on both sides takes the right-hand one.
    CashModeSplit operator+(const CashModeSplit& b) const;
    double entree(const QString& devise, int mode) const;
    double sortie(const QString& devise, int mode) const;
    // The codes recorded under the currency on either side, cash (1) first,
    // the others ascending.
    QList<int> modesOf(const QString& devise) const;

    bool operator==(const CashModeSplit&) const = default;
};

// Inflows and outflows per currency, both as positive sums.
struct CashFlows {
    CashBalances entrees;
    CashBalances sorties;
};

CashBalances cashBalances(const QList<CashEntry>& entries);
CashFlows cashFlows(const QList<CashEntry>& entries);
CashModeSplit cashSplitByMode(const QList<CashEntry>& entries);
// Adds every currency of `add` into `into`.
void addBalances(CashBalances& into, const CashBalances& add);

} // namespace zerya::models
