#include "shell/register.h"

namespace zerya {

void registerShell()
{
    // Nothing to plug in: its screens are reached through the root view.
}

} // namespace zerya
