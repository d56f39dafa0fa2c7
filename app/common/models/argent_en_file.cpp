#include "common/models/argent_en_file.h"

namespace zerya::models {

bool ArgentEnFile::isFailed() const
{
    // The outbox's status of a row the server refused for good.
    return status == u"failed";
}

} // namespace zerya::models
