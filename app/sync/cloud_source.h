#pragma once

// Where the sync reads the cloud: the store it was given, else the cloud
// connection's (read at each use). The paths are in data/sync_paths.h.

#include <QString>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::sync {

// Throws CloudUnavailable when `documents` is null and no connection is installed.
std::shared_ptr<cloud::DocumentStore> storeOr(const std::shared_ptr<cloud::DocumentStore>& documents);

} // namespace zerya::sync
