#include "settings/register.h"

#include "settings/diagnostic_screen.h"
#include "settings/email_screen.h"

#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"

namespace zerya {

namespace {

std::optional<models::AppUser> signedInUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

} // namespace

void registerSettings()
{
    ui::registerScreen(QStringLiteral("DiagnosticScreen"), [](const ui::ScreenArgs& args, QWidget* parent) {
        ui::settings::DiagnosticScreen::Deps deps;
        if (const auto user = signedInUser(args))
            deps.tenantId = user->tenantId;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::settings::DiagnosticScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("EmailScreen"), [](const ui::ScreenArgs& args, QWidget* parent) {
        const auto user = signedInUser(args);
        ui::settings::EmailScreen::Deps deps;
        deps.isAdmin = user && user->isAdmin();
        deps.tenant = args.context.tenant;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::settings::EmailScreen(std::move(deps), parent);
    });
}

} // namespace zerya
