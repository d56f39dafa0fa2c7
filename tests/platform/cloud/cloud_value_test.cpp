/*
 * One sorted list of sample values drives two checks: compareValues must agree with it for every
 * pair, and the index keys must agree with it bytewise for neighbouring scalars. The remaining
 * tests send documents and pending writes through their encoders and back, and read, set and
 * remove nested fields by dotted path.
 */
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/value_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zerya::cloud;

namespace {

// In increasing order; neighbours differ.
QList<QVariant> orderedValues()
{
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // The position in this list is the expected result, so a new value must go exactly where it
    // sorts and must not equal a neighbour. Integers and doubles are mixed on purpose, as they
    // form one numeric order, with NaN below negative infinity.
    return {
        QVariant(),
        false,
        true,
        std::nan(""),
        -std::numeric_limits<double>::infinity(),
        qint64(-5),
        -1.5,
        0,
        0.5,
        1,
        qint64(1) << 53,
        (qint64(1) << 53) + 1, // past double precision: still ordered
        1e300,
        t0,
        t0.addMSecs(1),
        QString(),
        QStringLiteral("A"),
        QStringLiteral("a"),
        QStringLiteral("ab"),
        QStringLiteral("é"),
        QStringLiteral("\U0001F600"), // above every BMP character, as in UTF-8
        QByteArray(),
        QByteArray("\x00", 1),
        QByteArray("\x01"),
        QVariant::fromValue(DocumentPath{"a/b"}),
        QVariant::fromValue(DocumentPath{"a/c"}),
        QVariantList{},
        QVariantList{1},
        QVariantList{1, 2},
        QVariantList{2},
        QVariantMap{},
        QVariantMap{{"a", 1}},
        QVariantMap{{"a", 2}},
        QVariantMap{{"b", 0}},
    };
}

} // namespace

TEST(CloudValue, TypesAndValuesFollowTheDatabaseOrder)
{
    const QList<QVariant> values = orderedValues();
    for (int i = 0; i < values.size(); ++i) {
        for (int j = 0; j < values.size(); ++j) {
            // Both directions and each value against itself are covered, so NaN must compare equal
            // to NaN here, unlike with the == operator.
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            const int got = compareValues(values[i], values[j]);
            // Only the sign of the result counts: 5 becomes 1 - 0 = 1, and -5 becomes 0 - 1 = -1.
            EXPECT_EQ((got > 0) - (got < 0), expected) << i << " vs " << j;
        }
    }
    EXPECT_TRUE(valuesEqual(1, 1.0));
    EXPECT_TRUE(valuesEqual(qint64(3), 3));
    EXPECT_TRUE(valuesEqual(0.0, -0.0));
}

TEST(CloudValue, IndexKeysKeepTheOrderOfScalars)
{
    // Arrays and maps share one key per type; their order is settled later.
    const QList<QVariant> values = orderedValues();
    // Neighbours are enough, since bytewise order is transitive.
    for (int i = 0; i + 1 < values.size(); ++i) {
        const int type = typeOrder(values[i]);
        if (type >= 7)
            continue;
        const QByteArray a = zerya::cloud::local::indexKey(values[i]);
        const QByteArray b = zerya::cloud::local::indexKey(values[i + 1]);
        // Reached by 2^53 and 2^53 + 1, which become the same number as doubles. Their keys may be
        // equal but must not be reversed.
        if (values[i].typeId() == QMetaType::LongLong && values[i + 1].typeId() == QMetaType::LongLong) {
            EXPECT_LE(a, b) << i; // may tie past 2^53
            continue;
        }
        EXPECT_LT(a, b) << i;
    }
    // Values that compare equal need the same key, or a lookup for 1 would miss a stored 1.0.
    EXPECT_EQ(zerya::cloud::local::indexKey(1), zerya::cloud::local::indexKey(1.0));
}

TEST(CloudValue, DocumentsKeepTheirTypesThroughStorage)
{
    const QVariantMap doc{
        {"null", QVariant()},
        {"flag", true},
        {"int", qint64(1) << 60},
        {"smallInt", 7},
        {"double", 7.0},
        {"at", QDateTime(QDate(2026, 5, 1), QTime(8, 30, 0, 125), Qt::UTC)},
        {"text", QStringLiteral("Ça marche ✓")},
        {"bytes", QByteArray("\x00\xff", 2)},
        {"ref", QVariant::fromValue(DocumentPath{"tenants/t1"})},
        {"list", QVariantList{1, "deux", QVariantList{}, QVariantMap{{"x", 1.5}}}},
        {"map", QVariantMap{{"nested", QVariantMap{{"deep", false}}}}},
    };
    const QVariantMap back = zerya::cloud::local::decodeDocument(zerya::cloud::local::encodeDocument(doc));
    // Must come before the loop: value() gives an invalid variant for a missing key, so a lost
    // "null" field would otherwise pass unnoticed.
    ASSERT_EQ(back.keys(), doc.keys());
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(typeOrder(back.value(it.key())), typeOrder(it.value()));
        EXPECT_TRUE(valuesEqual(back.value(it.key()), it.value()));
    }
    // valuesEqual treats 7 and 7.0 as equal, so the loop can't tell whether a double stayed a
    // double. Integers, by contrast, come back widened to 64 bits.
    EXPECT_EQ(back.value("double").typeId(), QMetaType::Double);
    EXPECT_EQ(back.value("smallInt").typeId(), QMetaType::LongLong);
    // QDateTime equality compares instants, so the UTC marking needs its own check.
    EXPECT_EQ(back.value("at").toDateTime().timeSpec(), Qt::UTC);
    EXPECT_ANY_THROW(zerya::cloud::local::decodeDocument(QByteArray("\x0a\x05", 2)));
}

TEST(CloudValue, WriteDataKeepsPlaceholdersWithoutChangingTheStoredFormat)
{
    namespace codec = zerya::cloud::local;
    const QVariantMap plain{{"n", 1}, {"list", QVariantList{1.5, "x"}}, {"map", QVariantMap{{"a", true}}}};
    // Files of the embedded backend stay readable both ways.
    EXPECT_EQ(codec::encodeWriteData(plain), codec::encodeDocument(plain));

    // Placeholders stand for values not yet known, so they survive only in the write format.
    const QVariantMap withPlaceholder{{"at", FieldValue::serverTimestamp()}, {"n", FieldValue::increment(2.0)}};
    EXPECT_EQ(codec::decodeWriteData(codec::encodeWriteData(withPlaceholder)), withPlaceholder);
    // A stored document never holds one.
    EXPECT_ANY_THROW(codec::encodeDocument(withPlaceholder));
    // The document reader refuses them too, so a pending write can't be read as a stored document.
    EXPECT_ANY_THROW(codec::decodeDocument(codec::encodeWriteData(withPlaceholder)));
}

TEST(CloudValue, FieldPaths)
{
    QVariantMap m{{"a", QVariantMap{{"b", 1}}}, {"c", 2}};
    // The flag tells a missing field from one that holds null.
    bool found = false;
    EXPECT_EQ(fieldAt(m, "a.b", &found), QVariant(1));
    EXPECT_TRUE(found);
    fieldAt(m, "a.x", &found);
    EXPECT_FALSE(found);
    // "c" holds the number 2, so the path can't continue below it and counts as missing.
    fieldAt(m, "c.d", &found);
    EXPECT_FALSE(found);
    // Creates the missing map "e" on the way and must leave its sibling "a.b" in place.
    setFieldAt(m, "a.e.f", "g");
    setFieldAt(m, "c.d", 3); // replaces a scalar with a map
    EXPECT_EQ(fieldAt(m, "a.e.f"), QVariant("g"));
    EXPECT_EQ(fieldAt(m, "a.b"), QVariant(1));
    EXPECT_EQ(fieldAt(m, "c.d"), QVariant(3));
    removeFieldAt(m, "a.b");
    fieldAt(m, "a.b", &found);
    EXPECT_FALSE(found);

    const QString id = generateId();
    EXPECT_EQ(id.size(), 20);
    EXPECT_NE(id, generateId());
}
