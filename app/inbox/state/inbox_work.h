#pragma once

// The inbox module's work for one workspace: the inbox controller with its
// cloud and local chat repositories, wired to the workspace's sync; made on
// first use, disposed with the workspace's session; and the workspace's
// template calls. Once the home shell has settled, it seeds the workspace's
// default sales stages.

#include "inbox/state/template_sending.h"
#include "session/module.h"
#include "session/workspace_session.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include <memory>

namespace zerya::data {
class DriraDudaRepository;
class FirestoreChatRepository;
}

namespace zerya::state {

class ChatController;

class InboxWork final : public session::WorkspaceWork {
public:
    explicit InboxWork(WorkspaceSession& session);
    ~InboxWork() override;

    // The session's, when the inbox module is installed.
    static InboxWork* of(const WorkspaceSession* session);

    // Made on first use; null once the session has ended or without the sync module.
    ChatController* chat();

    // The calls the template picker and the bulk follow-up make for this
    // workspace; the cloud functions' until something plugs in its own, and
    // again once the session has ended.
    TemplateSending& templateSending() { return m_templates; }

    // Late, so that it does not slow the start.
    static constexpr qint64 kDefaultStagesDelayMs = 3500;
    // Default sales stages, then the "Intéressé" stage; replaceable by tests.
    using DefaultStages = std::function<QCoro::Task<void>(QString tenantId)>;
    static DefaultStages& defaultStages();

    void start() override;
    void end() override;

private:
    WorkspaceSession& m_session;
    std::shared_ptr<data::FirestoreChatRepository> m_cloudChat;
    std::shared_ptr<data::DriraDudaRepository> m_localChat;
    QPointer<ChatController> m_chat;
    TemplateSending m_templates = TemplateSending::cloudFunctions();
    bool m_ended = false;
};

} // namespace zerya::state
