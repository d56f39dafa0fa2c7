#include "automations/register.h"

#include "automations/data/notification_sound_repository.h"
#include "automations/ui/notification_sound_screen.h"
#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "shell/state/auth_controller.h"
#include "shell/state/home_shell_work.h"
#include "shell/ui/section_registry.h"

namespace zerya {

void registerAutomations()
{
    ui::HomeShellWork::instance().watchSound = [](const QString& tenantId) -> Stream<ui::SoundNotice> {
        if (!cloud::hasCloudApp())
            return {};
        const data::NotificationSoundRepository sounds(tenantId, cloud::cloudServices().documents);
        return sounds.watch().map([](const data::NotificationSound& sound) {
            return ui::SoundNotice{sound.enabled, sound.url};
        });
    };
    ui::registerScreen(QStringLiteral("NotificationSoundScreen"), [](const ui::ScreenArgs& args, QWidget* parent) {
        ui::NotificationSoundScreen::Deps deps;
        const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
        if (user && !user->tenantId.isEmpty()) {
            deps.tenantId = user->tenantId;
            deps.isAdmin = user->isAdmin();
        }
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return static_cast<QWidget*>(new ui::NotificationSoundScreen(std::move(deps), parent));
    });
}

} // namespace zerya
