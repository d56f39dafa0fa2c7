/*
 * Feeds the shared notification service from a stream of the workspace's sound, opened through a
 * factory that can be replaced. start() only schedules the subscription, and end() undoes what it
 * set up.
 */
#include "automations/state/notification_sound_work.h"

#include "common/services/notification_service.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "session/workspace_session.h"

namespace zerya::automations {

NotificationSoundWork::Source& NotificationSoundWork::source()
{
    // One factory for the process, returned by reference: assigning to source() changes what later
    // starts follow.
    static Source source = [](const QString& tenantId) -> Stream<data::NotificationSound> {
        if (!cloud::hasCloudApp())
            return {};
        const data::NotificationSoundRepository sounds(tenantId, cloud::cloudServices().documents);
        return sounds.watch();
    };
    return source;
}

NotificationSoundWork::NotificationSoundWork(state::WorkspaceSession& session) : m_session(session) {}

void NotificationSoundWork::start()
{
    // The session's step: it never runs once the session has ended.
    m_session.after(kDelayMs, [this] {
        if (!source())
            return;
        m_sound = source()(m_session.tenantId()).listen([](const data::NotificationSound& sound) {
            std::optional<QString> url;
            if (!sound.url.isEmpty())
                url = sound.url;
            services::NotificationService::instance().configureSound(sound.enabled, url);
        });
    });
}

void NotificationSoundWork::end()
{
    // Dropped before the reset, so that a late value of the stream cannot switch the sound back
    // on.
    m_sound = {};
    services::NotificationService::instance().configureSound(false, std::nullopt);
}

} // namespace zerya::automations
