#include "automations/register.h"

#include "automations/data/notification_sound_repository.h"
#include "platform/cloud/cloud_app.h"
#include "shell/state/home_shell_work.h"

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
}

} // namespace zerya
