#include "templates/register.h"

namespace zerya {

void registerTemplates()
{
    // Nothing is opened by name yet.
}

} // namespace zerya
