/*
 * Groups the sync objects of one workspace and gives them a common start and end. start() launches
 * the coordinator with the stored tenant, user and reach, then warms the quick replies; end()
 * stops both and interrupts the uploads. The WorkspaceSession accessors below find these objects
 * through of() and dereference its result, so they may be called only on a session that holds this
 * work.
 */
#include "sync/sync_work.h"

#include "common/cloud/network_service.h"
#include "session/workspace_session.h"
#include "sync/data/quick_reply_cache.h"
#include "sync/data/transferts.h"
#include "sync/sync_coordinator.h"

namespace zerya::sync {

SyncWork::SyncWork(QString tenantId, QString uid, std::shared_ptr<db::AppDatabase> database,
                   cloud::ConversationReach reach)
    : m_tenantId(std::move(tenantId)), m_uid(std::move(uid)), m_reach(std::move(reach)), m_uploads(std::make_shared<data::Transferts>()),
      m_sync(std::make_unique<SyncCoordinator>(std::move(database))),
      m_quickReplies(std::make_unique<data::QuickReplyCache>())
{
}

SyncWork::~SyncWork() = default;

SyncWork* SyncWork::of(const state::WorkspaceSession* session)
{
    return session ? session->work<SyncWork>() : nullptr;
}

void SyncWork::start()
{
    // Lets end() tell a work that ran from one that was only opened: the latter leaves the
    // process-wide network and store watches as they are.
    m_started = true;
    m_sync->start(m_tenantId, m_uid, m_reach);
    m_quickReplies->warm(m_tenantId);
}

void SyncWork::end()
{
    m_sync->stop();
    m_quickReplies->reset();
    m_uploads->interrompreTout();
    // The network watch and the store's health follow no workspace until the next one.
    if (m_started) {
        services::NetworkService::instance().watchTenant(QString());
        services::FirestoreHealth::instance().unwatch();
    }
}

} // namespace zerya::sync

// The session's accessors of the sync's work, kept for their callers.
namespace zerya::state {

sync::SyncCoordinator& WorkspaceSession::sync() const
{
    return sync::SyncWork::of(this)->coordinator();
}

data::QuickReplyCache& WorkspaceSession::quickReplies() const
{
    return sync::SyncWork::of(this)->quickReplies();
}

data::Transferts& WorkspaceSession::uploads() const
{
    return sync::SyncWork::of(this)->uploads();
}

} // namespace zerya::state
