#include "ads/register.h"

#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

void adsDeclare()
{
    // The campaign form and its spends sheet.

    // The received ads.

    // The profitability analysis.

    // The ad welcome rules.

    // The campaign routing rules.
}

} // namespace

const session::Module& adsModule()
{
    static const session::DeclaringModule module(QStringLiteral("ads"), adsDeclare);
    return module;
}

void registerAds()
{
    session::installModule(adsModule());
}

} // namespace zerya
