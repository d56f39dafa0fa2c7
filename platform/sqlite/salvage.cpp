#include "platform/sqlite/salvage.h"

#include "platform/sqlite/sqlite.h"

#include <sqlite3.h>

#include <limits>
#include <optional>

namespace zerya::sqlite {

namespace {

constexpr qint64 kMaxRowid = std::numeric_limits<qint64>::max();
constexpr qint64 kMinRowid = std::numeric_limits<qint64>::min();
// Damaged stretches looked past before giving up on the rest of the table.
constexpr int kMaxSkips = 1000;

QVariant columnValue(const Statement& st, int column)
{
    switch (sqlite3_column_type(st.handle(), column)) {
    case SQLITE_INTEGER:
        return st.columnInt(column);
    case SQLITE_FLOAT:
        return st.columnDouble(column);
    case SQLITE_TEXT:
        return st.columnText(column);
    case SQLITE_BLOB:
        return st.columnBlob(column);
    default:
        return QVariant();
    }
}

// Rowids compared as positions: arithmetic that cannot overflow.
qint64 plus(qint64 from, quint64 step)
{
    const quint64 room = quint64(kMaxRowid) - quint64(from);
    return step >= room ? kMaxRowid : qint64(quint64(from) + step);
}

qint64 midpoint(qint64 lo, qint64 hi)
{
    return qint64(quint64(lo) + (quint64(hi) - quint64(lo)) / 2);
}

class Salvager {
public:
    Salvager(Database& db, const QString& table) : m_db(db), m_table(table) {}

    // Whether a seek to the first row at or past `from` can be read: the
    // row found (none past the end), or nothing when that part is damaged.
    std::optional<std::optional<qint64>> probe(qint64 from)
    {
        try {
            Statement st = m_db.prepare(
                QStringLiteral("SELECT rowid FROM \"%1\" NOT INDEXED WHERE rowid >= ? ORDER BY rowid LIMIT 1")
                    .arg(m_table));
            st.bindInt(1, from);
            if (st.step())
                return std::optional<qint64>(st.columnInt(0));
            return std::optional<qint64>();
        } catch (const SqliteError&) {
            return std::nullopt;
        }
    }

    // The first readable rowid after the damaged stretch that starts past
    // `after`; none when nothing further can be read. A seek lands on the
    // leaf that holds its key: seeks into the damaged stretch fail, seeks
    // past it succeed, so the stretch's end is found by halving.
    std::optional<qint64> nextReadable(qint64 after)
    {
        qint64 failing = after;
        qint64 working = 0;
        for (quint64 step = 1;; step *= 2) {
            const qint64 k = plus(after, step);
            const auto found = probe(k);
            if (found) {
                if (!*found)
                    return std::nullopt;
                working = k;
                break;
            }
            failing = k;
            if (k == kMaxRowid || step > (quint64(1) << 62))
                return std::nullopt;
        }
        while (quint64(working) - quint64(failing) > 1) {
            const qint64 mid = midpoint(failing, working);
            if (probe(mid))
                working = mid;
            else
                failing = mid;
        }
        const auto found = probe(working);
        return found ? *found : std::nullopt;
    }

private:
    Database& m_db;
    const QString& m_table;
};

} // namespace

SalvagedRows salvageRows(Database& db, const QString& table, const QStringList& columns, const QString& keep)
{
    SalvagedRows out;
    try {
        Statement info = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        info.bindText(1, table);
        QStringList present;
        while (info.step())
            present << info.columnText(0);
        for (const QString& column : columns) {
            if (present.contains(column))
                out.columns << column;
        }
    } catch (const SqliteError&) {
        out.complete = false; // the schema itself cannot be read
        return out;
    }
    if (out.columns.isEmpty())
        return out;

    QStringList quoted;
    for (const QString& column : std::as_const(out.columns))
        quoted << QLatin1Char('"') + column + QLatin1Char('"');
    // Every row is read, kept or not, so that the scan knows where it got to.
    const QString sql = QStringLiteral("SELECT rowid, %1, %2 FROM \"%3\" NOT INDEXED WHERE rowid >= ? ORDER BY rowid")
                            .arg(keep.isEmpty() ? QStringLiteral("1") : QStringLiteral("(%1)").arg(keep),
                                 quoted.join(QStringLiteral(", ")), table);
    Salvager salvager(db, table);
    qint64 from = kMinRowid;
    for (int skips = 0;;) {
        std::optional<qint64> last;
        try {
            Statement st = db.prepare(sql);
            st.bindInt(1, from);
            while (st.step()) {
                last = st.columnInt(0);
                if (st.columnInt(1) == 0)
                    continue;
                QVariantList row;
                row.reserve(out.columns.size());
                for (int i = 0; i < out.columns.size(); ++i)
                    row << columnValue(st, i + 2);
                out.rows << row;
            }
            return out;
        } catch (const SqliteError&) {
            out.complete = false;
        }
        // Nothing read: the row the scan started on is the unreadable one.
        const qint64 after = last ? *last : from;
        if (++skips > kMaxSkips || after == kMaxRowid)
            return out;
        const std::optional<qint64> next = salvager.nextReadable(after);
        if (!next)
            return out;
        from = *next;
    }
}

} // namespace zerya::sqlite
