/*
 * Converts loosely typed maps into workspace summaries, broadcast results and workspace requests,
 * and works out a few facts from them. The fromMap methods share the small readers at the top,
 * which check a member's stored type and fall back to a default instead of guessing from another
 * type. Nested records go through their own reader: a summary hands its crm and modules maps on,
 * and a report builds a line from each map in results. Nothing here is kept between calls.
 */
#include "common/models/tenant_summary.h"

#include "base/values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerya::models {

namespace {

// A strict boolean: the text "true" and the number 1 both read false.
bool tenantSummaryTrue(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// Numbers only, truncated toward zero; a text never counts.
qint64 tenantSummaryWhole(const QVariantMap& m, const QString& key, qint64 fallback)
{
    const QVariant v = m.value(key);
    return values::isNumberType(v.typeId()) ? values::truncatedToInt64(v.toDouble()) : fallback;
}

int tenantSummaryInt(const QVariantMap& m, const QString& key, int fallback)
{
    // Clamped before the cast, which could not hold a larger number: 3000000000 becomes
    // 2147483647.
    const qint64 n = tenantSummaryWhole(m, key, fallback);
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Keeps an empty text apart from a missing one: the first gives "", the second none. A number
// gives none too, with no conversion to text.
std::optional<QString> tenantSummaryOptionalText(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// Entries that are maps, as maps with text keys; anything else skipped.
QList<QVariantMap> tenantSummaryMaps(const QVariantMap& m, const QString& key)
{
    QList<QVariantMap> maps;
    const QVariant v = m.value(key);
    // A list of texts passes this test but yields nothing, since its items are not maps.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return maps;
    for (const QVariant& item : v.toList()) {
        if (item.typeId() == QMetaType::QVariantMap || item.typeId() == QMetaType::QVariantHash)
            maps << values::asMap(item);
    }
    return maps;
}

} // namespace

std::optional<QDateTime> operatorDate(const QVariant& value)
{
    if (!values::isNumberType(value.typeId()))
        return std::nullopt;
    const double ms = value.toDouble();
    // NaN and the infinities have no millisecond value, so they are stopped before the conversion
    // to an integer.
    if (!std::isfinite(ms))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(values::truncatedToInt64(ms)).toLocalTime();
}

TenantCrmConfig TenantCrmConfig::fromMap(const QVariantMap& map)
{
    TenantCrmConfig c;
    c.enabled = tenantSummaryTrue(map, QStringLiteral("enabled"));
    c.endpoint = values::text(map, QStringLiteral("endpoint"));
    c.label = values::text(map, QStringLiteral("label"));
    c.hasToken = tenantSummaryTrue(map, QStringLiteral("hasToken"));
    c.legacy = tenantSummaryTrue(map, QStringLiteral("legacy"));
    c.configured = tenantSummaryTrue(map, QStringLiteral("configured"));
    c.updatedByEmail = tenantSummaryOptionalText(map, QStringLiteral("updatedByEmail"));
    return c;
}

bool TenantCrmConfig::connected() const
{
    // legacy counts until configured is set; from then on enabled alone decides. So legacy by
    // itself is connected, while legacy with configured but not enabled is not.
    return enabled || (legacy && !configured);
}

TenantSummary TenantSummary::fromMap(const QVariantMap& map, const QString& operatorTenantId)
{
    TenantSummary s;
    s.id = values::text(map, QStringLiteral("id"));
    s.name = values::text(map, QStringLiteral("name"));
    s.displayName = values::text(map, QStringLiteral("displayName"));
    s.verifiedName = values::text(map, QStringLiteral("verifiedName"));
    s.displayPhoneNumber = values::text(map, QStringLiteral("displayPhoneNumber"));
    s.phoneNumberId = values::text(map, QStringLiteral("phoneNumberId"));
    s.createdAt = operatorDate(map.value(QStringLiteral("createdAt")));
    s.crm = TenantCrmConfig::fromMap(values::map(map, QStringLiteral("crm")));
    // Needs s.id read above: it is compared with operatorTenantId when the WhatsApp switch has no
    // stored value.
    s.modules = TenantModules::fromMap(s.id, values::map(map, QStringLiteral("modules")), operatorTenantId);
    s.userCount = tenantSummaryInt(map, QStringLiteral("userCount"), 0);
    s.activeUsers = tenantSummaryInt(map, QStringLiteral("activeUsers"), 0);
    s.lastSeenAt = operatorDate(map.value(QStringLiteral("lastSeenAt")));
    s.lastSeenBy = values::text(map, QStringLiteral("lastSeenBy"));
    s.lastAction = values::text(map, QStringLiteral("lastAction"));
    s.contactEmail = values::text(map, QStringLiteral("contactEmail"));
    s.contactPhone = values::text(map, QStringLiteral("contactPhone"));
    s.senderEmail = values::text(map, QStringLiteral("senderEmail"));
    return s;
}

std::optional<int> TenantSummary::idleDays(const QDateTime& now) const
{
    if (!lastSeenAt)
        return std::nullopt;
    // Whole days of elapsed time, toward zero (36 h: 1).
    const qint64 ms = lastSeenAt->msecsTo(now);
    // A lastSeenAt later than now counts negative: 12 h ahead gives 0 and 36 h ahead gives -1.
    // msecsTo compares instants, so the two times may be in different zones.
    return int(ms / (24LL * 3600 * 1000));
}

BroadcastReport BroadcastReport::fromMap(const QVariantMap& map, int identifiersSent)
{
    BroadcastReport r;
    r.sent = tenantSummaryInt(map, QStringLiteral("sent"), 0);
    // A total that is not a number also falls back to the number of identifiers sent; a stored 0
    // is kept.
    r.total = tenantSummaryInt(map, QStringLiteral("total"), identifiersSent);
    for (const QVariantMap& row : tenantSummaryMaps(map, QStringLiteral("results"))) {
        BroadcastLine line;
        line.name = values::text(row, QStringLiteral("name"));
        if (line.name.isEmpty())
            line.name = values::text(row, QStringLiteral("tenantId"));
        // A row without a true ok counts as failed, and failures() lists it even when error is
        // empty.
        line.ok = tenantSummaryTrue(row, QStringLiteral("ok"));
        line.detail = values::text(row, QStringLiteral("detail"));
        line.error = values::text(row, QStringLiteral("error"));
        r.lines << line;
    }
    return r;
}

QList<BroadcastLine> BroadcastReport::failures() const
{
    QList<BroadcastLine> failed;
    for (const BroadcastLine& l : lines) {
        if (!l.ok)
            failed << l;
    }
    return failed;
}

WorkspaceRequest WorkspaceRequest::fromMap(const QVariantMap& map)
{
    WorkspaceRequest w;
    w.id = values::text(map, QStringLiteral("id"));
    w.company = values::text(map, QStringLiteral("company"));
    w.contactName = values::text(map, QStringLiteral("contactName"));
    w.email = values::text(map, QStringLiteral("email"));
    w.phone = values::text(map, QStringLiteral("phone"));
    w.whatsappNumber = values::text(map, QStringLiteral("whatsappNumber"));
    w.note = values::text(map, QStringLiteral("note"));
    w.status = values::text(map, QStringLiteral("status"), QStringLiteral("new"));
    // Falls back to 1, not to 0 like the counters above, matching the member's own default.
    w.attempts = tenantSummaryInt(map, QStringLiteral("attempts"), 1);
    w.acceptedTerms = tenantSummaryTrue(map, QStringLiteral("acceptedTerms"));
    w.createdAt = operatorDate(map.value(QStringLiteral("createdAt")));
    w.handledByEmail = tenantSummaryOptionalText(map, QStringLiteral("handledByEmail"));
    w.internalNote = values::text(map, QStringLiteral("internalNote"));
    return w;
}

} // namespace zerya::models
