/*
 * Holds together the running parts of one signed-in workspace and stops them in one place. The
 * chat side is built on the first call to `chat()`, while the sync waits for `startSync()`. The
 * callbacks handed to the repositories and the controller lead back to the session's sync, and
 * `m_ended` closes those paths: once `end()` has run, nothing can be started again on the same
 * object.
 */
#include "shell/state/workspace_session.h"

#include "base/clock.h"
#include "base/log.h"
#include "common/cloud/network_service.h"
#include "common/services/boot_trace.h"
#include "inbox/data/stage_repository.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "store/drira_duda_repository.h"
#include "store/local_database.h"
#include "sync/data/collaboration_repository.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/data/quick_reply_cache.h"
#include "sync/data/transferts.h"
#include "sync/sync_coordinator.h"

namespace zerya::state {

WorkspaceSession::WorkspaceSession(User user, QObject* parent)
    : WorkspaceSession(std::move(user), db::localDatabase(), parent)
{
}

// The coordinator is built from the member `m_database`, as the parameter has already been moved
// from. This relies on `m_database` being declared before `m_sync`.
WorkspaceSession::WorkspaceSession(User user, std::shared_ptr<db::AppDatabase> database, QObject* parent)
    : QObject(parent), m_user(std::move(user)), m_database(std::move(database)),
      m_uploads(std::make_shared<data::Transferts>()),
      m_sync(std::make_unique<sync::SyncCoordinator>(m_database)),
      m_quickReplies(std::make_unique<data::QuickReplyCache>())
{
    zlog(LogTag::sync, QStringLiteral("session ouverte pour ") + m_user.tenantId);
}

WorkspaceSession::~WorkspaceSession()
{
    end();
}

ChatController* WorkspaceSession::chat()
{
    // After the end this gives the disposed controller, or null if none was made; no new one is
    // created.
    if (m_chat || m_ended)
        return m_chat;
    // The cloud repository, its outbox drain and the local repository wired to this session's sync.
    m_cloudChat = std::make_shared<data::FirestoreChatRepository>(
        m_user.tenantId, m_user.displayName,
        cloud::hasCloudApp() ? cloud::cloudServices().documents : nullptr,
        cloud::hasCloudApp() ? cloud::cloudServices().storage : nullptr, m_uploads);
    // The outbox sends through the same cloud repository that the local one receives below.
    m_sync->configureOutbox(m_user.tenantId, m_cloudChat);

    // The hooks may be called after the session is gone. The `QPointer` then reads null, and
    // `m_ended` covers the time between the end and the destruction.
    QPointer<WorkspaceSession> self = this;
    data::ChatSyncHooks hooks;
    hooks.watchConversationMessages = [self](const QString& conversationId, int limit) {
        if (self && !self->m_ended)
            self->m_sync->watchConversationMessages(conversationId, limit);
    };
    hooks.pokeOutbox = [self] {
        if (self && !self->m_ended)
            self->m_sync->pokeOutbox();
    };
    hooks.fetchOlderConversations = [self](QDateTime before, int count,
                                           std::optional<QStringList> tokens) -> QCoro::Task<int> {
        // The caller awaits a task in either case, so an ended session answers with one that
        // yields 0 conversations.
        if (!self || self->m_ended)
            return [] () -> QCoro::Task<int> { co_return 0; }();
        return self->m_sync->fetchOlderConversations(before, count, tokens);
    };
    hooks.traceMark = [](const QString& step, const QString& detail) {
        services::BootTrace::instance().mark(step, detail);
    };
    m_localChat = std::make_shared<data::DriraDudaRepository>(m_user.tenantId, m_database, m_cloudChat,
                                                              m_user.displayName, std::move(hooks));

    ChatControllerServices services;
    // Bulk assignment, stage and status go through the collaboration repository.
    if (cloud::hasCloudApp()) {
        services.collaboration = std::make_shared<data::CollaborationRepository>(
            m_user.tenantId, cloud::cloudServices().documents, m_database);
    }
    auto crm = std::make_shared<data::CrmStageRepository>();
    services.syncWonStage = [crm](const QString& conversationId, const QString&) { crm->syncWon(conversationId); };
    services.watchCloudMessages = [self](const QString& conversationId) {
        if (self && !self->m_ended)
            self->m_sync->watchConversationMessages(conversationId);
    };
    m_chat = new ChatController(m_localChat, m_user.salesAgent, m_user.uid, this, services);
    return m_chat;
}

void WorkspaceSession::startSync()
{
    if (m_ended)
        return;
    // Remembered so that `end()` releases the process-wide watches only if this session started
    // its sync.
    m_syncStarted = true;
    m_sync->start(m_user.tenantId, m_user.uid);
    m_quickReplies->warm(m_user.tenantId);
}

void WorkspaceSession::after(qint64 delayMs, std::function<void()> step)
{
    if (m_ended)
        return;
    // Keeping the subscription is what lets `end()` cancel a step still waiting.
    m_steps.push_back(Clock::current().singleShot(delayMs, std::move(step)));
}

void WorkspaceSession::end()
{
    if (m_ended)
        return;
    // Set before the teardown, so that a hook called during it, or a second `end()` from the
    // destructor, does nothing and `ended` is emitted once.
    m_ended = true;
    m_steps.clear();
    if (m_chat)
        m_chat->dispose();
    m_sync->stop();
    m_quickReplies->reset();
    m_uploads->interrompreTout();
    // The network watch and the store's health follow no workspace until the next one.
    if (m_syncStarted) {
        services::NetworkService::instance().watchTenant(QString());
        services::FirestoreHealth::instance().unwatch();
    }
    zlog(LogTag::sync, QStringLiteral("session fermée pour ") + m_user.tenantId);
    emit ended();
}

} // namespace zerya::state
