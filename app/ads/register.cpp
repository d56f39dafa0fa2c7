#include "ads/register.h"

#include "ads/ui/ad_campaign_form_screen.h"
#include "ads/ui/ad_sources_screen.h"
#include "ads/ui/ad_welcome_screen.h"
#include "ads/ui/ads_analysis_screen.h"
#include "ads/ui/campaign_routing_screen.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"
#include "widgets/pages/workspace_gate.h"

namespace zerya {

namespace {

void adsDeclare()
{
    // The campaign form and its spends sheet.
    // Param "tenantId" (optional): the workspace to write to, another than
    // one's own only for the super administrator. A page: the analysis
    // screen reloads when it closes.
    ui::registerScreen(QStringLiteral("AdCampaignFormScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AdCampaignFormScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.tenantId = args.params.value(QStringLiteral("tenantId")).toString();
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AdCampaignFormScreen(std::move(deps), parent);
    });

    // The received ads.
    // Takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("AdSourcesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AdSourcesScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.tenant = args.context.tenant;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AdSourcesScreen(std::move(deps), parent);
    });

    // The profitability analysis. Param "tenantId" (optional): the workspace
    // to analyse, another than one's own only for the super administrator.
    ui::registerScreen(QStringLiteral("AdsAnalysisScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AdsAnalysisScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.tenantId = args.params.value(QStringLiteral("tenantId")).toString();
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AdsAnalysisScreen(std::move(deps), parent);
    });

    // The ad welcome rules.
    // Takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("AdWelcomeScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        // Its rights read the workspace's channels: made once the record is read.
        return ui::onceWorkspaceRead(args, parent, [args](QWidget* host) -> QWidget* {
            ui::AdWelcomeScreen::Deps deps;
            deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
            deps.tenant = args.context.tenant ? args.context.tenant->tenant() : std::nullopt;
            deps.showBack = args.showBack;
            deps.onBack = args.onBack;
            return new ui::AdWelcomeScreen(std::move(deps), host);
        });
    });

    // The campaign routing rules.
    // Takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("CampaignRoutingScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        // Its rights read the workspace's channels: made once the record is read.
        return ui::onceWorkspaceRead(args, parent, [args](QWidget* host) -> QWidget* {
            ui::CampaignRoutingScreen::Deps deps;
            deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
            deps.tenant = args.context.tenant ? args.context.tenant->tenant() : std::nullopt;
            deps.showBack = args.showBack;
            deps.onBack = args.onBack;
            return new ui::CampaignRoutingScreen(std::move(deps), host);
        });
    });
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
