#pragma once

// The sync module's work for one workspace: its sync coordinator, its
// quick-reply cache and its uploads in progress. Started with the home
// shell's first frame, ended with the workspace's session.

#include "common/cloud/conversation_reach.h"
#include "session/module.h"

#include <QString>

#include <memory>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {
class QuickReplyCache;
class Transferts;
}

namespace zerya::state {
class WorkspaceSession;
}

namespace zerya::sync {

class SyncCoordinator;

class SyncWork final : public session::WorkspaceWork {
public:
    SyncWork(QString tenantId, QString uid, std::shared_ptr<db::AppDatabase> database,
             cloud::ConversationReach reach = {});
    ~SyncWork() override;

    // The session's, when the sync module is installed.
    static SyncWork* of(const state::WorkspaceSession* session);

    SyncCoordinator& coordinator() const { return *m_sync; }
    data::QuickReplyCache& quickReplies() const { return *m_quickReplies; }
    data::Transferts& uploads() const { return *m_uploads; }
    const std::shared_ptr<data::Transferts>& sharedUploads() const { return m_uploads; }

    void start() override;
    void end() override;

private:
    QString m_tenantId;
    QString m_uid;
    cloud::ConversationReach m_reach;
    std::shared_ptr<data::Transferts> m_uploads;
    std::unique_ptr<SyncCoordinator> m_sync;
    std::unique_ptr<data::QuickReplyCache> m_quickReplies;
    bool m_started = false;
};

} // namespace zerya::sync
