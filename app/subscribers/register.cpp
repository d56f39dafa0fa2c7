#include "subscribers/register.h"

namespace zerya {

void registerSubscribers()
{
}

} // namespace zerya
