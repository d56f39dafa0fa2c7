#pragma once

// Where the sync reads the cloud: the store it was given, else the cloud
// connection's (read at each use), and the paths of a workspace's
// conversations and of their messages.

#include <QString>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::sync {

// Throws CloudUnavailable when `documents` is null and no connection is installed.
std::shared_ptr<cloud::DocumentStore> storeOr(const std::shared_ptr<cloud::DocumentStore>& documents);

QString conversationsPath(const QString& tenantId);
QString messagesPath(const QString& tenantId, const QString& conversationId);

} // namespace zerya::sync
