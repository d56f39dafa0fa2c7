/*
 * Turns table declarations into SQL text, and partial rows into INSERT and UPDATE statements with
 * their arguments. A Companion points at its TableDef and keeps one slot per present column,
 * sorted by the column's index, so the TableDef must outlive it and keep its column order.
 * Statement text and argument list are both made by walking those slots, which is what keeps each
 * "?" matched to its value. The single-row builders check the row before making SQL; insertRows
 * uses the same statement text but binds the values itself, one prepared statement per run of rows
 * of the same shape.
 */
#include "common/db/table.h"

#include "common/db/connection.h"
#include "platform/sqlite/sqlite.h"

#include <algorithm>

namespace zerya::db {

// Booleans are stored as INTEGER, with a CHECK that holds them to 0 or 1: a non-null "active"
// gives "active INTEGER NOT NULL CHECK (active IN (0, 1))".
QString ColumnDef::definitionSql() const
{
    QString sql = name + (type == SqlType::Text ? QStringLiteral(" TEXT") : QStringLiteral(" INTEGER"));
    if (!nullable)
        sql += QStringLiteral(" NOT NULL");
    // The default is pasted in as raw SQL, so a text default must carry its own quotes: '' and not
    // an empty string, which means no default.
    if (!defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + defaultSql;
    if (type == SqlType::Boolean)
        sql += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(name);
    return sql;
}

// The pointer leads into the columns list, so it holds only as long as that list is not changed.
// Null when no name matches exactly.
const ColumnDef* TableDef::column(const QString& name) const
{
    for (const ColumnDef& c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QString TableDef::createSql() const
{
    QStringList parts;
    for (const ColumnDef& c : columns)
        parts << c.definitionSql();
    // Written as a table constraint rather than on a column, so that a key of several columns
    // works too.
    parts << QStringLiteral("PRIMARY KEY (%1)").arg(primaryKey.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

// The column must already be declared in this table, since its definition is read from there. On a
// table that has rows, SQLite refuses a new NOT NULL column without a non-null default.
QString TableDef::addColumnSql(const QString& columnName) const
{
    const ColumnDef* c = column(columnName);
    Q_ASSERT(c);
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(name, c->definitionSql());
}

// Names come in declaration order, so a result's column position is also its index in columns.
// With the alias "c", id and name give "c.id, c.name".
QString TableDef::selectColumnsSql(const QString& alias) const
{
    QStringList names;
    for (const ColumnDef& c : columns)
        names << (alias.isEmpty() ? c.name : alias + QLatin1Char('.') + c.name);
    return names.join(QStringLiteral(", "));
}

qsizetype TableDef::indexOf(QAnyStringView name) const
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (QAnyStringView::equal(columns.at(i).name, name))
            return i;
    }
    return -1;
}

// Keeps the slots in strictly rising column order, at most one per column; setting a column again
// replaces its value. The other methods count on that order.
Companion& Companion::setValue(QAnyStringView column, QVariant value)
{
    // Rows are mostly filled in table order: the column after the last one
    // set is tried first, and goes at the end.
    const qsizetype next = m_slots.isEmpty() ? 0 : m_slots.constLast().column + 1;
    if (next < m_table->columns.size() && QAnyStringView::equal(m_table->columns.at(next).name, column)) {
        m_slots.append(Slot{next, std::move(value)});
        return *this;
    }
    // Also reached when a column is set twice or out of order. An unknown name throws before the
    // slots are touched.
    const qsizetype index = m_table->indexOf(column);
    if (index < 0)
        throw InvalidDataError(
            QStringLiteral("colonne inconnue de %1 : %2").arg(m_table->name, column.toString()));
    // With slots for columns 0, 2 and 5, setting 3 stops at 5 and inserts before it, while setting
    // 2 stops at 2 and overwrites.
    auto pos = m_slots.begin();
    while (pos != m_slots.end() && pos->column < index)
        ++pos;
    if (pos != m_slots.end() && pos->column == index)
        pos->value = std::move(value);
    else
        m_slots.insert(pos, Slot{index, std::move(value)});
    return *this;
}

Companion& Companion::remove(const QString& column)
{
    m_slots.removeIf([&](const Slot& slot) { return nameOf(slot) == column; });
    return *this;
}

// A column explicitly set to null counts as present.
bool Companion::has(const QString& column) const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [&](const Slot& slot) { return nameOf(slot) == column; });
}

// An absent column and one set to null both give an invalid QVariant; has() tells them apart.
QVariant Companion::value(const QString& column) const
{
    for (const Slot& slot : m_slots) {
        if (nameOf(slot) == column)
            return slot.value;
    }
    return {};
}

QStringList Companion::columns() const
{
    QStringList out;
    out.reserve(m_slots.size());
    for (const Slot& slot : m_slots)
        out << nameOf(slot);
    return out;
}

// Looks at present columns only: an absent one is left to its SQL default or to requiredOnInsert.
// Null here means an invalid QVariant.
void Companion::checkNotNull() const
{
    for (const Slot& slot : m_slots) {
        const ColumnDef& c = m_table->columns.at(slot.column);
        if (!c.nullable && !slot.value.isValid())
            throw InvalidDataError(QStringLiteral("%1 : valeur nulle interdite pour %2").arg(m_table->name, c.getter));
    }
}

// Each name in requiredOnInsert must be a declared column, as its getter is read for the message.
void Companion::checkInsert() const
{
    for (const QString& required : m_table->requiredOnInsert) {
        if (!has(required))
            throw InvalidDataError(
                QStringLiteral("%1 : %2 manquant").arg(m_table->name, m_table->column(required)->getter));
    }
    checkNotNull();
}

// Slots are sorted, so comparing them pairwise compares the sets of columns. Tables are compared
// by address, and rows of different lengths are unequal.
bool Companion::sameColumns(const Companion& other) const
{
    return m_table == other.m_table
           && std::equal(m_slots.begin(), m_slots.end(), other.m_slots.begin(), other.m_slots.end(),
                         [](const Slot& a, const Slot& b) { return a.column == b.column; });
}

QString Companion::insertStatement(OnConflict conflict) const
{
    QStringList names, marks;
    for (const Slot& slot : m_slots) {
        names << nameOf(slot);
        marks << QStringLiteral("?");
    }
    // Fail and Update both start from a plain INSERT; with Fail, a conflict is left for SQLite to
    // report as an error.
    const QString verb = conflict == OnConflict::Replace ? QStringLiteral("INSERT OR REPLACE INTO")
                                                         : QStringLiteral("INSERT INTO");
    QString sql = QStringLiteral("%1 %2 (%3) VALUES (%4)")
                      .arg(verb, m_table->name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (conflict == OnConflict::Update) {
        // Every column takes the inserted value: those the partial row
        // lacks get their default, exactly as a replacement would.
        QStringList sets;
        // Key columns are left out: they are what the conflict matched on. "excluded" is SQLite's
        // name for the row that could not be inserted.
        for (const ColumnDef& c : m_table->columns) {
            if (!m_table->primaryKey.contains(c.name))
                sets << c.name + QStringLiteral(" = excluded.") + c.name;
        }
        sql += QStringLiteral(" ON CONFLICT (%1) DO UPDATE SET %2")
                   .arg(m_table->primaryKey.join(QStringLiteral(", ")), sets.join(QStringLiteral(", ")));
    }
    return sql;
}

QPair<QString, QVariantList> Companion::insertSql(OnConflict conflict) const
{
    checkInsert();
    QVariantList args;
    args.reserve(m_slots.size());
    for (const Slot& slot : m_slots)
        args << slot.value;
    return {insertStatement(conflict), args};
}

QPair<QString, QVariantList> Companion::updateSql(const QList<QPair<QString, QVariant>>& where) const
{
    // Required columns are not asked for here, because an update leaves the absent ones as they
    // are stored.
    checkNotNull();
    QStringList sets, conditions;
    QVariantList args;
    for (const Slot& slot : m_slots) {
        sets << nameOf(slot) + QStringLiteral(" = ?");
        args << slot.value;
    }
    // Added after the SET values, since "?" marks are numbered from left to right through the
    // whole statement.
    for (const auto& [name, value] : where) {
        conditions << name + QStringLiteral(" = ?");
        args << value;
    }
    return {QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(m_table->name, sets.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" AND "))),
            args};
}

QString Companion::toString(const QString& recordName) const
{
    QStringList parts;
    for (const ColumnDef& c : m_table->columns) {
        const QVariant v = value(c.name);
        parts << c.getter + QStringLiteral(": ")
                     + (has(c.name) ? QStringLiteral("Value(%1)").arg(v.isValid() ? v.toString() : QStringLiteral("null"))
                                    : QStringLiteral("Value.absent()"));
    }
    // The rowid is not a declared column, so the loop above cannot print it.
    parts << QStringLiteral("rowid: Value.absent()");
    return recordName + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The reference given by row(i) must stay valid for the whole call, because the first row of each
// shape is remembered by address.
void insertRows(Transaction& tx, qsizetype count, const std::function<const Companion&(qsizetype)>& row,
                Companion::OnConflict conflict)
{
    // Statement texts already made, by the first row of their shape: mixed
    // batches alternate between a few.
    QList<QPair<const Companion*, QString>> made;
    const auto statementFor = [&](const Companion& first) {
        for (const auto& [shape, sql] : made) {
            if (shape->sameColumns(first))
                return sql;
        }
        made.append({&first, first.insertStatement(conflict)});
        return made.last().second;
    };
    // For shapes A A B A the runs are rows 0-1, 2 and 3: three executions but only two statement
    // texts, the last run finding A's again. Joining the two A runs would change the order of the
    // rows.
    qsizetype begin = 0;
    while (begin < count) {
        const Companion& first = row(begin);
        qsizetype end = begin + 1;
        while (end < count && row(end).sameColumns(first))
            ++end;
        tx.executeEach(statementFor(first), end - begin, [&](sqlite::Statement& st, qsizetype i) {
            const Companion& r = row(begin + i);
            // SQL parameters count from 1, slots from 0.
            for (qsizetype v = 0; v < r.size(); ++v)
                st.bind(int(v + 1), r.valueAt(v));
        });
        begin = end;
    }
}

QString recordString(const QString& record, const TableDef& table, const QVariantMap& byGetter)
{
    QStringList parts;
    for (const ColumnDef& c : table.columns) {
        // A missing getter and a null value both print as "null".
        const QVariant v = byGetter.value(c.getter);
        parts << c.getter + QStringLiteral(": ") + (v.isValid() ? v.toString() : QStringLiteral("null"));
    }
    return record + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace zerya::db
