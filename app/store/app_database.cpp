#include "store/app_database.h"

#include "base/log.h"
#include "common/db/connection.h"
#include "store/daos/account_dao.h"
#include "store/daos/chip_counter_dao.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"
#include "store/daos/outbox_dao.h"
#include "store/schema.h"
#include "store/tables/chip_counters_table.h"
#include "store/tables/conversation_visibility_table.h"
#include "store/tables/conversations_table.h"
#include "store/tables/local_accounts_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/outbox_table.h"

#include <QDir>
#include <QStandardPaths>

#include <sqlite3.h>

#include <mutex>

namespace zerya::db {

namespace {

// SQLite's temporary files go to the platform's temporary folder, set once
// per process before the first connection.
void setTemporaryDirectory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QByteArray folder = QDir::tempPath().toUtf8();
        sqlite3_temp_directory = sqlite3_mprintf("%s", folder.constData());
    });
}

} // namespace

QString AppDatabase::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("zerya.sqlite"));
}

std::shared_ptr<AppDatabase> AppDatabase::open(const QString& path)
{
    setTemporaryDirectory();
    std::shared_ptr<AppDatabase> db(new AppDatabase);
    try {
        db->m_connection = Connection::open(path);
    } catch (...) {
        db->m_ready->finish(std::current_exception());
        db->m_connection.reset();
    }
    db->m_conversationDao = std::make_unique<ConversationDao>(*db);
    db->m_messageDao = std::make_unique<MessageDao>(*db);
    db->m_outboxDao = std::make_unique<OutboxDao>(*db);
    db->m_accountDao = std::make_unique<AccountDao>(*db);
    db->m_chipCounterDao = std::make_unique<ChipCounterDao>(*db);
    if (db->m_connection) {
        // Started now; the DAOs wait for it before their first statement.
        [](std::shared_ptr<AppDatabase> self) -> QCoro::Task<void> {
            try {
                co_await self->migrate();
                self->m_ready->finish();
            } catch (const std::exception& e) {
                zlog("[DB]", QStringLiteral("ouverture de la base locale en échec : %1").arg(QString::fromUtf8(e.what())));
                self->m_ready->finish(std::current_exception());
            }
        }(db);
    }
    return db;
}

AppDatabase::~AppDatabase() = default;

QCoro::Task<void> AppDatabase::ready()
{
    co_await Completion::wait(m_ready);
}

QCoro::Task<void> AppDatabase::migrate()
{
    // One job, first in the worker's queue: no statement runs on an old schema.
    co_await m_connection->run([](sqlite::Database& db) { schema::migrate(db); });
}

} // namespace zerya::db
