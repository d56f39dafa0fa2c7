#include "sync/sync_coordinator.h"

#include "core/log.h"
#include "data/cloud_chat_repository.h"
#include "db/app_database.h"

namespace zerya::sync {

SyncCoordinator& SyncCoordinator::instance()
{
    static SyncCoordinator coordinator;
    return coordinator;
}

std::shared_ptr<db::AppDatabase> SyncCoordinator::db()
{
    if (!m_db)
        m_db = db::AppDatabase::open(db::AppDatabase::defaultPath());
    return m_db;
}

void SyncCoordinator::setDatabase(std::shared_ptr<db::AppDatabase> database)
{
    m_db = std::move(database);
}

void SyncCoordinator::start(const QString& tenantId, const QString& uid)
{
    if (m_tenantId == tenantId)
        return;
    stop();
    m_tenantId = tenantId;
    m_uid = uid;
    zlog(LogTag::sync, QStringLiteral("coordinateur démarré pour ") + tenantId);
}

void SyncCoordinator::stop()
{
    m_tenantId.reset();
    m_uid.reset();
}

void SyncCoordinator::configureOutbox(const QString& tenantId, std::shared_ptr<data::CloudChatRepository> cloud)
{
    m_outboxTenantId = tenantId;
    m_outboxCloud = std::move(cloud);
}

void SyncCoordinator::pokeOutbox() {}

void SyncCoordinator::watchConversationMessages(const QString& conversationId, int limit)
{
    Q_UNUSED(conversationId);
    Q_UNUSED(limit);
}

QCoro::Task<int> SyncCoordinator::fetchOlderConversations(QDateTime before, int count,
                                                          std::optional<QStringList> tokens)
{
    Q_UNUSED(before);
    Q_UNUSED(count);
    Q_UNUSED(tokens);
    co_return 0;
}

} // namespace zerya::sync
