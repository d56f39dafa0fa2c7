#include "campaigns/register.h"

#include "shell/ui/section_registry.h"

namespace zerya {

void registerCampaigns()
{
}

} // namespace zerya
