#pragma once

// Reading a result row into a record: not-null columns must be there and not
// null (a missing one throws InvalidDataError); nullable ones give none.

#include "common/db/sql_row.h"
#include "common/db/table.h"

#include <optional>

namespace zerya::db {

class RowReader {
public:
    RowReader(const SqlRow& row, QString table, QString prefix = {})
        : m_row(row), m_table(std::move(table)), m_prefix(std::move(prefix))
    {
    }

    QString text(const char* column) const { return required(column).toString(); }
    qint64 integer(const char* column) const { return required(column).toLongLong(); }
    bool flag(const char* column) const { return required(column).toLongLong() != 0; }

    std::optional<QString> optText(const char* column) const
    {
        const QVariant v = get(column);
        return v.isValid() ? std::optional(v.toString()) : std::nullopt;
    }
    std::optional<qint64> optInteger(const char* column) const
    {
        const QVariant v = get(column);
        return v.isValid() ? std::optional(v.toLongLong()) : std::nullopt;
    }
    std::optional<bool> optFlag(const char* column) const
    {
        const QVariant v = get(column);
        return v.isValid() ? std::optional(v.toLongLong() != 0) : std::nullopt;
    }

private:
    QVariant get(const char* column) const
    {
        // The usual case, no prefix and the exact name: found without
        // building a string for each field of each row.
        // Records read their fields in the table's order, as "SELECT *"
        // gives them: the search starts after the field read last.
        if (m_prefix.isEmpty()) {
            const QLatin1StringView name(column);
            const QStringList& names = m_row.columns();
            const qsizetype count = names.size();
            for (qsizetype step = 0; step < count; ++step) {
                const qsizetype i = (m_next + step) % count;
                if (names.at(i) == name) {
                    m_next = i + 1;
                    return m_row.value(int(i));
                }
            }
        }
        return m_row.value(m_prefix + QString::fromLatin1(column));
    }
    QVariant required(const char* column) const
    {
        const QVariant v = get(column);
        if (!v.isValid())
            throw InvalidDataError(QStringLiteral("%1 : colonne %2 absente ou nulle").arg(m_table, QString::fromLatin1(column)));
        return v;
    }

    const SqlRow& m_row;
    QString m_table;
    QString m_prefix;
    mutable qsizetype m_next = 0;
};

} // namespace zerya::db
