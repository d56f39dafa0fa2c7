/*
 * Makes the campaign screens and the audience preview available to the shell by name.
 * registerCampaigns installs a module built around campaignsDeclare, which ties each name to a
 * factory. A factory copies what its screen needs out of ScreenArgs: the signed-in user or
 * workspace, the way back, and any parameters. The user is looked up when a screen is opened, not
 * when it is registered, so a later sign-in is taken into account.
 */
#include "campaigns/register.h"

#include "campaigns/data/campaign_repository.h"
#include "campaigns/ui/ad_copy_screen.h"
#include "campaigns/ui/audience_preview_dialog.h"
#include "campaigns/ui/campaign_composer_screen.h"
#include "campaigns/ui/campaign_detail_screen.h"
#include "campaigns/ui/campaign_screen.h"
#include "campaigns/ui/image_studio_screen.h"
#include "campaigns/ui/product_campaign_screen.h"
#include "campaigns/ui/video_studio_screen.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

// None both when the context carries no auth controller and when nobody is signed in; the callers
// treat the two alike.
std::optional<models::AppUser> campaignsSignedInUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

// None when the user has no workspace.
std::optional<data::CampaignRepository> campaignsRepository(const std::optional<models::AppUser>& user)
{
    // Tested here so that no repository is ever built on an empty tenant id. The screens receive
    // an empty optional instead.
    if (!user || user->tenantId.isEmpty())
        return std::nullopt;
    return data::CampaignRepository(user->tenantId);
}

// Empty when nobody is signed in. An empty id is also what AdCopyWriter tests before it loads
// branches or uploads a file.
QString campaignsTenantId(const ui::ScreenArgs& args)
{
    const std::optional<models::AppUser> user = campaignsSignedInUser(args);
    return user ? user->tenantId : QString();
}

QCoro::Task<void> openAudiencePreview(QWidget* from, const ui::ScreenArgs& args)
{
    // The filters are copied out of args before the co_await: args is a reference, and the
    // caller's object may be gone once this coroutine resumes.
    const ui::AudienceFilters filters = ui::AudienceFilters::fromParams(args.params);
    co_await ui::AudiencePreviewDialog::show(from, filters);
}

// A named function rather than a lambda in campaignsDeclare; it has the same signature as the
// other factories and is registered in the same way.
QWidget* makeCampaignComposer(const ui::ScreenArgs& args, QWidget* parent)
{
    ui::CampaignComposerScreen::Deps deps;
    deps.user = campaignsSignedInUser(args);
    deps.tenant = args.context.tenant;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    deps.params = ui::CampaignComposerScreen::Params::fromMap(args.params);
    return new ui::CampaignComposerScreen(std::move(deps), parent);
}

} // namespace

namespace {

// The names are the keys under which screens are asked for, so renaming one here means changing
// the places that open it. The lambdas capture nothing: all they use arrives through args.
void campaignsDeclare()
{
    using ui::ScreenArgs;

    ui::registerScreen(QStringLiteral("CampaignDetailScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = campaignsSignedInUser(args);
        ui::CampaignDetailScreen::Deps deps;
        // A missing parameter gives an empty id, since an invalid QVariant converts to an empty
        // string.
        deps.campaignId = args.params.value(QStringLiteral("campaignId")).toString();
        const QVariant campaign = args.params.value(QStringLiteral("campaign"));
        // The type must match exactly. Without this test, value() on another type would give a
        // default Campaign, and the screen would receive a blank record instead of none.
        if (campaign.metaType() == QMetaType::fromType<models::Campaign>())
            deps.campaign = campaign.value<models::Campaign>();
        deps.repository = campaignsRepository(user);
        // The test on user comes first because reading through an empty optional is undefined.
        // With nobody signed in, isAdmin is false.
        deps.isAdmin = user && user->isAdmin();
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::CampaignDetailScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("CampaignScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::CampaignScreen::Deps deps;
        deps.repository = campaignsRepository(campaignsSignedInUser(args));
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::CampaignScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("AdCopyScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AdCopyScreen::Deps deps;
        deps.tenantId = campaignsTenantId(args);
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AdCopyScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("ImageStudioScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::ImageStudioScreen::Deps deps;
        deps.tenantId = campaignsTenantId(args);
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::ImageStudioScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("ProductCampaignScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::ProductCampaignScreen::Deps deps;
        // The user is fetched once because two fields come from it. Signed out, the tenant id is
        // empty and agentName keeps its default.
        const std::optional<models::AppUser> user = campaignsSignedInUser(args);
        deps.tenantId = user ? user->tenantId : QString();
        if (user)
            deps.agentName = user->displayName;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::ProductCampaignScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("VideoStudioScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::VideoStudioScreen::Deps deps;
        deps.tenantId = campaignsTenantId(args);
        // These two keys are the ones AdCopyWriter::videoParams fills. "imageUrl" may be missing
        // there, which gives an empty string here.
        deps.initialText = args.params.value(QStringLiteral("initialText")).toString();
        deps.imageUrl = args.params.value(QStringLiteral("imageUrl")).toString();
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::VideoStudioScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("CampaignComposerScreen"), makeCampaignComposer);
    ui::registerSheet(QStringLiteral("AudiencePreviewDialog"), openAudiencePreview);
}

} // namespace

const session::Module& campaignsModule()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and each call gives the same module.
    static const session::DeclaringModule module(QStringLiteral("campaigns"), campaignsDeclare);
    return module;
}

void registerCampaigns()
{
    session::installModule(campaignsModule());
}

} // namespace zerya
