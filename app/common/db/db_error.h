#pragma once

// A failure of the local database. The text is French, for the user, and
// never carries SQLite's own message: that one, the extended result code (0
// when SQLite did not fail, e.g. a missing capability) and the statement are
// kept for the logs.

#include "base/errors.h"

#include <QString>

namespace zerya::db {

class DbError : public UserFacingError {
public:
    explicit DbError(const QString& message, int code = 0, QString sqliteMessage = {}, QString statement = {})
        : UserFacingError(message), m_code(code), m_sqliteMessage(std::move(sqliteMessage)),
          m_statement(std::move(statement))
    {
    }

    // Extended code, e.g. SQLITE_CONSTRAINT_UNIQUE; primaryCode() is its low byte.
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    QString sqliteMessage() const { return m_sqliteMessage; }
    QString statement() const { return m_statement; }

private:
    int m_code;
    QString m_sqliteMessage;
    QString m_statement;
};

} // namespace zerya::db
