#include "settings/register.h"

#include "settings/cities_screen.h"
#include "settings/diagnostic_screen.h"
#include "settings/email_screen.h"
#include "settings/settings_screen.h"
#include "settings/subscriber_reminders_screen.h"
#include "settings/team_targets_screen.h"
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
    using ui::registerScreen;
    using ui::ScreenArgs;
    registerScreen(QStringLiteral("SettingsScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::settings::SettingsScreen(args.context, parent);
    });
    registerScreen(QStringLiteral("TargetsScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::TargetsScreen(args, parent);
    });
    registerScreen(QStringLiteral("CitiesScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::CitiesScreen(signedInUser(args), nullptr, args.onBack, parent);
    });
    registerScreen(QStringLiteral("RappelAbonnementScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::RappelAbonnementScreen(signedInUser(args), nullptr, args.onBack, parent);
    });
    registerScreen(QStringLiteral("DiagnosticScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::settings::DiagnosticScreen::Deps deps;
        if (const auto user = signedInUser(args))
            deps.tenantId = user->tenantId;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::settings::DiagnosticScreen(std::move(deps), parent);
    });
    registerScreen(QStringLiteral("EmailScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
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
