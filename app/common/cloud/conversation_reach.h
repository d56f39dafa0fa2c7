#pragma once

// Which of the workspace's conversations a user's device may read: all of
// them, or for a sales agent only the clients assigned to him. The server
// refuses a sales agent's query that does not ask for his own clients, so
// every list of conversations a device reads goes through this.

#include "platform/cloud/document_store.h"

#include <QString>

namespace zerya::models {
struct AppUser;
}

namespace zerya::cloud {

class ConversationReach {
public:
    // The whole workspace.
    ConversationReach() = default;
    static ConversationReach of(const models::AppUser& user);
    static ConversationReach assignedTo(QString uid);

    bool whole() const { return !m_confined; }
    const QString& assignee() const { return m_assignee; }
    // The query kept to the reach.
    Query apply(Query query) const;
    // Whether a conversation document of that assignee lies in the reach.
    bool holds(const QString& assignee) const { return whole() || assignee == m_assignee; }

    bool operator==(const ConversationReach&) const = default;

private:
    bool m_confined = false;
    QString m_assignee;
};

} // namespace zerya::cloud
