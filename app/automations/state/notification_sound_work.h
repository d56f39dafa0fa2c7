#pragma once

// The automations module's work for one workspace: a moment after the home
// shell's first frame, the workspace's notification sound is followed and
// given to the notification service; at sign-out the service goes back to
// no sound, so the next workspace never plays this one's file.

#include "automations/data/notification_sound_repository.h"
#include "base/stream.h"
#include "base/subscription.h"
#include "session/module.h"

#include <QString>

#include <functional>

namespace zerya::state {
class WorkspaceSession;
}

namespace zerya::automations {

class NotificationSoundWork final : public session::WorkspaceWork {
public:
    // After the first frame, so that the sound does not slow the start.
    static constexpr qint64 kDelayMs = 600;

    // The workspace's sound, again on each change; by default its document.
    using Source = std::function<Stream<data::NotificationSound>(const QString& tenantId)>;
    static Source& source();

    explicit NotificationSoundWork(state::WorkspaceSession& session);

    void start() override;
    void end() override;

private:
    state::WorkspaceSession& m_session;
    Subscription m_sound;
};

} // namespace zerya::automations
