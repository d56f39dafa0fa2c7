#include "templates/register.h"

#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"
#include "templates/ui/whatsapp_admin_screen.h"
#include "widgets/help_sheet.h"

namespace zerya {

namespace {

QString metaBusinessSite()
{
    QString site = cloud::hasCloudApp() ? cloud::cloudSettings().metaBusinessSite
                                        : QStringLiteral("https://business.facebook.com");
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

} // namespace

void registerTemplates()
{
    using ui::ScreenArgs;

    ui::registerScreen(QStringLiteral("WhatsappAdminScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::WhatsappAdminScreen::Deps deps;
        if (args.context.auth) {
            if (const std::optional<models::AppUser> user = args.context.auth->user())
                deps.tenantId = user->tenantId;
        }
        deps.metaBusinessSite = metaBusinessSite();
        deps.guideUrl = ui::HelpSheet::pageUrl(QStringLiteral("/zerya/connexion-whatsapp.html"));
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::WhatsappAdminScreen(std::move(deps), parent);
    });
}

} // namespace zerya
