#include "campaigns/register.h"

#include "campaigns/ui/ad_copy_screen.h"
#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"

namespace zerya {

namespace {

QString campaignsTenantId(const ui::ScreenArgs& args)
{
    const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
    return user ? user->tenantId : QString();
}

} // namespace

void registerCampaigns()
{
    using ui::ScreenArgs;

    ui::registerScreen(QStringLiteral("AdCopyScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AdCopyScreen::Deps deps;
        deps.tenantId = campaignsTenantId(args);
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AdCopyScreen(std::move(deps), parent);
    });
}

} // namespace zerya
