// The stock requests of the back office: entries, exits and counts, the
// stock handed to agents and their receipts, the entries that wait for an
// administrator, the cancelling of a journal line and the audit of the
// counters against their journal. Every quantity that changes goes through
// the ledger, so that a level is always explained by its journal; journal
// lines are named after the request's key, so that nothing is booked twice.

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/money/stock_ledger.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace zerya::server {

using cloud::FieldValue;

namespace {

// Handles the back office's stock requests, which addStockFunctions registers with the right each
// one needs; the handlers then apply the narrower rules, such as the caller's own branch. An entry
// from a non-administrator may wait in stockPendingEntries until stkReviewEntry answers it, and
// stock given to another agent waits in stockHandovers until stkConfirmHandover does. What is
// booked goes through stkBook, under an id built from the request's key or from the document being
// answered or cancelled, plus a suffix. stkDeleteMove books an opposite line and links the two.
// stkAudit replays the journal and compares it with stockLevels; it records what it finds and
// leaves counters and journal as they are.
const QString kStkRegister = QStringLiteral("stockRegisterMoves");
const QString kStkAllocate = QStringLiteral("stockAllocate");
const QString kStkConfirm = QStringLiteral("stockConfirmHandover");
const QString kStkReview = QStringLiteral("stockReviewEntry");
const QString kStkDismiss = QStringLiteral("dismissStockEntryRequest");
const QString kStkDelete = QStringLiteral("stockDeleteMove");
const QString kStkAudit = QStringLiteral("stockAudit");

// These words are stored as the `type` of journal lines and compared again when a line is
// cancelled or audited. Changing one would leave the lines already stored under the old word
// unmatched: stkAudit would no longer add them up and stkDeleteMove would refuse them.
const QString kStkEntree = QStringLiteral("entree");
const QString kStkSortie = QStringLiteral("sortie");
const QString kStkInventaire = QStringLiteral("inventaire");
// Sales and their cancellations are not booked by the handlers here. The two words serve to read
// the journal: the audit subtracts a "vente" and adds an "annulation", and stkDeleteMove refuses
// both.
const QString kStkVente = QStringLiteral("vente");
const QString kStkAnnulation = QStringLiteral("annulation");
const QString kStkAffectation = QStringLiteral("affectation");
const QString kStkRetour = QStringLiteral("retour_affectation");

// Upper limit on the lines of one registration request, each of which may cost several reads and
// writes in the same call.
constexpr int kStkMaxLines = 200;
constexpr double kStkMaxQuantity = 1e9;

// Who may do what with stock, from the token's role and the stored rights
// of the caller's profile (only a stored boolean true counts).
struct StkRights {
    // The three flags widen downwards: admin implies anywhere, and anywhere implies manager. Code
    // that needs the lesser right can therefore test its own flag alone.
    bool admin = false;
    bool anywhere = false; // every branch
    bool manager = false;  // at least the home branch
    // Trimmed, and empty when the profile names no branch; stkRequireBranch then refuses a caller
    // who lacks the wider right.
    QString homeCity;
};

bool stkStoredTrue(const QVariantMap& profile, const char* key)
{
    // The type is tested before the value because QVariant::toBool() also turns the number 1 or
    // the text "true" into true. A right stored in such a form is not granted.
    const QVariant v = profile.value(QString::fromLatin1(key));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

StkRights stkRightsOf(CallContext& ctx)
{
    // Builds the rights from the widest to the narrowest, so each flag takes over the one before
    // it. A profile with only canManageStockAll ends up with anywhere and manager set and admin
    // not set; one with only canManageStock gets manager alone and stays bound to homeCity.
    ctx.tenant();
    StkRights r;
    const QVariantMap profile = ctx.profile();
    r.admin = ctx.caller().isAdmin();
    r.anywhere = r.admin || stkStoredTrue(profile, "canManageStockAll");
    r.manager = r.anywhere || stkStoredTrue(profile, "canManageStock");
    r.homeCity = values::text(profile, QStringLiteral("cityId")).trimmed();
    return r;
}

void stkRequireManager(const StkRights& r)
{
    if (!r.manager)
        throw HttpsError::permissionDenied(QStringLiteral("Accès refusé : il faut le droit « Gérer le stock »."));
}

void stkRequireAnywhere(const StkRights& r)
{
    if (!r.anywhere)
        throw HttpsError::permissionDenied(
            QStringLiteral("Accès refusé : il faut le droit de gérer le stock de toutes les succursales."));
}

// A manager of his own branch only acts there.
void stkRequireBranch(const StkRights& r, const QString& cityId)
{
    // The empty home branch is refused explicitly, otherwise a profile without a branch would
    // match a request whose cityId is empty too. With home "A", a request on "A" passes and one on
    // "B" is refused, unless the caller may act everywhere.
    if (!r.anywhere && (r.homeCity.isEmpty() || r.homeCity != cityId))
        throw HttpsError::permissionDenied(
            QStringLiteral("Accès refusé : vous ne gérez que le stock de votre succursale de rattachement."));
}

void stkRequireAdmin(CallContext& ctx)
{
    ctx.tenant();
    if (!ctx.caller().isAdmin())
        throw HttpsError::permissionDenied(QStringLiteral("Accès refusé : réservé à l'administrateur."));
}

void stkRequireManagerOf(CallContext& ctx)
{
    // The table's guards take only the context, so this form reads the rights itself. It proves
    // the general right and not the branch, which is known only once the handler has read the
    // request or the stored document.
    stkRequireManager(stkRightsOf(ctx));
}

void stkRequireAnywhereOf(CallContext& ctx)
{
    stkRequireAnywhere(stkRightsOf(ctx));
}

// A request sent again after a lost answer gets the first answer, nothing moved twice.
const Replay kStkKey{QStringLiteral("mu"), QStringLiteral("La clé de la demande")};

// The workspace is the token's; a request naming another one is refused.
QString stkKey(CallContext& ctx)
{
    // The key does more than recognise a repeated request: the handlers use it as the id of a
    // pending entry or a hand-over, and as the start of the journal ids they book directly.
    return kStkKey.keyOf(ctx.data());
}

QString stkQ(double q)
{
    // Formats a quantity for the messages shown to users: 12 gives "12" and 2.5 gives "2.50". It
    // is for display only and takes no part in comparisons.
    return q == std::trunc(q) ? QString::number(q, 'f', 0) : QString::number(q, 'f', 2);
}

double stkHundredths(double q)
{
    // Quantities are kept to two decimals. Rounding after sums removes the residue of binary
    // fractions, so 0.1 + 0.2 becomes 0.3 again before it is compared or stored.
    return std::round(q * 100.0) / 100.0;
}

// `what` names the quantity in the refusal ("de « Savon »").
double stkQuantity(const QVariant& v, const QString& what, bool zeroAllowed)
{
    if (!values::isNumberType(v.typeId()))
        throw HttpsError::invalidArgument(QStringLiteral("La quantité %1 doit être un nombre.").arg(what).simplified());
    const double raw = v.toDouble();
    // Infinity and NaN are refused before rounding, since NaN would pass the sign tests below: its
    // comparisons with zero are all false.
    if (!std::isfinite(raw) || std::abs(raw) > kStkMaxQuantity)
        throw HttpsError::invalidArgument(QStringLiteral("La quantité %1 est invalide.").arg(what).simplified());
    // Rounding comes before the test against zero, so the value tested is the value booked. 0.004
    // becomes 0 and is refused where zero is not allowed, while 0.005 becomes 0.01 and passes.
    const double q = stkHundredths(raw);
    if (q < 0 || (q == 0 && !zeroAllowed))
        throw HttpsError::invalidArgument(
            (zeroAllowed ? QStringLiteral("La quantité %1 ne peut pas être négative.")
                         : QStringLiteral("La quantité %1 doit être supérieure à zéro."))
                .arg(what)
                .simplified());
    return q;
}

std::optional<double> stkPrice(const QVariantMap& line, const QString& key, const QString& productName)
{
    // Tells "no price given" apart from a price of zero. A missing or null value gives nullopt and
    // the caller keeps the catalogue's price; 0 is a real price and is returned. A negative,
    // non-finite or non-numeric value, or one above 1e13, is refused with the product's name.
    const QVariant v = line.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const QString label = key == u"pa" ? QStringLiteral("Le prix d'achat") : QStringLiteral("Le prix de vente");
    if (!values::isNumberType(v.typeId()) || !std::isfinite(v.toDouble()) || v.toDouble() < 0 || v.toDouble() > 1e13)
        throw HttpsError::invalidArgument(QStringLiteral("%1 de « %2 » est invalide.").arg(label, productName));
    return v.toDouble();
}

QString stkMovePath(CallContext& ctx, const QString& moveId)
{
    // Both the existence test in stkBook and the links written by stkDeleteMove build their path
    // here, so they agree on where a line lives.
    return ctx.tenantPath(QStringLiteral("/stockMoves/") + moveId);
}

// A journal line is never written over: a key that would name an existing
// line (another request's) is refused rather than rewriting history. Not as
// "already exists", which the device's queue takes for its own request
// already booked.
double stkBook(CallContext& ctx, StockLedger& ledger, const StockMoveSpec& move)
{
    // The handlers here book through this function rather than calling ledger.apply themselves,
    // because the test for an existing line is made only here. It returns what the ledger answers,
    // which stkDeleteMove passes on as newQte.
    if (ctx.tx().exists(stkMovePath(ctx, move.moveId)))
        throw HttpsError::failedPrecondition(
            QStringLiteral("Cette clé de demande est déjà utilisée par un autre mouvement."));
    return ledger.apply(move);
}

// What a branch can still hand out: its level less what agents hold and
// what waits in hand-overs, which stays reserved until answered.
double stkFreeQuantity(CallContext& ctx, StockLedger& ledger, const QString& cityId, const QString& productId)
{
    // Starts from the branch's level, which still contains what agents hold because allocations do
    // not lower it, then takes off the agents' shares and the pending hand-overs. With a level of
    // 10, agents holding 3 and 2 awaiting an answer, 5 are free. The result can be negative when
    // more is held than the level shows; callers then refuse the quantity asked.
    double free = ledger.level(cityId, productId).qte;
    cloud::QuerySpec shares;
    shares.collectionPath = ctx.tenantPath(QStringLiteral("/stockAgents"));
    shares.filters = {{QStringLiteral("cityId"), cloud::FilterOp::Equal, cityId},
                      {QStringLiteral("productId"), cloud::FilterOp::Equal, productId}};
    // A negative share counts as zero, so that it does not make stock look free: with a level of
    // 10 and shares of 3 and -2, 7 remain and not 9.
    for (const cloud::local::StoredDoc& doc : ctx.tx().query(shares))
        free -= std::max(0.0, values::number(doc.data, QStringLiteral("qte")));
    cloud::QuerySpec waiting;
    waiting.collectionPath = ctx.tenantPath(QStringLiteral("/stockHandovers"));
    // Only hand-overs still pending are taken off. An accepted one is already in the agent's share
    // and would be counted twice; a refused or cancelled one gives its quantity back simply by
    // leaving this status.
    waiting.filters = {{QStringLiteral("cityId"), cloud::FilterOp::Equal, cityId},
                       {QStringLiteral("productId"), cloud::FilterOp::Equal, productId},
                       {QStringLiteral("status"), cloud::FilterOp::Equal, QStringLiteral("pending")}};
    for (const cloud::local::StoredDoc& doc : ctx.tx().query(waiting))
        free -= values::number(doc.data, QStringLiteral("qte"));
    return stkHundredths(free);
}

QString stkUserName(const QVariantMap& user)
{
    // The first field that is not blank wins, in this order, so the e-mail is used only when
    // neither name is filled in. The result may be empty, and stkAllocate then says "L'agent" in
    // its message.
    for (const char* key : {"displayName", "name", "email"})
        if (const QString n = values::text(user, QString::fromLatin1(key)).trimmed(); !n.isEmpty())
            return n;
    return {};
}

QVariantMap stkMoveAnswer(bool pending)
{
    // The accounting product's depots are an outside service: nothing is copied there.
    return {{QStringLiteral("pending"), pending},
            {QStringLiteral("crmSynced"), false},
            {QStringLiteral("crmDetail"), QString()}};
}

// Entries, exits and counts ---------------------------------------------------------------

struct StkLine {
    // One checked line of a request. The lines are all read into this form before the first write,
    // so a bad last line is refused before the first one is booked.
    StockProduct product;
    double qte = 0;
    // Set only for an administrator's entry that gives a price. Empty means the catalogue's price
    // applies and the catalogue is left alone.
    std::optional<double> pa;
    std::optional<double> pv;
};

QVariant stkRegisterMoves(CallContext& ctx)
{
    // Works in two passes: it first checks the request and its lines, then either stores them as
    // one pending entry or books them one by one. The table's guard lets in a manager of any
    // reach; the branch, the kind of move and the product are narrowed here.
    const StkRights rights = stkRightsOf(ctx);
    ctx.refuseOtherWorkspace(QStringLiteral("Cette demande vise une autre entreprise."));
    const QString mu = stkKey(ctx);

    const QVariantMap& data = ctx.data();
    const QString type = args::optionalText(data, QStringLiteral("type"));
    if (type != kStkEntree && type != kStkSortie && type != kStkInventaire)
        throw HttpsError::invalidArgument(QStringLiteral("Type de mouvement inconnu : entrée, sortie ou inventaire."));
    // The approval path further down covers entries only, so an exit or a count from a
    // non-administrator is refused here instead of being put on hold.
    if (type != kStkEntree && !rights.admin)
        throw HttpsError::permissionDenied(QStringLiteral("Sorties et inventaires : administrateur uniquement."));

    StockLedger ledger(ctx);
    // The branch is resolved before the right is tested, and the test uses the resolved id, the
    // same one the moves are booked on.
    const StockBranch branch = ledger.branch(args::optionalText(data, QStringLiteral("cityId")));
    stkRequireBranch(rights, branch.id);
    // Cut to 500 characters rather than refused when too long. An exit needs a reason because
    // nothing else in the journal explains why the stock left.
    const QString motif = args::optionalText(data, QStringLiteral("motif")).left(500);
    const QString invoice = args::optionalText(data, QStringLiteral("invoiceNumber")).left(100);
    if (type == kStkSortie && motif.isEmpty())
        throw HttpsError::invalidArgument(
            QStringLiteral("Le motif est obligatoire pour une sortie hors vente (casse, don, péremption, correction…)."));

    const StockSettingsNow settings = ledger.settings();
    const QVariantList raw = args::list(data, QStringLiteral("lines"), kStkMaxLines, QStringLiteral("Les lignes"));
    if (raw.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Ajoutez au moins un produit."));
    QList<StkLine> lines;
    QSet<QString> seen;
    for (const QVariant& item : raw) {
        // Only a map can be read by field, so another kind of item is refused at once instead of
        // ending in a message about a missing product.
        if (item.typeId() != QMetaType::QVariantMap)
            throw HttpsError::invalidArgument(QStringLiteral("Une ligne de la demande est illisible."));
        const QVariantMap map = item.toMap();
        StkLine line;
        line.product = ledger.product(args::optionalText(map, QStringLiteral("productId")));
        const QString& name = line.product.name;
        if (!line.product.isProduct)
            throw HttpsError::invalidArgument(QStringLiteral("« %1 » est un service : il n'a pas de stock.").arg(name));
        // One line per product keeps the level test for exits simple: no earlier line of the same
        // request has already taken from the stock being tested. The audit relies on this too, as
        // lines with the same time and product would have no sure order.
        if (seen.contains(line.product.id))
            throw HttpsError::invalidArgument(QStringLiteral("« %1 » figure deux fois dans la demande.").arg(name));
        seen.insert(line.product.id);
        // Without the administrator's role, entries are limited to the products listed in the
        // settings, whether or not the entry then waits for approval.
        if (type == kStkEntree && !rights.admin && !settings.agentEntryProductIds.contains(line.product.id))
            throw HttpsError::permissionDenied(
                QStringLiteral("Les entrées de « %1 » sont réservées à l'administrateur.").arg(name));
        // Zero is accepted for a count only, where it means that nothing was found on the shelf.
        // An entry or exit of zero would book a line that moves nothing.
        line.qte = stkQuantity(map.value(QStringLiteral("qte")), QStringLiteral("de « %1 »").arg(name),
                               type == kStkInventaire);
        // Only an administrator's entry sets prices: they update the catalogue.
        if (type == kStkEntree && rights.admin) {
            line.pa = stkPrice(map, QStringLiteral("pa"), name);
            line.pv = stkPrice(map, QStringLiteral("pv"), name);
        }
        lines << line;
    }

    const QString byName = ctx.callerName();
    // The ledger is not called on this path, so the level stays as it is until stkReviewEntry
    // approves the entry. When the setting is off, the same entry falls through and is booked at
    // once.
    if (type == kStkEntree && !rights.admin && settings.entryNeedsApproval) {
        // Name, currency and prices are copied as they stood at the time of the request. The
        // review reads back only the product's id and the quantity, and takes the rest from the
        // catalogue again.
        QVariantList stored;
        for (const StkLine& line : lines)
            stored << QVariantMap{{QStringLiteral("productId"), line.product.id},
                                  {QStringLiteral("name"), line.product.name},
                                  {QStringLiteral("qte"), line.qte},
                                  {QStringLiteral("devise"), line.product.devise},
                                  {QStringLiteral("pa"), line.product.pa},
                                  {QStringLiteral("pv"), line.product.pv}};
        // The request's key is the document's id and is returned as pendingId. On approval the
        // lines are named from it, as "key-0", "key-1" and so on, which are the ids a direct
        // booking would have given them.
        ctx.tx().set(ctx.tenantPath(QStringLiteral("/stockPendingEntries/") + mu),
                     QVariantMap{{QStringLiteral("status"), QStringLiteral("pending")},
                                 {QStringLiteral("type"), kStkEntree},
                                 {QStringLiteral("cityId"), branch.id},
                                 {QStringLiteral("cityName"), branch.name},
                                 {QStringLiteral("motif"), motif},
                                 {QStringLiteral("invoiceNumber"), invoice},
                                 {QStringLiteral("lines"), stored},
                                 {QStringLiteral("byUid"), ctx.caller().uid},
                                 {QStringLiteral("byName"), byName},
                                 {QStringLiteral("at"), zerya::now().toUTC()}});
        QVariantMap answer = stkMoveAnswer(true);
        answer.insert(QStringLiteral("pendingId"), mu);
        return answer;
    }

    QVariantList moveIds;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const StkLine& line = lines.at(i);
        // Tested only when the settings forbid selling without stock; otherwise an exit may take
        // the level below zero. A refusal can come after earlier lines were booked in this loop,
        // so having all lines or none rests on the call's transaction.
        if (type == kStkSortie && settings.blockSaleWithoutStock) {
            const double inStock = ledger.level(branch.id, line.product.id).qte;
            if (stockLess(inStock, line.qte))
                throw HttpsError::failedPrecondition(
                    QStringLiteral("Stock insuffisant pour « %1 » : %2 en stock, %3 demandé(s).")
                        .arg(line.product.name, stkQ(inStock), stkQ(line.qte)));
        }
        StockMoveSpec move;
        // The line's position makes the id unique within the request: key "k" with three lines
        // gives "k-0", "k-1" and "k-2". It also stays the same if the request is run again with
        // its lines in the same order.
        move.moveId = mu + QLatin1Char('-') + QString::number(i);
        move.type = type;
        move.branch = branch;
        move.product = line.product;
        // For a count this is the quantity found, not a difference: counting 8 where the level
        // says 10 passes 8, and the audit replays it as a reset to 8.
        move.qte = line.qte;
        move.motif = motif;
        move.invoiceNumber = invoice;
        move.byName = byName;
        if (type == kStkEntree) {
            // The journal keeps the price that applied to this entry, given or from the catalogue,
            // so a later change of the catalogue does not alter it.
            move.pa = line.pa.value_or(line.product.pa);
            move.pv = line.pv.value_or(line.product.pv);
            QVariantMap prices;
            // Only a price that differs is written. With the catalogue at 100 and 150 and a
            // request giving 120 and 150, only the purchase price changes. When nothing differs
            // the product is not touched, not even its updatedAt.
            if (line.pa && *line.pa != line.product.pa)
                prices.insert(QStringLiteral("pa"), *line.pa);
            if (line.pv && *line.pv != line.product.pv)
                prices.insert(QStringLiteral("pv"), *line.pv);
            if (!prices.isEmpty()) {
                prices.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
                ctx.tx().merge(ctx.tenantPath(QStringLiteral("/catalog/") + line.product.id), prices);
            }
        }
        stkBook(ctx, ledger, move);
        moveIds << move.moveId;
    }
    QVariantMap answer = stkMoveAnswer(false);
    answer.insert(QStringLiteral("moveIds"), moveIds);
    return answer;
}

// Allocations and hand-overs --------------------------------------------------------------

QVariant stkAllocate(CallContext& ctx)
{
    // Giving has three outcomes: refused, booked at once when the manager is also the agent, or
    // left as a pending hand-over. Taking back is booked at once. Neither changes the branch's
    // level; they only move stock between what is free and what agents hold.
    const StkRights rights = stkRightsOf(ctx);
    ctx.refuseOtherWorkspace(QStringLiteral("Cette demande vise une autre entreprise."));
    const QString mu = stkKey(ctx);

    const QVariantMap& data = ctx.data();
    const QString direction = args::optionalText(data, QStringLiteral("direction"));
    if (direction != u"give" && direction != u"return")
        throw HttpsError::invalidArgument(QStringLiteral("Dites s'il faut confier le stock à l'agent ou le lui reprendre."));
    StockLedger ledger(ctx);
    const StockBranch branch = ledger.branch(args::optionalText(data, QStringLiteral("cityId")));
    stkRequireBranch(rights, branch.id);
    const StockProduct product = ledger.product(args::optionalText(data, QStringLiteral("productId")));
    if (!product.isProduct)
        throw HttpsError::invalidArgument(QStringLiteral("« %1 » est un service : il n'a pas de stock.").arg(product.name));
    const QString agentUid = args::optionalText(data, QStringLiteral("agentUid"));
    if (agentUid.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Choisissez l'agent."));
    // The id is joined to a document path, where a slash would lead to another document and "." or
    // ".." is not a valid name. The answer is the same as for an unknown user.
    if (agentUid.contains(QLatin1Char('/')) || agentUid == u"." || agentUid == u"..")
        throw HttpsError::invalidArgument(QStringLiteral("Cet agent n'est pas un utilisateur de l'entreprise."));
    const std::optional<QVariantMap> agent = ctx.tx().get(ctx.tenantPath(QStringLiteral("/users/") + agentUid));
    if (!agent)
        throw HttpsError::invalidArgument(QStringLiteral("Cet agent n'est pas un utilisateur de l'entreprise."));
    const QString agentName = stkUserName(*agent);
    const double qte = stkQuantity(data.value(QStringLiteral("qte")), {}, false);
    const QString motif = args::optionalText(data, QStringLiteral("motif")).left(500);
    // Read once, so that a hand-over to oneself carries exactly the same time for the allocation
    // and the receipt.
    const QDateTime now = zerya::now().toUTC();

    StockMoveSpec move;
    move.branch = branch;
    move.product = product;
    move.qte = qte;
    move.motif = motif;
    move.agentUid = agentUid;
    move.agentName = agentName;
    QVariantMap answer;
    if (direction == u"return") {
        // Taken back in the manager's hands: no receipt to wait for.
        const double held = ledger.agentHolding(branch.id, product.id, agentUid);
        // An agent cannot give back more than he holds in this branch, whatever the setting on
        // selling without stock: holding 3, a return of 4 is refused. What he holds of the product
        // in another branch is not looked at.
        if (stockLess(held, qte))
            throw HttpsError::failedPrecondition(QStringLiteral("%1 ne détient que %2 de « %3 ».")
                                                     .arg(agentName.isEmpty() ? QStringLiteral("L'agent") : agentName,
                                                          stkQ(held), product.name));
        move.moveId = mu + QStringLiteral("-r");
        move.type = kStkRetour;
        stkBook(ctx, ledger, move);
        answer = {{QStringLiteral("pending"), false}, {QStringLiteral("moveId"), move.moveId}};
    } else {
        if (ledger.settings().blockSaleWithoutStock) {
            // The free quantity is tested rather than the level, so the same goods are not
            // promised twice. With a level of 10 and 8 held or awaiting an answer, giving 3 is
            // refused although 10 are recorded in the branch.
            const double free = stkFreeQuantity(ctx, ledger, branch.id, product.id);
            if (stockLess(free, qte))
                throw HttpsError::failedPrecondition(
                    QStringLiteral("Stock disponible insuffisant pour « %1 » : %2 libre(s) dans la succursale, %3 demandé(s).")
                        .arg(product.name, stkQ(free), stkQ(qte)));
        }
        if (agentUid == ctx.caller().uid) {
            // Handed to oneself: the receipt is one's own.
            move.moveId = mu + QStringLiteral("-a");
            move.type = kStkAffectation;
            move.allocatedAt = now;
            move.receivedAt = now;
            stkBook(ctx, ledger, move);
            answer = {{QStringLiteral("pending"), false}, {QStringLiteral("moveId"), move.moveId}};
        } else {
            // The agent's share grows when he confirms what he got.
            ctx.tx().set(ctx.tenantPath(QStringLiteral("/stockHandovers/") + mu),
                         QVariantMap{{QStringLiteral("status"), QStringLiteral("pending")},
                                     {QStringLiteral("cityId"), branch.id},
                                     {QStringLiteral("cityName"), branch.name},
                                     {QStringLiteral("productId"), product.id},
                                     {QStringLiteral("productName"), product.name},
                                     {QStringLiteral("qte"), qte},
                                     {QStringLiteral("agentUid"), agentUid},
                                     {QStringLiteral("agentName"), agentName},
                                     {QStringLiteral("motif"), motif},
                                     {QStringLiteral("byUid"), ctx.caller().uid},
                                     {QStringLiteral("byName"), ctx.callerName()},
                                     {QStringLiteral("at"), now}});
            answer = {{QStringLiteral("pending"), true}, {QStringLiteral("handoverId"), mu}};
        }
    }
    return answer;
}

QVariant stkConfirmHandover(CallContext& ctx)
{
    // The table gives this request no guard, since an agent without stock rights must be able to
    // answer for what he received. The right therefore depends on the verdict and is checked
    // below, once the hand-over has been read.
    ctx.tenant();
    ctx.refuseOtherWorkspace(QStringLiteral("Cette demande vise une autre entreprise."));
    const QString mu = stkKey(ctx);

    const QVariantMap& data = ctx.data();
    const QString handoverId = args::documentId(data, QStringLiteral("handoverId"), QStringLiteral("La remise"));
    const QString verdict = args::optionalText(data, QStringLiteral("verdict"));
    if (verdict != u"accept" && verdict != u"refuse" && verdict != u"cancel")
        throw HttpsError::invalidArgument(QStringLiteral("Réponse inconnue : reçu, pas reçu ou annulation."));
    const QString reason = args::optionalText(data, QStringLiteral("reason")).left(500);
    const QString path = ctx.tenantPath(QStringLiteral("/stockHandovers/") + handoverId);
    const std::optional<QVariantMap> handover = ctx.tx().get(path);
    if (!handover)
        throw HttpsError::notFound(QStringLiteral("Remise introuvable."));
    const QString cityId = values::text(*handover, QStringLiteral("cityId"));
    const QString agentUid = values::text(*handover, QStringLiteral("agentUid"));
    // Withdrawing a hand-over belongs to the managers of its branch, not only to the one who
    // created it. The branch is taken from the stored document, so the request cannot choose it.
    if (verdict == u"cancel") {
        const StkRights rights = stkRightsOf(ctx);
        stkRequireManager(rights);
        stkRequireBranch(rights, cityId);
    } else if (agentUid.isEmpty() || agentUid != ctx.caller().uid) {
        throw HttpsError::permissionDenied(QStringLiteral("Seul l'agent destinataire peut répondre à cette remise."));
    }
    // A missing status counts as pending. This test makes the answer final: once accepted, refused
    // or cancelled, a second verdict sent under a new key is refused before it can book anything.
    if (values::text(*handover, QStringLiteral("status"), QStringLiteral("pending")) != u"pending")
        throw HttpsError::failedPrecondition(QStringLiteral("Cette remise n'attend plus de réponse."));

    const QDateTime now = zerya::now().toUTC();
    const QString status = verdict == u"accept" ? QStringLiteral("accepted")
                           : verdict == u"refuse" ? QStringLiteral("refused")
                                                  : QStringLiteral("cancelled");
    // Written for all three verdicts. Refusing or cancelling needs nothing more: the stock never
    // left the branch's level, and the change of status alone ends its reservation.
    QVariantMap fields{{QStringLiteral("status"), status},
                       {QStringLiteral("closedByUid"), ctx.caller().uid},
                       {QStringLiteral("closedByName"), ctx.callerName()},
                       {QStringLiteral("closeReason"), reason},
                       {QStringLiteral("closedAt"), now}};
    if (verdict == u"accept") {
        StockLedger ledger(ctx);
        StockMoveSpec move;
        // Named after the hand-over and not after this request's key, so one hand-over can lead to
        // one journal line only: "k7" gives "k7-a", and stkBook refuses a second.
        move.moveId = handoverId + QStringLiteral("-a");
        move.type = kStkAffectation;
        move.branch = ledger.branch(cityId);
        move.product = ledger.product(values::text(*handover, QStringLiteral("productId")));
        // Quantity and product come from the stored hand-over; the agent's request carries only a
        // verdict and a reason. The free stock is not tested again, since this quantity has been
        // counted as reserved while it waited.
        move.qte = values::number(*handover, QStringLiteral("qte"));
        move.motif = values::text(*handover, QStringLiteral("motif"));
        move.agentUid = agentUid;
        move.agentName = values::text(*handover, QStringLiteral("agentName"));
        // The journal names who handed the stock over, and when.
        move.byUid = values::text(*handover, QStringLiteral("byUid"));
        move.byName = values::text(*handover, QStringLiteral("byName"));
        // Two moments are kept: allocatedAt is when the manager recorded the hand-over, receivedAt
        // when the agent accepted it.
        move.allocatedAt = values::optionalDate(*handover, QStringLiteral("at"));
        move.receivedAt = now;
        stkBook(ctx, ledger, move);
        fields.insert(QStringLiteral("receivedAt"), now);
        fields.insert(QStringLiteral("moveId"), move.moveId);
    }
    // Comes after the booking, so that a refusal from the ledger or stkBook is thrown before the
    // hand-over is marked as accepted.
    ctx.tx().update(path, fields);
    const QVariantMap answer{{QStringLiteral("ok"), true}, {QStringLiteral("status"), status}};
    return answer;
}

// Entries waiting for approval ------------------------------------------------------------

bool stkWaiting(const QVariantMap& entry)
{
    // An entry without a status is taken as pending. The review and the dismissal share this test,
    // so an entry can be either reviewed or dismissed at a given moment, not both.
    const QString status = values::text(entry, QStringLiteral("status"), QStringLiteral("pending"));
    // "approving" is a review that did not finish: it may be answered again.
    return status == u"pending" || status == u"approving";
}

QVariant stkReviewEntry(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette demande vise une autre entreprise."));
    const QString mu = stkKey(ctx);

    const QVariantMap& data = ctx.data();
    const QString pendingId = args::documentId(data, QStringLiteral("pendingId"), QStringLiteral("L'entrée"));
    const QVariant approveArg = data.value(QStringLiteral("approve"));
    // The decision must be a real boolean. A missing value would otherwise read as false through
    // toBool() and reject the entry without anyone having chosen to.
    if (approveArg.typeId() != QMetaType::Bool)
        throw HttpsError::invalidArgument(QStringLiteral("Dites s'il faut valider ou refuser l'entrée."));
    const bool approve = approveArg.toBool();
    const QString reason = args::optionalText(data, QStringLiteral("reason")).left(500);
    const QString path = ctx.tenantPath(QStringLiteral("/stockPendingEntries/") + pendingId);
    const std::optional<QVariantMap> entry = ctx.tx().get(path);
    if (!entry)
        throw HttpsError::notFound(QStringLiteral("Entrée introuvable."));
    if (!stkWaiting(*entry))
        throw HttpsError::failedPrecondition(QStringLiteral("Cette entrée a déjà été traitée."));

    const QString reviewer = ctx.callerName();
    // The reason is kept only for a rejection; on approval the field is written empty, whatever
    // the request contained. A rejection writes these fields and books nothing.
    QVariantMap fields{{QStringLiteral("status"), approve ? QStringLiteral("approved") : QStringLiteral("rejected")},
                       {QStringLiteral("reviewedByUid"), ctx.caller().uid},
                       {QStringLiteral("reviewedByName"), reviewer},
                       {QStringLiteral("reviewReason"), approve ? QString() : reason},
                       {QStringLiteral("reviewedAt"), zerya::now().toUTC()}};
    if (approve) {
        StockLedger ledger(ctx);
        const StockBranch branch = ledger.branch(values::text(*entry, QStringLiteral("cityId")));
        const QVariantList lines = values::list(*entry, QStringLiteral("lines"));
        QVariantList moveIds;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QVariantMap line = values::asMap(lines.at(i));
            StockMoveSpec move;
            // Built from the entry's id and the line's position, not from the key of this review.
            // Two reviews under different keys would aim at the same ids, and stkBook refuses to
            // write a line twice.
            move.moveId = pendingId + QLatin1Char('-') + QString::number(i);
            move.type = kStkEntree;
            move.branch = branch;
            move.product = ledger.product(values::text(line, QStringLiteral("productId")));
            move.qte = values::number(line, QStringLiteral("qte"));
            // Written as a negation so that NaN is refused along with zero and negative numbers;
            // `move.qte <= 0` would let NaN through.
            if (!(move.qte > 0))
                throw HttpsError::failedPrecondition(QStringLiteral("Une ligne de cette entrée est illisible."));
            // The catalogue's prices on the day of approval.
            move.pa = move.product.pa;
            move.pv = move.product.pv;
            move.motif = values::text(*entry, QStringLiteral("motif"));
            move.invoiceNumber = values::text(*entry, QStringLiteral("invoiceNumber"));
            // The line stays in the name of the person who entered the goods; the administrator
            // appears only as approvedByName and in the entry's own review fields.
            move.byUid = values::text(*entry, QStringLiteral("byUid"));
            move.byName = values::text(*entry, QStringLiteral("byName"));
            move.approvedByName = reviewer;
            stkBook(ctx, ledger, move);
            moveIds << move.moveId;
        }
        fields.insert(QStringLiteral("moveIds"), moveIds);
    }
    ctx.tx().update(path, fields);
    QVariantMap answer = stkMoveAnswer(false);
    answer.insert(QStringLiteral("status"), fields.value(QStringLiteral("status")));
    return answer;
}

QVariant stkDismissEntry(CallContext& ctx)
{
    ctx.tenant();
    ctx.refuseOtherWorkspace(QStringLiteral("Cette demande vise une autre entreprise."));
    const QString pendingId =
        args::documentId(ctx.data(), QStringLiteral("pendingId"), QStringLiteral("L'entrée"));
    const QString path = ctx.tenantPath(QStringLiteral("/stockPendingEntries/") + pendingId);
    const std::optional<QVariantMap> entry = ctx.tx().get(path);
    if (!entry)
        throw HttpsError::notFound(QStringLiteral("Entrée introuvable."));
    // Registered without a guard or a request key. Being the author is the right needed here, and
    // repeating the request changes nothing because the first dismissedAt is kept. Dismissing only
    // adds that date; the entry and the lines booked from it stay.
    if (values::text(*entry, QStringLiteral("byUid")) != ctx.caller().uid)
        throw HttpsError::permissionDenied(QStringLiteral("Seul l'auteur de cette entrée peut la retirer de son écran."));
    if (stkWaiting(*entry))
        throw HttpsError::failedPrecondition(
            QStringLiteral("Cette entrée attend encore sa validation : elle ne peut pas être retirée."));
    // Dismissed once: the first moment stays.
    if (!values::optionalDate(*entry, QStringLiteral("dismissedAt")))
        ctx.tx().update(path, {{QStringLiteral("dismissedAt"), zerya::now().toUTC()}});
    return QVariantMap{{QStringLiteral("ok"), true}};
}

// Cancelling a journal line ---------------------------------------------------------------

// A line is never removed: its counter-move is booked, so that the level
// stays explained by the journal, and the line keeps the trace of it.
QVariant stkDeleteMove(CallContext& ctx)
{
    // Refuses the lines that cannot be undone, chooses the opposite type, checks that the stock
    // allows it, then books the counter-move and links both lines. An entry is undone by an exit,
    // an exit by an entry, an allocation by a return and a return by an allocation.
    const StkRights rights = stkRightsOf(ctx);
    ctx.refuseOtherWorkspace(QStringLiteral("Cette demande vise une autre entreprise."));
    const QString mu = stkKey(ctx);

    const QVariantMap& data = ctx.data();
    const QString moveId = args::documentId(data, QStringLiteral("moveId"), QStringLiteral("Le mouvement"));
    const QString motif = args::optionalText(data, QStringLiteral("motif")).left(500);
    if (motif.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Dites pourquoi vous annulez ce mouvement."));
    const QString path = stkMovePath(ctx, moveId);
    const std::optional<QVariantMap> original = ctx.tx().get(path);
    if (!original)
        throw HttpsError::notFound(QStringLiteral("Mouvement introuvable."));
    const QString type = values::text(*original, QStringLiteral("type"));
    // These two links are written at the end of this function. Together they stop a line from
    // being cancelled twice and a cancellation from being cancelled in turn, which would start an
    // endless chain of opposite lines.
    if (!values::text(*original, QStringLiteral("cancelMoveId")).isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Ce mouvement a déjà été annulé."));
    if (!values::text(*original, QStringLiteral("reversesMoveId")).isEmpty())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Ce mouvement est lui-même une annulation : il ne s'annule pas."));
    if (type == kStkVente || type == kStkAnnulation)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Ce mouvement appartient à une vente : c'est la vente qu'il faut annuler."));
    if (type == kStkInventaire)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Un inventaire ne s'annule pas : un nouveau comptage le corrige."));
    // Only the four types with an opposite pass. A type added to the journal later is refused here
    // until its counter-move is defined below; without this test it would reach the last branch
    // and be treated as a return.
    if (type != kStkEntree && type != kStkSortie && type != kStkAffectation && type != kStkRetour)
        throw HttpsError::failedPrecondition(QStringLiteral("Ce mouvement ne peut pas être annulé."));

    StockLedger ledger(ctx);
    const StockBranch branch = ledger.branch(values::text(*original, QStringLiteral("cityId")));
    const StockProduct product = ledger.product(values::text(*original, QStringLiteral("productId")));
    const double qte = values::number(*original, QStringLiteral("qte"));
    const std::optional<QDateTime> at = values::optionalDate(*original, QStringLiteral("at"));
    const QString agentUid = values::text(*original, QStringLiteral("agentUid"));
    const StockSettingsNow settings = ledger.settings();

    // Example: an entry of 10 in the morning, then a count of 8 at noon. Undoing the entry
    // afterwards would bring the level to -2, though 8 were really there. Allocations skip this
    // test because they do not change the level, and a line without a date skips it because there
    // is nothing to compare.
    if ((type == kStkEntree || type == kStkSortie) && at) {
        // A count since then holds the truth: undoing an older line would move it off.
        cloud::QuerySpec counts;
        counts.collectionPath = ctx.tenantPath(QStringLiteral("/stockMoves"));
        counts.filters = {{QStringLiteral("cityId"), cloud::FilterOp::Equal, branch.id},
                          {QStringLiteral("productId"), cloud::FilterOp::Equal, product.id},
                          {QStringLiteral("type"), cloud::FilterOp::Equal, kStkInventaire},
                          {QStringLiteral("at"), cloud::FilterOp::Greater, *at}};
        if (ctx.tx().count(counts) > 0)
            throw HttpsError::failedPrecondition(QStringLiteral(
                "Un inventaire de ce produit a eu lieu depuis ce mouvement : il fait foi, corrigez par un nouveau comptage."));
    }

    StockMoveSpec counter;
    // The id comes from the cancelled line and not from the request's key, so a line has one
    // possible counter-move: "k-0" is undone by "k-0-d".
    counter.moveId = moveId + QStringLiteral("-d");
    counter.branch = branch;
    counter.product = product;
    // The quantity keeps its sign; the opposite type alone reverses the effect. Undoing an exit of
    // 4 books an entry of 4.
    counter.qte = qte;
    counter.motif = QStringLiteral("Annulation : ") + motif;
    counter.invoiceNumber = values::text(*original, QStringLiteral("invoiceNumber"));
    counter.agentUid = agentUid;
    counter.agentName = values::text(*original, QStringLiteral("agentName"));
    if (type == kStkEntree) {
        counter.type = kStkSortie;
        const double inStock = ledger.level(branch.id, product.id).qte;
        if (settings.blockSaleWithoutStock && stockLess(inStock, qte))
            throw HttpsError::failedPrecondition(
                QStringLiteral("Stock insuffisant pour annuler cette entrée de « %1 » : %2 en stock, %3 à retirer.")
                    .arg(product.name, stkQ(inStock), stkQ(qte)));
    } else if (type == kStkSortie) {
        // Nothing to test here: undoing an exit only puts stock back.
        counter.type = kStkEntree;
    } else if (type == kStkAffectation) {
        counter.type = kStkRetour;
        // Part of the allocation may have left the agent's hands since. If he was given 5 and now
        // holds 2, a return of 5 would take his share below zero, so it is refused whatever the
        // settings say.
        const double held = ledger.agentHolding(branch.id, product.id, agentUid);
        if (stockLess(held, qte))
            throw HttpsError::failedPrecondition(
                QStringLiteral("L'agent ne détient plus que %1 de « %2 » : reprenez-lui ce qu'il a en main.")
                    .arg(stkQ(held), product.name));
    } else {
        counter.type = kStkAffectation;
        if (settings.blockSaleWithoutStock) {
            // Undoing a return gives the goods back to the agent, so it meets the same condition
            // as a new allocation: they must still be free in the branch, not held by or promised
            // to someone else.
            const double free = stkFreeQuantity(ctx, ledger, branch.id, product.id);
            if (stockLess(free, qte))
                throw HttpsError::failedPrecondition(
                    QStringLiteral("Stock disponible insuffisant pour rendre « %1 » à l'agent : %2 libre(s).")
                        .arg(product.name, stkQ(free)));
        }
    }
    const double newQte = stkBook(ctx, ledger, counter);
    // The links go both ways: the new line names the one it reverses, and the original names its
    // counter-move along with who cancelled it, when and why. The original's quantity and type are
    // left as they were.
    ctx.tx().merge(stkMovePath(ctx, counter.moveId), {{QStringLiteral("reversesMoveId"), moveId}});
    ctx.tx().merge(path, {{QStringLiteral("cancelMoveId"), counter.moveId},
                          {QStringLiteral("cancelMotif"), motif},
                          {QStringLiteral("cancelledByUid"), ctx.caller().uid},
                          {QStringLiteral("cancelledByName"), ctx.callerName()},
                          {QStringLiteral("cancelledAt"), zerya::now().toUTC()}});
    const QVariantMap answer{{QStringLiteral("ok"), true},
                             {QStringLiteral("moveId"), counter.moveId},
                             {QStringLiteral("newQte"), newQte}};
    return answer;
}

// Audit -----------------------------------------------------------------------------------

struct StkJournal {
    // Running result for one product in one branch. Allocations and returns raise `moves` but
    // leave the other figures alone, so moves above zero with no lastNewQte means that no line
    // ever set the level.
    int moves = 0;
    double qte = 0;
    std::optional<double> lastNewQte; // the last line that set the branch's level
    QString cityName;
    QString productName;
};

QVariant stkAudit(CallContext& ctx)
{
    // Adds up the journal per branch and product, then compares in both directions: first each
    // counter with its journal, then the journals that have no counter. An empty cityId covers all
    // the branches.
    ctx.refuseOtherWorkspace(QStringLiteral("Cette demande vise une autre entreprise."));
    StockLedger ledger(ctx);
    const QString cityId = args::optionalText(ctx.data(), QStringLiteral("cityId"));
    if (!cityId.isEmpty())
        ledger.branch(cityId);

    cloud::QuerySpec movesSpec;
    movesSpec.collectionPath = ctx.tenantPath(QStringLiteral("/stockMoves"));
    cloud::QuerySpec levelsSpec;
    levelsSpec.collectionPath = ctx.tenantPath(QStringLiteral("/stockLevels"));
    if (!cityId.isEmpty()) {
        // Both queries get the same filter. Narrowing only one would show the other branches'
        // levels or journals as lacking their counterpart.
        movesSpec.filters.append({QStringLiteral("cityId"), cloud::FilterOp::Equal, cityId});
        levelsSpec.filters.append({QStringLiteral("cityId"), cloud::FilterOp::Equal, cityId});
    }
    QList<cloud::local::StoredDoc> moves = ctx.tx().query(movesSpec);
    // In the order they were recorded; lines of one request never share a product.
    std::stable_sort(moves.begin(), moves.end(), [](const cloud::local::StoredDoc& a, const cloud::local::StoredDoc& b) {
        // The order matters because a count replaces the total and the last line provides
        // lastNewQte. An entry of 10, a sale of 3, a count of 6 and an exit of 1 give 10, 7, 6 and
        // 5; with the count taken last the total would be 6. Undated lines come first, and the id
        // settles equal times so that each run gives the same order.
        const QDateTime ta = values::optionalDate(a.data, QStringLiteral("at")).value_or(QDateTime());
        const QDateTime tb = values::optionalDate(b.data, QStringLiteral("at")).value_or(QDateTime());
        if (ta != tb)
            return ta < tb;
        return a.id < b.id;
    });
    QHash<QString, StkJournal> journals;
    for (const cloud::local::StoredDoc& doc : moves) {
        const QString key = stockLevelId(values::text(doc.data, QStringLiteral("cityId")),
                                         values::text(doc.data, QStringLiteral("productId")));
        StkJournal& j = journals[key];
        const QString type = values::text(doc.data, QStringLiteral("type"));
        const double q = values::number(doc.data, QStringLiteral("qte"));
        ++j.moves;
        // Overwritten by each line, allocations included, so a discrepancy shows the names from
        // the latest one.
        j.cityName = values::text(doc.data, QStringLiteral("cityName"));
        j.productName = values::text(doc.data, QStringLiteral("productName"));
        if (type == kStkInventaire)
            j.qte = q;
        else if (type == kStkEntree || type == kStkAnnulation)
            j.qte += q;
        else if (type == kStkSortie || type == kStkVente)
            j.qte -= q;
        else
            continue; // allocations move stock within the branch
        // Rounded after each step, so that the residue of many additions does not build up into a
        // false discrepancy.
        j.qte = stkHundredths(j.qte);
        j.lastNewQte = values::number(doc.data, QStringLiteral("newQte"));
    }

    int controles = 0;
    int sansJournal = 0;
    QVariantList ecarts;
    auto report = [&](const QString& levelCity, const QString& cityName, const QString& productId,
                      const QString& productName, double compteur, double journal, const QString& raison) {
        // The discrepancy is the counter less the journal: a counter of 5 against a journal of 7
        // gives -2, meaning that the counter is short.
        ecarts << QVariantMap{{QStringLiteral("cityId"), levelCity},
                              {QStringLiteral("cityName"), cityName},
                              {QStringLiteral("productId"), productId},
                              {QStringLiteral("productName"), productName},
                              {QStringLiteral("compteur"), compteur},
                              {QStringLiteral("journal"), journal},
                              {QStringLiteral("ecart"), stkHundredths(compteur - journal)},
                              {QStringLiteral("raison"), raison}};
    };
    QSet<QString> seen;
    for (const cloud::local::StoredDoc& doc : ctx.tx().query(levelsSpec)) {
        const QString levelCity = values::text(doc.data, QStringLiteral("cityId"));
        const QString productId = values::text(doc.data, QStringLiteral("productId"));
        const QString key = stockLevelId(levelCity, productId);
        // Marked before the comparisons, which can leave the loop early; otherwise a level already
        // dealt with would come back below as a journal without a counter.
        seen.insert(key);
        ++controles;
        const double compteur = stkHundredths(values::number(doc.data, QStringLiteral("qte")));
        const QString cityName = values::text(doc.data, QStringLiteral("cityName"));
        const QString productName = values::text(doc.data, QStringLiteral("productName"));
        const auto found = journals.constFind(key);
        if (found == journals.constEnd() || found->moves == 0) {
            // Every level without a journal is counted, but only one that is not zero is reported,
            // since a zero balance needs no explanation. sansJournal can therefore be larger than
            // the number of discrepancies with this reason.
            ++sansJournal;
            if (std::llround(compteur * 100.0) != 0)
                report(levelCity, cityName, productId, productName, compteur, 0,
                       QStringLiteral("Aucun mouvement au journal n'explique ce solde."));
            continue;
        }
        const StkJournal& j = *found;
        // Compared as whole hundredths, because two doubles that both show 2.30 may differ in
        // their last bits.
        if (std::llround(compteur * 100.0) == std::llround(j.qte * 100.0))
            continue;
        QString raison;
        // The level announced by the last line tells which side went wrong. If the counter is 7,
        // the last line said 7 and the moves add up to 5, the journal is inconsistent; if the last
        // line said 5, the counter moved without a line. Without an announced level, there are
        // only lines that do not affect it.
        if (j.lastNewQte && std::llround(*j.lastNewQte * 100.0) == std::llround(compteur * 100.0))
            raison = QStringLiteral("Le journal ne s'additionne pas : son dernier mouvement annonce %1, ses mouvements "
                                    "en donnent %2.")
                         .arg(stkQ(compteur), stkQ(j.qte));
        else if (j.lastNewQte)
            raison = QStringLiteral("Le compteur a changé sans mouvement au journal : le dernier mouvement "
                                    "annonçait %1.")
                         .arg(stkQ(*j.lastNewQte));
        else
            raison = QStringLiteral("Le journal ne compte que des affectations : il n'explique pas ce solde.");
        report(levelCity, cityName, productId, productName, compteur, j.qte, raison);
    }
    // Moves whose counter is missing.
    for (auto it = journals.cbegin(); it != journals.cend(); ++it) {
        if (seen.contains(it.key()))
            continue;
        // These also count as checked, so `controles` is the number of levels plus the number of
        // journals without one. A journal that adds up to zero is not reported: a missing counter
        // then hides nothing.
        ++controles;
        if (std::llround(it->qte * 100.0) == 0)
            continue;
        // Takes the key apart again, which works only while stockLevelId puts the branch first and
        // the product second with "~" between them. A change of that format must be made here too.
        const QStringList parts = it.key().split(QLatin1Char('~'));
        report(parts.value(0), it->cityName, parts.value(1), it->productName, 0, it->qte,
               QStringLiteral("Des mouvements existent au journal, mais aucun compteur."));
    }

    const QVariantMap answer{{QStringLiteral("controles"), controles},
                             {QStringLiteral("sansJournal"), sansJournal},
                             {QStringLiteral("ecarts"), ecarts}};
    // Kept as it was found, so that it can be shown again unchanged.
    const QString auditId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/stockAudits/") + auditId),
                 QVariantMap{{QStringLiteral("cityId"), cityId},
                             {QStringLiteral("controles"), controles},
                             {QStringLiteral("sansJournal"), sansJournal},
                             {QStringLiteral("ecarts"), ecarts},
                             {QStringLiteral("byUid"), ctx.caller().uid},
                             {QStringLiteral("byName"), ctx.callerName()},
                             {QStringLiteral("at"), zerya::now().toUTC()}});
    QVariantMap out = answer;
    out.insert(QStringLiteral("auditId"), auditId);
    return out;
}

} // namespace

void addStockFunctions(FunctionTable& table)
{
    // The guards set the least right needed to enter, and the handlers refine it. Passing kStkKey
    // marks the requests whose repetition must return the first answer. The dismissal and the
    // audit go without: the first can be repeated with no further effect, and the second makes a
    // new record each time.
    table.add(kStkRegister, stkRegisterMoves, Access::by(stkRequireManagerOf), kStkKey);
    table.add(kStkAllocate, stkAllocate, Access::by(stkRequireManagerOf), kStkKey);
    table.add(kStkConfirm, stkConfirmHandover, {}, kStkKey);
    table.add(kStkReview, stkReviewEntry, Access::by(stkRequireAdmin), kStkKey);
    table.add(kStkDismiss, stkDismissEntry);
    // A branch manager may book moves but not cancel them: this asks for the right over all
    // branches, which is also why stkDeleteMove makes no test on the line's branch.
    table.add(kStkDelete, stkDeleteMove, Access::by(stkRequireAnywhereOf), kStkKey);
    table.add(kStkAudit, stkAudit, Access::by(stkRequireAdmin));
}

} // namespace zerya::server
