#include "store/app_database.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "platform/sqlite/sqlite.h"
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
#include <QFile>
#include <QFileInfo>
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

constexpr char kStoreTag[] = "[BASE]";

// Each handle of the store (writer and reader) keeps up to 32 MB of pages.
const QString kStoreSetup = QStringLiteral("PRAGMA cache_size = -32000");

// Refreshes the planner's statistics where they are missing or stale. This
// SQLite only weighs tables a statement of the connection has been planned
// against: the inbox's list and the messages of a conversation are planned
// (never run) first. Bounded sampling keeps the pass short on a large file.
QCoro::Task<void> optimizeOn(std::shared_ptr<Connection> connection)
{
    auto job = [](sqlite::Database& db) {
        ConversationFilter unreadInBranchAndStage;
        unreadInBranchAndStage.city = QString();
        unreadInBranchAndStage.stage = QString();
        unreadInBranchAndStage.unreadOnly = true;
        const QStringList planned{
            filteredListQuery(QString(), unreadInBranchAndStage, 1).first,
            QStringLiteral("SELECT 1 FROM messages WHERE tenant_id = ? AND conversation_id = ? ORDER BY timestamp")};
        for (const QString& sql : planned)
            db.prepare(sql);
        db.exec(QStringLiteral("PRAGMA analysis_limit = 400; PRAGMA optimize"));
    };
    try {
        co_await connection->run(std::move(job));
    } catch (const std::exception& e) {
        zlog(kStoreTag,
             QStringLiteral("optimisation de la base locale en échec : %1").arg(QString::fromUtf8(e.what())));
    }
}

// A file SQLite cannot read as a database, or reads with errors.
bool isDamage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DbError& e) {
        return e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB;
    } catch (...) {
        return false;
    }
}

void checkIntegrity(sqlite::Database& db)
{
    QStringList problems;
    try {
        sqlite::Statement check = db.prepare(QStringLiteral("PRAGMA quick_check"));
        while (check.step()) {
            const QString line = check.columnText(0);
            if (line != u"ok")
                problems << line;
        }
        check.reset();
    } catch (const sqlite::SqliteError&) {
        db.keepJournalOnClose(); // it is set aside as it is
        throw;
    }
    if (!problems.isEmpty()) {
        db.keepJournalOnClose();
        throw DbError(QStringLiteral("Erreur de la base de données locale : %1.").arg(sqlite::reasonText(SQLITE_CORRUPT)),
                      SQLITE_CORRUPT, problems.mid(0, 5).join(QStringLiteral(" ; ")));
    }
}

// A live query asked for before the store was ready.
struct DeferredWatch {
    QString sql;
    QVariantList args;
    QStringList tables;
    int generation = 0; // a listening that ended leaves its wait behind
    Subscription upstream;
};

QCoro::Task<void> followWhenReady(std::weak_ptr<zerya::detail::StreamCore> weakCore,
                                  std::weak_ptr<AppDatabase> weakDb, std::shared_ptr<DeferredWatch> state,
                                  int generation)
{
    std::shared_ptr<AppDatabase> database = weakDb.lock();
    if (!database) {
        if (auto core = weakCore.lock())
            core->close();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await database->ready();
    } catch (...) {
        failure = std::current_exception();
    }
    if (state->generation != generation || weakCore.expired())
        co_return;
    if (failure) {
        if (auto core = weakCore.lock())
            core->postError(failure);
        co_return;
    }
    state->upstream = database->connection()
                          .watch(state->sql, state->args, state->tables)
                          .listen(
                              [weakCore](const QList<SqlRow>& rows) {
                                  if (auto core = weakCore.lock())
                                      core->post(zerya::detail::dataVisit<QList<SqlRow>>(rows));
                              },
                              [weakCore](std::exception_ptr error) {
                                  if (auto core = weakCore.lock())
                                      core->postError(std::move(error));
                              },
                              [weakCore] {
                                  if (auto core = weakCore.lock())
                                      core->close();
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
    std::shared_ptr<AppDatabase> db(new AppDatabase(path));
    try {
        db->m_connection = Connection::open(path, kStoreSetup);
    } catch (...) {
        db->m_failure = std::current_exception();
    }
    db->m_conversationDao = std::make_unique<ConversationDao>(*db);
    db->m_messageDao = std::make_unique<MessageDao>(*db);
    db->m_outboxDao = std::make_unique<OutboxDao>(*db);
    db->m_accountDao = std::make_unique<AccountDao>(*db);
    db->m_chipCounterDao = std::make_unique<ChipCounterDao>(*db);
    // Started now; the DAOs wait for it before their first statement.
    prepare(db);
    return db;
}

AppDatabase::AppDatabase(QString path) : m_path(std::move(path)) {}

AppDatabase::~AppDatabase() = default;

QCoro::Task<void> AppDatabase::prepare(std::shared_ptr<AppDatabase> self)
{
    std::exception_ptr failure;
    try {
        co_await self->checkAndMigrate();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isDamage(failure)) {
        zlog(kStoreTag, QStringLiteral("base locale endommagée : %1").arg(errorText(failure)));
        if (self->setAside()) {
            failure = {};
            self->m_failure = {};
            try {
                self->m_connection = Connection::open(self->m_path, kStoreSetup);
                co_await self->migrate();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure) {
                self->m_notice = QStringLiteral("La copie locale de vos données était endommagée. Elle a été mise de "
                                                "côté sous le nom « %1 » ; vos données reviennent du cloud.")
                                     .arg(QFileInfo(self->m_setAsidePath).fileName());
            }
        } else {
            failure = std::make_exception_ptr(
                DbError(QStringLiteral("La copie locale de vos données est endommagée et n'a pas pu être mise de "
                                       "côté : son dossier est protégé en écriture.")));
        }
    }
    if (failure) {
        zlog(kStoreTag, QStringLiteral("ouverture de la base locale en échec : %1").arg(errorText(failure)));
        self->m_connection.reset();
        self->m_failure = failure;
        self->m_notice = failureText(failure) +
                         QStringLiteral(" L'application ne peut pas garder vos données sur cet appareil.");
        self->m_ready->finish(failure);
        co_return;
    }
    self->m_ready->finish();
    // Behind the first statements the store was waiting for.
    optimizeOn(self->m_connection);
}

QCoro::Task<void> AppDatabase::checkAndMigrate()
{
    if (!m_connection)
        std::rethrow_exception(m_failure);
    // One job, first in the worker's queue: no statement runs on a damaged
    // file or an old schema.
    co_await m_connection->run([](sqlite::Database& db) {
        checkIntegrity(db);
        schema::migrate(db);
    });
}

bool AppDatabase::setAside()
{
    m_connection.reset(); // the file is closed before it moves
    const QString stamp = now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    QString target = m_path + QStringLiteral(".endommagee-") + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n)
        target = m_path + QStringLiteral(".endommagee-") + stamp + QStringLiteral("-%1").arg(n);
    if (QFileInfo::exists(m_path) && !QFile::rename(m_path, target)) {
        zlog(kStoreTag, QStringLiteral("mise de côté de %1 impossible").arg(m_path));
        return false;
    }
    // A journal left beside the new file would be replayed into it.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(m_path + suffix) && !QFile::rename(m_path + suffix, target + suffix)) {
            zlog(kStoreTag, QStringLiteral("mise de côté de %1 impossible").arg(m_path + suffix));
            return false;
        }
    }
    m_setAsidePath = target;
    zlog(kStoreTag, QStringLiteral("base locale mise de côté : %1").arg(target));
    return true;
}

QCoro::Task<void> AppDatabase::ready()
{
    co_await Completion::wait(m_ready);
}

Connection& AppDatabase::connection()
{
    if (!m_connection) {
        if (m_failure)
            std::rethrow_exception(m_failure);
        throw DbError(QStringLiteral("La base de données locale n'est pas ouverte."));
    }
    return *m_connection;
}

Stream<QList<SqlRow>> AppDatabase::watch(QString sql, QVariantList args, QStringList tables)
{
    if (m_ready->isDone() && m_connection)
        return m_connection->watch(std::move(sql), std::move(args), std::move(tables));
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto state = std::make_shared<DeferredWatch>();
    state->sql = std::move(sql);
    state->args = std::move(args);
    state->tables = std::move(tables);
    std::weak_ptr<zerya::detail::StreamCore> weakCore = core;
    std::weak_ptr<AppDatabase> weakDb = weak_from_this();
    core->onListen = [weakCore, weakDb, state] { followWhenReady(weakCore, weakDb, state, ++state->generation); };
    core->onCancel = [state] {
        ++state->generation;
        state->upstream.cancel();
    };
    return Stream<QList<SqlRow>>(std::move(core));
}

QString AppDatabase::takeNotice()
{
    if (m_noticeTaken || !m_ready->isDone())
        return {};
    m_noticeTaken = true;
    return m_notice;
}

bool AppDatabase::takeFreshStart(const QString& tenantId)
{
    if (m_setAsidePath.isEmpty() || !m_connection || m_freshStartsTaken.contains(tenantId))
        return false;
    m_freshStartsTaken.insert(tenantId);
    return true;
}

QCoro::Task<void> AppDatabase::migrate()
{
    // One job, first in the worker's queue: no statement runs on an old schema.
    co_await m_connection->run([](sqlite::Database& db) {
        schema::migrate(db);
    });
}

} // namespace zerya::db
