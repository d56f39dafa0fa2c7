#pragma once

// Declarations of the local tables and their partial rows. A TableDef lists
// the columns in order (name, getter name, SQL type, nullability, default);
// it writes the CREATE TABLE and ADD COLUMN statements. A Companion carries,
// for each column, a value or nothing; only the columns it carries are
// written, and it is checked before any SQL runs.

#include <QAnyStringView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace zerya::db {

class Transaction;

enum class SqlType { Text, Integer, Boolean };

struct ColumnDef {
    QString name;   // SQL name, e.g. "contact_name"
    QString getter; // record field, e.g. "contactName"
    SqlType type = SqlType::Text;
    bool nullable = false;
    QString defaultSql; // empty: no default

    // "contact_name TEXT NOT NULL DEFAULT ''", with the 0/1 check of booleans.
    QString definitionSql() const;
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;       // SQL names
    QStringList requiredOnInsert; // SQL names

    const ColumnDef* column(const QString& name) const;
    qsizetype indexOf(QAnyStringView name) const; // -1 when unknown
    QString createSql() const; // CREATE TABLE IF NOT EXISTS …
    QString addColumnSql(const QString& column) const;
    QString selectColumnsSql(const QString& alias = {}) const;
};

// A partial row handed to a write that the table refuses (a required column
// missing, or null in a not-null column). The message names the field.
class InvalidDataError : public std::runtime_error {
public:
    explicit InvalidDataError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Typed handle of a column, for Companion::set.
template<class T>
struct Column {
    const char* name;
};

class Companion {
public:
    explicit Companion(const TableDef& table) : m_table(&table) { m_slots.reserve(8); }

    template<class T>
    Companion& set(Column<T> column, const T& value)
    {
        return setValue(QLatin1StringView(column.name), toVariant(value));
    }
    template<class T>
    Companion& set(Column<T> column, const std::optional<T>& value)
    {
        return setValue(QLatin1StringView(column.name), value ? toVariant(*value) : QVariant());
    }
    Companion& setValue(QAnyStringView column, QVariant value);
    Companion& remove(const QString& column);

    bool has(const QString& column) const;
    QVariant value(const QString& column) const;
    QStringList columns() const; // present ones, in table order
    const TableDef& table() const { return *m_table; }
    bool isEmpty() const { return m_slots.isEmpty(); }

    // Replace: the stored row is replaced whole (INSERT OR REPLACE).
    // Update: the same result, but the row keeps its rowid, so rows keyed
    // by it elsewhere (the full-text index) stay attached.
    enum class OnConflict { Fail, Replace, Update };
    // Checked: throws InvalidDataError before any SQL is made.
    QPair<QString, QVariantList> insertSql(OnConflict conflict) const;
    // The parts of insertSql, for rows written in bulk: the check, the
    // statement (shared by every row with the same columns) and its
    // arguments in order, valueAt(0 … size() - 1).
    void checkInsert() const;
    QString insertStatement(OnConflict conflict) const;
    bool sameColumns(const Companion& other) const;
    qsizetype size() const { return m_slots.size(); }
    const QVariant& valueAt(qsizetype i) const { return m_slots.at(i).value; }
    // UPDATE of the present columns WHERE each given column equals its value.
    QPair<QString, QVariantList> updateSql(const QList<QPair<QString, QVariant>>& where) const;

    QString toString(const QString& recordName) const;

private:
    template<class T>
    static QVariant toVariant(const T& v)
    {
        if constexpr (std::is_same_v<T, bool>)
            return QVariant(qint64(v ? 1 : 0));
        else if constexpr (std::is_integral_v<T>)
            return QVariant(qint64(v));
        else
            return QVariant(v);
    }
    struct Slot {
        qsizetype column; // index in the table's columns
        QVariant value;
    };
    void checkNotNull() const;
    const QString& nameOf(const Slot& slot) const { return m_table->columns.at(slot.column).name; }

    const TableDef* m_table;
    QList<Slot> m_slots; // kept in table order
};

// Partial rows written in bulk inside a transaction's work, on the worker:
// each run of consecutive rows carrying the same columns goes through one
// prepared statement, only the values bound per row. Rows keep their order.
// Nothing is checked here: check every row (Companion::checkInsert) before
// the transaction, so that one bad row stops the batch before it starts.
void insertRows(Transaction& tx, qsizetype count, const std::function<const Companion&(qsizetype)>& row,
                Companion::OnConflict conflict);

template<class Row>
void insertRows(Transaction& tx, const QList<Row>& rows, Companion::OnConflict conflict)
{
    const auto row = [&rows](qsizetype i) -> const Companion& { return rows.at(i); };
    insertRows(tx, rows.size(), row, conflict);
}

// "Record(getter: value, …)" in column order, from a map keyed by getter names.
QString recordString(const QString& record, const TableDef& table, const QVariantMap& byGetter);

// Optional values in a record map: none becomes an invalid QVariant.
template<class T>
QVariant optionalValue(const std::optional<T>& v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

} // namespace zerya::db
