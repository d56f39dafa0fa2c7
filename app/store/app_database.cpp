#include "store/app_database.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "platform/paths/standard_paths.h"
#include "platform/sqlite/salvage.h"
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
#include <QHash>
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
// Every commit reaches the disk before it is reported done: the outbox's
// rows are the only copy of what a person queued, and the SQLite of some
// systems defaults to a weaker level with WAL.
const QString kStoreSetup = QStringLiteral("PRAGMA cache_size = -32000; PRAGMA synchronous = FULL");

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

// Rows that exist only on this device: what waits to be sent and what was
// written here but not sent yet. The rest comes back from the cloud.
struct DeviceOnlyTable {
    const TableDef& (*table)();
    const char* keep; // SQL condition; empty for every row
};
const DeviceOnlyTable kDeviceOnlyTables[] = {
    {outboxTable, ""},
    {messagesTable, "local_dirty = 1 AND status IN ('pending', 'failed')"},
    {localAccountsTable, ""},
};

QString counted(qsizetype n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// A live query asked for before the store was ready.
struct DeferredWatch {
    std::function<Subscription(Connection&, std::weak_ptr<zerya::detail::StreamCore>)> follow;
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
    state->upstream = state->follow(database->connection(), weakCore);
}

} // namespace

struct AppDatabase::Rescue {
    bool read = false;     // the damaged file was open and its rows were looked for
    bool restored = false; // what was read is in the new store
    QHash<QString, sqlite::SalvagedRows> tables;

    void readFrom(sqlite::Database& db)
    {
        for (const DeviceOnlyTable& source : kDeviceOnlyTables) {
            const TableDef& table = source.table();
            QStringList columns;
            for (const ColumnDef& column : table.columns)
                columns << column.name;
            sqlite::SalvagedRows rows = sqlite::salvageRows(db, table.name, columns, QString::fromLatin1(source.keep));
            // A file whose schema cannot be read gave nothing at all.
            read = read || rows.complete || !rows.columns.isEmpty();
            tables.insert(table.name, std::move(rows));
        }
    }

    qsizetype rows(const QString& table) const { return tables.value(table).rows.size(); }
    bool complete(const QString& table) const { return tables.value(table).complete; }
};

QString AppDatabase::defaultPath()
{
    return QDir(paths::dataFolder()).filePath(QStringLiteral("zerya.sqlite"));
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
        if (!self->m_rescue) {
            // It could not even be opened as a store: what can still be read
            // is read on a plain handle, before the file moves.
            auto rescue = std::make_shared<Rescue>();
            auto readDamaged = [rescue, path = self->m_path] {
                try {
                    sqlite::Database db(path);
                    db.keepJournalOnClose();
                    rescue->readFrom(db);
                } catch (const sqlite::SqliteError&) {
                }
            };
            co_await inBackground(std::move(readDamaged));
            self->m_rescue = rescue;
        }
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
                co_await self->restoreRescued();
                self->m_notice = self->damageNotice();
                zlog(kStoreTag, self->m_notice);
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
    m_rescue = std::make_shared<Rescue>();
    auto job = [rescue = m_rescue](sqlite::Database& db) {
        try {
            checkIntegrity(db);
        } catch (...) {
            // Read before the file is set aside: nowhere else holds these rows.
            rescue->readFrom(db);
            throw;
        }
        schema::migrate(db);
    };
    co_await m_connection->run(std::move(job));
}

QCoro::Task<void> AppDatabase::restoreRescued()
{
    if (!m_rescue || !m_rescue->read)
        co_return;
    auto job = [rescue = m_rescue](sqlite::Database& db) {
        sqlite::Transaction tx(db);
        for (auto it = rescue->tables.cbegin(); it != rescue->tables.cend(); ++it) {
            const sqlite::SalvagedRows& salvaged = it.value();
            if (salvaged.rows.isEmpty())
                continue;
            QStringList marks;
            for (qsizetype i = 0; i < salvaged.columns.size(); ++i)
                marks << QStringLiteral("?");
            sqlite::Statement insert = db.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                                      .arg(it.key(), salvaged.columns.join(QStringLiteral(", ")),
                                                           marks.join(QStringLiteral(", "))));
            for (const QVariantList& row : salvaged.rows) {
                for (qsizetype i = 0; i < row.size(); ++i)
                    insert.bind(int(i) + 1, row[i]);
                insert.exec();
                insert.reset();
            }
        }
        tx.commit();
        rescue->restored = true;
    };
    try {
        co_await m_connection->run(std::move(job));
    } catch (const std::exception& e) {
        zlog(kStoreTag, QStringLiteral("lignes récupérées non reprises dans la nouvelle base : %1")
                            .arg(QString::fromUtf8(e.what())));
    }
}

QString AppDatabase::damageNotice() const
{
    QString text = QStringLiteral("La copie locale de vos données était endommagée. Elle a été mise de côté sous le "
                                  "nom « %1 ».")
                       .arg(QFileInfo(m_setAsidePath).fileName());
    const Rescue* rescue = m_rescue.get();
    if (!rescue || !rescue->read || !rescue->restored) {
        return text + QStringLiteral(" Ce qui attendait peut-être encore d'être envoyé depuis cet appareil n'a pas pu "
                                     "être relu : cela ne reviendra pas du cloud, qui ne l'a jamais reçu. Les "
                                     "données déjà envoyées reviennent du cloud.");
    }
    const QString outbox = outboxTable().name;
    const QString messages = messagesTable().name;
    QStringList kept;
    if (const qsizetype n = rescue->rows(outbox))
        kept << counted(n, "opération en attente d'envoi", "opérations en attente d'envoi");
    if (const qsizetype n = rescue->rows(messages))
        kept << counted(n, "message pas encore envoyé", "messages pas encore envoyés");
    const QString keptText = kept.join(QStringLiteral(" et "));
    if (!rescue->complete(outbox) || !rescue->complete(messages)) {
        text += QStringLiteral(" Une partie de ce qui attendait d'être envoyé depuis cet appareil n'a pas pu être "
                               "relue : cela ne reviendra pas du cloud, qui ne l'a jamais reçu.");
        if (!kept.isEmpty())
            text += QStringLiteral(" Ont été récupérés : %1, qui partiront dès que possible.").arg(keptText);
        text += QStringLiteral(" Les données déjà envoyées reviennent du cloud.");
    } else if (kept.isEmpty()) {
        text += QStringLiteral(" Rien n'attendait d'être envoyé depuis cet appareil : vos données reviennent du cloud.");
    } else {
        text += QStringLiteral(" Tout ce qui attendait d'être envoyé depuis cet appareil a été récupéré (%1) et "
                               "partira dès que possible ; les autres données reviennent du cloud.")
                    .arg(keptText);
    }
    if (!rescue->complete(localAccountsTable().name))
        text += QStringLiteral(" La liste des comptes déjà connectés sur cet appareil n'a pas pu être entièrement "
                               "relue.");
    return text;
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
    if (Connection* open = openConnection())
        return open->watch(std::move(sql), std::move(args), std::move(tables));
    return Stream<QList<SqlRow>>(deferredWatch(
        [sql = std::move(sql), args = std::move(args), tables = std::move(tables)](
            Connection& connection, std::weak_ptr<zerya::detail::StreamCore> core) {
            return forwardTo<QList<SqlRow>>(connection.watch(sql, args, tables), std::move(core));
        }));
}

Connection* AppDatabase::openConnection() const
{
    return m_ready->isDone() && m_connection ? m_connection.get() : nullptr;
}

std::shared_ptr<zerya::detail::StreamCore> AppDatabase::deferredWatch(Follow follow)
{
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto state = std::make_shared<DeferredWatch>();
    state->follow = std::move(follow);
    std::weak_ptr<zerya::detail::StreamCore> weakCore = core;
    std::weak_ptr<AppDatabase> weakDb = weak_from_this();
    core->onListen = [weakCore, weakDb, state] { followWhenReady(weakCore, weakDb, state, ++state->generation); };
    core->onCancel = [state] {
        ++state->generation;
        state->upstream.cancel();
    };
    return core;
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
    auto work = [](sqlite::Database& db) { schema::migrate(db); };
    co_await m_connection->run(std::move(work));
}

} // namespace zerya::db
