#pragma once

// A failure of the local database. The text is French, for the user; the
// code is SQLite's extended result code (0 when SQLite did not fail, e.g. a
// missing capability), with SQLite's own message and the statement kept for
// the logs.

#include <QString>

#include <stdexcept>

namespace zerya::db {

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 0, QString sqliteMessage = {}, QString statement = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code),
          m_sqliteMessage(std::move(sqliteMessage)), m_statement(std::move(statement))
    {
    }

    QString message() const { return m_message; }
    // Extended code, e.g. SQLITE_CONSTRAINT_UNIQUE; primaryCode() is its low byte.
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    QString sqliteMessage() const { return m_sqliteMessage; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    int m_code;
    QString m_sqliteMessage;
    QString m_statement;
};

} // namespace zerya::db
