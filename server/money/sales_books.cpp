/*
 * Turns a recorded operation into stock moves and, later, into the moves that undo them. Booking
 * first folds the operation's lines into one quantity per product, then finds the branch, checks
 * the levels when the settings ask for it, and only then applies the moves. The two directions are
 * tied by what booking leaves behind: the operation's "stockBooked" and "stockMoveCount" fields,
 * and move ids built from the operation id and an index. The return reads the stored moves through
 * those ids rather than the operation's lines. Reads and writes go through the call's transaction
 * or a ledger built on the same call.
 */
#include "server/money/sales_books.h"

#include "server/call_context.h"
#include "server/money/stock_ledger.h"

#include "base/values.h"
#include "platform/cloud/cloud_value.h"

#include <QHash>

namespace zerya::server {

using namespace zerya::values;

namespace {

struct SalesStockLine {
    StockProduct product;
    double qte = 0;
};

QString salesQty(double q)
{
    const qint64 whole = qint64(q);
    return double(whole) == q ? QString::number(whole) : QString::number(q, 'f', 2);
}

// The branch whose stock an operation moves: the one registration chose, else
// the branch the operation is filed under.
std::optional<StockBranch> salesBranchOf(StockLedger& ledger, const QVariantMap& operation)
{
    // A stored id wins without a lookup in the ledger; "city" then only supplies the name shown in
    // messages and passed with the moves.
    if (const QString id = text(operation, QStringLiteral("stockCityId")); !id.isEmpty())
        return StockBranch{id, text(operation, QStringLiteral("city"))};
    if (auto named = ledger.branchNamed(text(operation, QStringLiteral("city"))))
        return named;
    return std::nullopt;
}

} // namespace

QVariantMap bookOperationStock(CallContext& ctx, const QString& operationId, const QVariantMap& operation)
{
    // An operation already booked yields no fields, so calling again at a later step takes nothing
    // twice.
    if (flag(operation, QStringLiteral("stockBooked")))
        return {};
    // An operation without a kind is treated like a demo: neither moves stock.
    if (text(operation, QStringLiteral("kind")) == u"demo" || text(operation, QStringLiteral("kind")).isEmpty())
        return {};
    StockLedger ledger(ctx);
    const StockSettingsNow settings = ledger.settings();
    if (!settings.enabled)
        return {};

    // One quantity per product, in the order of the lines.
    QList<SalesStockLine> wanted;
    // Maps a product id to its index in `wanted`, so that a repeated product adds to its first
    // entry while the list keeps the order of the lines.
    QHash<QString, qsizetype> at;
    for (const QVariant& raw : list(operation, QStringLiteral("lines"))) {
        const QVariantMap line = asMap(raw);
        const QString productId = text(line, QStringLiteral("productId"));
        if (productId.isEmpty())
            continue;
        // An article since removed from the catalogue no longer has a stock.
        StockProduct product;
        try {
            product = ledger.product(productId);
        } catch (const HttpsError&) {
            continue;
        }
        if (!product.isProduct)
            continue;
        const double qte = number(line, QStringLiteral("qte"));
        if (qte <= 0)
            continue;
        // Lines of 2 A, 1 B and 3 A become 5 A and 1 B. The level check below then compares 5 with
        // the stock of A, where 2 and 3 checked apart could both pass against a stock of 4.
        if (const auto found = at.constFind(productId); found != at.cend()) {
            wanted[*found].qte += qte;
        } else {
            at.insert(productId, wanted.size());
            wanted.append({product, qte});
        }
    }
    if (wanted.isEmpty())
        return {};

    // The branch is looked for only once some product needs stock, so an operation without any is
    // never refused for lack of a branch.
    const std::optional<StockBranch> branch = salesBranchOf(ledger, operation);
    if (!branch) {
        if (settings.blockSaleWithoutStock)
            throw HttpsError::failedPrecondition(
                QStringLiteral("Aucune succursale pour cette vente : son stock ne peut pas être décompté."));
        // Nothing is marked here, so the operation still counts as unbooked and a later call may
        // book it.
        return {};
    }

    // One transaction reads and takes the stock: of two sales of the last
    // unit, the second finds none left.
    if (settings.blockSaleWithoutStock) {
        // Each product is checked before the first move is applied: a shortage on the last one
        // throws with no move made for the others.
        for (const SalesStockLine& line : wanted) {
            const double available = ledger.level(branch->id, line.product.id).qte;
            if (stockLess(available, line.qte))
                throw HttpsError::failedPrecondition(
                    QStringLiteral("Stock insuffisant pour « %1 » à %2 : %3 disponible%4, %5 demandé%6.")
                        .arg(line.product.name, branch->name, salesQty(std::max(available, 0.0)),
                             available > 1 ? QStringLiteral("s") : QString(), salesQty(line.qte),
                             line.qte > 1 ? QStringLiteral("s") : QString()));
        }
    }

    const QString invoiceNumber = text(operation, QStringLiteral("invoiceNumber"));
    const QString seller = text(operation, QStringLiteral("userUid"));
    int index = 0;
    for (const SalesStockLine& line : wanted) {
        StockMoveSpec move;
        // The index runs over `wanted`, not over the operation's lines: operation "X" with two
        // products gives "X-v0" and "X-v1". returnOperationStock rebuilds these ids, so both
        // places must change together.
        move.moveId = operationId + QStringLiteral("-v") + QString::number(index++);
        move.type = QStringLiteral("vente");
        move.branch = *branch;
        move.product = line.product;
        move.qte = line.qte;
        move.invoiceNumber = invoiceNumber;
        move.operationId = operationId;
        // What the seller holds of the product goes out of his hands first.
        if (!seller.isEmpty() && !stockLess(ledger.agentHolding(branch->id, line.product.id, seller), line.qte))
            move.agentUid = seller;
        ledger.apply(move);
    }
    // The count is that of the moves, which can be lower than that of the lines, and it bounds the
    // loop of the return. The fields are also handed back, since the caller's `operation` map is
    // not changed here.
    const QVariantMap fields{{QStringLiteral("stockBooked"), true},
                             {QStringLiteral("stockCityId"), branch->id},
                             {QStringLiteral("stockMoveCount"), qint64(wanted.size())}};
    ctx.tx().update(ctx.tenantPath(QStringLiteral("/operations/") + operationId), fields);
    return fields;
}

// Walks the ids from "-v0" up to the stored count and applies one opposite move for each sale move
// found. The operation's own fields stay untouched, so repeated calls are stopped by the existing
// "-a" moves, not by "stockBooked".
void returnOperationStock(CallContext& ctx, const QString& operationId, const QVariantMap& operation)
{
    if (!flag(operation, QStringLiteral("stockBooked")))
        return;
    StockLedger ledger(ctx);
    const qint64 count = integer(operation, QStringLiteral("stockMoveCount"));
    for (qint64 i = 0; i < count; ++i) {
        const QString soldId = operationId + QStringLiteral("-v") + QString::number(i);
        const std::optional<QVariantMap> sold = ctx.tx().get(ctx.tenantPath(QStringLiteral("/stockMoves/") + soldId));
        if (!sold || text(*sold, QStringLiteral("type")) != u"vente")
            continue;
        StockMoveSpec move;
        move.moveId = operationId + QStringLiteral("-a") + QString::number(i);
        // The return keeps the index of its sale, "X-v1" being undone by "X-a1". Finding that id
        // means this product was already given back, and the loop goes on with the others.
        if (ctx.tx().exists(ctx.tenantPath(QStringLiteral("/stockMoves/") + move.moveId)))
            continue;
        move.type = QStringLiteral("annulation");
        // Branch, product, currency and quantity come from the stored sale move, so the return
        // matches what was taken even if the operation's lines or the catalogue have changed
        // since.
        move.branch = StockBranch{text(*sold, QStringLiteral("cityId")), text(*sold, QStringLiteral("cityName"))};
        move.product.id = text(*sold, QStringLiteral("productId"));
        move.product.name = text(*sold, QStringLiteral("productName"));
        move.product.devise = currency(*sold, QStringLiteral("devise"));
        // The barcode is read from the branch's stock level for this product; without such a
        // document it keeps its default.
        if (const std::optional<QVariantMap> level = ctx.tx().get(
                ctx.tenantPath(QStringLiteral("/stockLevels/") + stockLevelId(move.branch.id, move.product.id))))
            move.product.barcode = text(*level, QStringLiteral("barcode"));
        move.qte = number(*sold, QStringLiteral("qte"));
        // The agent recorded on the sale is carried over, empty when the sale named none, so that
        // both moves concern the same holder.
        move.agentUid = text(*sold, QStringLiteral("agentUid"));
        move.agentName = text(*sold, QStringLiteral("agentName"));
        move.invoiceNumber = text(*sold, QStringLiteral("invoiceNumber"));
        move.operationId = operationId;
        move.motif = QStringLiteral("Encaissement supprimé");
        ledger.apply(move);
    }
}

} // namespace zerya::server
