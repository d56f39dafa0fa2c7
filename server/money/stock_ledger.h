#pragma once

// The stock books the server keeps for a workspace: one level per product
// and branch ("stockLevels"), one journal line per move ("stockMoves") and
// the share each sales agent holds ("stockAgents"). Every change of stock,
// from a sale, an entry, a count or an allocation, goes through apply(), so
// that a level always equals its starting quantity plus its entries less its
// exits, and the journal explains it.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {
struct CatalogItem;
}

namespace zerya::server {

class CallContext;

struct StockBranch {
    QString id;
    QString name;
};

struct StockProduct {
    QString id;
    QString name;
    QString devise = QStringLiteral("USD");
    QString barcode;
    bool isProduct = true; // a service holds no stock
    double pa = 0;
    double pv = 0;
};

struct StockSettingsNow {
    bool enabled = false;
    bool blockSaleWithoutStock = false;
    QStringList agentEntryProductIds;
    bool entryNeedsApproval = false;
};

struct StockLevelNow {
    bool exists = false;
    double qteInit = 0;
    double entrees = 0;
    double sorties = 0;
    double qte = 0;
};

struct StockMoveSpec {
    QString moveId; // the journal line's document identifier
    QString type;   // "entree", "sortie", "inventaire", "vente", "annulation", "affectation", "retour_affectation"
    StockBranch branch;
    StockProduct product;
    double qte = 0; // for "inventaire", the quantity counted
    std::optional<double> pa;
    std::optional<double> pv;
    QString motif;
    QString invoiceNumber;
    QString operationId;
    QString agentUid; // the agent whose share moves (allocations, an agent's sale)
    QString agentName;
    QString approvedByName;
    // Who recorded it; the caller when empty.
    QString byUid;
    QString byName;
    std::optional<QDateTime> allocatedAt;
    std::optional<QDateTime> receivedAt;
};

// The stock's view of a catalogue article.
StockProduct stockProductOf(const models::CatalogItem& item);

QString stockLevelId(const QString& cityId, const QString& productId);
QString stockAgentId(const QString& cityId, const QString& productId, const QString& uid);

// Quantities compared to the hundredth: counts are entered with two decimals.
bool stockLess(double a, double b);

class StockLedger {
public:
    explicit StockLedger(CallContext& ctx);

    // INVALID_ARGUMENT "Succursale introuvable." when the workspace has no such branch.
    StockBranch branch(const QString& cityId) const;
    // The branch of that name, or none.
    std::optional<StockBranch> branchNamed(const QString& name) const;
    // INVALID_ARGUMENT when the workspace's catalogue has no such article:
    // a product of another workspace is unknown here.
    StockProduct product(const QString& productId) const;
    StockSettingsNow settings() const;

    StockLevelNow level(const QString& cityId, const QString& productId) const;
    double agentHolding(const QString& cityId, const QString& productId, const QString& uid) const;

    // Books the move: level, agent share where the type touches one, and the
    // journal line. Returns the branch's quantity after it.
    double apply(const StockMoveSpec& move);

private:
    CallContext& m_ctx;
};

} // namespace zerya::server
