/*
 * Books stock moves in the transaction carried by the CallContext, so a level, an agent's share
 * and the journal line are written through the same transaction. A caller first resolves ids with
 * branch() and product(), may check settings(), level() or agentHolding(), then hands a filled
 * StockMoveSpec to apply(). The lookups only read; apply() is the sole writer here and does not
 * commit. The two id functions name the documents for both reading and writing, so their format
 * ties the lookups to apply().
 */
#include "server/money/stock_ledger.h"

#include "server/call_context.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/catalog_item.h"
#include "platform/cloud/cloud_value.h"

#include <cmath>

namespace zerya::server {

using cloud::FieldValue;
using namespace zerya::values;

namespace {

// Ids may hold "_" and "-": a character no id the app makes contains keeps
// two pairs from naming one document.
const QString kStockIdJoin = QStringLiteral("~");

// Rounds to the hundredth, halves away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
// Used on what is stored, so that sums of doubles do not build up stray digits.
double stockRounded(double q)
{
    return std::round(q * 100.0) / 100.0;
}

// Gives the first of the three fields that is not blank once trimmed, so a display name of spaces
// falls through to the next field. An empty uid, an unknown user or one with no usable field gives
// an empty string, never an error.
QString stockUserName(CallContext& ctx, const QString& uid)
{
    if (uid.isEmpty())
        return {};
    const std::optional<QVariantMap> user = ctx.tx().get(ctx.tenantPath(QStringLiteral("/users/") + uid));
    if (!user)
        return {};
    for (const char* key : {"displayName", "name", "email"})
        if (const QString n = text(*user, QString::fromLatin1(key)).trimmed(); !n.isEmpty())
            return n;
    return {};
}

} // namespace

// Shared by level() and apply(). With "_" as the joint, "a_b" and "c" would give the same name as
// "a" and "b_c"; here they give "a_b~c" and "a~b_c". Changing the format would cut the code off
// from the levels already stored.
QString stockLevelId(const QString& cityId, const QString& productId)
{
    return cityId + kStockIdJoin + productId;
}

QString stockAgentId(const QString& cityId, const QString& productId, const QString& uid)
{
    return cityId + kStockIdJoin + productId + kStockIdJoin + uid;
}

// Compares whole hundredths, so binary noise decides nothing: 0.1 + 0.2 against 0.3 is 30 against
// 30, hence not less, while 1.99 against 2 is 199 against 200, hence less.
bool stockLess(double a, double b)
{
    return std::llround(a * 100.0) < std::llround(b * 100.0);
}

StockProduct stockProductOf(const models::CatalogItem& item)
{
    StockProduct out;
    out.id = item.id;
    out.name = item.name.trimmed();
    // An article without a currency is booked in USD, the same default as the struct's.
    out.devise = item.devise.isEmpty() ? QStringLiteral("USD") : item.devise;
    out.barcode = item.barcode;
    out.isProduct = item.isProduct();
    out.pa = item.pa;
    out.pv = item.pv;
    return out;
}

StockLedger::StockLedger(CallContext& ctx)
    : m_ctx(ctx)
{
}

StockBranch StockLedger::branch(const QString& cityId) const
{
    // The id is appended to a document path, so a "/" in it would address another depth of the
    // tree; it is refused before any read.
    if (cityId.isEmpty() || cityId.contains(QLatin1Char('/')))
        throw HttpsError::invalidArgument(QStringLiteral("Choisissez la succursale."));
    const std::optional<QVariantMap> city = m_ctx.tx().get(m_ctx.tenantPath(QStringLiteral("/cities/") + cityId));
    if (!city)
        throw HttpsError::invalidArgument(QStringLiteral("Succursale introuvable."));
    return StockBranch{cityId, text(*city, QStringLiteral("name")).trimmed()};
}

std::optional<StockBranch> StockLedger::branchNamed(const QString& name) const
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    cloud::QuerySpec spec;
    spec.collectionPath = m_ctx.tenantPath(QStringLiteral("/cities"));
    // Only the wanted name is trimmed; the store then compares it for equality. With a limit of
    // one, branches sharing a name yield a single one of them, in no requested order.
    spec.filters.append(cloud::Filter{QStringLiteral("name"), cloud::FilterOp::Equal, wanted});
    spec.limit = 1;
    const QList<cloud::local::StoredDoc> found = m_ctx.tx().query(spec);
    if (found.isEmpty())
        return std::nullopt;
    return StockBranch{found.first().id, wanted};
}

StockProduct StockLedger::product(const QString& productId) const
{
    if (productId.isEmpty() || productId.contains(QLatin1Char('/')))
        throw HttpsError::invalidArgument(QStringLiteral("Choisissez le produit."));
    const std::optional<QVariantMap> stored =
        m_ctx.tx().get(m_ctx.tenantPath(QStringLiteral("/catalog/") + productId));
    if (!stored)
        throw HttpsError::invalidArgument(QStringLiteral("Ce produit n'est pas au catalogue de l'entreprise."));
    models::CatalogItem item;
    try {
        // fromMap may throw on a malformed record. The caller then gets a failed precondition,
        // which tells a damaged article apart from an unknown id. Services are returned too, so
        // isProduct is left for the caller to test.
        item = models::CatalogItem::fromMap(productId, *stored);
    } catch (const std::exception&) {
        throw HttpsError::failedPrecondition(QStringLiteral("La fiche de ce produit est illisible."));
    }
    return stockProductOf(item);
}

StockSettingsNow StockLedger::settings() const
{
    StockSettingsNow out;
    const std::optional<QVariantMap> stored = m_ctx.tx().get(m_ctx.tenantPath(QStringLiteral("/automations/stock")));
    // A workspace that never saved these settings gets the struct's defaults: all switches off and
    // no product open to agent entries.
    if (!stored)
        return out;
    out.enabled = flag(*stored, QStringLiteral("enabled"));
    out.blockSaleWithoutStock = flag(*stored, QStringLiteral("blockSaleWithoutStock"));
    out.entryNeedsApproval = flag(*stored, QStringLiteral("entryNeedsApproval"));
    for (const QVariant& id : list(*stored, QStringLiteral("agentEntryProductIds")))
        out.agentEntryProductIds << id.toString();
    return out;
}

StockLevelNow StockLedger::level(const QString& cityId, const QString& productId) const
{
    StockLevelNow out;
    const std::optional<QVariantMap> stored =
        m_ctx.tx().get(m_ctx.tenantPath(QStringLiteral("/stockLevels/") + stockLevelId(cityId, productId)));
    // No document reads as zeros with exists false; apply() relies on that flag to create the
    // level on the first move.
    if (!stored)
        return out;
    out.exists = true;
    out.qteInit = number(*stored, QStringLiteral("qteInit"));
    out.entrees = number(*stored, QStringLiteral("entrees"));
    out.sorties = number(*stored, QStringLiteral("sorties"));
    out.qte = number(*stored, QStringLiteral("qte"));
    return out;
}

double StockLedger::agentHolding(const QString& cityId, const QString& productId, const QString& uid) const
{
    const std::optional<QVariantMap> stored = m_ctx.tx().get(
        m_ctx.tenantPath(QStringLiteral("/stockAgents/") + stockAgentId(cityId, productId, uid)));
    return stored ? number(*stored, QStringLiteral("qte")) : 0.0;
}

// Refuses nothing: neither settings() nor the quantity available is consulted, and a level may go
// below zero, so such checks belong before the call. Each call moves the figures again, so moveId
// must be new for each move; reusing one would leave a single journal line for two changes.
double StockLedger::apply(const StockMoveSpec& move)
{
    const QString& type = move.type;
    // Rounded once, so that the level, the agent's share and the journal line all use the same
    // quantity.
    const double q = stockRounded(move.qte);
    StockLevelNow lv = level(move.branch.id, move.product.id);
    // An allocation or its return only shifts an agent's share; the goods still count in the
    // branch's quantity.
    const bool touchesLevel = type != u"affectation" && type != u"retour_affectation";
    // A cancellation is added as an entry and the earlier exit stays. From 10, a sale of 3 gives
    // sorties 3 and qte 7; cancelling it gives entrees 3 and qte 10, and 10 + 3 - 3 still holds.
    if (type == u"entree" || type == u"annulation") {
        lv.entrees += q;
        lv.qte += q;
    } else if (type == u"inventaire") {
        // A count restarts the level from what was found.
        lv.qteInit = q;
        // Both totals must restart with the count, or start plus entries less exits would no
        // longer give qte: a count of 12 over 10 + 5 - 4 becomes 12 + 0 - 0.
        lv.entrees = 0;
        lv.sorties = 0;
        lv.qte = q;
    } else if (touchesLevel) { // "sortie", "vente"
        // Types not named above land here, so a new type that must not lower the level needs its
        // own branch or a place in touchesLevel.
        lv.sorties += q;
        lv.qte -= q;
    }
    lv.qte = stockRounded(lv.qte);

    // The two fall back separately: whoever books in another person's name has to give both byUid
    // and byName.
    const QString byUid = move.byUid.isEmpty() ? m_ctx.caller().uid : move.byUid;
    const QString byName = move.byName.isEmpty() ? m_ctx.callerName() : move.byName;
    // An allocation of a product never stocked in this branch still creates its level, with zeros.
    if (touchesLevel || !lv.exists) {
        m_ctx.tx().set(m_ctx.tenantPath(QStringLiteral("/stockLevels/") + stockLevelId(move.branch.id, move.product.id)),
                       QVariantMap{{QStringLiteral("cityId"), move.branch.id},
                                   {QStringLiteral("cityName"), move.branch.name},
                                   {QStringLiteral("productId"), move.product.id},
                                   {QStringLiteral("productName"), move.product.name},
                                   {QStringLiteral("barcode"), move.product.barcode},
                                   {QStringLiteral("devise"), move.product.devise},
                                   {QStringLiteral("qteInit"), stockRounded(lv.qteInit)},
                                   {QStringLiteral("entrees"), stockRounded(lv.entrees)},
                                   {QStringLiteral("sorties"), stockRounded(lv.sorties)},
                                   {QStringLiteral("qte"), lv.qte},
                                   {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
    }

    QString agentName = move.agentName;
    if (!move.agentUid.isEmpty()) {
        if (agentName.isEmpty())
            agentName = stockUserName(m_ctx, move.agentUid);
        const QString agentPath = m_ctx.tenantPath(QStringLiteral("/stockAgents/") +
                                                   stockAgentId(move.branch.id, move.product.id, move.agentUid));
        const std::optional<QVariantMap> held = m_ctx.tx().get(agentPath);
        double qte = held ? number(*held, QStringLiteral("qte")) : 0.0;
        double entrees = held ? number(*held, QStringLiteral("entrees")) : 0.0;
        double sorties = held ? number(*held, QStringLiteral("sorties")) : 0.0;
        // With a level of 10, allocating 5 leaves 10 and a share of 5; the agent's sale of 2 gives
        // 8 and 3; cancelling that sale with the same agentUid gives 10 and 5 again.
        if (type == u"affectation" || type == u"annulation") {
            qte += q;
            entrees += q;
        } else {
            qte -= q;
            sorties += q;
        }
        m_ctx.tx().set(agentPath, QVariantMap{{QStringLiteral("uid"), move.agentUid},
                                              {QStringLiteral("userName"), agentName},
                                              {QStringLiteral("cityId"), move.branch.id},
                                              {QStringLiteral("cityName"), move.branch.name},
                                              {QStringLiteral("productId"), move.product.id},
                                              {QStringLiteral("productName"), move.product.name},
                                              {QStringLiteral("barcode"), move.product.barcode},
                                              {QStringLiteral("qte"), stockRounded(qte)},
                                              {QStringLiteral("entrees"), stockRounded(entrees)},
                                              {QStringLiteral("sorties"), stockRounded(sorties)},
                                              {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
    }

    // newQte is the branch's quantity after the move, not the agent's share, so an allocation line
    // repeats the unchanged level. For a count, qte is the quantity found, not the difference.
    QVariantMap line{{QStringLiteral("type"), type},
                     {QStringLiteral("cityId"), move.branch.id},
                     {QStringLiteral("cityName"), move.branch.name},
                     {QStringLiteral("productId"), move.product.id},
                     {QStringLiteral("productName"), move.product.name},
                     {QStringLiteral("devise"), move.product.devise},
                     {QStringLiteral("qte"), q},
                     {QStringLiteral("newQte"), lv.qte},
                     {QStringLiteral("motif"), move.motif},
                     {QStringLiteral("invoiceNumber"), move.invoiceNumber},
                     {QStringLiteral("agentUid"), move.agentUid},
                     {QStringLiteral("agentName"), agentName},
                     {QStringLiteral("byUid"), byUid},
                     {QStringLiteral("byName"), byName},
                     {QStringLiteral("approvedByName"), move.approvedByName},
                     {QStringLiteral("operationId"), move.operationId},
                     {QStringLiteral("crmSynced"), false},
                     {QStringLiteral("at"), zerya::now().toUTC()}};
    // Optional values are left out when not given, so a missing price stays distinct from a price
    // of zero.
    if (move.pa)
        line.insert(QStringLiteral("pa"), *move.pa);
    if (move.pv)
        line.insert(QStringLiteral("pv"), *move.pv);
    if (move.allocatedAt)
        line.insert(QStringLiteral("allocatedAt"), move.allocatedAt->toUTC());
    if (move.receivedAt)
        line.insert(QStringLiteral("receivedAt"), move.receivedAt->toUTC());
    m_ctx.tx().set(m_ctx.tenantPath(QStringLiteral("/stockMoves/") + move.moveId), line);
    return lv.qte;
}

} // namespace zerya::server
