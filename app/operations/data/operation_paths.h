#pragma once

// Paths of the field operations' cloud collection. Its documents are written
// by the server's registration calls; the application only sets a branch.
// A single operation is reached through the collection's doc(), which
// refuses an identifier holding "/".

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString operations(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/operations");
}

} // namespace zerya::cloudpath
