#include "templates/register.h"

#include "templates/ui/template_composer_screen.h"

#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"

namespace zerya {

namespace {

std::optional<models::WhatsAppTemplate> templateParam(const ui::ScreenArgs& args, const QString& key)
{
    const QVariant value = args.params.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return models::WhatsAppTemplate::fromMap(value.toMap());
}

} // namespace

void registerTemplates()
{
    ui::registerScreen(QStringLiteral("TemplateComposerScreen"), [](const ui::ScreenArgs& args, QWidget* parent) {
        const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
        ui::TemplateComposerScreen::Deps deps;
        deps.existing = templateParam(args, QStringLiteral("existing"));
        deps.copie = templateParam(args, QStringLiteral("copie"));
        deps.tenantId = user ? user->tenantId : QString();
        deps.superAdmin = user && user->isSuperAdmin();
        deps.tenant = args.context.tenant;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return static_cast<QWidget*>(new ui::TemplateComposerScreen(std::move(deps), parent));
    });
}

} // namespace zerya
