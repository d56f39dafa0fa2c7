/*
 * Checks how loosely typed records are read into plain values, how days become text keys and how
 * records are written as JSON. The reading tests pass mixed maps through the readers and compare
 * the results, fallbacks included, with tables or expected values. The JSON tests work in two
 * ways: one parses the written text back, the other compares it byte for byte with a reference
 * built here from Qt's JSON classes, on chosen edge cases and then on 200 generated records. The
 * tests share no state, and the one that needs a fixed present installs its own clock for its
 * scope.
 */
#include "base/clock.h"
#include "base/json_safe.h"
#include "base/values.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSize>

#include <cmath>
#include <limits>

using namespace zerya;
namespace v = zerya::values;

namespace {

enum class Direction { Incoming, Outgoing };
constexpr v::EnumName<Direction> kDirections[] = {{Direction::Incoming, "in"}, {Direction::Outgoing, "out"}};
// v::enumeration receives a map, a key and a fallback but no table, so it reaches the names
// through this function. It must stay in the same namespace as Direction to be found by
// argument-dependent lookup.
Direction fromText(QStringView t, Direction fallback)
{
    return v::enumFromText(kDirections, t, fallback);
}

} // namespace

TEST(Values, ScalarsAreReadTolerantly)
{
    // The value "big" is 1099511627776, beyond 32 bits, so a reader that went through int would
    // lose it.
    const QVariantMap m{
        {"name", "Awa"},       {"count", 12},         {"big", qint64(1) << 40}, {"countText", " 42 "},
        {"ratio", 2.75},       {"ratioText", "0.5"},  {"flag", true},           {"flagInt", 1},
        {"flagText", "false"}, {"list", QVariantList{1}}, {"map", QVariantMap{{"a", 1}}},
        {"nan", std::nan("")}, {"null", QVariant()},
    };
    struct Case {
        const char* key;
        QString text;
        qint64 integer;
        double number;
        bool flag; // read with fallback true
    };
    // In the two numeric columns -1 is the fallback passed below, so it marks a value that does
    // not count as a number. A bool is one of these, although the number 1 does read as a flag.
    // Texts are trimmed for numbers but not for text: " 42 " gives 42 yet keeps its spaces.
    // Fractions are cut for integers, so 2.75 gives 2 and "0.5" gives 0.
    const Case cases[] = {
        {"name", "Awa", -1, -1, true},
        {"count", "12", 12, 12, true},
        {"big", "1099511627776", qint64(1) << 40, double(qint64(1) << 40), true},
        {"countText", " 42 ", 42, 42, true},
        {"ratio", "2.75", 2, 2.75, true},
        {"ratioText", "0.5", 0, 0.5, true},
        {"flag", "true", -1, -1, true},
        {"flagInt", "1", 1, 1, true},
        {"flagText", "false", -1, -1, false},
        {"list", "", -1, -1, true},
        {"map", "", -1, -1, true},
        {"nan", "nan", -1, -1, true},
        {"null", "", -1, -1, true},
        {"missing", "", -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The text of a NaN is not compared, but its integer and number must still come back as
        // the fallback.
        if (QString(c.key) != "nan") {
            EXPECT_EQ(v::text(m, c.key), c.text);
        }
        EXPECT_EQ(v::integer(m, c.key, -1), c.integer);
        EXPECT_DOUBLE_EQ(v::number(m, c.key, -1), c.number);
        EXPECT_EQ(v::flag(m, c.key, true), c.flag);
    }
    EXPECT_FALSE(v::flag(m, "missing"));
    // The table read this same key with fallback true and got true. Getting false here shows that
    // the result is the fallback and not a reading of "Awa".
    EXPECT_FALSE(v::flag(m, "name", false));
}

TEST(Values, DatesFromEveryCloudShapeAndNowWhenMissing)
{
    const QDateTime expected(QDate(2026, 4, 2), QTime(10, 30, 15, 250), Qt::UTC);
    const qint64 ms = expected.toMSecsSinceEpoch();
    // Each shape is the same instant down to the millisecond: 250'000'000 nanoseconds are the 250
    // ms of the expected time, and 12:30:15 at +02:00 is 10:30:15 UTC. The seconds maps come with
    // and without a leading underscore in their keys.
    const QVariant shapes[] = {
        expected,
        expected.toOffsetFromUtc(3600),
        ms,
        double(ms),
        QStringLiteral("2026-04-02T10:30:15.250Z"),
        QStringLiteral("2026-04-02T12:30:15.250+02:00"),
        QVariantMap{{"seconds", ms / 1000}, {"nanoseconds", 250'000'000}},
        QVariantMap{{"_seconds", ms / 1000}, {"_nanoseconds", 250'000'000}},
    };
    for (const QVariant& shape : shapes) {
        SCOPED_TRACE(shape.toString().toStdString());
        const auto d = v::asOptionalDate(shape);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(*d, expected);
        // QDateTime equality compares instants only, so a result left at +02:00 would pass the
        // line above. This check requires the conversion to UTC.
        EXPECT_EQ(d->timeSpec(), Qt::UTC);
    }

    // The fallback of asDate is the present, which can only be compared exactly while the clock
    // gives the same answer twice. The scope is declared after the clock and is therefore
    // destroyed before it.
    VirtualClock clock;
    ScopedClock scope(clock);
    // A bool is refused even though QVariant could convert it to a number, and a seconds map is
    // refused when its seconds are not numeric.
    for (const QVariant& bad : {QVariant(), QVariant("pas une date"), QVariant(true), QVariant(QVariantList{}),
                                QVariant(QVariantMap{{"seconds", "x"}})}) {
        EXPECT_FALSE(v::asOptionalDate(bad).has_value());
        EXPECT_EQ(v::asDate(bad), clock.now());
    }
}

TEST(Values, CollectionsAmountsCurrencyAndEnumerations)
{
    const QVariantMap m{
        {"tags", QVariantList{"a", 2, QVariantMap{}, "b"}},
        {"names", QStringList{"x", "y"}},
        {"notAList", "a,b"},
        {"totals", QVariantMap{{"USD", 12.5}, {"CDF", "3000"}, {"EUR", "n/a"}, {" ", 4}}},
        {"currency", " EUR "},
        {"emptyCurrency", ""},
        {"direction", "out"},
        {"badDirection", "sideways"},
    };
    // The number 2 becomes "2", while the nested map has no text and is dropped rather than
    // leaving an empty entry.
    EXPECT_EQ(v::stringList(m, "tags"), (QStringList{"a", "2", "b"}));
    EXPECT_EQ(v::stringList(m, "names"), (QStringList{"x", "y"}));
    // A value of the wrong kind gives an empty collection: the text "a,b" is not split, and a list
    // is not taken for a map.
    EXPECT_TRUE(v::list(m, "notAList").isEmpty());
    EXPECT_TRUE(v::map(m, "tags").isEmpty());

    const QMap<QString, double> totals = v::amounts(m, "totals");
    // "3000" is parsed as a number. "n/a" is left out rather than counted as 0, and the blank key
    // is left out although its amount 4 is valid.
    EXPECT_EQ(totals, (QMap<QString, double>{{"USD", 12.5}, {"CDF", 3000}}));
    EXPECT_TRUE(v::amounts(m, "currency").isEmpty());

    EXPECT_EQ(v::currency(m, "currency"), "EUR");
    EXPECT_EQ(v::currency(m, "emptyCurrency"), "USD");
    EXPECT_EQ(v::currency(m, "missing"), "USD");

    // The fallback differs from the expected value here, so Outgoing can only come from the text
    // "out". The next two lines get their fallback back, for an unknown name and for a list.
    EXPECT_EQ(v::enumeration(m, "direction", Direction::Incoming), Direction::Outgoing);
    EXPECT_EQ(v::enumeration(m, "badDirection", Direction::Incoming), Direction::Incoming);
    EXPECT_EQ(v::enumeration(m, "tags", Direction::Outgoing), Direction::Outgoing);
    EXPECT_EQ(v::enumToText(kDirections, Direction::Incoming), "in");
}

TEST(Values, DayKeys)
{
    EXPECT_EQ(dayKey(QDate(2026, 1, 5)), "2026-01-05");
    // One minute before midnight, local time, the key must keep the local day. Going through UTC
    // would give 2027-01-01 in zones behind it.
    const QDateTime local(QDate(2026, 12, 31), QTime(23, 59), Qt::LocalTime);
    EXPECT_EQ(dayKey(local), "2026-12-31");
    EXPECT_EQ(dateFromDayKey(u"2026-02-28"), QDate(2026, 2, 28));
    // The shape alone is not enough, since 30 February is no day of the calendar. The next line
    // shows that month and day need their leading zeros.
    EXPECT_FALSE(dateFromDayKey(u"2026-02-30").isValid());
    EXPECT_FALSE(dateFromDayKey(u"2026-2-3").isValid());
}

TEST(JsonSafe, TimestampsBecomeMillisecondsAndOddValuesText)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1735689600123, Qt::UTC);
    const QVariantMap map{
        {"at", at},
        {"n", 42},
        {"x", 1.5},
        {"nested", QVariantMap{{"list", QVariantList{at, "a", QVariant()}}}},
        {"odd", QVariant::fromValue(QSize(2, 3))},
        {"nan", std::nan("")},
    };
    const QString json = jsonEncodeSafe(map);
    const QVariantMap back = QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
    EXPECT_EQ(back.value("at").toLongLong(), 1735689600123);
    EXPECT_EQ(back.value("n").toInt(), 42);
    EXPECT_EQ(back.value("nested").toMap().value("list").toList().value(0).toLongLong(), 1735689600123);
    // A null inside a list is written as null and keeps its place, so the indexes of the other
    // items do not shift.
    EXPECT_TRUE(back.value("nested").toMap().value("list").toList().value(2).isNull());
    EXPECT_EQ(back.value("odd").typeId(), QMetaType::QString);
    EXPECT_EQ(back.value("nan").toString(), "nan");
}

namespace {

// The text as Qt's own writer gave it, through its tree of values.
QJsonValue jsonSafeByQt(const QVariant& v)
{
    // Types with a JSON form of their own are settled here. The rest falls through to the integer
    // test, then the real one, and ends as text.
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue::Null;
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QDateTime:
        return QJsonValue(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QVariantMap: {
        QJsonObject o;
        // The map is copied once so that begin and end belong to the same object; two calls to
        // toMap would give iterators of two temporaries.
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), jsonSafeByQt(it.value()));
        return o;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QVariant& item : v.toList())
            a.append(jsonSafeByQt(item));
        return a;
    }
    default:
        break;
    }
    if (v::isIntegerType(v.typeId()))
        return QJsonValue(v.toLongLong());
    if (v::isRealType(v.typeId())) {
        // JSON has no NaN or infinity and Qt would write null for them, so they go out as text
        // instead.
        const double d = v.toDouble();
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(v.toString());
    }
    return v.toString();
}

QByteArray jsonSafeQtText(const QVariantMap& map)
{
    return QJsonDocument(jsonSafeByQt(map).toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

// Byte for byte what Qt's writer wrote: the local store keeps these texts.
TEST(JsonSafe, WritesWhatQtsWriterWrote)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1735689600123, Qt::UTC);
    const QVariantMap cases{
        {"texts", QVariantList{"", "a\"b\\c/d", "\b\f\n\r\t", QString(QChar(0x1)) + QChar(0x1f) + QChar(0x7f),
                               "é à ç ₣ 中", QString::fromUcs4(U"😀 𝄞"), QString(QChar(0xd800)) + "x",
                               QString("y") + QChar(0xdc00), QString(QChar(0xdbff))}},
        {"numbers", QVariantList{0, -1, 42, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                                 quint64(18446744073709551615ULL), 0.0, -0.0, 0.1, 1.5, 5000.0, 1e21, 1e-7,
                                 123456789.125, 9007199254740993.0, -2.5e-300, 1.7976931348623157e308, 3.0f,
                                 std::numeric_limits<double>::infinity(), std::nan("")}},
        {"others", QVariantList{true, false, QVariant(), QVariant::fromValue(nullptr), at, QSize(2, 3),
                                QStringList{"x", "y\n"}, QVariantMap{}, QVariantList{}, QByteArray("raw"),
                                QDate(2026, 3, 1)}},
        {"", "empty key"},
        {"Zèbre", 1},
        {"zèbre\n", 2},
        {"\u00e9", QVariantMap{{"b", 1}, {"a", QVariantMap{{"c", QVariantList{QVariantList{}}}}}}},
    };
    // The bytes are compared rather than the parsed values, so a different escape, number format
    // or key order fails even when the meaning is the same.
    EXPECT_EQ(jsonEncodeSafeUtf8(cases), jsonSafeQtText(cases));
    EXPECT_EQ(jsonEncodeSafe(cases), QString::fromUtf8(jsonSafeQtText(cases)));

    // Random records, as nested as a statement.
    QRandomGenerator rng(5);
    // Texts have 0 to 7 characters. One character in five is drawn from the whole 16-bit range,
    // which brings in control characters and lone surrogates; the others lie between 0x20 and
    // 0x7f.
    const auto text = [&rng] {
        QString s;
        for (int i = 0, n = int(rng.bounded(8)); i < n; ++i)
            s += QChar(char16_t(rng.bounded(5) == 0 ? rng.bounded(0x10000) : 0x20 + rng.bounded(0x60)));
        return s;
    };
    // The lambda calls itself, so it needs a named std::function type and cannot be declared auto.
    std::function<QVariant(int)> value = [&](int depth) -> QVariant {
        // Maps and lists can be drawn at depths 0 to 3. From depth 4 only cases 0 to 4 remain,
        // which ends the recursion.
        switch (rng.bounded(depth > 3 ? 5 : 7)) {
        case 0: return text();
        case 1: return qint64(rng.generate64());
        // The divisor runs from 1 to 1000, so it is never zero.
        case 2: return double(qint64(rng.generate64())) / double(1 + rng.bounded(1000));
        case 3: return rng.bounded(2) == 0;
        case 4: return double(rng.bounded(100000)) / 100;
        case 5: {
            QVariantMap m;
            for (int i = 0, n = int(rng.bounded(6)); i < n; ++i)
                m.insert(text(), value(depth + 1));
            return m;
        }
        default: {
            QVariantList l;
            for (int i = 0, n = int(rng.bounded(6)); i < n; ++i)
                l << value(depth + 1);
            return l;
        }
        }
    };
    for (int round = 0; round < 200; ++round) {
        QVariantMap record;
        for (int i = 0; i < 6; ++i)
            record.insert(text(), value(0));
        // The generator has a fixed seed, so the round printed on failure can be reproduced. The
        // assertion stops at the first mismatch.
        ASSERT_EQ(jsonEncodeSafeUtf8(record), jsonSafeQtText(record)) << round;
    }
}
