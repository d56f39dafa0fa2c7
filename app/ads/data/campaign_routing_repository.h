#pragma once

// The routing rules of a workspace, "tenants/{tenantId}/campaignRules": one
// document per rule, identifier chosen by the store. Every write checks first
// that the person may route the workspace's WhatsApp contacts.

#include "ads/models/campaign_rule.h"
#include "base/stream.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// What the form gives for one rule; the priority stays the repository's.
struct CampaignRuleFields {
    QString sourceId;
    QString keyword;
    QString agentUid;
    QString agentName;
    QString stage;
    bool enabled = true;
};

class CampaignRoutingRepository {
public:
    // The user and the workspace decide whether writes are allowed. Null
    // documents: the process's cloud connection.
    CampaignRoutingRepository(QString tenantId, std::optional<models::AppUser> user,
                              std::optional<models::Tenant> tenant,
                              std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The seven keys every write holds; texts that identify trimmed.
    static QVariantMap payload(const CampaignRuleFields& fields, int priority);

    // By priority, lowest first, again on each change. A document without a
    // priority is left out by the ordering; an unreadable one is skipped.
    Stream<QList<models::CampaignRule>> watch() const;
    // A new rule, with priority 0.
    QCoro::Task<void> add(CampaignRuleFields fields) const;
    QCoro::Task<void> update(QString id, CampaignRuleFields fields, int priority) const;
    QCoro::Task<void> setEnabled(QString id, bool enabled) const;
    QCoro::Task<void> remove(QString id) const;

private:
    // Throws UserFacingError when writes are not allowed.
    void checkMayWrite() const;
    QString collectionPath() const;

    QString m_tenantId;
    std::optional<models::AppUser> m_user;
    std::optional<models::Tenant> m_tenant;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
