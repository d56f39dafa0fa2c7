#include "settings/register.h"

#include "settings/settings_screen.h"
#include "settings/team_targets_screen.h"
#include "shell/ui/section_registry.h"

namespace zerya {

void registerSettings()
{
    ui::registerScreen(QStringLiteral("SettingsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::settings::SettingsScreen(args.context, parent);
    });
    ui::registerScreen(QStringLiteral("TargetsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::TargetsScreen(args, parent);
    });
}

} // namespace zerya
