#pragma once

// What the statement screens show, computed from stock records they fetched:
// the history of one product in one branch with the balance after each move,
// and the history of the stock in one agent's hands. Pure functions: they
// read and write nothing, and round no quantity.

#include "stock/models/stock.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zerya::stock {

struct ProductStatementLine {
    std::optional<QDateTime> at;
    QString label;
    double entree = 0;
    double sortie = 0;
    double solde = 0; // the server's quantity after the move
    QString motif;
    QString par;
    QString client;

    // Client, motif and "par " + author, the empty ones left out, joined by " · ".
    QString detail() const;
    bool operator==(const ProductStatementLine&) const = default;
};

struct ProductStatement {
    QList<ProductStatementLine> lines; // oldest first
    double ouverture = 0;
    double entrees = 0;
    double sorties = 0;

    double cloture() const { return ouverture + entrees - sorties; }
};

struct AgentStatementLine {
    std::optional<QDateTime> at;
    QString productId;
    QString productName;
    QString label;
    double entree = 0;
    double sortie = 0;
    double solde = 0;
    bool operator==(const AgentStatementLine&) const = default;
};

struct SoldeFinal {
    QString productId;
    QString productName;
    double solde = 0;
    bool operator==(const SoldeFinal&) const = default;
};

// Operation id -> a text (the client summary, the seller's name), empty when unknown.
using LookupOperation = std::function<QString(const QString& operationId)>;

// `moves`: one product's moves in one branch, in any order (allocations are
// left out); `ouverture`: its balance before the first of them.
ProductStatement buildProductStatement(const QList<models::StockMove>& moves, const LookupOperation& client,
                                       const LookupOperation& vendeur, double ouverture);

// `moves`: one agent's moves; `detenu`: product id -> what the agent holds
// now. Each product's opening is what it holds minus what its moves add up to.
QList<AgentStatementLine> buildAgentStatement(const QList<models::StockMove>& moves,
                                              const QHash<QString, double>& detenu);
// The agent's label of a move type.
QString agentLabelOf(const models::StockMove& move);
// The last balance of each product, by product name (lower case).
QList<SoldeFinal> soldesFinals(const QList<AgentStatementLine>& lines);

// A quantity without decimals when whole, else with two; a point, no grouping.
QString texteQuantite(double q);
// Every run of characters other than A-Z, a-z and 0-9 becomes one "_".
QString propre(const QString& text);

// The period of a product statement.
enum class PeriodeReleve { semaine, mois, trimestre, tout, plage };

struct BornesReleve {
    std::optional<QDateTime> debut;
    std::optional<QDateTime> fin; // inclusive
};

// `today`: the local date of now. A custom range runs from its first day's
// midnight to the last millisecond of its last day; without a range, or for
// "tout", no bound.
BornesReleve bornesReleve(PeriodeReleve periode, std::optional<QDate> premier, std::optional<QDate> dernier,
                          QDate today);

} // namespace zerya::stock
