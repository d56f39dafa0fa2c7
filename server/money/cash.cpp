/*
 * Deletes cash entries, settles expense requests and hides settled ones, each through a handler
 * registered by name. The handlers share one order: refuse another workspace, read the stored
 * documents, check them, and write last. A request goes from pending or approving to approved or
 * rejected, and an approval also puts an entry in the cash book. No state is kept between calls,
 * so a repeated call is recognised from the documents the first one left.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/cash_entry.h"
#include "common/models/montant_saisi.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/function_table.h"

#include <cmath>

namespace zerya::server {

using cloud::FieldValue;
using namespace zerya::values;

namespace {

// These texts are stored in the request documents and compared exactly. Changing one would leave
// the requests already stored under it with a status the review refuses.
const QString kCashPending = QStringLiteral("pending");
const QString kCashApproving = QStringLiteral("approving");
const QString kCashApproved = QStringLiteral("approved");
const QString kCashRejected = QStringLiteral("rejected");
// Counted in QString units, after which the message quotes the same constant: 500 passes, 501 is
// refused.
constexpr int kCashReasonMax = 500;

// The cash book is the caller's own workspace; a workspace named in the
// arguments must be that one.
// Deleting an entry -------------------------------------------------------------------------

// The entry leaves the balances; a copy stays beside the book so that a gap
// can be explained later. A sale's line goes too: the sale itself stays.
QVariant deleteCashEntry(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette caisse appartient à une autre entreprise."));
    const QString entryId = args::documentId(ctx.data(), QStringLiteral("entryId"), QStringLiteral("L'écriture"));
    const QString entryPath = ctx.tenantPath(QStringLiteral("/cashEntries/") + entryId);
    // The trace takes the entry's own id, which is how a retry finds it once the entry is gone.
    const QString tracePath = ctx.tenantPath(QStringLiteral("/cashEntriesDeleted/") + entryId);

    const std::optional<QVariantMap> entry = ctx.tx().get(entryPath);
    if (!entry) {
        // A retried call finds its own trace: same answer, nothing written again.
        if (ctx.tx().exists(tracePath))
            return QVariantMap{{QStringLiteral("deleted"), true}, {QStringLiteral("entryId"), entryId}};
        // Neither entry nor trace exists, so there is no earlier deletion to confirm.
        throw HttpsError::notFound(QStringLiteral("Cette écriture n'existe plus."));
    }
    // The whole entry sits under one key, so its fields cannot collide with those describing the
    // deletion. The trace must go with the removal: without it, a retry would end in "not found"
    // instead of the first answer.
    ctx.tx().set(tracePath, QVariantMap{
                                {QStringLiteral("entry"), *entry},
                                {QStringLiteral("operationId"), asText(entry->value(QStringLiteral("operationId")))},
                                {QStringLiteral("deletedByUid"), ctx.caller().uid},
                                {QStringLiteral("deletedByName"), ctx.callerName(QStringLiteral("Administrateur"))},
                                {QStringLiteral("deletedAt"), FieldValue::serverTimestamp()},
                            });
    ctx.tx().remove(entryPath);
    return QVariantMap{{QStringLiteral("deleted"), true}, {QStringLiteral("entryId"), entryId}};
}

// Reviewing an expense request -------------------------------------------------------------

QVariantMap cashReviewAnswer(const QVariantMap& request)
{
    QVariantMap out{{QStringLiteral("status"), asText(request.value(QStringLiteral("status")))}};
    const QString entryId = asText(request.value(QStringLiteral("entryId")));
    // A refusal stores no entryId, so the key is left out rather than sent blank. This keeps a
    // repeated answer the same shape as the first.
    if (!entryId.isEmpty())
        out.insert(QStringLiteral("entryId"), entryId);
    return out;
}

// What leaves the drawer comes from the stored request, never from the reviewer.
models::CashEntry cashEntryOfRequest(const QVariantMap& request)
{
    const QVariant amountValue = request.value(QStringLiteral("amount"));
    // The fallback of -1 makes a missing amount fail the positive test below instead of passing as
    // a real figure.
    const double amount = asNumber(amountValue, -1);
    const QString devise = asText(request.value(QStringLiteral("devise"))).trimmed();
    const QString city = asText(request.value(QStringLiteral("city"))).trimmed();
    // Beyond what a business holds is a slip, not an expense to pay.
    if (!std::isfinite(amount) || amount <= 0 || amount > models::kMontantMaximum)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Le montant de cette demande n'est pas valable : elle ne peut pas être validée."));
    // Both were trimmed above, so a value made only of spaces counts as missing.
    if (devise.isEmpty() || city.isEmpty())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Cette demande n'indique pas sa devise ou sa succursale : elle ne peut pas être validée."));
    // A request without a mode counts as mode 1, the one the cash book sums as cash. The range is
    // tested on the 64-bit value, before the cast to int further down: 4294967297 cast first could
    // come out as 1 and pass.
    const qint64 mode = asInteger(request.value(QStringLiteral("mode")), 1);
    if (mode < 1 || mode > 1000)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Le mode de paiement de cette demande n'est pas valable : elle ne peut pas être validée."));

    models::CashEntry e;
    e.kind = models::CashKind::depense;
    e.city = city;
    e.category = asText(request.value(QStringLiteral("category"))).trimmed();
    e.beneficiary = asText(request.value(QStringLiteral("beneficiary")));
    e.motif = asText(request.value(QStringLiteral("motif")));
    e.pieceNumber = asText(request.value(QStringLiteral("pieceNumber")));
    const QString motif = e.motif.trimmed();
    // The label uses the trimmed motif while the entry keeps it as typed: " Taxi " gives the label
    // "Taxi", and a motif of spaces gives the category.
    e.label = motif.isEmpty() ? e.category : motif;
    // The amount stays positive here; the cash book turns it negative when it adds up the
    // balances.
    e.amountOut = amount;
    e.deviseOut = devise;
    e.mode = int(mode);
    const QString modeLabel = asText(request.value(QStringLiteral("modeLabel")));
    e.modeLabel = modeLabel.isEmpty() ? QStringLiteral("Cash") : modeLabel;
    // The entry belongs to the requester, so balances filtered by author count it for him. The
    // reviewer is recorded apart, in the approvedBy fields.
    e.byUid = asText(request.value(QStringLiteral("byUid")));
    e.byName = asText(request.value(QStringLiteral("byName")));
    // A salary advance or a sales agent's pay keeps its tags in the cash book.
    e.paieUid = asText(request.value(QStringLiteral("paieUid")));
    e.paieNature = asText(request.value(QStringLiteral("paieNature")));
    return e;
}

QVariant reviewPendingExpense(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette caisse appartient à une autre entreprise."));
    const QVariantMap& data = ctx.data();
    const QString pendingId = args::documentId(data, QStringLiteral("pendingId"), QStringLiteral("La demande"));
    const QVariant approveValue = data.value(QStringLiteral("approve"));
    // The type is tested because toBool() turns a missing value into false, which would record a
    // refusal nobody asked for.
    if (approveValue.typeId() != QMetaType::Bool)
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez si la dépense est validée ou refusée."));
    const bool approve = approveValue.toBool();
    const QString reason = args::optionalText(data, QStringLiteral("reason"));
    if (reason.size() > kCashReasonMax)
        throw HttpsError::invalidArgument(
            QStringLiteral("Le motif du refus : %1 caractères au plus.").arg(kCashReasonMax));

    const QString requestPath = ctx.tenantPath(QStringLiteral("/pendingExpenses/") + pendingId);
    const std::optional<QVariantMap> request = ctx.tx().get(requestPath);
    if (!request)
        throw HttpsError::notFound(QStringLiteral("Cette demande de dépense n'existe plus."));

    // Decided once: the same decision again is answered as the first time,
    // without writing; the other one is refused.
    const QString status = asText(request->value(QStringLiteral("status")), kCashPending);
    if (status == kCashApproved || status == kCashRejected) {
        // Stored approved with approve true, or stored rejected with approve false, compares equal
        // and repeats the answer. The two mixed cases fall through to the error.
        if ((status == kCashApproved) == approve)
            return cashReviewAnswer(*request);
        throw HttpsError::failedPrecondition(status == kCashApproved
                                                 ? QStringLiteral("Cette dépense a déjà été validée.")
                                                 : QStringLiteral("Cette dépense a déjà été refusée."));
    }
    // A request without a status was read as pending above. One left at approving can still be
    // decided either way.
    if (status != kCashPending && status != kCashApproving)
        throw HttpsError::failedPrecondition(QStringLiteral("Cette demande ne peut plus être traitée."));

    const QString reviewer = ctx.callerName(QStringLiteral("Administrateur"));
    QVariantMap review{
        {QStringLiteral("reviewedByName"), reviewer},
        {QStringLiteral("reviewedByUid"), ctx.caller().uid},
        {QStringLiteral("reviewReason"), reason},
        {QStringLiteral("reviewedAt"), FieldValue::serverTimestamp()},
    };
    // A refusal returns before the request's amount, currency, branch and mode are checked, so a
    // request with an amount of 0 can be refused though not approved.
    if (!approve) {
        review.insert(QStringLiteral("status"), kCashRejected);
        ctx.tx().update(requestPath, review);
        return QVariantMap{{QStringLiteral("status"), kCashRejected}};
    }

    // One entry per request, named after it, so an approval can never pay twice.
    const models::CashEntry entry = cashEntryOfRequest(*request);
    // Request "abc" gives entry "pe-abc", on every attempt.
    const QString entryId = QStringLiteral("pe-") + pendingId;
    const QString entryPath = ctx.tenantPath(QStringLiteral("/cashEntries/") + entryId);
    // An entry already there is left as it is, and the request is still marked approved below.
    if (!ctx.tx().exists(entryPath)) {
        QVariantMap doc = entry.toMap();
        doc.insert(QStringLiteral("approvedByName"), reviewer);
        doc.insert(QStringLiteral("approvedByUid"), ctx.caller().uid);
        doc.insert(QStringLiteral("pendingId"), pendingId);
        // These two tags are copied straight from the request, and only when filled, so that
        // ordinary expenses carry no blank keys.
        for (const QString& key : {QStringLiteral("travailleurId"), QStringLiteral("moisPaie")}) {
            const QString tag = asText(request->value(key));
            if (!tag.isEmpty())
                doc.insert(key, tag);
        }
        // The cash book sorts entries by this field and skips those without a timestamp in it. The
        // expense therefore counts from its approval, not from the day it was requested.
        doc.insert(QStringLiteral("at"), zerya::now().toUTC());
        doc.insert(QStringLiteral("serverAt"), FieldValue::serverTimestamp());
        ctx.tx().set(entryPath, doc);
    }
    review.insert(QStringLiteral("status"), kCashApproved);
    // Stored on the request so that cashReviewAnswer can give it back when the approval is
    // repeated.
    review.insert(QStringLiteral("entryId"), entryId);
    ctx.tx().update(requestPath, review);
    return QVariantMap{{QStringLiteral("status"), kCashApproved}, {QStringLiteral("entryId"), entryId}};
}

// The author hides an answered request from his screen; the request stays.
QVariant dismissExpenseRequest(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette caisse appartient à une autre entreprise."));
    const QString pendingId =
        args::documentId(ctx.data(), QStringLiteral("pendingId"), QStringLiteral("La demande"));
    const QString requestPath = ctx.tenantPath(QStringLiteral("/pendingExpenses/") + pendingId);
    const std::optional<QVariantMap> request = ctx.tx().get(requestPath);
    if (!request)
        throw HttpsError::notFound(QStringLiteral("Cette demande de dépense n'existe plus."));
    // Checked before the status, so that another user gets the same refusal whatever the state of
    // the request.
    if (asText(request->value(QStringLiteral("byUid"))) != ctx.caller().uid)
        throw HttpsError::permissionDenied(QStringLiteral("Seul l'auteur de la demande peut la retirer de son écran."));
    const QString status = asText(request->value(QStringLiteral("status")), kCashPending);
    if (status != kCashApproved && status != kCashRejected)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Cette demande attend encore sa validation : elle ne peut pas être retirée."));
    const QVariant dismissed = request->value(QStringLiteral("dismissedAt"));
    // Only the first dismissal writes; a repeat keeps the original time and gets the same answer.
    if (!dismissed.isValid() || dismissed.isNull())
        ctx.tx().update(requestPath, {{QStringLiteral("dismissedAt"), FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("dismissed"), true}};
}

} // namespace

void addCashFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("deleteCashEntry"), deleteCashEntry, Access::admin());
    table.add(QStringLiteral("reviewPendingExpense"), reviewPendingExpense, Access::admin());
    // No access level is passed here; the handler itself compares the caller with the request's
    // author.
    table.add(QStringLiteral("dismissExpenseRequest"), dismissExpenseRequest);
}

} // namespace zerya::server
