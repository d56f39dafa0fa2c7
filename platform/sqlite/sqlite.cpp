/*
 * Wraps SQLite's C calls in objects that own their handles and report failures by throwing
 * SqliteError. A Database opens the connection and either hands out a fresh Statement or lends one
 * from its cache; values are bound, step() moves from row to row, and the column readers copy the
 * current row out. A Statement keeps a raw pointer to its connection, used for the error text. The
 * result code selects the person's sentence through reasonText(), while SQLite's own text is kept
 * for detail(). A Transaction drives the same connection with plain BEGIN, COMMIT and ROLLBACK.
 */
#include "platform/sqlite/sqlite.h"

#include "platform/paths/standard_paths.h"

#include <QFile>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <unordered_map>

#include <sqlite3.h>

namespace zerya::sqlite {

namespace {

// The text is the connection's latest error, so this has to run before another SQLite call
// replaces it.
[[noreturn]] void fail(sqlite3* db, int rc)
{
    throw SqliteError(rc, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

bool isFilePath(const QString& path)
{
    return !path.isEmpty() && path != u":memory:" && !path.startsWith(u"file:");
}

// A store holds what only this account may read. A new file is made private
// before SQLite opens it, so that its journals (-wal, -shm), which take the
// file's mode, are private from their first byte too.
void createPrivately(const QString& path)
{
    if (QFile::exists(path))
        return;
    // NewOnly makes the open fail if the file has appeared since the check above, so existing
    // content is not truncated. SQLite takes the empty file left here as a new database.
    QFile file(path);
    // A failure is left to SQLite's own open, which reports it.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        file.close();
}

void tightenExisting(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        paths::makePrivateFile(path + QLatin1String(suffix));
}

} // namespace

QString reasonText(int code)
{
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR. The default text still shows the full code.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("la base de données est occupée par une autre opération, réessayez dans un instant");
    case SQLITE_FULL:
        return QStringLiteral("le disque est plein");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("le fichier de la base de données est endommagé");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("l'écriture dans la base de données est refusée");
    case SQLITE_CANTOPEN:
        return QStringLiteral("le fichier de la base de données est inaccessible (dossier absent ou protégé en "
                              "écriture)");
    case SQLITE_IOERR:
        return QStringLiteral("la lecture ou l'écriture du fichier de la base de données a échoué");
    case SQLITE_NOMEM:
        return QStringLiteral("la mémoire est insuffisante");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("l'enregistrement contredit une règle de la base de données");
    case SQLITE_TOOBIG:
        return QStringLiteral("la donnée est trop volumineuse");
    default:
        return QStringLiteral("erreur interne de la base de données (code %1)").arg(code);
    }
}

SqliteError::SqliteError(int code, const QString& message)
    : UserFacingError(code == 0 ? message : QStringLiteral("Erreur de base de données : %1.").arg(reasonText(code))),
      m_code(code), m_sqliteMessage(message)
{
}

QString SqliteError::detail() const
{
    return QStringLiteral("SQLite (%1) : %2").arg(m_code).arg(m_sqliteMessage);
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled. On failure SQLite leaves m_stmt null, so
    // nothing has to be finalized although the destructor will not run.
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt,
                                      nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this test a self-move would finalize the statement and then keep the dead pointer.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, const QVariant& value)
{
    // The variant's stored type decides, not whether it is null: a null QString is bound as empty
    // text, while an empty QVariant becomes NULL. Types without a case of their own, such as
    // dates, are stored as their toString() text.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return bindNull(index);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return bindInt(index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const int rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        if (rc != SQLITE_OK)
            fail(m_db, rc);
        return *this;
    }
    case QMetaType::QByteArray:
        return bindBlob(index, value.toByteArray());
    case QMetaType::QString:
        return bindText(index, *static_cast<const QString*>(value.constData()));
    default:
        return bindText(index, value.toString());
    }
}

Statement& Statement::bindText(int index, const QString& value)
{
    // SQLite copies the text: the UTF-8 form only needs to live here, on
    // the stack for the usual short values (bulk writes bind many).
    QVarLengthArray<char, 512> utf8(value.size() * 3);
    // One UTF-16 unit takes at most three bytes in UTF-8, hence the buffer size above: 170 units
    // need 510 bytes and stay on the stack, 171 need 513 and go to the heap.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const char* end = encoder.appendToBuffer(utf8.data(), value);
    const int rc = sqlite3_bind_text64(m_stmt, index, utf8.data(), sqlite3_uint64(end - utf8.data()), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

Statement& Statement::bindBlob(int index, const QByteArray& value)
{
    // A zero-length blob must stay a blob, not become NULL.
    const int rc = sqlite3_bind_blob64(m_stmt, index, value.isEmpty() ? "" : value.constData(),
                                       sqlite3_uint64(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

Statement& Statement::bindInt(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

Statement& Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Resetting ends the failed run so that the statement can be used again.
    sqlite3_reset(m_stmt);
    fail(m_db, rc);
}

void Statement::exec()
{
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::rewind()
{
    sqlite3_reset(m_stmt);
}

qint64 Statement::columnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::columnText(int column) const
{
    // The text call comes before the byte count because it may convert the value to UTF-8, which
    // changes the count. NULL comes back as a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::columnBlob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

struct Database::Cache {
    // References into this map stay valid when statements are added, which is what lets cached()
    // return one.
    std::unordered_map<QString, Statement> statements;
};

Database::Database(const QString& path) : m_cache(std::make_unique<Cache>())
{
    if (isFilePath(path))
        createPrivately(path);
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may return a handle even when opening fails. The message must be read before that
        // handle is closed, and the closing is done here since a throwing constructor gets no
        // destructor call.
        const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(rc, message);
    }
    if (isFilePath(path))
        tightenExisting(path); // as an earlier version left them
    sqlite3_busy_timeout(m_db, 5000);
}

Database::~Database()
{
    m_cache.reset(); // statements first
    sqlite3_close_v2(m_db);
}

void Database::keepJournalOnClose()
{
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int persist = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
}

void Database::exec(const QString& sql)
{
    char* error = nullptr;
    // SQLite stops at the first statement that fails; those before it have already run. The error
    // text is SQLite's allocation, so it is copied before being freed.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(rc, message);
    }
}

Statement Database::prepare(const QString& sql)
{
    return Statement(m_db, sql);
}

Statement& Database::cached(const QString& sql)
{
    auto it = m_cache->statements.find(sql);
    if (it == m_cache->statements.end())
        it = m_cache->statements.emplace(sql, Statement(m_db, sql)).first;
    // The same text yields the same Statement, so asking again while still stepping through its
    // rows ends that earlier run and clears its bindings.
    it->second.reset();
    return it->second;
}

bool Database::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

Transaction::Transaction(Database& db) : m_db(db)
{
    // IMMEDIATE takes the write lock now, so a busy database is reported here and not at the first
    // write. SQLite does not nest BEGIN: a second Transaction on the same connection throws.
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_done) {
        // Also reached when COMMIT threw, since m_done is set after it. SQLite may already have
        // rolled back by itself, in which case ROLLBACK fails, and nothing may escape a
        // destructor.
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace zerya::sqlite
