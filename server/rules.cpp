#include "server/rules.h"

namespace zerya::server {

bool ServerRules::allows(cloud::local::LocalBackend&, const QString&, const cloud::local::AccessRequest&) const
{
    return true;
}

} // namespace zerya::server
