#pragma once

// The records of the stock module. The server writes every stock document
// ("stockLevels", "stockMoves", "stockAgents", "stockHandovers",
// "stockPendingEntries"); the application only reads them, and writes the
// settings ("automations/stock") itself. Records are read strictly: a key
// holding a value of the wrong type makes the read fail (FormatError); a
// missing text is empty, a missing number 0, a missing date none.

#include "base/errors.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The failure of a stock or inventory request; its French message is shown
// as it is.
class StockException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// The stock of one product in one branch.
struct StockLevel {
    QString productId;
    QString productName;
    QString devise = QStringLiteral("USD");
    double qteInit = 0;
    double entrees = 0;
    double sorties = 0;
    double qte = 0; // negative when sales went through without stock

    static StockLevel fromMap(const QVariantMap& data);
    bool operator==(const StockLevel&) const = default;
};

// One line of the journal of moves.
struct StockMove {
    QString id;
    QString type; // "entree", "sortie", "inventaire", "vente", "annulation", "affectation", "retour_affectation"
    QString cityName;
    QString productId;
    QString productName;
    double qte = 0; // for a count, the quantity counted
    double newQte = 0;
    QString motif;
    QString invoiceNumber;
    QString agentName;
    QString byName;
    QString approvedByName;
    QString operationId;
    bool crmSynced = false;
    QString crmError;
    std::optional<QDateTime> at;
    std::optional<QDateTime> allocatedAt;
    std::optional<QDateTime> receivedAt;

    static StockMove fromMap(const QString& id, const QVariantMap& data);
    // The French name of the type; an unknown type is its own label.
    QString typeLabel() const;
    bool operator==(const StockMove&) const = default;
};

// What one agent holds of one product in one branch.
struct AgentStock {
    QString uid;
    QString userName;
    QString cityName;
    QString productId;
    QString productName;
    double qte = 0;
    double entrees = 0;
    double sorties = 0;

    static AgentStock fromMap(const QVariantMap& data);
    bool operator==(const AgentStock&) const = default;
};

// Stock handed to an agent who has not confirmed it yet.
struct StockHandover {
    QString id;
    QString status = QStringLiteral("pending");
    QString cityName;
    QString productName;
    double qte = 0;
    QString agentName;
    QString motif;
    QString byName;
    std::optional<QDateTime> at;

    static StockHandover fromMap(const QString& id, const QVariantMap& data);
    // Product, agent, author, branch and motif, lower case, one space apart.
    QString searchIndex() const;
    bool operator==(const StockHandover&) const = default;
};

struct PendingStockLine {
    QString name;
    double qte = 0;

    static PendingStockLine fromMap(const QVariantMap& data);
    bool operator==(const PendingStockLine&) const = default;
};

// A stock manager's entry waiting for an administrator's approval.
struct PendingStockEntry {
    QString id;
    QString status = QStringLiteral("pending"); // "pending", "approving", "approved" or "rejected"
    QString cityName;
    QString motif;
    QString invoiceNumber;
    QList<PendingStockLine> lines; // the stored list's maps, in order
    QString byName;
    QString reviewedByName;
    QString reviewReason;
    std::optional<QDateTime> at;

    static PendingStockEntry fromMap(const QString& id, const QVariantMap& data);
    bool operator==(const PendingStockEntry&) const = default;
};

struct StockSettings {
    bool enabled = false;
    bool blockSaleWithoutStock = false;
    // Products a stock manager may enter in his home branch; empty: only
    // administrators enter stock.
    QStringList agentEntryProductIds;
    bool entryNeedsApproval = false;

    // No document (an empty map): the defaults.
    static StockSettings fromMap(const QVariantMap& data);
    bool allowsEntryOf(const QString& productId) const;
    QVariantMap toMap() const;
    bool operator==(const StockSettings&) const = default;
};

// The client and the seller of the sale behind a move, from its operation.
struct StockSaleParty {
    QString name;
    QString phone;
    QString userName;

    static StockSaleParty fromMap(const QVariantMap& data);
    // Name and phone, the empty ones left out, joined by " · ".
    QString resume() const;
    bool operator==(const StockSaleParty&) const = default;
};

struct StockAuditEcart {
    QString cityName;
    QString productId;
    QString productName;
    QString raison;
    double compteur = 0; // what the level holds
    double journal = 0;  // what the journal adds up to
    double ecart = 0;

    static StockAuditEcart fromMap(const QVariantMap& data);
    bool operator==(const StockAuditEcart&) const = default;
};

struct StockAuditResult {
    int controles = 0;
    int sansJournal = 0;
    QList<StockAuditEcart> ecarts;

    static StockAuditResult fromMap(const QVariantMap& reply);
    bool operator==(const StockAuditResult&) const = default;
};

// One line of a request to move stock.
struct StockMoveLine {
    QString productId;
    double qte = 0;
    std::optional<double> pa;
    std::optional<double> pv;

    // productId, qte, then pa and pv only when given.
    QVariantMap toMap() const;
    bool operator==(const StockMoveLine&) const = default;
};

struct StockMoveResult {
    bool crmSynced = false;
    bool pending = false;
    QString crmDetail;

    bool operator==(const StockMoveResult&) const = default;
};

} // namespace zerya::models
