/*
 * Ties the sync code to the session layer: declaring the module installs the push ingestion and
 * the source of queued money, and opening a workspace builds a SyncWork from the session's
 * identity and database. A sales agent's work reaches the conversations assigned to that user, any
 * other user's gets the default reach.
 */
#include "sync/register.h"

#include "session/module.h"
#include "session/queued_money.h"
#include "session/workspace_session.h"
#include "sync/argent_en_file.h"
#include "sync/push_ingestion.h"
#include "sync/sync_work.h"

namespace zerya {

namespace {

class SyncModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("sync"); }
    void declare() const override;
    std::unique_ptr<session::WorkspaceWork> openWorkspace(state::WorkspaceSession& session) const override
    {
        return std::make_unique<sync::SyncWork>(session.tenantId(), session.user().uid, session.database(),
                                                session.user().salesAgent ? cloud::ConversationReach::assignedTo(session.user().uid)
                                                                            : cloud::ConversationReach());
    }
};

} // namespace

void SyncModule::declare() const
{
    sync::installPushIngestion();
    session::queuedMoney.provide([](const QString& tenantId) { return sync::argentEnFile(tenantId); });
}

const session::Module& syncModule()
{
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static const SyncModule module;
    return module;
}

void registerSync()
{
    session::installModule(syncModule());
}

} // namespace zerya
