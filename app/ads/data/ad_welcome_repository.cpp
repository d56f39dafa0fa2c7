/*
 * Streams a workspace's welcome rules and writes them behind a right that is worked out once, at
 * construction. Every write passes through checkAllowed before it touches the store, with save
 * getting there by way of add or update; watch makes no such check.
 */
#include "ads/data/ad_welcome_repository.h"

#include "ads/models/ad_access.h"
#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QList<models::AdWelcome> adWelcomesOfSnapshot(const cloud::QuerySnapshot& snapshot)
{
    QList<models::AdWelcome> rules;
    rules.reserve(snapshot.docs.size());
    for (const cloud::DocumentSnapshot& doc : snapshot.docs)
        rules.append(models::AdWelcome::fromMap(doc.id, doc.data));
    return rules;
}

} // namespace

// The user and tenant pointers are used only here and not kept. A later change of role or
// workspace settings therefore counts only for a new instance.
AdWelcomeRepository::AdWelcomeRepository(QString tenantId, const models::AppUser* user, const models::Tenant* tenant,
                                         std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_mayWrite(models::adsMayRouteWhatsapp(user, tenant))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

cloud::CollectionReference AdWelcomeRepository::col() const
{
    return m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/adWelcomes"));
}

void AdWelcomeRepository::checkAllowed() const
{
    // The callers are coroutines, so the refusal reaches whoever awaits their task.
    if (!m_mayWrite)
        throw UserFacingError(QStringLiteral("Accès refusé : réservé à l'administrateur."));
}

Stream<QList<models::AdWelcome>> AdWelcomeRepository::watch() const
{
    const cloud::Query query = col().orderBy(QStringLiteral("priority"));
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&adWelcomesOfSnapshot);
}

QCoro::Task<cloud::DocumentReference> AdWelcomeRepository::add(models::AdWelcome rule) const
{
    checkAllowed();
    QVariantMap data = rule.toMap();
    // Stamped by the server's clock, and only on creation; update does not add it.
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    const cloud::CollectionReference rules = col();
    co_return co_await rules.add(std::move(data));
}

QCoro::Task<void> AdWelcomeRepository::update(QString id, models::AdWelcome rule) const
{
    checkAllowed();
    const cloud::DocumentReference ref = col().doc(id);
    QVariantMap data = rule.toMap();
    co_await ref.set(std::move(data), true);
}

QCoro::Task<QString> AdWelcomeRepository::save(models::AdWelcome rule) const
{
    if (rule.id.isEmpty()) {
        const cloud::DocumentReference added = co_await add(std::move(rule));
        co_return added.id();
    }
    // Copied before the rule is moved into update, because the identifier is still needed for the
    // result.
    const QString id = rule.id;
    co_await update(id, std::move(rule));
    co_return id;
}

QCoro::Task<void> AdWelcomeRepository::setEnabled(QString id, bool enabled) const
{
    checkAllowed();
    const cloud::DocumentReference ref = col().doc(id);
    // With the merge, this single key changes and the rest of the rule stays.
    QVariantMap data{{QStringLiteral("enabled"), enabled}};
    co_await ref.set(std::move(data), true);
}

QCoro::Task<void> AdWelcomeRepository::remove(QString id) const
{
    checkAllowed();
    const cloud::DocumentReference ref = col().doc(id);
    co_await ref.remove();
}

} // namespace zerya::data
