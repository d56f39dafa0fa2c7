#include "contacts/register.h"

namespace zerya {

void registerContacts()
{
    // Nothing to plug in: nothing is opened by name yet.
}

} // namespace zerya
