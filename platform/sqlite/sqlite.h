#pragma once

// Thin RAII wrapper over the SQLite C API, used synchronously by its owner.
// Errors throw SqliteError: a French text for the person, SQLite's own
// (English) message kept aside for the logs.

#include "base/errors.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace zerya::sqlite {

// What a failure with this result code (primary or extended) means, in
// French, as the end of a sentence: "la base de données est occupée…".
QString reasonText(int code);

class SqliteError : public UserFacingError {
public:
    // `message`: SQLite's text, for the logs. Code 0 is no SQLite failure:
    // the message is then the French text itself.
    SqliteError(int code, const QString& message);
    int code() const { return m_code; }
    const QString& sqliteMessage() const { return m_sqliteMessage; }
    // "SQLite (code) : message", for the logs only.
    QString detail() const;

private:
    int m_code;
    QString m_sqliteMessage;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binding is 1-based, as in SQLite. QVariant: null, integers, bool,
    // double, text, bytes.
    Statement& bind(int index, const QVariant& value);
    Statement& bindText(int index, const QString& value);
    Statement& bindBlob(int index, const QByteArray& value);
    Statement& bindInt(int index, qint64 value);
    Statement& bindNull(int index);

    // Advances; true while a row is available.
    bool step();
    // Runs to completion (for statements without rows).
    void exec();
    void reset(); // ready to run again; bindings cleared
    // Ready to run again with its bindings kept, for a loop that binds every
    // parameter of each row anew: SQLite then reuses their buffers.
    void rewind();

    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    bool columnIsNull(int column) const;

    // For what the wrapper does not cover (column names and types).
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class Database {
public:
    // ":memory:" for a private in-memory database.
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const QString& sql); // one or more statements, no results
    Statement prepare(const QString& sql);
    // Prepared once and kept: for statements run often.
    Statement& cached(const QString& sql);
    qint64 lastInsertRowId() const;
    int changes() const;
    // Inside BEGIN … COMMIT (SQLite's autocommit is off).
    bool inTransaction() const;

    sqlite3* handle() const { return m_db; }
    // Closing leaves the journal files as they are (no checkpoint into the
    // main file, no deletion): for a damaged file that is to be kept.
    void keepJournalOnClose();

private:
    sqlite3* m_db = nullptr;
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

// BEGIN IMMEDIATE … COMMIT, rolled back when destroyed uncommitted.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace zerya::sqlite
