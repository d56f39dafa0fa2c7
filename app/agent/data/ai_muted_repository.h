#pragma once

// The conversations of a workspace where the AI agent is silent (`aiMuted`
// set from the conversation's menu), as lines of the handoff lists.

#include "agent/models/ai_handoff.h"
#include "base/stream.h"

#include <QList>
#include <QString>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class AiMutedRepository {
public:
    static constexpr int kMax = 300;

    // Null documents: the process's cloud connection.
    explicit AiMutedRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Newest activity first, at most kMax, again on each change; each line
    // without a handoff (its age runs from the last message).
    Stream<QList<models::AiHandoff>> watchMuets() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
