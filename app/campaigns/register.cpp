#include "campaigns/register.h"

#include "campaigns/ui/audience_preview_dialog.h"
#include "campaigns/ui/campaign_composer_screen.h"
#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"

namespace zerya {

namespace {

QCoro::Task<void> openAudiencePreview(QWidget* from, const ui::ScreenArgs& args)
{
    const ui::AudienceFilters filters = ui::AudienceFilters::fromParams(args.params);
    co_await ui::AudiencePreviewDialog::show(from, filters);
}

QWidget* makeCampaignComposer(const ui::ScreenArgs& args, QWidget* parent)
{
    ui::CampaignComposerScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.tenant = args.context.tenant;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    deps.params = ui::CampaignComposerScreen::Params::fromMap(args.params);
    return new ui::CampaignComposerScreen(std::move(deps), parent);
}

} // namespace

void registerCampaigns()
{
    ui::registerScreen(QStringLiteral("CampaignComposerScreen"), makeCampaignComposer);
    ui::registerSheet(QStringLiteral("AudiencePreviewDialog"), openAudiencePreview);
}

} // namespace zerya
