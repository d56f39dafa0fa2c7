#include "automations/register.h"

#include "automations/data/notification_sound_repository.h"
#include "automations/ui/auto_assign_screen.h"
#include "automations/ui/bulk_assign_screen.h"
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

    ui::registerScreen(QStringLiteral("AutoAssignScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AutoAssignScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AutoAssignScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("BulkAssignScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::BulkAssignScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::BulkAssignScreen(std::move(deps), parent);
    });
}

} // namespace zerya
