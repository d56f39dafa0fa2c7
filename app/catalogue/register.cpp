#include "catalogue/register.h"

#include "shell/ui/section_registry.h"

namespace zerya {

void registerCatalogue()
{
}

} // namespace zerya
