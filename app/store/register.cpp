#include "store/register.h"

namespace zerya {

void registerStore()
{
    // Nothing to plug in: the local store is opened by the sync coordinator.
}

} // namespace zerya
