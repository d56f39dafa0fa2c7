/*
 * Reads and saves the delays after which a waiting client raises an alert. watch() turns each
 * snapshot into an SlaSettings through fromMap, which is where the limits and the order of the two
 * delays are enforced. save() writes the values as given, so they are held to those rules when
 * they are read back.
 */
#include "automations/data/sla_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <algorithm>

namespace zerya::data {

namespace {

QString slaPath(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/automations/sla");
}

// Clamped as 64 bits before the cast: a stored 5000000000 becomes 1440 instead of wrapping in an
// int, and 0 becomes 1.
int slaMinutes(const QVariantMap& data, const QString& key, int fallback)
{
    return int(std::clamp<qint64>(values::integer(data, key, fallback), SlaSettings::kMinMinutes,
                                  SlaSettings::kMaxMinutes));
}

} // namespace

SlaSettings SlaSettings::fromMap(const QVariantMap& data, bool exists)
{
    SlaSettings s;
    if (!exists)
        return s;
    const QVariant enabled = data.value(QStringLiteral("enabled"));
    // Only a real boolean switches the alerts on; a stored 1 or "true" leaves them off.
    s.enabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();
    // The order is judged on the stored values, before clamping. Warning 60 with escalation 20
    // gives 60 and 60. Warning 45 with no escalation stored compares 30 with 45 and gives 45 and
    // 45. When the stored order is right, clamping both to the same range cannot reverse it.
    const qint64 storedWarn = values::integer(data, QStringLiteral("warnMinutes"), 10);
    const qint64 storedEscalate = values::integer(data, QStringLiteral("escalateMinutes"), 30);
    s.warnMinutes = slaMinutes(data, QStringLiteral("warnMinutes"), 10);
    // Below the stored warning it follows the warning (held like it).
    s.escalateMinutes = storedEscalate < storedWarn
                            ? s.warnMinutes
                            : slaMinutes(data, QStringLiteral("escalateMinutes"), 30);
    return s;
}

SlaRepository::SlaRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<SlaSettings> SlaRepository::watch() const
{
    return services::SafeDocSnapshots::safeSnapshots(m_documents->doc(slaPath(m_tenantId)))
        .map([](const cloud::DocumentSnapshot& snap) { return SlaSettings::fromMap(snap.data, snap.exists); });
}

QCoro::Task<void> SlaRepository::save(SlaSettings settings) const
{
    QVariantMap data;
    data.insert(QStringLiteral("enabled"), settings.enabled);
    // Widened to 64 bits, the integer type that fromMap reads back.
    data.insert(QStringLiteral("warnMinutes"), qint64(settings.warnMinutes));
    data.insert(QStringLiteral("escalateMinutes"), qint64(settings.escalateMinutes));
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference doc = m_documents->doc(slaPath(m_tenantId));
    co_await doc.set(data, true);
}

} // namespace zerya::data
