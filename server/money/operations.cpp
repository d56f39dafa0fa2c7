// Sales and payments recorded on the workspace's operations. What is left
// to pay is recomputed here from the stored operation, in integer cents, so
// that no total sent by a device is believed and no float rounding lets a
// cent too many through.

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/money/money.h"
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/field_operation.h"
#include "platform/cloud/cloud_value.h"

#include <QMap>

#include <cmath>

namespace zerya::server {

namespace {

using OpsCents = QMap<QString, qint64>;

const QString kOpsRegisterPayment = QStringLiteral("registerPayment");
const Replay kOpsPaymentKey{QStringLiteral("payId"), QStringLiteral("La clé du versement")};


QString opsAmountText(qint64 cents, const QString& devise)
{
    const double v = fromCents(cents);
    return (v == std::trunc(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 2)) + u' ' + devise;
}

OpsCents opsToCents(const models::MontantsParDevise& amounts)
{
    OpsCents out;
    for (const QString& code : amounts.keys())
        out[code] += toCents(amounts.value(code));
    return out;
}

// Collecting a payment belongs to whoever records sales or follows the
// operations; only a stored boolean true counts as a right.
void opsRequirePaymentRight(CallContext& ctx)
{
    ctx.requireAnyRight(kOperationMoneyRights, QStringLiteral("Vous n'avez pas le droit d'encaisser un versement."));
}

qint64 opsPaymentCents(const QVariantMap& data)
{
    const QVariant v = data.value(QStringLiteral("amount"));
    if (!values::isNumberType(v.typeId()))
        throw HttpsError::invalidArgument(QStringLiteral("Le montant du versement est obligatoire."));
    const double amount = v.toDouble();
    if (!std::isfinite(amount) || amount > 1e13)
        throw HttpsError::invalidArgument(QStringLiteral("Le montant du versement est invalide."));
    const qint64 cents = toCents(amount);
    if (cents <= 0)
        throw HttpsError::invalidArgument(QStringLiteral("Le montant du versement doit être supérieur à zéro."));
    return cents;
}

QVariant opsRegisterPayment(CallContext& ctx)
{
    const QString tenantId = ctx.tenant();
    const QVariantMap& data = ctx.data();
    ctx.refuseOtherWorkspace(QStringLiteral("Cette opération appartient à une autre entreprise."));
    const QString payId = kOpsPaymentKey.keyOf(data);

    const QString operationId = args::documentId(data, QStringLiteral("operationId"), QStringLiteral("L'opération"));
    const qint64 amount = opsPaymentCents(data);
    const QString devise = args::requiredText(data, QStringLiteral("devise"), QStringLiteral("La devise")).trimmed();
    const qint64 mode = args::integer(data, QStringLiteral("mode"), 1, 1, 99, QStringLiteral("Le mode de paiement"));
    const QString modeLabel = args::optionalText(data, QStringLiteral("modeLabel")).trimmed().left(100);
    const QString note = args::optionalText(data, QStringLiteral("note")).trimmed().left(1000);
    // The gateway that confirms mobile-money payments is an outside
    // service: a transaction it has not vouched for is not booked.
    if (!args::optionalText(data, QStringLiteral("gatewayTransactionId")).trimmed().isEmpty())
        throw HttpsError::unavailable(
            QStringLiteral("La vérification des paiements mobiles n'est pas disponible sur ce serveur."));

    const QString path = ctx.tenantPath(QStringLiteral("/operations/") + operationId);
    const std::optional<QVariantMap> stored = ctx.tx().get(path);
    if (!stored)
        throw HttpsError::notFound(QStringLiteral("Opération introuvable."));
    models::FieldOperation op;
    try {
        op = models::FieldOperation::fromMap(operationId, *stored);
    } catch (const std::exception&) {
        throw HttpsError::failedPrecondition(QStringLiteral("Cette opération est illisible."));
    }
    const OpsCents totals = opsToCents(op.totalsByCurrency());
    OpsCents paid = opsToCents(op.paidByCurrency());
    if (!totals.contains(devise))
        throw HttpsError::invalidArgument(
            QStringLiteral("L'opération n'est pas facturée en %1.").arg(devise.left(10)));
    const qint64 left = totals.value(devise) - paid.value(devise);
    if (left <= 0)
        throw HttpsError::failedPrecondition(QStringLiteral("Il ne reste rien à payer en %1 sur cette opération.").arg(devise));
    if (amount > left)
        throw HttpsError::invalidArgument(
            QStringLiteral("Le montant dépasse ce qui reste dû (%1).").arg(opsAmountText(left, devise)));

    const QString byName = ctx.callerName();
    const QDateTime at = zerya::now().toUTC();
    // An old bare "paid" becomes a payment first, so that adding one does not hide it.
    QVariantList payments = values::asList(stored->value(QStringLiteral("payments")));
    if (payments.isEmpty() && op.paid > 0)
        payments << QVariantMap{{QStringLiteral("amount"), op.paid}, {QStringLiteral("devise"), op.devise},
                                {QStringLiteral("at"), op.createdAt.toUTC()}};
    PaymentEntry entry;
    entry.payId = payId;
    entry.operationId = operationId;
    entry.city = op.city;
    entry.label = QStringLiteral("Versement") +
                  (op.invoiceNumber.isEmpty() ? QString() : QStringLiteral(" — ") + op.invoiceNumber);
    entry.cents = amount;
    entry.devise = devise;
    entry.mode = mode;
    entry.modeLabel = modeLabel;
    entry.byUid = ctx.caller().uid;
    entry.byName = byName;
    entry.note = note;
    entry.at = at;
    payments << paymentOf(entry);
    paid[devise] += amount;
    bool settled = true;
    QVariantMap reste;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        const qint64 owed = it.value() - paid.value(it.key());
        if (owed > 0) {
            settled = false;
            reste.insert(it.key(), fromCents(owed));
        }
    }
    QVariantMap fields{{QStringLiteral("payments"), payments},
                       {QStringLiteral("paid"), fromCents(paid.value(op.devise))}};
    if (settled && !op.settledAt)
        fields.insert(QStringLiteral("settledAt"), at);
    ctx.tx().update(path, fields);

    // The payment enters the cash book of the operation's branch, keyed by
    // the payment so that the book and the operation tell the same story.
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/cashEntries/") + payId), cashEntryOf(entry));

    const QVariantMap answer{{QStringLiteral("ok"), true},
                             {QStringLiteral("settled"), settled},
                             {QStringLiteral("operationId"), operationId},
                             {QStringLiteral("payId"), payId},
                             {QStringLiteral("reste"), reste}};
    return answer;
}

} // namespace

void addOperationsFunctions(FunctionTable& table)
{
    // A queued payment sent again after a lost answer gets the first answer, nothing written twice.
    table.add(kOpsRegisterPayment, opsRegisterPayment, Access::by(opsRequirePaymentRight), kOpsPaymentKey);
}

} // namespace zerya::server
