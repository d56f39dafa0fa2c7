#pragma once

// What the application needs from the SQLite it runs on, probed once when a
// connection opens: a build without one of them is refused up front rather
// than failing later in the middle of a screen.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zerya::sqlite {
class Database;
}

namespace zerya::db {

struct Capability {
    QString name; // French, shown to the user
    // True when available; may also throw (counts as missing). Leaves
    // nothing behind: probes work in the temp schema.
    std::function<bool(sqlite::Database&)> probe;
};

// FTS5 with the unicode61 tokenizer, the JSON functions, window functions,
// row values.
const QList<Capability>& requiredCapabilities();

// Names of the wanted capabilities the database lacks, in order.
QStringList missingCapabilities(sqlite::Database& db, const QList<Capability>& wanted = requiredCapabilities());

// Throws DbError naming every missing capability.
void requireCapabilities(sqlite::Database& db, const QList<Capability>& wanted = requiredCapabilities());

} // namespace zerya::db
