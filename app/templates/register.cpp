#include "templates/register.h"

#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"
#include "templates/ui/templates_screen.h"

namespace zerya {

void registerTemplates()
{
    ui::registerScreen(QStringLiteral("TemplatesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::TemplatesScreen::Deps deps;
        if (args.context.auth)
            deps.user = args.context.auth->user();
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::TemplatesScreen(std::move(deps), parent);
    });
}

} // namespace zerya
