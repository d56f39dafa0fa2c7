#include "automations/register.h"

#include "automations/data/notification_sound_repository.h"
#include "automations/ui/scheduled_messages_screen.h"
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
    ui::registerScreen(QStringLiteral("ScheduledMessagesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::ScheduledMessagesScreen::Deps deps;
        if (const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt) {
            deps.tenantId = user->tenantId;
            deps.isAdmin = user->isAdmin();
        }
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::ScheduledMessagesScreen(std::move(deps), parent);
    });
}

} // namespace zerya
