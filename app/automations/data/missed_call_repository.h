#pragma once

// The missed-call reply settings: the document
// "tenants/{tenantId}/automations/missedCall" (default message, switch, mode)
// and its collection "agents", one document per agent with a message of
// their own. The server sends the replies.

#include "automations/models/missed_call.h"
#include "base/stream.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class MissedCallRepository {
public:
    // `documents`: none means the process's cloud.
    explicit MissedCallRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The empty message, off, "global" while the document is missing; a value
    // of the wrong type is an error event.
    Stream<models::MissedCallSettings> watch() const;
    // Agent documents by their identifier (the agent's user id), whole at each change.
    Stream<QMap<QString, models::MissedCallAgent>> watchAgents() const;

    // Every write merges and fails with the store's error. The content's map
    // carries all its keys, so a save replaces the previous message whole.
    QCoro::Task<void> save(models::AutoMessageContent content, bool enabled) const;
    QCoro::Task<void> setEnabled(bool enabled) const;
    QCoro::Task<void> setMode(QString mode) const;
    // Saving an agent's message always switches it on.
    QCoro::Task<void> saveAgent(QString uid, models::AutoMessageContent content, models::AgentBranch branch) const;
    QCoro::Task<void> setAgentEnabled(QString uid, bool enabled) const;
    QCoro::Task<void> deleteAgent(QString uid) const;
    // Every agent document one after the other, then the settings document;
    // a failure stops there and leaves the rest.
    QCoro::Task<void> deleteAll() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
