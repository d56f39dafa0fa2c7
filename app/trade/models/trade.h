#pragma once

// Purchase orders and proformas: priced lists of catalogue articles kept
// under the workspace, and the suppliers' address book. Plain values; the
// screens build new ones instead of changing them.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace zerya::models {

enum class TradeDocType { po, proforma };

// What depends on the kind of document.
struct TradeDocKind {
    QString label;      // "Bon de commande", "Facture proforma"
    QString collection; // under the workspace
    QString prefix;     // of the number
    QString folder;     // of the stored PDF
    QString docType;    // given to the e-mail function
};
const TradeDocKind& tradeKind(TradeDocType type);
// The screens' parameter "kind": "purchase_order" (or "po") and "proforma".
std::optional<TradeDocType> tradeTypeFromParam(const QString& kind);

struct TradeLine {
    QString productId;
    QString name;
    QString barcode;
    QString devise = QStringLiteral("USD");
    double price = 0;
    double qte = 1;

    static TradeLine fromMap(const QVariantMap& map);
    // With the line's "total".
    QVariantMap toMap() const;
    // price × qte to the cent, as printed: a unit price may hold more digits.
    double total() const;
};

// Amounts per currency, in the order the currencies first occur.
using TradeTotals = QList<std::pair<QString, double>>;

struct TradeDoc {
    QString id;
    TradeDocType type = TradeDocType::po;
    QString number;
    QString iu;
    QString partyName;
    QString partyPhone;
    QString partyEmail;
    QString partyAddress;
    QString supplierId;
    QString conversationId;
    QList<TradeLine> lines;
    QString note;
    std::optional<QDateTime> validUntil;
    QString byUid;
    QString byName;
    QString pdfUrl;
    QString sentChannel;
    std::optional<QDateTime> sentAt;
    QDateTime createdAt;

    // The type comes from the collection read. Totals are recomputed.
    static TradeDoc fromMap(const QString& id, const QVariantMap& map, TradeDocType type);
    // The stored map, without "createdAt" and "sentAt"; texts of the party
    // and the note trimmed.
    QVariantMap toMap() const;
    TradeTotals totals() const;
};

struct Supplier {
    QString id;
    QString name;
    QString phone;
    QString email;
    QString address;
    QString note;

    static Supplier fromMap(const QString& id, const QVariantMap& map);
    // Each text trimmed; no "createdAt".
    QVariantMap toMap() const;
};

// "BC" or "PF" then the Unix time in whole seconds: the numbers drawn before
// devices kept a counter (TradeRepository::newNumber draws today's).
QString tradeNumber(TradeDocType type, const QDateTime& now);

} // namespace zerya::models
