#include "contacts/register.h"

#include "common/models/app_user.h"
#include "contacts/ui/clients_sans_ville_screen.h"
#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"

namespace zerya {

void registerContacts()
{
    ui::registerScreen(QStringLiteral("VillesSansAffectationScreen"),
                       [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::ClientsSansVilleScreen::Deps deps;
                           const auto user = args.context.auth ? args.context.auth->user() : std::nullopt;
                           if (user)
                               deps.tenantId = user->tenantId;
                           deps.onBack = args.onBack;
                           return new ui::ClientsSansVilleScreen(std::move(deps), parent);
                       });
}

} // namespace zerya
