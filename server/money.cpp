/*
 * Converts amounts between decimal units and whole cents, and lays one payment out as two maps:
 * the payment itself and its entry in the cash book.
 */
#include "server/money.h"

#include "platform/cloud/cloud_value.h"

#include <cmath>

namespace zerya::server {

// Rounds instead of truncating, because 19.99 * 100.0 falls just below 1999 in binary and a plain
// cast would give 1998.
qint64 toCents(double amount)
{
    return std::llround(amount * 100.0);
}

double fromCents(qint64 cents)
{
    return double(cents) / 100.0;
}

QVariantMap paymentOf(const PaymentEntry& p)
{
    return {{QStringLiteral("payId"), p.payId},   {QStringLiteral("amount"), fromCents(p.cents)},
            {QStringLiteral("devise"), p.devise}, {QStringLiteral("at"), p.at},
            {QStringLiteral("byUid"), p.byUid},   {QStringLiteral("byName"), p.byName},
            {QStringLiteral("note"), p.note},     {QStringLiteral("mode"), p.mode},
            {QStringLiteral("modeLabel"), p.modeLabel}};
}

// A sale only brings money in, so the outgoing side is zero with no currency. The payment's
// identifier goes under operationIu, distinct from operationId, and an empty mode label becomes
// "Cash" here but stays empty in paymentOf.
QVariantMap cashEntryOf(const PaymentEntry& p)
{
    return {{QStringLiteral("kind"), QStringLiteral("vente")},
            {QStringLiteral("operationIu"), p.payId},
            {QStringLiteral("city"), p.city},
            {QStringLiteral("label"), p.label},
            {QStringLiteral("amountIn"), fromCents(p.cents)},
            {QStringLiteral("deviseIn"), p.devise},
            {QStringLiteral("amountOut"), 0.0},
            {QStringLiteral("deviseOut"), QString()},
            {QStringLiteral("mode"), p.mode},
            {QStringLiteral("modeLabel"), p.modeLabel.isEmpty() ? QStringLiteral("Cash") : p.modeLabel},
            {QStringLiteral("byUid"), p.byUid},
            {QStringLiteral("byName"), p.byName},
            {QStringLiteral("operationId"), p.operationId},
            {QStringLiteral("at"), p.at},
            {QStringLiteral("serverAt"), cloud::FieldValue::serverTimestamp()}};
}

} // namespace zerya::server
