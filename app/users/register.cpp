#include "users/register.h"

#include "shell/ui/section_registry.h"

namespace zerya {

void registerUsers()
{
}

} // namespace zerya
