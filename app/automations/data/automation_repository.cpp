/*
 * Stores the settings of automatic replies for one workspace. The general configuration is loaded
 * once on request, whereas keyword rules arrive as a stream that follows each change. Adding and
 * updating a rule share rulePayload, which decides what is written, and the notification switch is
 * passed on to NotificationScopeRepository over the same store.
 */
#include "automations/data/automation_repository.h"

#include "base/log.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "settings/data/notification_scope_repository.h"

namespace zerya::data {

namespace {

const char kAutomationTag[] = "[AUTOMATISATIONS]";

} // namespace

// A null store is replaced here once, so the methods use m_documents without checking it.
AutomationRepository::AutomationRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId)), m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<models::AutomationConfig> AutomationRepository::loadConfig() const
{
    // Through doc(): a workspace id holding "/" is refused instead of naming another path.
    const cloud::DocumentReference tenant = m_documents->collection(QStringLiteral("tenants")).doc(m_tenantId);
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(tenant);
    const QVariant automation = snap.data.value(QStringLiteral("automation"));
    // A value of another type, such as a string under "automation", counts as an empty map, so the
    // configuration falls back to its defaults.
    co_return models::AutomationConfig::fromMap(automation.typeId() == QMetaType::QVariantMap ? automation.toMap()
                                                                                              : QVariantMap{});
}

QCoro::Task<void> AutomationRepository::saveConfig(models::AutomationConfig config) const
{
    const cloud::DocumentReference tenant = m_documents->collection(QStringLiteral("tenants")).doc(m_tenantId);
    // The map lands at the root of the workspace document, so toMap must itself supply the
    // "automation" key that loadConfig looks up. The merge keeps the workspace's other fields.
    co_await tenant.set(config.toMap(), true);
}

Stream<QList<models::KeywordRule>> AutomationRepository::watchRules() const
{
    const cloud::CollectionReference rules =
        m_documents->collection(QStringLiteral("tenants")).doc(m_tenantId).collection(QStringLiteral("keywordRules"));
    return services::SafeQuerySnapshots::safeSnapshots(rules).map([](const cloud::QuerySnapshot& snap) {
        QList<models::KeywordRule> list;
        for (const auto& doc : snap.docs) {
            // One broken document must not hide the others.
            try {
                // Only FormatError is caught: the rule is logged by its id and skipped, while the
                // rest keep their order. Any other exception leaves the lambda.
                list.append(models::KeywordRule::fromMap(doc.id, doc.data));
            } catch (const models::FormatError& e) {
                zlog(kAutomationTag, QStringLiteral("règle illisible ") + doc.id + QStringLiteral(" : ") + e.message());
            }
        }
        return list;
    });
}

// The content's own map comes first and the rule's keys are inserted over it, so on a shared name
// the rule's value wins. The fallback agent, reply text and stage are trimmed; keywords and match
// type are written as given.
QVariantMap AutomationRepository::rulePayload(const models::KeywordRule& rule, bool forAdd)
{
    QVariantMap payload = rule.content.toMap();
    QVariantList keywords;
    for (const QString& keyword : rule.keywords)
        keywords.append(keyword);
    payload.insert(QStringLiteral("keywords"), keywords);
    payload.insert(QStringLiteral("matchType"), rule.matchType);
    payload.insert(QStringLiteral("fallbackAgent"), rule.fallbackAgent.trimmed());
    payload.insert(QStringLiteral("replyText"), rule.content.text.trimmed());
    // A stage of only spaces counts as empty. " vip " is written as "vip"; "  " leaves the key out
    // of a new document, but on an update it must be deleted explicitly, since a merge would keep
    // the old stage.
    const QString stage = rule.applyStage.trimmed();
    if (!stage.isEmpty())
        payload.insert(QStringLiteral("applyStage"), stage);
    else if (!forAdd)
        payload.insert(QStringLiteral("applyStage"), cloud::FieldValue::deleteField());
    payload.insert(QStringLiteral("enabled"), rule.enabled);
    return payload;
}

QCoro::Task<void> AutomationRepository::addRule(models::KeywordRule rule) const
{
    const cloud::CollectionReference rules =
        m_documents->collection(QStringLiteral("tenants")).doc(m_tenantId).collection(QStringLiteral("keywordRules"));
    // The new document's reference is not passed on; the caller sees the rule through watchRules.
    const cloud::DocumentReference added = co_await rules.add(rulePayload(rule, true));
    Q_UNUSED(added);
}

QCoro::Task<void> AutomationRepository::updateRule(QString ruleId, models::KeywordRule rule) const
{
    const cloud::DocumentReference ref = m_documents->collection(QStringLiteral("tenants"))
                                             .doc(m_tenantId)
                                             .collection(QStringLiteral("keywordRules"))
                                             .doc(ruleId);
    // The merge and the false argument belong together: the payload may hold a delete marker,
    // which is meant for a key of an existing document.
    co_await ref.set(rulePayload(rule, false), true);
}

QCoro::Task<void> AutomationRepository::deleteRule(QString ruleId) const
{
    const cloud::DocumentReference ref = m_documents->collection(QStringLiteral("tenants"))
                                             .doc(m_tenantId)
                                             .collection(QStringLiteral("keywordRules"))
                                             .doc(ruleId);
    co_await ref.remove();
}

QCoro::Task<void> AutomationRepository::setRuleEnabled(QString ruleId, bool enabled) const
{
    const cloud::DocumentReference ref = m_documents->collection(QStringLiteral("tenants"))
                                             .doc(m_tenantId)
                                             .collection(QStringLiteral("keywordRules"))
                                             .doc(ruleId);
    // Sends the switch alone, so edits made to the rule elsewhere in the meantime are not
    // overwritten.
    QVariantMap data;
    data.insert(QStringLiteral("enabled"), enabled);
    co_await ref.set(std::move(data), true);
}

Stream<bool> AutomationRepository::watchCityScopedNotifications() const
{
    // This repository is a temporary, destroyed as the function returns, so the stream must hold
    // by itself whatever it needs.
    return NotificationScopeRepository(m_tenantId, m_documents).watchCityScopedNotifications();
}

QCoro::Task<void> AutomationRepository::setCityScopedNotifications(bool value) const
{
    // Unlike the temporary above, this local lives in the coroutine's frame until the write has
    // ended.
    const NotificationScopeRepository scope(m_tenantId, m_documents);
    co_await scope.setCityScopedNotifications(value);
}

} // namespace zerya::data
