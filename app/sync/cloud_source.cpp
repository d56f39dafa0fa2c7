/*
 * Prefers the document store the caller passed in, and otherwise uses the shared cloud
 * connection's.
 */
#include "sync/cloud_source.h"

#include "platform/cloud/cloud_app.h"

namespace zerya::sync {

std::shared_ptr<cloud::DocumentStore> storeOr(const std::shared_ptr<cloud::DocumentStore>& documents)
{
    return documents ? documents : cloud::cloudServices().documents;
}

} // namespace zerya::sync
