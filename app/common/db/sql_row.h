#pragma once

// One row of a query result. Values keep SQLite's storage class: integer →
// qint64, real → double, text → QString, blob → QByteArray, null → invalid
// QVariant. The rows of one result share their list of column names.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace zerya::db {

class SqlRow {
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values);

    int size() const { return int(m_values.size()); }
    const QStringList& columns() const;
    const QVariantList& values() const { return m_values; }
    // Exact name first, then ignoring case; the first column of that name
    // wins (give joined columns distinct aliases). -1 when absent.
    int indexOf(QStringView column) const;
    bool has(QStringView column) const { return indexOf(column) >= 0; }

    // Invalid QVariant when the value is null or the column absent.
    QVariant value(int index) const;
    QVariant value(QStringView column) const;
    QVariant operator[](int index) const { return value(index); }
    QVariant operator[](QStringView column) const { return value(column); }

    // Typed readers. Null or absent gives the fallback; integers and reals
    // convert into each other (reals truncated); numeric text is read.
    qint64 integer(QStringView column, qint64 fallback = 0) const;
    double real(QStringView column, double fallback = 0) const;
    QString text(QStringView column) const; // "" when null
    QByteArray blob(QStringView column) const;
    bool isNull(QStringView column) const { return !value(column).isValid(); }
    bool flag(QStringView column, bool fallback = false) const; // integer != 0

    // Column name → value, nulls as invalid QVariants.
    QVariantMap toMap() const;

    // Same columns and the same values of the same types.
    friend bool operator==(const SqlRow& a, const SqlRow& b);
    friend bool operator!=(const SqlRow& a, const SqlRow& b) { return !(a == b); }

private:
    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

} // namespace zerya::db
