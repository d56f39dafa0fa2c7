#include "mail/register.h"

#include "shell/ui/section_registry.h"

namespace zerya {

void registerMail()
{
}

} // namespace zerya
