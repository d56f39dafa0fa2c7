#include "settings/register.h"

#include "shell/ui/section_registry.h"

namespace zerya {

void registerSettings()
{
}

} // namespace zerya
