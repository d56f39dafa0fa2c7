/*
 * Orders database values held in QVariant, builds the write placeholders, reads and edits nested
 * maps by dotted path, and draws document identifiers. compareValues is the centre: it ranks both
 * sides with typeOrder, hands equal ranks to the comparison for that type, and is called back by
 * the list and map comparisons for their elements. The path functions work on copies of the inner
 * maps, so an edit is put back level by level. Nothing here keeps state between calls.
 */
#include "platform/cloud/cloud_value.h"

#include "base/values.h"

#include <QRandomGenerator>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zerya::cloud {

namespace {

// The enumerator order is the sort order between types, so moving one reorders mixed-type results.
// Other comes last and takes what typeOrder does not recognise, such as a FieldValue placeholder.
enum TypeRank { Null = 0, Boolean, Number, Timestamp, Text, Bytes, Reference, Array, Map, Other };

// Two integers are compared as qint64 and never pass through double, which would merge neighbours
// beyond 2^53.
int compareNumbers(const QVariant& a, const QVariant& b)
{
    const bool ai = values::isIntegerType(a.typeId());
    const bool bi = values::isIntegerType(b.typeId());
    if (ai && bi) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    const bool xn = std::isnan(x), yn = std::isnan(y);
    // NaN makes both < and > false, so without this branch it would fall through and count as
    // equal to other numbers.
    if (xn || yn)
        return xn && yn ? 0 : (xn ? -1 : 1);
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    // Equal as doubles: integers beyond 2^53 still need their exact order.
    if (ai && !bi) {
        const double r = std::trunc(y);
        if (r == y && std::abs(y) < 9.2e18) {
            const qint64 yi = qint64(y);
            return a.toLongLong() < yi ? -1 : (a.toLongLong() > yi ? 1 : 0);
        }
    } else if (!ai && bi) {
        // Swapping puts the integer first, so the recursion takes the branch above and ends there;
        // the minus sign restores the caller's order.
        return -compareNumbers(b, a);
    }
    return 0;
}

// UTF-16 code units compared in code point order (as UTF-8 bytes would).
int compareText(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        ushort x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x == y)
            continue;
        // Surrogates encode code points above U+FFFF but are numerically below 0xE000–0xFFFF, so
        // the two ranges trade places. 0xD83D becomes 0xF83D and 0xFF5E becomes 0xF75E, which
        // sorts U+FF5E before the emoji.
        auto fix = [](ushort u) -> ushort { return u >= 0xD800 ? (u < 0xE000 ? u + 0x2000 : u - 0x800) : u; };
        return fix(x) < fix(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareLists(const QVariantList& a, const QVariantList& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareValues(a.at(i), b.at(i)))
            return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareMaps(const QVariantMap& a, const QVariantMap& b)
{
    // Keys in order, each key then its value.
    auto ia = a.begin(), ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        if (const int c = compareText(ia.key(), ib.key()))
            return c;
        if (const int c = compareValues(ia.value(), ib.value()))
            return c;
    }
    if (ia == a.end() && ib == b.end())
        return 0;
    // One map ran out with all earlier entries equal, so the one with fewer entries sorts first.
    return ia == a.end() ? -1 : 1;
}

} // namespace

QVariant FieldValue::serverTimestamp()
{
    return QVariant::fromValue(FieldValue{Kind::ServerTimestamp, {}});
}

// The overloads keep the operand an integer or a double. A plain int literal converts equally well
// to both and is ambiguous, so callers pass a qint64 or a double.
QVariant FieldValue::increment(qint64 by)
{
    return QVariant::fromValue(FieldValue{Kind::Increment, QVariant(by)});
}

QVariant FieldValue::increment(double by)
{
    return QVariant::fromValue(FieldValue{Kind::Increment, QVariant(by)});
}

QVariant FieldValue::arrayUnion(const QVariantList& elements)
{
    return QVariant::fromValue(FieldValue{Kind::ArrayUnion, QVariant(elements)});
}

QVariant FieldValue::arrayRemove(const QVariantList& elements)
{
    return QVariant::fromValue(FieldValue{Kind::ArrayRemove, QVariant(elements)});
}

QVariant FieldValue::deleteField()
{
    return QVariant::fromValue(FieldValue{Kind::Delete, {}});
}

int typeOrder(const QVariant& v)
{
    const int type = v.typeId();
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return Null;
    case QMetaType::Bool:
        return Boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return Number;
    case QMetaType::QDateTime:
        return Timestamp;
    case QMetaType::QString:
        return Text;
    case QMetaType::QByteArray:
        return Bytes;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Array;
    case QMetaType::QVariantMap:
        return Map;
    default:
        break;
    }
    if (values::isIntegerType(type))
        return Number;
    // The metatype id of DocumentPath is obtained by a function call, so it is tested here and not
    // as a case label.
    if (type == qMetaTypeId<DocumentPath>())
        return Reference;
    return Other;
}

bool isNumber(const QVariant& v)
{
    return typeOrder(v) == Number;
}

bool isFieldValue(const QVariant& v)
{
    return v.typeId() == qMetaTypeId<FieldValue>();
}

int compareValues(const QVariant& a, const QVariant& b)
{
    const int ta = typeOrder(a), tb = typeOrder(b);
    if (ta != tb)
        return ta < tb ? -1 : 1;
    switch (ta) {
    case Null:
        return 0;
    case Boolean:
        return int(a.toBool()) - int(b.toBool());
    case Number:
        return compareNumbers(a, b);
    case Timestamp: {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Text:
        return compareText(a.toString(), b.toString());
    case Bytes: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        // memcmp compares bytes as unsigned, so 0xFF sorts after 0x01; the length decides only
        // when the common part is equal.
        const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        if (c)
            return c < 0 ? -1 : 1;
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    case Reference:
        return compareText(a.value<DocumentPath>().path, b.value<DocumentPath>().path);
    case Array:
        return compareLists(a.toList(), b.toList());
    case Map:
        return compareMaps(a.toMap(), b.toMap());
    default:
        return compareText(a.toString(), b.toString());
    }
}

// A missing field and a stored null both return an invalid QVariant; only `found` tells them
// apart. A path that runs through a value that is not a map counts as missing.
QVariant fieldAt(const QVariantMap& data, const QString& path, bool* found)
{
    if (found)
        *found = false;
    const QStringList parts = path.split(QLatin1Char('.'));
    const QVariantMap* current = &data;
    QVariantMap holder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto it = current->constFind(parts.at(i));
        if (it == current->constEnd())
            return {};
        if (i == parts.size() - 1) {
            if (found)
                *found = true;
            return *it;
        }
        if (it->typeId() != QMetaType::QVariantMap)
            return {};
        // toMap() returns its own copy before holder is overwritten, which matters from the second
        // level on, when `it` points into holder itself.
        holder = it->toMap();
        current = &holder;
    }
    return {};
}

// Creates missing parents and replaces a parent that is not a map: setting "a.b" to 1 in {a: 5}
// gives {a: {b: 1}}.
void setFieldAt(QVariantMap& data, const QString& path, const QVariant& value)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        data.insert(path, value);
        return;
    }
    const QString head = path.left(dot);
    QVariantMap child = data.value(head).typeId() == QMetaType::QVariantMap ? data.value(head).toMap() : QVariantMap();
    setFieldAt(child, path.mid(dot + 1), value);
    data.insert(head, child);
}

void removeFieldAt(QVariantMap& data, const QString& path)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        data.remove(path);
        return;
    }
    const QString head = path.left(dot);
    // Unlike setFieldAt, a missing parent is left missing. A parent emptied by the removal stays
    // as an empty map.
    if (data.value(head).typeId() != QMetaType::QVariantMap)
        return;
    QVariantMap child = data.value(head).toMap();
    removeFieldAt(child, path.mid(dot + 1));
    data.insert(head, child);
}

QString generateId()
{
    // bounded(62) yields 0 to 61, so the terminating zero of the array is never drawn. The bound
    // and the alphabet must change together.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id(20, Qt::Uninitialized);
    for (int i = 0; i < 20; ++i)
        id[i] = QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

} // namespace zerya::cloud
