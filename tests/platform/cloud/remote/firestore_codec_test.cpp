/*
 * Checks FirestoreCodec in both directions against protobuf messages written in text format:
 * values, documents, writes, queries and listen traffic, plus the quoting of field paths. Encoding
 * tests hand Qt-side structures to a codec built for project p1 and compare the message it
 * produces with one parsed from the expected text; decoding tests parse wire text and compare the
 * resulting structure. Refusals are compared by the error code of the exception. The larger tests
 * are tables run by a single loop, with a trace that names the failing row. The tests share just a
 * constant path prefix, so they can run in any order.
 */
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/remote/firestore_codec.h"

#include <QPoint>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace zerya::cloud;
using namespace zerya::cloud::remote;

namespace {

// Must agree with the project id "p1" given to each codec. The raw protobuf texts below spell the
// same prefix out, because text parsing substitutes nothing; a change here has to be repeated
// there.
const QString kRoot = QStringLiteral("projects/p1/databases/(default)/documents");

// Reports malformed text as a non-fatal failure and still returns the message, possibly half
// filled. The calling test therefore goes on, and a typo in an expected text can show up as a
// second, misleading mismatch; read the parse failure first.
template<class M>
M parseProto(const char* text)
{
    M m;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &m)) << text;
    return m;
}

// Compares messages field by field rather than as strings, so the order of map entries such as
// document fields does not matter. The order of repeated fields does: masks, transforms, filters
// and orders must be listed as the codec emits them. Presence counts for submessages, so an empty
// "update_mask {}" differs from having no mask.
template<class M>
void expectProto(const M& actual, const char* expectedText)
{
    const M expected = parseProto<M>(expectedText);
    // Has to be handed to the differ before Compare runs, since Compare is what fills it; it is
    // printed on failure along with the whole actual message.
    std::string diff;
    google::protobuf::util::MessageDifferencer differ;
    differ.ReportDifferencesToString(&diff);
    EXPECT_TRUE(differ.Compare(expected, actual)) << diff << "\nactual:\n" << actual.DebugString();
}

// Runs f and returns the code of the FirestoreException it throws. If f returns normally the
// result is a null string, so a value accepted by mistake fails the comparison with
// "invalid-argument". Exceptions of other types pass through and fail the test by themselves.
QString codeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const FirestoreException& e) {
        return e.code();
    }
    return {};
}

// Builds the expected times in UTC, so they do not depend on the time zone of the machine.
// Negative input is valid and lies before 1970.
QDateTime utcMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

// Encodes each value, checks which member of the wire union was set, then decodes it again.
// Checking the wire type in between matters: an encoder and decoder that agreed on a wrong type
// would still pass a pure round trip.
TEST(FirestoreCodec, ValuesRoundTripWithTheirWireType)
{
    const FirestoreCodec codec(QStringLiteral("p1"));
    using C = v1::Value;
    // Puts containers inside containers, an empty map and a reference below the top level, so the
    // recursion has to keep types at depth and not just for the outermost value.
    const QVariantMap nested{
        {QStringLiteral("list"), QVariantList{qint64(1), QStringLiteral("deux"), QVariantList{true}}},
        {QStringLiteral("map"), QVariantMap{{QStringLiteral("x"), 2.5}, {QStringLiteral("vide"), QVariantMap{}}}},
        {QStringLiteral("ref"), QVariant::fromValue(DocumentPath{QStringLiteral("tenants/t1")})},
    };
    // The values sit on edges. -9007199254740993 is -(2^53 + 1), which a double cannot hold, so a
    // detour through double would come back as ...992. The byte array is given its length, 4,
    // because it contains a zero byte, and it ends in 0xff, which is not valid UTF-8 and so must
    // not travel as text.
    const struct {
        const char* name;
        QVariant value;
        C::ValueTypeCase wire;
    } cases[] = {
        {"null", QVariant(), C::kNullValue},
        {"bool", true, C::kBooleanValue},
        {"int", QVariant(qint64(-9007199254740993LL)), C::kIntegerValue},
        {"plain int", QVariant(int(7)), C::kIntegerValue},
        {"double", 0.1, C::kDoubleValue},
        {"infinite", std::numeric_limits<double>::infinity(), C::kDoubleValue},
        {"timestamp", utcMs(1700000000123), C::kTimestampValue},
        {"timestamp before 1970", utcMs(-1), C::kTimestampValue},
        {"text", QStringLiteral("Été « ok » 🙂"), C::kStringValue},
        {"empty text", QString(QStringLiteral("")), C::kStringValue},
        {"bytes", QByteArray("a\0b\xff", 4), C::kBytesValue},
        {"reference", QVariant::fromValue(DocumentPath{QStringLiteral("tenants/t1/chats/c1")}), C::kReferenceValue},
        {"empty array", QVariantList{}, C::kArrayValue},
        {"nested map", nested, C::kMapValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v1::Value wire;
        codec.encodeValue(c.value, &wire);
        EXPECT_EQ(wire.value_type_case(), c.wire);
        const QVariant back = codec.decodeValue(wire);
        // The wire has a single 64-bit integer type, so an int comes back as qint64: the 7 stored
        // as Int is expected as LongLong. The other types must return unchanged.
        const int expectedType = c.value.typeId() == QMetaType::Int ? QMetaType::LongLong : c.value.typeId();
        EXPECT_EQ(back.typeId(), expectedType);
        // Has to treat int 7 and qint64 7 as equal for the "plain int" row; the type difference is
        // already covered by the check above.
        EXPECT_TRUE(valuesEqual(back, c.value)) << back.toString().toStdString();
    }

    // NaN is kept out of the table because it compares unequal to itself; isnan is the reliable
    // test.
    v1::Value nan;
    codec.encodeValue(std::nan(""), &nan);
    EXPECT_TRUE(std::isnan(codec.decodeValue(nan).toDouble()));
}

// Pins the exact wire content, which the round trip alone would not reveal.
TEST(FirestoreCodec, WireFormsOfTimestampsReferencesAndGeoPoints)
{
    const FirestoreCodec codec(QStringLiteral("p1"));
    v1::Value v;
    // Protobuf timestamps need nanos between 0 and 999999999 even before 1970. So -1 ms is one
    // whole second back plus 999 ms forward: seconds -1, nanos 999000000, not seconds 0 with
    // negative nanos.
    codec.encodeValue(utcMs(-1), &v);
    expectProto(v, R"(timestamp_value { seconds: -1 nanos: 999000000 })");
    // Reuses v while it still holds the timestamp. The value kinds form a oneof, so setting the
    // reference replaces the earlier content.
    codec.encodeValue(QVariant::fromValue(DocumentPath{QStringLiteral("a/b")}), &v);
    expectProto(v, R"(reference_value: "projects/p1/databases/(default)/documents/a/b")");

    // Microseconds the server keeps come back truncated to milliseconds.
    v = parseProto<v1::Value>(R"(timestamp_value { seconds: 2 nanos: 3456789 })");
    // 3456789 ns is 3.456789 ms; the fraction is dropped, giving 2000 + 3 = 2003 ms. An encoded
    // copy of this time would thus no longer equal the one the server holds.
    EXPECT_EQ(codec.decodeValue(v).toDateTime(), utcMs(2003));
    // QDateTime equality compares instants, so a local time could pass the check above; the time
    // spec needs its own.
    EXPECT_EQ(codec.decodeValue(v).toDateTime().timeSpec(), Qt::UTC);

    // A geo point decodes to a plain map with two doubles, not to a type of its own.
    v = parseProto<v1::Value>(R"(geo_point_value { latitude: 48.85 longitude: 2.35 })");
    EXPECT_EQ(codec.decodeValue(v), (QVariantMap{{QStringLiteral("latitude"), 48.85}, {QStringLiteral("longitude"), 2.35}}));

    // A reference into another database keeps its full name.
    v = parseProto<v1::Value>(R"(reference_value: "projects/other/databases/(default)/documents/a/b")");
    // Stripping the prefix here would make the path look like a document of p1. The full name
    // keeps the two apart.
    EXPECT_EQ(codec.decodeValue(v).value<DocumentPath>().path,
              QStringLiteral("projects/other/databases/(default)/documents/a/b"));
}

// Each refusal has to surface as a FirestoreException with the code "invalid-argument", raised
// while encoding.
TEST(FirestoreCodec, RefusesValuesTheProtocolCannotCarry)
{
    const FirestoreCodec codec(QStringLiteral("p1"));
    v1::Value v;
    // A server timestamp is a transform, which a write carries beside its data under a field path.
    // A lone value has no such path.
    EXPECT_EQ(codeOf([&] { codec.encodeValue(FieldValue::serverTimestamp(), &v); }), "invalid-argument");
    EXPECT_EQ(codeOf([&] { codec.encodeValue(QVariant::fromValue(QPoint(1, 2)), &v); }), "invalid-argument");
    // Transforms are addressed by field path, and an array element has none, so an increment
    // inside a list cannot be expressed even though the same sentinel is accepted as a map entry.
    const Write inArray{WriteKind::Set, QStringLiteral("c/d"),
                        {{QStringLiteral("a"), QVariantList{FieldValue::increment(qint64(1))}}}};
    EXPECT_EQ(codeOf([&] { codec.encodeWrite(inArray); }), "invalid-argument");
    // A set sends no update mask, so there is nowhere to name a field to delete. Merge and update
    // do have a mask, and both accept deleteField in the write table further down.
    const Write deleteInSet{WriteKind::Set, QStringLiteral("c/d"), {{QStringLiteral("a"), FieldValue::deleteField()}}};
    EXPECT_EQ(codeOf([&] { codec.encodeWrite(deleteInSet); }), "invalid-argument");
    // relativePath is stricter than decodeValue: a name from another project is refused here,
    // whereas a decoded reference to one keeps its full name.
    EXPECT_EQ(codeOf([&] { codec.relativePath(QStringLiteral("projects/p2/databases/(default)/documents/a/b")); }),
              "invalid-argument");
}

// A segment stays bare if it is made of letters, digits and underscores and does not begin with a
// digit; otherwise it is wrapped in back quotes, with inner back quotes and backslashes escaped by
// a backslash. The accented row shows that the letters must be ASCII.
TEST(FirestoreCodec, FieldPathsAreBackQuotedUnlessPlainIdentifiers)
{
    const struct {
        // One entry per nesting level, unescaped. This is what separates {"a", "b_2"}, which
        // becomes a.b_2, from a single key containing a dot: {"x", "a.b"} becomes x.`a.b`.
        QStringList segments;
        const char* expected;
    } cases[] = {
        {{"a"}, "a"},
        {{"a", "b_2"}, "a.b_2"},
        {{"__name__"}, "__name__"},
        {{"a-b"}, "`a-b`"},
        {{"1a"}, "`1a`"},
        {{"x", "a.b"}, "x.`a.b`"},
        {{"a`b"}, "`a\\`b`"},
        {{"a\\b"}, "`a\\\\b`"},
        {{"été"}, "`été`"},
        {{""}, "``"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeFieldPath(c.segments), QString::fromUtf8(c.expected)) << c.expected;
}

// The document name loses the database prefix and becomes a relative path. Update time adds both
// parts: 11 s and 5000000 ns give 11005 ms.
TEST(FirestoreCodec, DocumentsDecodeToPathsAndTimes)
{
    const FirestoreCodec codec(QStringLiteral("p1"));
    const auto doc = parseProto<v1::Document>(R"(
        name: "projects/p1/databases/(default)/documents/tenants/t1/chats/c1"
        fields { key: "n" value { integer_value: 3 } }
        create_time { seconds: 10 } update_time { seconds: 11 nanos: 5000000 })");
    const RemoteDocument d = codec.decodeDocument(doc);
    EXPECT_EQ(d.path, QStringLiteral("tenants/t1/chats/c1"));
    EXPECT_EQ(d.data, (QVariantMap{{QStringLiteral("n"), qint64(3)}}));
    EXPECT_EQ(d.createTime, utcMs(10000));
    EXPECT_EQ(d.updateTime, utcMs(11005));
}

// Data and transforms are split: a sentinel is taken out of the data and sent as an update
// transform under its full field path. In the first row, m.at leaves m behind as an empty map. Set
// sends no mask and so replaces the document, while merge and update list the fields they touch.
TEST(FirestoreCodec, WritesBecomeMasksAndTransforms)
{
    const FirestoreCodec codec(QStringLiteral("p1"));
    const QString path = QStringLiteral("c/d");
    // The merge row shows what counts as a leaf: a.b does, and so does the empty map a.c-d, which
    // would otherwise not be written. "gone" appears in the mask without a value, which is how a
    // deletion is expressed. With transforms alone the mask must be present but empty, since
    // leaving it out would turn the merge into a full replacement.
    const struct {
        const char* name;
        // Keys are read differently by kind. In an update, "a.b" and "a.x y" are dotted paths, so
        // they are split and merged under one map a, with the second masked as a.`x y`. The fourth
        // member is optional; an update gets exists: true without it, whereas a delete carries a
        // precondition only when one is given.
        Write write;
        // Masks and transforms follow key order, because QVariantMap is sorted: "m.at" comes
        // before "n" although the merge row inserts n first.
        const char* expected;
    } cases[] = {
        {"set replaces the document; transforms go beside it",
         {WriteKind::Set, path,
          {{QStringLiteral("a"), qint64(1)},
           {QStringLiteral("m"), QVariantMap{{QStringLiteral("at"), FieldValue::serverTimestamp()}}}}},
         R"(update { name: "projects/p1/databases/(default)/documents/c/d"
                     fields { key: "a" value { integer_value: 1 } }
                     fields { key: "m" value { map_value {} } } }
            update_transforms { field_path: "m.at" set_to_server_value: REQUEST_TIME })"},
        {"merge masks the leaves of the data, deletes included, transforms excluded",
         {WriteKind::Merge, path,
          {{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), true}, {QStringLiteral("c-d"), QVariantMap{}}}},
           {QStringLiteral("gone"), FieldValue::deleteField()},
           {QStringLiteral("n"), FieldValue::increment(2.5)},
           {QStringLiteral("tags"), FieldValue::arrayUnion({QStringLiteral("x"), qint64(1)})}}},
         R"(update { name: "projects/p1/databases/(default)/documents/c/d"
                     fields { key: "a" value { map_value {
                         fields { key: "b" value { boolean_value: true } }
                         fields { key: "c-d" value { map_value {} } } } } } }
            update_mask { field_paths: "a.b" field_paths: "a.`c-d`" field_paths: "gone" }
            update_transforms { field_path: "n" increment { double_value: 2.5 } }
            update_transforms { field_path: "tags" append_missing_elements {
                values { string_value: "x" } values { integer_value: 1 } } })"},
        {"merge of transforms only sends an empty mask, nested ones too",
         {WriteKind::Merge, path,
          {{QStringLiteral("n"), FieldValue::increment(qint64(1))},
           {QStringLiteral("m"), QVariantMap{{QStringLiteral("at"), FieldValue::serverTimestamp()}}}}},
         R"(update { name: "projects/p1/databases/(default)/documents/c/d"
                     fields { key: "m" value { map_value {} } } }
            update_mask {}
            update_transforms { field_path: "m.at" set_to_server_value: REQUEST_TIME }
            update_transforms { field_path: "n" increment { integer_value: 1 } })"},
        {"update masks the dotted keys and needs the document",
         {WriteKind::Update, path,
          {{QStringLiteral("a.b"), qint64(5)},
           {QStringLiteral("a.x y"), QStringLiteral("v")},
           {QStringLiteral("old"), FieldValue::deleteField()},
           {QStringLiteral("tags"), FieldValue::arrayRemove({QStringLiteral("x")})}}},
         R"(update { name: "projects/p1/databases/(default)/documents/c/d"
                     fields { key: "a" value { map_value {
                         fields { key: "b" value { integer_value: 5 } }
                         fields { key: "x y" value { string_value: "v" } } } } } }
            update_mask { field_paths: "a.b" field_paths: "a.`x y`" field_paths: "old" field_paths: "tags" }
            update_transforms { field_path: "tags" remove_all_from_array { values { string_value: "x" } } }
            current_document { exists: true })"},
        {"delete",
         {WriteKind::Delete, path, {}},
         R"(delete: "projects/p1/databases/(default)/documents/c/d")"},
        {"delete of a document that must still be there",
         {WriteKind::Delete, path, {}, Precondition::Exists},
         R"(delete: "projects/p1/databases/(default)/documents/c/d"
            current_document { exists: true })"},
        {"creation of a document that must not be there yet",
         {WriteKind::Set, path, {{QStringLiteral("a"), qint64(1)}}, Precondition::Missing},
         R"(update { name: "projects/p1/databases/(default)/documents/c/d"
                     fields { key: "a" value { integer_value: 1 } } }
            current_document { exists: false })"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectProto(codec.encodeWrite(c.write), c.expected);
    }
}

// Checks the complete order list, including what the codec adds: a field under an inequality when
// no order was given, then the document name as the last order.
TEST(FirestoreCodec, QueriesBecomeStructuredQueries)
{
    const FirestoreCodec codec(QStringLiteral("p1"));
    const QString chats = QStringLiteral("tenants/t1/chats");
    // All table rows query the same collection, which lets the loop below expect a single parent
    // for every one of them.
    const auto spec = [&](QList<Filter> filters, QList<Ordering> orders = {}) {
        QuerySpec s;
        s.collectionPath = chats;
        s.filters = std::move(filters);
        s.orders = std::move(orders);
        return s;
    };
    // The flag true means descending. The added name order takes the direction of the last
    // explicit order, so it is descending here too.
    QuerySpec cursors = spec({}, {{QStringLiteral("score"), true}});
    // The second value pairs with the implicit name order, so the bare id "c3" becomes a full
    // reference in the chats collection. The false flag excludes the bound: before: false on a
    // start means beginning just after score 10, c3.
    cursors.start = Bound{{qint64(10), QStringLiteral("c3")}, false};
    // A cursor may hold fewer values than there are orders. The true flag includes the bound, and
    // for an end that is also written before: false, the opposite mapping to a start.
    cursors.end = Bound{{qint64(2)}, true};
    cursors.limit = 5;
    QuerySpec last = spec({}, {{QStringLiteral("score"), false}});
    last.limit = 2;
    // The last 2 rows by ascending score are the first 2 by descending score, so both orders are
    // flipped, the added name order included, while the limit stays 2.
    last.limitToLast = true;
    // Once the orders are flipped, the start becomes the end. It includes score 1, which gives
    // end_at with before: false and no start_at.
    last.start = Bound{{qint64(1)}, true};

    const struct {
        const char* name;
        // In the null and NaN row the two NotEqual filters share the field c-1, which is ordered
        // once; the equality fields a and b add no order. A single filter is sent bare, several
        // are wrapped in an AND.
        QuerySpec query;
        const char* expected;
        // Left at false by every row but the limitToLast one, where it reports that rows arrive in
        // the opposite order to the one requested.
        bool reversed = false;
    } cases[] = {
        {"one field filter, implicit order by name",
         spec({{QStringLiteral("a.b"), FilterOp::Equal, qint64(1)}}),
         R"(from { collection_id: "chats" }
            where { field_filter { field { field_path: "a.b" } op: EQUAL value { integer_value: 1 } } }
            order_by { field { field_path: "__name__" } direction: ASCENDING })"},
        {"several filters are ANDed; the inequality field is ordered first",
         spec({{QStringLiteral("n"), FilterOp::Greater, qint64(1)},
               {QStringLiteral("tags"), FilterOp::ArrayContainsAny, QVariantList{QStringLiteral("x")}}}),
         R"(from { collection_id: "chats" }
            where { composite_filter { op: AND
                filters { field_filter { field { field_path: "n" } op: GREATER_THAN value { integer_value: 1 } } }
                filters { field_filter { field { field_path: "tags" } op: ARRAY_CONTAINS_ANY
                                         value { array_value { values { string_value: "x" } } } } } } }
            order_by { field { field_path: "n" } direction: ASCENDING }
            order_by { field { field_path: "__name__" } direction: ASCENDING })"},
        {"null and NaN comparisons are unary filters",
         spec({{QStringLiteral("a"), FilterOp::Equal, QVariant()},
                {QStringLiteral("b"), FilterOp::Equal, std::nan("")},
                {QStringLiteral("c-1"), FilterOp::NotEqual, QVariant()},
                {QStringLiteral("c-1"), FilterOp::NotEqual, std::nan("")}}),
         R"(from { collection_id: "chats" }
            where { composite_filter { op: AND
                filters { unary_filter { op: IS_NULL field { field_path: "a" } } }
                filters { unary_filter { op: IS_NAN field { field_path: "b" } } }
                filters { unary_filter { op: IS_NOT_NULL field { field_path: "`c-1`" } } }
                filters { unary_filter { op: IS_NOT_NAN field { field_path: "`c-1`" } } } } }
            order_by { field { field_path: "`c-1`" } direction: ASCENDING }
            order_by { field { field_path: "__name__" } direction: ASCENDING })"},
        {"document ids and paths become references",
         spec({{QStringLiteral("__name__"), FilterOp::In,
                QVariantList{QStringLiteral("c1"), QVariant::fromValue(DocumentPath{QStringLiteral("tenants/t1/chats/c2")})}}}),
         R"(from { collection_id: "chats" }
            where { field_filter { field { field_path: "__name__" } op: IN value { array_value {
                values { reference_value: "projects/p1/databases/(default)/documents/tenants/t1/chats/c1" }
                values { reference_value: "projects/p1/databases/(default)/documents/tenants/t1/chats/c2" } } } } }
            order_by { field { field_path: "__name__" } direction: ASCENDING })"},
        {"cursors follow the effective orders",
         cursors,
         R"(from { collection_id: "chats" }
            order_by { field { field_path: "score" } direction: DESCENDING }
            order_by { field { field_path: "__name__" } direction: DESCENDING }
            start_at { values { integer_value: 10 }
                       values { reference_value: "projects/p1/databases/(default)/documents/tenants/t1/chats/c3" }
                       before: false }
            end_at { values { integer_value: 2 } before: false }
            limit { value: 5 })"},
        {"limitToLast runs backwards with the cursors swapped",
         last,
         R"(from { collection_id: "chats" }
            order_by { field { field_path: "score" } direction: DESCENDING }
            order_by { field { field_path: "__name__" } direction: DESCENDING }
            end_at { values { integer_value: 1 } before: false }
            limit { value: 2 })",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EncodedQuery q = codec.encodeQuery(c.query);
        // The collection path is cut at its last segment: tenants/t1/chats gives the parent
        // tenants/t1 and the collection id chats.
        EXPECT_EQ(q.parent, kRoot + QStringLiteral("/tenants/t1"));
        EXPECT_EQ(q.reversed, c.reversed);
        expectProto(q.query, c.expected);
    }

    // A top-level collection has no parent document, so the parent is the bare root, with no
    // trailing slash.
    QuerySpec top;
    top.collectionPath = QStringLiteral("tenants");
    EXPECT_EQ(codec.encodeQuery(top).parent, kRoot);
}

// Covers the two halves of a listen stream: targets being encoded, then each kind of response
// being decoded.
TEST(FirestoreCodec, ListenTargetsAndResponses)
{
    const FirestoreCodec codec(QStringLiteral("p1"));
    // The first member selects the form: a path makes a documents target, a QuerySpec makes a
    // query target with the same parent and implicit order as an ordinary query.
    expectProto(codec.encodeTarget(3, ListenTarget{QStringLiteral("c/d"), QByteArray("tok")}),
                R"(target_id: 3 resume_token: "tok"
                   documents { documents: "projects/p1/databases/(default)/documents/c/d" })");
    QuerySpec query;
    query.collectionPath = QStringLiteral("c");
    expectProto(codec.encodeTarget(4, ListenTarget{query, {}}),
                R"(target_id: 4 query { parent: "projects/p1/databases/(default)/documents"
                   structured_query { from { collection_id: "c" }
                                      order_by { field { field_path: "__name__" } direction: ASCENDING } } })");
    // A collection group below a workspace: its parent stays the workspace.
    query.collectionPath = QStringLiteral("tenants/t1/messages");
    // The third member sets all_descendants. The parent still limits the search, so messages of
    // other workspaces stay out.
    expectProto(codec.encodeTarget(5, ListenTarget{query, {}, true}),
                R"(target_id: 5 query { parent: "projects/p1/databases/(default)/documents/tenants/t1"
                   structured_query { from { collection_id: "messages" all_descendants: true }
                                      order_by { field { field_path: "__name__" } direction: ASCENDING } } })");

    using K = ListenResponse::Kind;
    using T = ListenResponse::TargetChangeType;
    // Starts from a default ListenResponse, so each row states just the fields that differ. The
    // rows for target_change leave kind untouched, which means the default kind has to be the
    // target change one.
    const auto expect = [](const std::function<void(ListenResponse&)>& fill) {
        ListenResponse r;
        fill(r);
        return r;
    };
    // The row with just a read time has neither type nor targets, so both must decode to their
    // defaults. In the REMOVE row, the numeric cause 7 is the gRPC status for permission denied
    // and becomes its textual code. Delete and remove carry similar fields but must keep distinct
    // kinds.
    const struct {
        const char* wire;
        ListenResponse expected;
    } cases[] = {
        {R"(target_change { target_change_type: CURRENT target_ids: [1, 2] resume_token: "r1"
                            read_time { seconds: 5 } })",
         expect([](ListenResponse& e) {
             e.change = T::Current;
             e.targetIds = {1, 2};
             e.resumeToken = "r1";
             e.readTime = utcMs(5000);
         })},
        {R"(target_change { read_time { seconds: 6 } })",
         expect([](ListenResponse& e) { e.readTime = utcMs(6000); })},
        {R"(target_change { target_change_type: REMOVE target_ids: 2
                            cause { code: 7 message: "refusé" } })",
         expect([](ListenResponse& e) {
             e.change = T::Remove;
             e.targetIds = {2};
             e.causeCode = QStringLiteral("permission-denied");
             e.causeMessage = QStringLiteral("refusé");
         })},
        {R"(document_change { target_ids: 1 removed_target_ids: 2
              document { name: "projects/p1/databases/(default)/documents/c/d"
                         fields { key: "n" value { integer_value: 1 } } update_time { seconds: 7 } } })",
         expect([](ListenResponse& e) {
             e.kind = K::DocumentChange;
             e.targetIds = {1};
             e.document = {QStringLiteral("c/d"), {{QStringLiteral("n"), qint64(1)}}, {}, utcMs(7000)};
             e.removedTargetIds = {2};
         })},
        {R"(document_delete { document: "projects/p1/databases/(default)/documents/c/d"
                              removed_target_ids: 1 read_time { seconds: 8 } })",
         expect([](ListenResponse& e) {
             e.kind = K::DocumentDelete;
             e.readTime = utcMs(8000);
             e.document.path = QStringLiteral("c/d");
             e.removedTargetIds = {1};
         })},
        {R"(document_remove { document: "projects/p1/databases/(default)/documents/c/e" removed_target_ids: 2 })",
         expect([](ListenResponse& e) {
             e.kind = K::DocumentRemove;
             e.document.path = QStringLiteral("c/e");
             e.removedTargetIds = {2};
         })},
        {R"(filter { target_id: 2 count: 12 })", expect([](ListenResponse& e) {
             e.kind = K::Filter;
             e.filterTargetId = 2;
             e.filterCount = 12;
         })},
    };
    for (const auto& c : cases) {
        // The rows have no name, so the wire text itself identifies the failing one.
        SCOPED_TRACE(c.wire);
        const ListenResponse r = codec.decodeListenResponse(parseProto<v1::ListenResponse>(c.wire));
        const ListenResponse& e = c.expected;
        // Compared one by one so that a failure names the field. Fields a row does not mention are
        // checked against their defaults too: a filter for target 2, for example, must fill
        // filterTargetId and leave targetIds empty.
        EXPECT_EQ(r.kind, e.kind);
        EXPECT_EQ(r.change, e.change);
        EXPECT_EQ(r.targetIds, e.targetIds);
        EXPECT_EQ(r.resumeToken, e.resumeToken);
        EXPECT_EQ(r.readTime, e.readTime);
        EXPECT_EQ(r.causeCode, e.causeCode);
        EXPECT_EQ(r.causeMessage, e.causeMessage);
        EXPECT_EQ(r.document.path, e.document.path);
        EXPECT_EQ(r.document.data, e.document.data);
        EXPECT_EQ(r.document.updateTime, e.document.updateTime);
        EXPECT_EQ(r.removedTargetIds, e.removedTargetIds);
        EXPECT_EQ(r.filterTargetId, e.filterTargetId);
        EXPECT_EQ(r.filterCount, e.filterCount);
    }
}
