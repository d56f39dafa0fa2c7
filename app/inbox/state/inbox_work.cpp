/*
 * Builds the chat side of a workspace session on first demand and shuts it down with the session.
 * The cloud repository is made first, then handed to the sync's outbox and to the local
 * repository, on which the chat controller works. The hooks between them look up the sync
 * coordinator at each call instead of holding it, so they do nothing once the session has ended.
 * Seeding the default stages is a separate, delayed step that does not need the chat.
 */
#include "inbox/state/inbox_work.h"

#include "base/log.h"
#include "common/services/boot_trace.h"
#include "contacts/stage_repository.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "store/drira_duda_repository.h"
#include "sync/data/collaboration_repository.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/sync_coordinator.h"
#include "sync/sync_work.h"

namespace zerya::state {

InboxWork::InboxWork(WorkspaceSession& session) : m_session(session) {}

InboxWork::~InboxWork() = default;

// Returns a reference to one static function shared by all sessions: assigning to it changes the
// seeding for the whole process, and emptying it turns the seeding off.
InboxWork::DefaultStages& InboxWork::defaultStages()
{
    static DefaultStages seed = [](QString tenantId) -> QCoro::Task<void> {
        const data::StageRepository repository(tenantId);
        // The two steps run in turn; if the first throws, the second is not tried.
        co_await repository.ensureDefaults();
        co_await repository.ensureInterestedStage();
    };
    return seed;
}

void InboxWork::start()
{
    // The session's step: it never runs once the session has ended.
    m_session.after(kDefaultStagesDelayMs, [tenantId = m_session.tenantId()] {
        // Read when the delay is over, so a replacement made after start() still counts.
        if (!defaultStages())
            return;
        [](QString tenantId) -> QCoro::Task<void> {
            try {
                // Caught inside the coroutine because its task is dropped: no caller is left to
                // receive a failure.
                co_await defaultStages()(tenantId);
            } catch (const std::exception& e) {
                zlog("", QStringLiteral("Étapes par défaut : ") + QString::fromUtf8(e.what()));
            }
        }(tenantId);
    });
}

InboxWork* InboxWork::of(const WorkspaceSession* session)
{
    return session ? session->work<InboxWork>() : nullptr;
}

ChatController* InboxWork::chat()
{
    sync::SyncWork* syncWork = sync::SyncWork::of(&m_session);
    // Without sync work nothing is built or remembered, so a later call can still succeed. After
    // end() no new controller is made.
    if (m_chat || m_ended || !syncWork)
        return m_chat;
    const WorkspaceSession::User& user = m_session.user();
    // The cloud repository, its outbox drain and the local repository wired to this session's sync.
    m_cloudChat = std::make_shared<data::FirestoreChatRepository>(
        user.tenantId, user.displayName, cloud::hasCloudApp() ? cloud::cloudServices().documents : nullptr,
        cloud::hasCloudApp() ? cloud::cloudServices().storage : nullptr, syncWork->sharedUploads());
    // Set before the coordinator receives the repository, so the outbox never gets one without the
    // agent's limit.
    m_cloudChat->setReach(user.salesAgent ? cloud::ConversationReach::assignedTo(user.uid) : cloud::ConversationReach());
    syncWork->coordinator().configureOutbox(user.tenantId, m_cloudChat);

    // The session, not this work, is followed: it says when everything has ended.
    QPointer<WorkspaceSession> session = &m_session;
    const auto running = [session]() -> sync::SyncCoordinator* {
        // The pointer covers a destroyed session, hasEnded() one that still exists but is over.
        if (!session || session->hasEnded())
            return nullptr;
        sync::SyncWork* work = sync::SyncWork::of(session.data());
        return work ? &work->coordinator() : nullptr;
    };
    data::ChatSyncHooks hooks;
    hooks.watchConversationMessages = [running](const QString& conversationId, int limit) {
        if (sync::SyncCoordinator* coordinator = running())
            coordinator->watchConversationMessages(conversationId, limit);
    };
    hooks.pokeOutbox = [running] {
        if (sync::SyncCoordinator* coordinator = running())
            coordinator->pokeOutbox();
    };
    hooks.fetchOlderConversations = [running](QDateTime before, int count,
                                              std::optional<QStringList> tokens) -> QCoro::Task<int> {
        sync::SyncCoordinator* coordinator = running();
        // The hook must return a task in either case, so without a coordinator it gives one that
        // yields 0 conversations.
        if (!coordinator)
            return []() -> QCoro::Task<int> { co_return 0; }();
        return coordinator->fetchOlderConversations(before, count, tokens);
    };
    // The boot trace does not depend on the session, so this hook skips the running() check.
    hooks.traceMark = [](const QString& step, const QString& detail) {
        services::BootTrace::instance().mark(step, detail);
    };
    m_localChat = std::make_shared<data::DriraDudaRepository>(user.tenantId, m_session.database(), m_cloudChat,
                                                              user.displayName, std::move(hooks));

    ChatControllerServices services;
    // Bulk assignment, stage and status go through the collaboration repository.
    if (cloud::hasCloudApp()) {
        // Without a cloud app this service stays unset.
        services.collaboration = std::make_shared<data::CollaborationRepository>(
            user.tenantId, cloud::cloudServices().documents, m_session.database());
    }
    auto crm = std::make_shared<data::CrmStageRepository>();
    // The callback shares ownership of the repository, which thus lives as long as the callback
    // does.
    services.syncWonStage = [crm](const QString& conversationId, const QString&) { crm->syncWon(conversationId); };
    services.watchCloudMessages = [running](const QString& conversationId) {
        if (sync::SyncCoordinator* coordinator = running())
            coordinator->watchConversationMessages(conversationId);
    };
    m_chat = new ChatController(m_localChat, user.salesAgent, user.uid, &m_session, services);
    return m_chat;
}

void InboxWork::end()
{
    // Set before dispose(), so a chat() call made from here on cannot build a controller for an
    // ended session.
    m_ended = true;
    if (m_chat)
        m_chat->dispose();
    m_templates = TemplateSending::cloudFunctions();
}

ChatController* WorkspaceSession::chat()
{
    // Asking may build the controller as a side effect; null means there is no inbox work, or that
    // its chat() gave none.
    InboxWork* work = InboxWork::of(this);
    return work ? work->chat() : nullptr;
}

} // namespace zerya::state

namespace zerya::session {

// Passes on the chat already in the context, null included; unlike WorkspaceSession::chat(), it
// builds nothing.
ContactConversations* contactConversations(const state::AppContext& context)
{
    return context.chat;
}

} // namespace zerya::session
