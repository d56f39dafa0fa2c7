/*
 * Gives money code its shared conversions: the instant a branch's day ends, amounts to and from
 * whole cents, and one PaymentEntry turned into two maps, the payment record and its cash journal
 * entry. Both maps take their amount from the same cents and carry the same payId, which ties them
 * together. Nothing here writes to the store; the callers do.
 */
#include "server/money/money.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zerya::server {

QDateTime endOfBranchToday(ServerTransaction& tx, const QString& tenantPath, const QString& city)
{
    const QString wanted = city.trimmed().toCaseFolded();
    // Optional, because an offset of 0 is a real one and must not read as "no branch found".
    std::optional<int> own;
    std::optional<int> easternmost;
    for (const cloud::local::StoredDoc& doc : tx.list(tenantPath + QStringLiteral("/cities"))) {
        const QVariant raw = doc.data.value(QStringLiteral("utcOffsetHours"));
        const int offset = values::isNumberType(raw.typeId()) ? std::clamp(int(raw.toDouble()), -12, 14) : 1;
        if (!wanted.isEmpty() && values::text(doc.data, QStringLiteral("name")).trimmed().toCaseFolded() == wanted)
            own = offset;
        easternmost = std::max(easternmost.value_or(offset), offset);
    }
    // An unknown or blank city takes the largest offset, whose calendar date is furthest ahead;
    // with no cities at all, UTC+1.
    const int hours = own.value_or(easternmost.value_or(1));
    const QDateTime local = zerya::now().toUTC().addSecs(qint64(hours) * 3600);
    // The local date is labelled UTC, then shifted back. At +3, 22:30 UTC on the 10th is already
    // the 11th locally, so the result is 21:00 UTC on the 11th.
    return QDateTime(local.date().addDays(1), QTime(0, 0), Qt::UTC).addSecs(-qint64(hours) * 3600);
}

// Rounds rather than truncates: 19.99 * 100 falls just under 1999 in binary and would lose a cent.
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

// An empty mode label becomes "Cash" here, while paymentOf keeps it empty.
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
