/*
 * Hands out one process-wide ShareTarget, built empty on first use.
 */
#include "conversation/ui/share_target.h"

namespace zerya::conversation {

ShareTarget& ShareTarget::current()
{
    static ShareTarget target;
    return target;
}

} // namespace zerya::conversation
