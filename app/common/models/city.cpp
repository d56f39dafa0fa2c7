/*
 * Converts a branch and the people attached to it between stored maps and structs. Reading is
 * strict about lists and field types but lenient about missing keys, and an exception from a
 * nested person abandons the whole branch. Writing derives the uid lists from the person lists
 * each time, so the two agree in every stored document.
 */
#include "common/models/city.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

// A list that must be a list when present.
QVariantList strictList(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (reading::isNull(v))
        return {};
    const int type = v.typeId();
    if (type != QMetaType::QVariantList && type != QMetaType::QStringList)
        throw FormatError(key, QStringLiteral("une liste"));
    return v.toList();
}

QList<CityAgent> peopleOf(const QVariantMap& map, const QString& key)
{
    QList<CityAgent> out;
    for (const QVariant& item : strictList(map, key)) {
        // Only the element's shape is forgiven: a text or number among the people is dropped, but
        // a map whose uid is not text still throws from CityAgent::fromMap.
        if (reading::isMap(item))
            out << CityAgent::fromMap(values::asMap(item));
    }
    return out;
}

QStringList textsOf(const QVariantMap& map, const QString& key)
{
    QStringList out;
    // Elements that are not text are converted rather than dropped, so the result has as many
    // entries as the stored list.
    for (const QVariant& item : strictList(map, key))
        out << (item.typeId() == QMetaType::QString ? item.toString() : values::asText(item));
    return out;
}

// Keeps "no hour" apart from hour 0, which is midnight; a fraction is cut, so 8.5 reads as 8. The
// range 0 to 23 is not checked here.
std::optional<int> hour(const QVariantMap& map, const QString& key)
{
    if (const auto n = reading::truncatedNumber(map, key))
        return int(*n);
    return std::nullopt;
}

QVariantList peopleToList(const QList<CityAgent>& people)
{
    QVariantList out;
    for (const CityAgent& p : people)
        out << p.toMap();
    return out;
}

// Entry i belongs to person i: blanks and duplicates are kept so that positions match the person
// list.
QStringList uidsOf(const QList<CityAgent>& people)
{
    QStringList out;
    for (const CityAgent& p : people)
        out << p.uid;
    return out;
}

} // namespace

CityAgent CityAgent::fromMap(const QVariantMap& map)
{
    CityAgent a;
    a.uid = reading::text(map, QStringLiteral("uid")).value_or(QString());
    a.name = reading::text(map, QStringLiteral("name")).value_or(QString());
    a.start = hour(map, QStringLiteral("start"));
    a.end = hour(map, QStringLiteral("end"));
    return a;
}

QVariantMap CityAgent::toMap() const
{
    QVariantMap m{{QStringLiteral("uid"), uid}, {QStringLiteral("name"), name}};
    // Tests whether an hour is set, not its value, so a slot starting at midnight writes 0 instead
    // of losing its key.
    if (start)
        m.insert(QStringLiteral("start"), qint64(*start));
    if (end)
        m.insert(QStringLiteral("end"), qint64(*end));
    return m;
}

City City::fromMap(const QString& id, const QVariantMap& map)
{
    City c;
    c.id = id;
    c.name = reading::text(map, QStringLiteral("name")).value_or(QString());
    c.agents = peopleOf(map, QStringLiteral("agents"));
    c.relations = peopleOf(map, QStringLiteral("relations"));
    c.cashiers = peopleOf(map, QStringLiteral("cashiers"));
    c.idSuc = reading::text(map, QStringLiteral("idSuc")).value_or(QString());
    c.adIds = textsOf(map, QStringLiteral("adIds"));
    c.keywords = textsOf(map, QStringLiteral("keywords"));
    // The fallback 1 repeats the default of utcOffsetHours in the struct; change both together, or
    // a new branch and one read without the key will differ.
    c.utcOffsetHours = int(reading::truncatedNumber(map, QStringLiteral("utcOffsetHours")).value_or(1));
    c.sectorId = reading::text(map, QStringLiteral("sectorId")).value_or(QString());
    c.sectorName = reading::text(map, QStringLiteral("sectorName")).value_or(QString());
    return c;
}

QVariantMap City::toMap() const
{
    QStringList folded;
    // Keywords are folded only on writing, so " Promo " in memory is stored as "promo" and a
    // branch read back may not compare equal to the one saved. Blank and repeated keywords are
    // kept.
    for (const QString& k : keywords)
        folded << k.trimmed().toLower();
    QVariantMap m;
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("agents"), peopleToList(agents));
    // Derived data: fromMap never reads the three uid lists back, so a change to people must go
    // through the person lists.
    m.insert(QStringLiteral("agentUids"), values::asVariantList(agentUids()));
    m.insert(QStringLiteral("relations"), peopleToList(relations));
    m.insert(QStringLiteral("relationUids"), values::asVariantList(relationUids()));
    m.insert(QStringLiteral("cashiers"), peopleToList(cashiers));
    m.insert(QStringLiteral("cashierUids"), values::asVariantList(cashierUids()));
    m.insert(QStringLiteral("adIds"), values::asVariantList(adIds));
    m.insert(QStringLiteral("keywords"), values::asVariantList(folded));
    m.insert(QStringLiteral("utcOffsetHours"), qint64(utcOffsetHours));
    m.insert(QStringLiteral("idSuc"), idSuc.trimmed());
    m.insert(QStringLiteral("sectorId"), sectorId.trimmed());
    m.insert(QStringLiteral("sectorName"), sectorName.trimmed());
    return m;
}

QStringList City::agentUids() const
{
    return uidsOf(agents);
}

QStringList City::relationUids() const
{
    return uidsOf(relations);
}

QStringList City::cashierUids() const
{
    return uidsOf(cashiers);
}

} // namespace zerya::models
