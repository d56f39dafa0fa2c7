#pragma once

// The embedded document store's access rules: a client reaches only the
// workspace of its account; what only functions write is refused to
// clients; what administrators alone may change is refused to other roles.

#include "platform/cloud/local/access_rules.h"

namespace zerya::server {

class ServerRules final : public cloud::local::AccessRules {
public:
    bool allows(cloud::local::LocalBackend& backend, const QString& uid,
                const cloud::local::AccessRequest& request) const override;
};

} // namespace zerya::server
