#include "targets/register.h"

#include "shell/ui/section_registry.h"

namespace zerya {

void registerTargets()
{
}

} // namespace zerya
