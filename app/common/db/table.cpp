#include "common/db/table.h"

#include <algorithm>

namespace zerya::db {

QString ColumnDef::definitionSql() const
{
    QString sql = name + (type == SqlType::Text ? QStringLiteral(" TEXT") : QStringLiteral(" INTEGER"));
    if (!nullable)
        sql += QStringLiteral(" NOT NULL");
    if (!defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + defaultSql;
    if (type == SqlType::Boolean)
        sql += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(name);
    return sql;
}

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
    parts << QStringLiteral("PRIMARY KEY (%1)").arg(primaryKey.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

QString TableDef::addColumnSql(const QString& columnName) const
{
    const ColumnDef* c = column(columnName);
    Q_ASSERT(c);
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(name, c->definitionSql());
}

QString TableDef::selectColumnsSql(const QString& alias) const
{
    QStringList names;
    for (const ColumnDef& c : columns)
        names << (alias.isEmpty() ? c.name : alias + QLatin1Char('.') + c.name);
    return names.join(QStringLiteral(", "));
}

Companion& Companion::setValue(const QString& column, const QVariant& value)
{
    const auto order = [this](const QString& name) {
        for (qsizetype i = 0; i < m_table->columns.size(); ++i) {
            if (m_table->columns.at(i).name == name)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype index = order(column);
    if (index < 0)
        throw InvalidDataError(QStringLiteral("colonne inconnue de %1 : %2").arg(m_table->name, column));
    for (auto& slot : m_slots) {
        if (slot.first == column) {
            slot.second = value;
            return *this;
        }
    }
    const auto pos = std::find_if(m_slots.begin(), m_slots.end(),
                                  [&](const auto& slot) { return order(slot.first) > index; });
    m_slots.insert(pos, {column, value});
    return *this;
}

Companion& Companion::remove(const QString& column)
{
    m_slots.removeIf([&](const auto& slot) { return slot.first == column; });
    return *this;
}

bool Companion::has(const QString& column) const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [&](const auto& slot) { return slot.first == column; });
}

QVariant Companion::value(const QString& column) const
{
    for (const auto& slot : m_slots) {
        if (slot.first == column)
            return slot.second;
    }
    return {};
}

QStringList Companion::columns() const
{
    QStringList out;
    for (const auto& slot : m_slots)
        out << slot.first;
    return out;
}

void Companion::checkNotNull() const
{
    for (const auto& [name, value] : m_slots) {
        const ColumnDef* c = m_table->column(name);
        if (!c->nullable && !value.isValid())
            throw InvalidDataError(QStringLiteral("%1 : valeur nulle interdite pour %2").arg(m_table->name, c->getter));
    }
}

QPair<QString, QVariantList> Companion::insertSql(OnConflict conflict) const
{
    for (const QString& required : m_table->requiredOnInsert) {
        if (!has(required))
            throw InvalidDataError(
                QStringLiteral("%1 : %2 manquant").arg(m_table->name, m_table->column(required)->getter));
    }
    checkNotNull();
    QStringList names, marks;
    QVariantList args;
    for (const auto& [name, value] : m_slots) {
        names << name;
        marks << QStringLiteral("?");
        args << value;
    }
    const QString verb = conflict == OnConflict::Replace ? QStringLiteral("INSERT OR REPLACE INTO")
                                                         : QStringLiteral("INSERT INTO");
    QString sql = QStringLiteral("%1 %2 (%3) VALUES (%4)")
                      .arg(verb, m_table->name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (conflict == OnConflict::Update) {
        // Every column takes the inserted value: those the partial row
        // lacks get their default, exactly as a replacement would.
        QStringList sets;
        for (const ColumnDef& c : m_table->columns) {
            if (!m_table->primaryKey.contains(c.name))
                sets << c.name + QStringLiteral(" = excluded.") + c.name;
        }
        sql += QStringLiteral(" ON CONFLICT (%1) DO UPDATE SET %2")
                   .arg(m_table->primaryKey.join(QStringLiteral(", ")), sets.join(QStringLiteral(", ")));
    }
    return {sql, args};
}

QPair<QString, QVariantList> Companion::updateSql(const QList<QPair<QString, QVariant>>& where) const
{
    checkNotNull();
    QStringList sets, conditions;
    QVariantList args;
    for (const auto& [name, value] : m_slots) {
        sets << name + QStringLiteral(" = ?");
        args << value;
    }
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
    parts << QStringLiteral("rowid: Value.absent()");
    return recordName + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString recordString(const QString& record, const TableDef& table, const QVariantMap& byGetter)
{
    QStringList parts;
    for (const ColumnDef& c : table.columns) {
        const QVariant v = byGetter.value(c.getter);
        parts << c.getter + QStringLiteral(": ") + (v.isValid() ? v.toString() : QStringLiteral("null"));
    }
    return record + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace zerya::db
