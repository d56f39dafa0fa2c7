/*
 * Lookups by name go through indexOf to a position and then through the bounds-checked value(int),
 * so an absent column and a null both come out as an invalid QVariant. The typed readers start
 * from that value and choose a conversion by its stored type. Equality compares column names
 * first, then values with their types.
 */
#include "common/db/sql_row.h"

namespace zerya::db {

namespace {

bool isInteger(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong;
}

bool isReal(const QVariant& v)
{
    return v.typeId() == QMetaType::Double;
}

} // namespace

SqlRow::SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

const QStringList& SqlRow::columns() const
{
    // Returned by reference, so a default-constructed row needs an empty list that outlives the
    // call.
    static const QStringList none;
    return m_columns ? *m_columns : none;
}

int SqlRow::indexOf(QStringView column) const
{
    if (!m_columns)
        return -1;
    const QStringList& names = *m_columns;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == column)
            return i;
    }
    // SQL names ignore case: "SELECT Id" still answers to "id".
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant SqlRow::value(int index) const
{
    return index >= 0 && index < m_values.size() ? m_values[index] : QVariant();
}

QVariant SqlRow::value(QStringView column) const
{
    return value(indexOf(column));
}

qint64 SqlRow::integer(QStringView column, qint64 fallback) const
{
    const QVariant v = value(column);
    if (isInteger(v))
        return v.toLongLong();
    if (isReal(v))
        return qint64(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // The whole text must be an integer: " 42 " gives 42, but "3.7" gives the fallback,
        // although a real 3.7 gives 3.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

double SqlRow::real(QStringView column, double fallback) const
{
    const QVariant v = value(column);
    if (isInteger(v) || isReal(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : fallback;
    }
    return fallback;
}

QString SqlRow::text(QStringView column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    // Null or absent gives an empty string that is not a null QString, so isNull() is false on it.
    return v.isValid() ? v.toString() : QStringLiteral("");
}

QByteArray SqlRow::blob(QStringView column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.isValid() ? v.toByteArray() : QByteArray();
}

bool SqlRow::flag(QStringView column, bool fallback) const
{
    const QVariant v = value(column);
    // The fallback covers null or absent values alone: the text "abc" gives false even when
    // fallback is true, and a real 0.5 truncates to 0, also false.
    return v.isValid() ? integer(column, 0) != 0 : fallback;
}

QVariantMap SqlRow::toMap() const
{
    QVariantMap map;
    const QStringList& names = columns();
    // With duplicate names the last column wins here, whereas indexOf finds the first.
    for (int i = 0; i < names.size(); ++i)
        map.insert(names[i], value(i));
    return map;
}

bool operator==(const SqlRow& a, const SqlRow& b)
{
    // Rows sharing one list skip the comparison of names.
    if (a.m_columns != b.m_columns && a.columns() != b.columns())
        return false;
    if (a.m_values.size() != b.m_values.size())
        return false;
    for (int i = 0; i < a.m_values.size(); ++i) {
        const QVariant& x = a.m_values[i];
        const QVariant& y = b.m_values[i];
        // 1 and 1.0 compare equal as QVariants but are different results.
        if (x.typeId() != y.typeId() || x != y)
            return false;
    }
    return true;
}

} // namespace zerya::db
