#pragma once

// Reading what can still be read from a damaged database, row by row: the
// rows of one table in rowid order, skipping the parts of its tree that
// cannot be read. For a file about to be set aside whose rows exist nowhere
// else.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zerya::sqlite {

class Database;

struct SalvagedRows {
    QStringList columns;      // those asked for that the file's table has
    QList<QVariantList> rows; // in rowid order
    bool complete = true;     // false when a part of the table could not be read
};

// The rows of `table` (a rowid table) in `db`, with the `columns` that table
// has, only those where `keep` (an SQL condition over its columns; empty for
// every row) holds. Never throws: what cannot be read is left out and the
// result is marked incomplete. A missing table gives no rows, complete.
SalvagedRows salvageRows(Database& db, const QString& table, const QStringList& columns, const QString& keep = {});

} // namespace zerya::sqlite
