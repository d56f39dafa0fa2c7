/*
 * Keeps a workspace's sales targets in one cloud document and its commercial stage in a second
 * one. Most target writes go through merge(), which stamps the time and leaves stored fields it
 * isn't given untouched, so removing something takes an explicit delete marker. Targets for the
 * company, a user or a role are checked before any write, and a refusal is thrown as a
 * UserFacingError.
 */
#include "targets/target_repository.h"

#include "base/errors.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <algorithm>

namespace zerya::data {

using models::SalesTargets;

namespace {

QString targetsPath(const QString& tenant)
{
    return QStringLiteral("tenants/%1/automations/targets").arg(tenant);
}

QString pipelinePath(const QString& tenant)
{
    return QStringLiteral("tenants/%1/automations/pipeline").arg(tenant);
}

// The match is exact and case-sensitive: "Agent" or an empty role holds no targets.
bool holdsTargets(const QString& role)
{
    return role == QLatin1String("agent") || role == QLatin1String("technicien")
           || role == QLatin1String("commercial");
}

// Nested maps, never dotted field paths: a uid or a role holding a dot
// stays one key.
QVariantMap entry(const QString& level, const QString& key, const QVariant& value)
{
    return {{level, QVariantMap{{key, value}}}};
}

// Nothing is written for targets that cannot be kept.
void targetsRefuseInvalid(const SalesTargets& targets)
{
    // An empty reason means the targets are acceptable; otherwise the reason itself becomes the
    // error's text.
    if (const QString why = targets.refus(); !why.isEmpty())
        throw UserFacingError(why);
}

} // namespace

TargetRepository::TargetRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<models::TargetsBundle> TargetRepository::fetchBundle() const
{
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(m_documents->doc(targetsPath(m_tenantId)));
    // A missing document is passed as no value rather than as an empty map, so the two cases stay
    // distinct for fromDoc().
    co_return models::TargetsBundle::fromDoc(snap.exists ? std::optional<QVariantMap>(snap.data) : std::nullopt);
}

QCoro::Task<QList<models::TeamMember>> TargetRepository::team() const
{
    const cloud::QuerySnapshot snap =
        co_await services::safeGet(m_documents->collection(QStringLiteral("tenants/%1/users").arg(m_tenantId)));
    QList<models::TeamMember> out;
    for (const auto& doc : snap.docs) {
        const QString role = models::reading::text(doc.data, QStringLiteral("role")).value_or(QString());
        const auto displayName = models::reading::text(doc.data, QStringLiteral("displayName"));
        const auto email = models::reading::text(doc.data, QStringLiteral("email"));
        if (!holdsTargets(role))
            continue;
        // The name falls back to the e-mail, then to a dash, so a member with neither is still
        // listed.
        out << models::TeamMember{displayName.value_or(email.value_or(QStringLiteral("—"))), role, doc.id};
    }
    // Plain QString order compares character codes: "Zoe" comes before "adam". Members with equal
    // names keep the order in which they were read.
    std::stable_sort(out.begin(), out.end(),
                     [](const models::TeamMember& a, const models::TeamMember& b) { return a.name < b.name; });
    co_return out;
}

Stream<QString> TargetRepository::watchCommercialStage() const
{
    return services::SafeDocSnapshots::safeSnapshots(m_documents->doc(pipelinePath(m_tenantId)))
        .map([](const cloud::DocumentSnapshot& snap) {
            // A stage that isn't set arrives as an empty string, the same value as one saved
            // blank.
            return models::reading::text(snap.data, QStringLiteral("commercialStage")).value_or(QString());
        });
}

QCoro::Task<void> TargetRepository::setCommercialStage(QString stage) const
{
    // Outer blanks are dropped, so " won " is stored as "won" and a text of blanks alone as an
    // empty stage.
    const QVariantMap data{{QStringLiteral("commercialStage"), stage.trimmed()}};
    co_await m_documents->doc(pipelinePath(m_tenantId)).set(data, true);
}

QCoro::Task<void> TargetRepository::merge(QVariantMap fields) const
{
    // The server's clock dates the write, whatever the device's own says, and replaces any
    // "updatedAt" the caller put in.
    fields.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    co_await m_documents->doc(targetsPath(m_tenantId)).set(fields, true);
}

QCoro::Task<void> TargetRepository::save(SalesTargets targets) const
{
    targetsRefuseInvalid(targets);
    co_await merge(targets.toMap());
}

QCoro::Task<void> TargetRepository::clearCompany() const
{
    // A merged empty map would keep the stored entries: drop the period maps,
    // then write them empty, in one commit.
    const cloud::DocumentReference ref = m_documents->doc(targetsPath(m_tenantId));
    QVariantMap dropped;
    QVariantMap cleared = SalesTargets{}.toMap();
    // The delete marker and the empty map go to the same key, which one map can't hold twice;
    // hence two maps and two writes.
    for (models::TargetPeriod p : models::kTargetPeriods)
        dropped.insert(models::periodName(p), cloud::FieldValue::deleteField());
    cleared.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    cloud::WriteBatch batch = m_documents->batch();
    // The order counts: the other way round, the deletion would remove the period maps just
    // written. The single commit keeps a half-done state from being stored.
    batch.set(ref, dropped, true);
    batch.set(ref, cleared, true);
    co_await batch.commit();
}

QCoro::Task<void> TargetRepository::setCompanyEnabled(bool enabled) const
{
    // Touches the switch alone, so the stored targets are still there when it is turned on again.
    const QVariantMap fields{{QStringLiteral("enabled"), enabled}};
    co_await merge(fields);
}

QCoro::Task<void> TargetRepository::saveForUser(QString uid, SalesTargets targets) const
{
    targetsRefuseInvalid(targets);
    // Empty targets remove the user's whole entry, its "enabled" switch included. Other users'
    // entries stay, as the marker sits under this uid alone.
    const QVariant value = targets.isEmpty() ? cloud::FieldValue::deleteField() : QVariant(targets.toMap());
    const QVariantMap fields = entry(QStringLiteral("byUser"), uid, value);
    co_await merge(fields);
}

QCoro::Task<void> TargetRepository::deleteForUser(QString uid) const
{
    // Merging an empty map under the uid would leave the stored entry in place; the marker is what
    // removes it.
    const QVariantMap fields = entry(QStringLiteral("byUser"), uid, cloud::FieldValue::deleteField());
    co_await merge(fields);
}

QCoro::Task<void> TargetRepository::setUserEnabled(QString uid, bool enabled) const
{
    // The merge reaches into the nested maps: only "enabled" changes in an existing entry, and a
    // user without one gets an entry holding just the switch.
    const QVariantMap fields = entry(QStringLiteral("byUser"), uid, QVariantMap{{QStringLiteral("enabled"), enabled}});
    co_await merge(fields);
}

QCoro::Task<void> TargetRepository::saveForRole(QString role, SalesTargets targets) const
{
    targetsRefuseInvalid(targets);
    // Same rule as for a user, under "byRole": empty targets delete the role's entry instead of
    // storing an empty one.
    const QVariant value = targets.isEmpty() ? cloud::FieldValue::deleteField() : QVariant(targets.toMap());
    const QVariantMap fields = entry(QStringLiteral("byRole"), role, value);
    co_await merge(fields);
}

QCoro::Task<void> TargetRepository::deleteForRole(QString role) const
{
    const QVariantMap fields = entry(QStringLiteral("byRole"), role, cloud::FieldValue::deleteField());
    co_await merge(fields);
}

QCoro::Task<void> TargetRepository::setRoleEnabled(QString role, bool enabled) const
{
    // Changes the role's own entry only; the entries under "byUser" keep their own switches.
    const QVariantMap fields = entry(QStringLiteral("byRole"), role, QVariantMap{{QStringLiteral("enabled"), enabled}});
    co_await merge(fields);
}

QCoro::Task<void> TargetRepository::saveIndicators(QList<models::TargetIndicator> indicators) const
{
    // A merge replaces a list whole, unlike a map, so the caller must pass all the indicators to
    // keep: with A and B stored, saving only B drops A, and an empty list clears them.
    QVariantList list;
    for (const auto& indicator : indicators)
        list << indicator.toMap();
    const QVariantMap fields{{QStringLiteral("indicators"), list}};
    co_await merge(fields);
}

} // namespace zerya::data
