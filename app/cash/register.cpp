#include "cash/register.h"

#include "shell/ui/section_registry.h"

namespace zerya {

void registerCash()
{
}

} // namespace zerya
