#include "templates/register.h"

#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"
#include "templates/ui/external_templates_screen.h"

namespace zerya {

void registerTemplates()
{
    using ui::ScreenArgs;

    ui::registerScreen(QStringLiteral("ExternalTemplatesScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
        return new ui::ExternalTemplatesScreen(user, nullptr, args.onBack, parent);
    });
}

} // namespace zerya
