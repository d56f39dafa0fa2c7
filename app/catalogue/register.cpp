#include "catalogue/register.h"

#include "catalogue/ui/invoice_settings_screen.h"
#include "shell/state/auth_controller.h"
#include "shell/state/workspace_session.h"
#include "shell/ui/section_registry.h"

namespace zerya {

void registerCatalogue()
{
    ui::registerScreen(QStringLiteral("InvoiceSettingsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::InvoiceSettingsScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.tenant = args.context.tenant;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        deps.cleanupOwner = args.context.session;
        return new ui::InvoiceSettingsScreen(std::move(deps), parent);
    });
}

} // namespace zerya
