#pragma once

// Reads and writes the workspace's unattended replies: the "automation" map of
// "tenants/{tenantId}", the rules of "tenants/{tenantId}/keywordRules" and the
// branch-scoped alerts switch. The cloud acts on them; nothing is called here.

#include "automations/models/automation_config.h"
#include "base/stream.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class AutomationRepository {
public:
    // Null documents: the process's cloud connection.
    explicit AutomationRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // One read (server within 8 s, else the cache); a missing document or map
    // gives the defaults.
    QCoro::Task<models::AutomationConfig> loadConfig() const;
    // Merged into the workspace document; write errors reach the caller.
    QCoro::Task<void> saveConfig(models::AutomationConfig config) const;

    // The whole collection in the query's order, again on each change. A
    // document that cannot be read is left out.
    Stream<QList<models::KeywordRule>> watchRules() const;
    // The rule's values (its id is ignored) as a new document.
    QCoro::Task<void> addRule(models::KeywordRule rule) const;
    // Merged into the rule; an empty stage removes "applyStage".
    QCoro::Task<void> updateRule(QString ruleId, models::KeywordRule rule) const;
    QCoro::Task<void> deleteRule(QString ruleId) const;
    QCoro::Task<void> setRuleEnabled(QString ruleId, bool enabled) const;

    // Alerts limited to the agents of the message's branch (and the contact's
    // assignee); false when unset.
    Stream<bool> watchCityScopedNotifications() const;
    QCoro::Task<void> setCityScopedNotifications(bool value) const;

    // What addRule (forAdd) or updateRule writes for these values.
    static QVariantMap rulePayload(const models::KeywordRule& rule, bool forAdd);

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
