// Inventories: a branch's stock frozen at opening, one line per product;
// the counters write their counts straight into the lines (the rules let
// them touch only those fields), then the validation books the counts into
// the stock, batch after batch, or the inventory is abandoned.

#include "server/functions.h"

#include "base/values.h"
#include "common/models/catalog_item.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/money/stock_ledger.h"

#include <QHash>
#include <QMap>
#include <QUuid>

namespace zerya::server {

using cloud::FieldValue;
using namespace zerya::values;

namespace {

const QString kInvEnCours = QStringLiteral("en_cours");
const QString kInvValide = QStringLiteral("valide");
const QString kInvAnnule = QStringLiteral("annule");
const QString kInvZero = QStringLiteral("zero");
const QString kInvIgnorer = QStringLiteral("ignorer");

// Lines booked by one validation call: each one is a level, a journal line
// and the line itself, so a batch stays a modest commit however large the sheet.
constexpr int kInventoryBatch = 200;
constexpr int kInventoryLabelMax = 200;

// A count replaces a branch's stock as a whole: the same people as the
// app offers it to, administrators and managers of every branch's stock.
void inventoryRequireManager(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cet inventaire appartient à une autre entreprise."));
    if (ctx.caller().isAdmin())
        return;
    if (!ctx.holds(QStringLiteral("canManageStockAll")))
        throw HttpsError::permissionDenied(QStringLiteral("Les inventaires sont réservés aux administrateurs et aux "
                                                          "gestionnaires du stock de toutes les succursales."));
}

QString inventoryPath(CallContext& ctx, const QString& id)
{
    return ctx.tenantPath(QStringLiteral("/inventories/") + id);
}

struct InventoryNow {
    QString id;
    QString path;
    QVariantMap data;
    QString status;
};

InventoryNow inventoryFetch(CallContext& ctx)
{
    InventoryNow inv;
    inv.id = args::documentId(ctx.data(), QStringLiteral("inventoryId"), QStringLiteral("L'inventaire"));
    inv.path = inventoryPath(ctx, inv.id);
    const std::optional<QVariantMap> stored = ctx.tx().get(inv.path);
    if (!stored)
        throw HttpsError::notFound(QStringLiteral("Cet inventaire n'existe pas."));
    inv.data = *stored;
    inv.status = text(inv.data, QStringLiteral("status"));
    return inv;
}

// The workspace's catalogue by id; an unreadable article is left out
// rather than blocking every inventory.
QHash<QString, StockProduct> inventoryCatalogue(CallContext& ctx)
{
    QHash<QString, StockProduct> out;
    for (const cloud::local::StoredDoc& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/catalog")))) {
        try {
            out.insert(doc.id, stockProductOf(models::CatalogItem::fromMap(doc.id, doc.data)));
        } catch (const std::exception&) {
        }
    }
    return out;
}

QVariantMap inventoryLine(const StockProduct& p, double theorique)
{
    return QVariantMap{{QStringLiteral("productId"), p.id},
                       {QStringLiteral("name"), p.name},
                       {QStringLiteral("barcode"), p.barcode},
                       {QStringLiteral("devise"), p.devise},
                       {QStringLiteral("theorique"), theorique}};
}

// Opening ---------------------------------------------------------------------------------

QVariant inventoryOpen(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString cityId = args::documentId(data, QStringLiteral("cityId"), QStringLiteral("La succursale"));
    const QString label = args::optionalText(data, QStringLiteral("label")).left(kInventoryLabelMax);
    const QString scope = args::optionalText(data, QStringLiteral("scope"));
    if (!scope.isEmpty() && scope != u"catalogue")
        throw HttpsError::invalidArgument(QStringLiteral("Ce choix de références à compter est inconnu."));
    const bool wholeCatalogue = !scope.isEmpty();

    StockLedger ledger(ctx);
    const StockBranch branch = ledger.branch(cityId);
    if (!ledger.settings().enabled)
        throw HttpsError::failedPrecondition(
            QStringLiteral("La gestion du stock est désactivée : activez-la dans les réglages du stock."));

    // Two open counts of one branch would each restart its stock from their
    // own photo, the later validation silently undoing the earlier one.
    cloud::QuerySpec open;
    open.collectionPath = ctx.tenantPath(QStringLiteral("/inventories"));
    open.filters.append({QStringLiteral("cityId"), cloud::FilterOp::Equal, cityId});
    open.filters.append({QStringLiteral("status"), cloud::FilterOp::Equal, kInvEnCours});
    open.limit = 1;
    if (!ctx.tx().query(open).isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Un inventaire est déjà en cours pour cette succursale : "
                                                            "validez-le ou abandonnez-le avant d'en ouvrir un autre."));

    const QHash<QString, StockProduct> catalogue = inventoryCatalogue(ctx);
    QMap<QString, QVariantMap> lines; // by product id, as the sheet is paged
    cloud::QuerySpec levels;
    levels.collectionPath = ctx.tenantPath(QStringLiteral("/stockLevels"));
    levels.filters.append({QStringLiteral("cityId"), cloud::FilterOp::Equal, cityId});
    for (const cloud::local::StoredDoc& doc : ctx.tx().query(levels)) {
        const QString productId = text(doc.data, QStringLiteral("productId"));
        if (productId.isEmpty() || productId.contains(QLatin1Char('/')))
            continue;
        StockProduct product;
        if (const auto it = catalogue.constFind(productId); it != catalogue.constEnd()) {
            product = *it;
        } else {
            // Gone from the catalogue but still on the shelves: it can be counted out.
            product.id = productId;
            product.name = text(doc.data, QStringLiteral("productName")).trimmed();
            product.barcode = text(doc.data, QStringLiteral("barcode"));
            product.devise = currency(doc.data, QStringLiteral("devise"));
        }
        if (!product.isProduct)
            continue;
        lines.insert(productId, inventoryLine(product, number(doc.data, QStringLiteral("qte"))));
    }
    if (wholeCatalogue) {
        for (const StockProduct& product : catalogue)
            if (product.isProduct && !lines.contains(product.id))
                lines.insert(product.id, inventoryLine(product, 0));
    }

    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    const QString path = inventoryPath(ctx, id);
    ctx.tx().set(path, QVariantMap{{QStringLiteral("label"), label},
                                   {QStringLiteral("cityId"), branch.id},
                                   {QStringLiteral("cityName"), branch.name},
                                   {QStringLiteral("status"), kInvEnCours},
                                   {QStringLiteral("lignes"), qint64(lines.size())},
                                   {QStringLiteral("appliquees"), qint64(0)},
                                   {QStringLiteral("byUid"), ctx.caller().uid},
                                   {QStringLiteral("byName"), ctx.callerName()},
                                   {QStringLiteral("at"), FieldValue::serverTimestamp()}});
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        ctx.tx().set(path + QStringLiteral("/lines/") + it.key(), it.value());
    return QVariantMap{{QStringLiteral("inventoryId"), id}};
}

// Validation ------------------------------------------------------------------------------

// The count as the counters left it; anything but a quantity is no count.
std::optional<double> inventoryCount(const QVariantMap& line)
{
    const QVariant v = line.value(QStringLiteral("compte"));
    if (!isNumberType(v.typeId()) || v.toDouble() < 0)
        return std::nullopt;
    return v.toDouble();
}

// One batch, in product order after the last line handled: the position is
// kept with the batch's writes, so a call repeated after a lost answer
// takes the next lines and never books one twice. A counted line becomes
// the branch's quantity as it stands, whatever moved since the opening:
// the count is what is on the shelves.
QVariant inventoryValidate(CallContext& ctx)
{
    const QString mode = args::requiredText(ctx.data(), QStringLiteral("nonComptees"),
                                            QStringLiteral("Le sort des références non comptées"));
    if (mode != kInvZero && mode != kInvIgnorer)
        throw HttpsError::invalidArgument(QStringLiteral(
            "Choisissez de mettre à zéro ou de laisser telles quelles les références non comptées."));
    const InventoryNow inv = inventoryFetch(ctx);
    if (inv.status == kInvValide)
        throw HttpsError::failedPrecondition(QStringLiteral("Cet inventaire est déjà validé."));
    if (inv.status == kInvAnnule)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Cet inventaire a été abandonné : il ne peut plus être validé."));
    const QString cursor = text(inv.data, QStringLiteral("curseur"));
    const QString chosen = text(inv.data, QStringLiteral("nonComptees"));
    // A sheet half zeroed and half left alone would make its banner lie.
    if (!cursor.isEmpty() && !chosen.isEmpty() && chosen != mode)
        throw HttpsError::failedPrecondition(
            chosen == kInvZero
                ? QStringLiteral("Cette validation a commencé en mettant à zéro les références non comptées : "
                                 "reprenez-la avec le même choix.")
                : QStringLiteral("Cette validation a commencé en laissant telles quelles les références non "
                                 "comptées : reprenez-la avec le même choix."));

    const QString cityId = text(inv.data, QStringLiteral("cityId"));
    StockBranch branch{cityId, text(inv.data, QStringLiteral("cityName"))};
    if (!cityId.isEmpty() && !cityId.contains(QLatin1Char('/')))
        if (const std::optional<QVariantMap> city = ctx.tx().get(ctx.tenantPath(QStringLiteral("/cities/") + cityId)))
            branch.name = text(*city, QStringLiteral("name")).trimmed();
    QString motif = text(inv.data, QStringLiteral("label")).trimmed();
    if (motif.isEmpty())
        motif = QStringLiteral("Inventaire ") + branch.name;

    cloud::QuerySpec batch;
    batch.collectionPath = inv.path + QStringLiteral("/lines");
    batch.orders.append({cloud::kDocumentIdField, false});
    if (!cursor.isEmpty())
        batch.start = cloud::Bound{QVariantList{cursor}, false};
    batch.limit = kInventoryBatch + 1; // one more tells whether lines remain
    QList<cloud::local::StoredDoc> docs = ctx.tx().query(batch);
    const bool done = docs.size() <= kInventoryBatch;
    if (!done)
        docs.removeLast();

    StockLedger ledger(ctx);
    qint64 applied = 0;
    qint64 ignored = 0;
    for (const cloud::local::StoredDoc& doc : docs) {
        const QVariantMap& line = doc.data;
        if (flag(line, QStringLiteral("applique")) || flag(line, QStringLiteral("ignoree")))
            continue;
        const std::optional<double> count = inventoryCount(line);
        if (!count && mode == kInvIgnorer) {
            ctx.tx().update(doc.path, {{QStringLiteral("ignoree"), true}});
            ++ignored;
            continue;
        }
        const QString moveId = QStringLiteral("inventaire~") + inv.id + QStringLiteral("~") + doc.id;
        if (!ctx.tx().exists(ctx.tenantPath(QStringLiteral("/stockMoves/") + moveId))) {
            StockProduct product;
            const std::optional<QVariantMap> item = ctx.tx().get(ctx.tenantPath(QStringLiteral("/catalog/") + doc.id));
            bool known = false;
            if (item) {
                try {
                    product = stockProductOf(models::CatalogItem::fromMap(doc.id, *item));
                    known = true;
                } catch (const std::exception&) {
                }
            }
            if (!known) {
                product.id = doc.id;
                product.name = text(line, QStringLiteral("name"));
                product.barcode = text(line, QStringLiteral("barcode"));
                product.devise = currency(line, QStringLiteral("devise"));
            }
            StockMoveSpec move;
            move.moveId = moveId;
            move.type = QStringLiteral("inventaire");
            move.branch = branch;
            move.product = product;
            move.qte = count.value_or(0);
            move.motif = motif;
            ledger.apply(move);
        }
        ctx.tx().update(doc.path, {{QStringLiteral("applique"), true}});
        ++applied;
    }

    QVariantMap fields{{QStringLiteral("appliquees"), FieldValue::increment(applied)},
                       {QStringLiteral("ignorees"), FieldValue::increment(ignored)},
                       {QStringLiteral("nonComptees"), mode}};
    if (!docs.isEmpty())
        fields.insert(QStringLiteral("curseur"), docs.last().id);
    if (done) {
        fields.insert(QStringLiteral("status"), kInvValide);
        fields.insert(QStringLiteral("validatedByUid"), ctx.caller().uid);
        fields.insert(QStringLiteral("validatedByName"), ctx.callerName());
        fields.insert(QStringLiteral("validatedAt"), FieldValue::serverTimestamp());
    }
    ctx.tx().update(inv.path, fields);
    return QVariantMap{{QStringLiteral("applique"), applied},
                       {QStringLiteral("ignorees"), ignored},
                       {QStringLiteral("done"), done}};
}

// Cancellation ----------------------------------------------------------------------------

QVariant inventoryCancel(CallContext& ctx)
{
    const InventoryNow inv = inventoryFetch(ctx);
    const QVariantMap answer{{QStringLiteral("inventoryId"), inv.id}, {QStringLiteral("status"), kInvAnnule}};
    if (inv.status == kInvAnnule)
        return answer; // a repeated request: already done
    if (inv.status == kInvValide)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Cet inventaire est déjà validé : il ne peut plus être abandonné."));
    // Abandoned means the stock did not move; once a line is booked it has.
    if (integer(inv.data, QStringLiteral("appliquees")) > 0)
        throw HttpsError::failedPrecondition(QStringLiteral(
            "La validation de cet inventaire a commencé et une partie du stock a déjà été mise à jour : "
            "terminez-la plutôt que de l'abandonner."));
    ctx.tx().update(inv.path, {{QStringLiteral("status"), kInvAnnule},
                               {QStringLiteral("cancelledByUid"), ctx.caller().uid},
                               {QStringLiteral("cancelledByName"), ctx.callerName()},
                               {QStringLiteral("cancelledAt"), FieldValue::serverTimestamp()}});
    return answer;
}

} // namespace

void addInventoryFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("inventoryOpen"), inventoryOpen, Access::by(inventoryRequireManager));
    table.add(QStringLiteral("inventoryValidate"), inventoryValidate, Access::by(inventoryRequireManager));
    table.add(QStringLiteral("inventoryCancel"), inventoryCancel, Access::by(inventoryRequireManager));
}

} // namespace zerya::server
