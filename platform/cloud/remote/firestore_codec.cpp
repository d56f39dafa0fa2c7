/*
 * Translates between the app's document, query and write types and Firestore's protobuf messages.
 * Outgoing data starts at encodeWrite, encodeQuery or encodeTarget, which all go down to
 * encodeValue, a recursive walk over QVariant; incoming messages start at decodeDocument or
 * decodeListenResponse and go down to decodeValue. The codec's only state is the database's name
 * prefix, which resourceName adds to relative paths and relativePath strips. Placeholders such as
 * increments cannot be sent as values, so encodeWrite takes them out of the data before encoding
 * it. Input that cannot be expressed is refused with an invalid-argument exception.
 */
#include "platform/cloud/remote/firestore_codec.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/query_engine.h"

#include <QRegularExpression>

#include <cmath>

namespace zerya::cloud::remote {

namespace {

// Input is refused by throwing, often deep inside a recursion. The public encoders return their
// message by value, so a caller of those never sees one half built.
[[noreturn]] void refuse(const QString& message)
{
    throw FirestoreException(QStringLiteral("invalid-argument"), message);
}

// The size is passed explicitly, here and in fromUtf8, so that text holding a NUL character is not
// cut short.
std::string utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool isNaN(const QVariant& v)
{
    return (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && std::isnan(v.toDouble());
}

v1::StructuredQuery::FieldFilter::Operator fieldOperator(FilterOp op)
{
    using Op = v1::StructuredQuery::FieldFilter;
    switch (op) {
    case FilterOp::Equal: return Op::EQUAL;
    case FilterOp::NotEqual: return Op::NOT_EQUAL;
    case FilterOp::Less: return Op::LESS_THAN;
    case FilterOp::LessOrEqual: return Op::LESS_THAN_OR_EQUAL;
    case FilterOp::Greater: return Op::GREATER_THAN;
    case FilterOp::GreaterOrEqual: return Op::GREATER_THAN_OR_EQUAL;
    case FilterOp::In: return Op::IN;
    case FilterOp::NotIn: return Op::NOT_IN;
    case FilterOp::ArrayContains: return Op::ARRAY_CONTAINS;
    case FilterOp::ArrayContainsAny: return Op::ARRAY_CONTAINS_ANY;
    }
    // Not reached for the operators listed above; it only gives a result for a value outside them.
    return Op::OPERATOR_UNSPECIFIED;
}

// FieldValue placeholders of written data, with the path of each; the data
// keeps the other values. Maps are followed, arrays may not hold any.
struct Placeholder {
    QStringList path;
    FieldValue value;
};

// Looks through nested lists and maps, so a placeholder inside a map that is itself inside a list
// is refused too: transforms are addressed by field path, and a path cannot name an array element.
void checkNoPlaceholder(const QVariant& v)
{
    if (isFieldValue(v))
        refuse(QStringLiteral("Une valeur spéciale ne peut pas figurer dans une liste."));
    if (v.typeId() == QMetaType::QVariantList) {
        for (const QVariant& e : v.toList())
            checkNoPlaceholder(e);
    } else if (v.typeId() == QMetaType::QVariantMap) {
        for (const QVariant& e : v.toMap())
            checkNoPlaceholder(e);
    }
}

// Returns the data without its placeholders and appends each of them to out with its full path
// from the document's root. For {a: {n: increment, k: 1}} it returns {a: {k: 1}} and adds the path
// [a, n]. A map left with nothing stays as an empty map, which leafPaths has to allow for.
QVariantMap takePlaceholders(const QVariantMap& data, const QStringList& prefix, QList<Placeholder>& out)
{
    QVariantMap kept;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QStringList path = prefix + QStringList{it.key()};
        if (isFieldValue(it.value())) {
            out.append({path, it.value().value<FieldValue>()});
        } else if (it.value().typeId() == QMetaType::QVariantMap) {
            kept.insert(it.key(), takePlaceholders(it.value().toMap(), path, out));
        } else {
            if (it.value().typeId() == QMetaType::QVariantList)
                checkNoPlaceholder(it.value());
            kept.insert(it.key(), it.value());
        }
    }
    return kept;
}

// Leaf paths of merged data: a non-empty map is followed, anything else
// (an empty map too) replaces the field. Placeholders are left out: a map
// that only held transforms names nothing.
void leafPaths(const QVariantMap& data, const QStringList& prefix, QList<QStringList>& out)
{
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QStringList path = prefix + QStringList{it.key()};
        if (isFieldValue(it.value()))
            continue;
        if (it.value().typeId() == QMetaType::QVariantMap && !it.value().toMap().isEmpty())
            leafPaths(it.value().toMap(), path, out);
        else
            out.append(path);
    }
}

// NO_CHANGE, and any value this code does not know, becomes NoChange, so an unfamiliar change type
// disturbs no target.
ListenResponse::TargetChangeType targetChangeType(v1::TargetChange::TargetChangeType t)
{
    using T = ListenResponse::TargetChangeType;
    switch (t) {
    case v1::TargetChange::ADD: return T::Add;
    case v1::TargetChange::REMOVE: return T::Remove;
    case v1::TargetChange::CURRENT: return T::Current;
    case v1::TargetChange::RESET: return T::Reset;
    default: return T::NoChange;
    }
}

// A template because the several repeated id fields need only be iterable, whatever their exact
// protobuf type.
template<class Ids>
QList<int> idList(const Ids& ids)
{
    QList<int> out;
    for (int id : ids)
        out.append(id);
    return out;
}

} // namespace

// Maps gRPC's canonical status numbers to Firestore's textual codes. Zero means success in that
// numbering but would fall into the default and read as "internal", so callers must test for it
// first, as decodeListenResponse does.
QString firestoreErrorCode(int canonicalCode)
{
    switch (canonicalCode) {
    case 1: return QStringLiteral("cancelled");
    case 3:  // INVALID_ARGUMENT
    case 11: // OUT_OF_RANGE
        return QStringLiteral("invalid-argument");
    case 4: return QStringLiteral("deadline-exceeded");
    case 5: return QStringLiteral("not-found");
    case 6: return QStringLiteral("already-exists");
    case 7: return QStringLiteral("permission-denied");
    case 8: return QStringLiteral("resource-exhausted");
    case 9: return QStringLiteral("failed-precondition");
    case 10: return QStringLiteral("aborted");
    case 14: return QStringLiteral("unavailable");
    case 16: return QStringLiteral("unauthenticated");
    default: // UNKNOWN, UNIMPLEMENTED, INTERNAL, DATA_LOSS
        return QStringLiteral("internal");
    }
}

// Joins segments into the server's dotted syntax, quoting with backticks the ones that are not
// plain identifiers. The segments [a, b.c] give a.`b.c`, so the dot inside the second is not taken
// for a separator.
QString encodeFieldPath(const QStringList& segments)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList parts;
    parts.reserve(segments.size());
    for (const QString& s : segments) {
        if (plain.match(s).hasMatch()) {
            parts.append(s);
        } else {
            QString escaped = s;
            // Backslashes are doubled before backticks are escaped; in the other order, the
            // backslashes added for the backticks would be doubled as well.
            escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('`'), QStringLiteral("\\`"));
            parts.append(QLatin1Char('`') + escaped + QLatin1Char('`'));
        }
    }
    return parts.join(QLatin1Char('.'));
}

void encodeTimestamp(const QDateTime& time, google::protobuf::Timestamp* out)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    // Timestamp wants nanos that are never negative, while C++ division rounds toward zero. For -1
    // ms, the division gives 0 seconds and a rest of -1; the adjustment makes that -1 second and
    // 999 ms, hence 999000000 nanos.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    out->set_seconds(seconds);
    out->set_nanos(int(rest * 1000000));
}

// Precision is cut to the millisecond: 1500000 nanos become 1 ms. Thanks to the non-negative
// nanos, times before 1970 come back right: -1 second and 999000000 nanos give -1000 + 999 = -1
// ms.
QDateTime decodeTimestamp(const google::protobuf::Timestamp& ts)
{
    return QDateTime::fromMSecsSinceEpoch(ts.seconds() * 1000 + ts.nanos() / 1000000, Qt::UTC);
}

// m_root is built from m_database, and members are initialised in the order of their declaration,
// so m_database has to stay declared first.
FirestoreCodec::FirestoreCodec(QString projectId)
    : m_database(QStringLiteral("projects/%1/databases/(default)").arg(projectId))
    , m_root(m_database + QStringLiteral("/documents"))
{
}

// An empty path stands for the root of the documents, which is the parent of top-level
// collections. relativePath is the inverse, the empty path included.
QString FirestoreCodec::resourceName(const QString& path) const
{
    return path.isEmpty() ? m_root : m_root + QLatin1Char('/') + path;
}

QString FirestoreCodec::relativePath(const QString& name) const
{
    if (name == m_root)
        return {};
    // The slash is part of the test, so a name that merely begins with the same characters as the
    // root does not pass.
    if (!name.startsWith(m_root + QLatin1Char('/')))
        refuse(QStringLiteral("Nom de document hors de la base : %1").arg(name));
    return name.mid(m_root.size() + 1);
}

// Writes one value into out, recursing into lists and maps. The type is matched on its exact
// metatype id, with no attempt at conversion, so a type not listed is refused rather than sent as
// something else.
void FirestoreCodec::encodeValue(const QVariant& value, v1::Value* out) const
{
    const int type = value.typeId();
    // Only an invalid variant or a nullptr is sent as null. A variant holding a null QString is
    // still of type QString and goes out as an empty string.
    if (!value.isValid() || type == QMetaType::Nullptr) {
        out->set_null_value(google::protobuf::NULL_VALUE);
        return;
    }
    switch (type) {
    case QMetaType::Bool:
        out->set_boolean_value(value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        out->set_integer_value(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out->set_double_value(value.toDouble());
        return;
    case QMetaType::QDateTime:
        encodeTimestamp(value.toDateTime(), out->mutable_timestamp_value());
        return;
    case QMetaType::QString:
        out->set_string_value(utf8(value.toString()));
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        out->set_bytes_value(std::string(b.constData(), size_t(b.size())));
        return;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // Asking for the mutable array selects this kind of value even if the loop adds nothing,
        // so an empty list is sent as an empty array and not as a value of no kind. The map case
        // below works the same way.
        auto* array = out->mutable_array_value();
        for (const QVariant& e : value.toList())
            encodeValue(e, array->add_values());
        return;
    }
    case QMetaType::QVariantMap:
        encodeMap(value.toMap(), out->mutable_map_value()->mutable_fields());
        return;
    default:
        break;
    }
    // Ids of the application's own types are assigned at run time, so they cannot be case labels
    // and are compared here.
    if (type == qMetaTypeId<DocumentPath>()) {
        out->set_reference_value(utf8(resourceName(value.value<DocumentPath>().path)));
        return;
    }
    // encodeWrite takes placeholders out beforehand, so one that gets here sits where it has no
    // meaning, for instance in a filter, a cursor or the operand of an array transform.
    if (type == qMetaTypeId<FieldValue>())
        refuse(QStringLiteral("Une valeur spéciale ne peut figurer qu'à la racine d'une écriture ou dans ses sous-objets."));
    refuse(QStringLiteral("Type de valeur non pris en charge : %1").arg(QString::fromLatin1(value.typeName())));
}

void FirestoreCodec::encodeMap(const QVariantMap& map, google::protobuf::Map<std::string, v1::Value>* out) const
{
    // The protobuf map creates the entry on access, and encodeValue fills it in place.
    for (auto it = map.begin(); it != map.end(); ++it)
        encodeValue(it.value(), &(*out)[utf8(it.key())]);
}

QVariant FirestoreCodec::decodeValue(const v1::Value& value) const
{
    switch (value.value_type_case()) {
    case v1::Value::kBooleanValue:
        return value.boolean_value();
    case v1::Value::kIntegerValue:
        // The cast fixes the variant's type to qint64, so integers come back as LongLong whatever
        // integer type was written.
        return QVariant(qint64(value.integer_value()));
    case v1::Value::kDoubleValue:
        return value.double_value();
    case v1::Value::kTimestampValue:
        return decodeTimestamp(value.timestamp_value());
    case v1::Value::kStringValue:
        return fromUtf8(value.string_value());
    case v1::Value::kBytesValue:
        return QByteArray(value.bytes_value().data(), qsizetype(value.bytes_value().size()));
    case v1::Value::kReferenceValue: {
        const QString name = fromUtf8(value.reference_value());
        // Another database's document keeps its full name.
        const QString prefix = m_root + QLatin1Char('/');
        return QVariant::fromValue(DocumentPath{name.startsWith(prefix) ? name.mid(prefix.size()) : name});
    }
    case v1::Value::kGeoPointValue:
        return QVariantMap{{QStringLiteral("latitude"), value.geo_point_value().latitude()},
                           {QStringLiteral("longitude"), value.geo_point_value().longitude()}};
    case v1::Value::kArrayValue: {
        QVariantList list;
        list.reserve(value.array_value().values_size());
        for (const v1::Value& e : value.array_value().values())
            list.append(decodeValue(e));
        return list;
    }
    case v1::Value::kMapValue:
        return decodeFields(value.map_value().fields());
    // Null and a value with no kind set both give an invalid variant, which encodeValue turns back
    // into null.
    default:
        return {};
    }
}

QVariantMap FirestoreCodec::decodeFields(const google::protobuf::Map<std::string, v1::Value>& fields) const
{
    QVariantMap map;
    for (const auto& [key, v] : fields)
        map.insert(fromUtf8(key), decodeValue(v));
    return map;
}

// The server's full name becomes the relative path used elsewhere; a document of another database
// makes relativePath throw. Times the server left out stay at their defaults.
RemoteDocument FirestoreCodec::decodeDocument(const v1::Document& doc) const
{
    RemoteDocument out;
    out.path = relativePath(fromUtf8(doc.name()));
    out.data = decodeFields(doc.fields());
    if (doc.has_create_time())
        out.createTime = decodeTimestamp(doc.create_time());
    if (doc.has_update_time())
        out.updateTime = decodeTimestamp(doc.update_time());
    return out;
}

// Flattens the server's one-of message into a single struct: kind tells which fields were filled,
// and the others keep their defaults. A response type not handled here leaves the whole struct at
// its defaults.
ListenResponse FirestoreCodec::decodeListenResponse(const v1::ListenResponse& r) const
{
    ListenResponse out;
    using K = ListenResponse::Kind;
    switch (r.response_type_case()) {
    case v1::ListenResponse::kTargetChange: {
        const auto& tc = r.target_change();
        out.kind = K::TargetChange;
        out.change = targetChangeType(tc.target_change_type());
        out.targetIds = idList(tc.target_ids());
        out.resumeToken = QByteArray(tc.resume_token().data(), qsizetype(tc.resume_token().size()));
        if (tc.has_read_time())
            out.readTime = decodeTimestamp(tc.read_time());
        // Code 0 is OK and would be translated to "internal", so an empty causeCode is what tells
        // that the target did not fail.
        if (tc.has_cause() && tc.cause().code() != 0) {
            out.causeCode = firestoreErrorCode(tc.cause().code());
            out.causeMessage = fromUtf8(tc.cause().message());
        }
        break;
    }
    case v1::ListenResponse::kDocumentChange:
        out.kind = K::DocumentChange;
        // One message can carry both lists: the document may enter or change in some targets while
        // it leaves others.
        out.document = decodeDocument(r.document_change().document());
        out.targetIds = idList(r.document_change().target_ids());
        out.removedTargetIds = idList(r.document_change().removed_target_ids());
        break;
    case v1::ListenResponse::kDocumentDelete:
        out.kind = K::DocumentDelete;
        // Deletions and removals carry only a name, so the document's data stays empty; kind is
        // what tells them from a document without fields.
        out.document.path = relativePath(fromUtf8(r.document_delete().document()));
        out.removedTargetIds = idList(r.document_delete().removed_target_ids());
        if (r.document_delete().has_read_time())
            out.readTime = decodeTimestamp(r.document_delete().read_time());
        break;
    case v1::ListenResponse::kDocumentRemove:
        out.kind = K::DocumentRemove;
        out.document.path = relativePath(fromUtf8(r.document_remove().document()));
        out.removedTargetIds = idList(r.document_remove().removed_target_ids());
        if (r.document_remove().has_read_time())
            out.readTime = decodeTimestamp(r.document_remove().read_time());
        break;
    case v1::ListenResponse::kFilter:
        out.kind = K::Filter;
        out.filterTargetId = r.filter().target_id();
        out.filterCount = r.filter().count();
        break;
    default:
        break;
    }
    return out;
}

// The server compares document names with references, not strings. With collectionPath "rooms",
// the id "r1" becomes the full name of rooms/r1. An id with a slash is refused since it would
// point into another collection; a DocumentPath already holds its whole path.
void FirestoreCodec::encodeNameValue(const QuerySpec& spec, const QVariant& value, v1::Value* out) const
{
    if (value.typeId() == qMetaTypeId<DocumentPath>()) {
        encodeValue(value, out);
    } else if (value.typeId() == QMetaType::QString) {
        const QString id = value.toString();
        if (id.isEmpty() || id.contains(QLatin1Char('/')))
            refuse(QStringLiteral("Identifiant de document invalide : « %1 »").arg(id));
        out->set_reference_value(utf8(resourceName(spec.collectionPath + QLatin1Char('/') + id)));
    } else {
        refuse(QStringLiteral("Un filtre ou un curseur sur l'identifiant du document attend un identifiant."));
    }
}

void FirestoreCodec::encodeFilter(const QuerySpec& spec, const Filter& f, v1::StructuredQuery::Filter* out) const
{
    const bool isNull = !f.value.isValid();
    // The protocol expresses equality with null or NaN through unary operators, so these cases
    // must be caught before the ordinary field filter. The other operators keep such a value as an
    // operand.
    if ((f.op == FilterOp::Equal || f.op == FilterOp::NotEqual) && (isNull || isNaN(f.value))) {
        using U = v1::StructuredQuery::UnaryFilter;
        auto* unary = out->mutable_unary_filter();
        unary->mutable_field()->set_field_path(utf8(encodeFieldPath(f.field)));
        if (f.op == FilterOp::Equal)
            unary->set_op(isNull ? U::IS_NULL : U::IS_NAN);
        else
            unary->set_op(isNull ? U::IS_NOT_NULL : U::IS_NOT_NAN);
        return;
    }
    auto* field = out->mutable_field_filter();
    field->mutable_field()->set_field_path(utf8(encodeFieldPath(f.field)));
    field->set_op(fieldOperator(f.op));
    // Values compared with the document's id must become references; for In and NotIn that applies
    // to each element, so the array is built here instead of by encodeValue.
    if (f.field != kDocumentIdField) {
        encodeValue(f.value, field->mutable_value());
    } else if (f.op == FilterOp::In || f.op == FilterOp::NotIn) {
        auto* array = field->mutable_value()->mutable_array_value();
        for (const QVariant& e : f.value.toList())
            encodeNameValue(spec, e, array->add_values());
    } else {
        encodeNameValue(spec, f.value, field->mutable_value());
    }
}

// Builds the structured query and the parent it runs under. The steps after the reversal must read
// spec, not original, so that filters, orders and cursors all belong to the same direction.
EncodedQuery FirestoreCodec::encodeQuery(const QuerySpec& original) const
{
    EncodedQuery out;
    // A limit to the last results is sent as a turned-round query with an ordinary limit; this
    // flag tells the caller that the results arrive in the opposite order.
    out.reversed = original.limitToLast;
    const QuerySpec spec = original.limitToLast ? local::reversedForLimitToLast(original) : original;

    // The last segment is the collection's id and the rest its parent document:
    // "rooms/r1/messages" has its last slash at 8, giving the parent rooms/r1 and the id
    // "messages". For "rooms" the index is -1, so the parent is the root and mid(0) keeps the
    // whole name.
    const qsizetype slash = spec.collectionPath.lastIndexOf(QLatin1Char('/'));
    out.parent = slash < 0 ? m_root : resourceName(spec.collectionPath.left(slash));
    v1::StructuredQuery& q = out.query;
    q.add_from()->set_collection_id(utf8(spec.collectionPath.mid(slash + 1)));

    // A single filter goes out directly, with no composite around it; with no filter at all, the
    // where clause stays unset.
    if (spec.filters.size() == 1) {
        encodeFilter(spec, spec.filters.first(), q.mutable_where());
    } else if (spec.filters.size() > 1) {
        auto* composite = q.mutable_where()->mutable_composite_filter();
        composite->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (const Filter& f : spec.filters)
            encodeFilter(spec, f, composite->add_filters());
    }

    // The server would add the implicit orders itself; sending them makes
    // the cursors' values line up with what is ordered.
    const QList<Ordering> orders = local::effectiveOrders(spec);
    for (const Ordering& o : orders) {
        auto* order = q.add_order_by();
        order->mutable_field()->set_field_path(utf8(encodeFieldPath(o.field)));
        order->set_direction(o.descending ? v1::StructuredQuery::DESCENDING : v1::StructuredQuery::ASCENDING);
    }
    const auto encodeCursor = [&](const Bound& bound, bool before, v1::Cursor* cursor) {
        // Cursor values are matched to orders by position. Fewer values than orders are allowed
        // and bound only the leading ones; more would read past the end of the orders.
        if (bound.values.size() > orders.size())
            refuse(QStringLiteral("Le curseur a plus de valeurs que la requête n'a de tris."));
        cursor->set_before(before);
        for (qsizetype i = 0; i < bound.values.size(); ++i) {
            if (orders.at(i).field == kDocumentIdField)
                encodeNameValue(spec, bound.values.at(i), cursor->add_values());
            else
                encodeValue(bound.values.at(i), cursor->add_values());
        }
    };
    // before places the cursor just ahead of the matching position. An inclusive start therefore
    // needs before to be true, while an inclusive end needs it false so that the matching
    // documents fall inside; hence the negation below.
    if (spec.start)
        encodeCursor(*spec.start, spec.start->inclusive, q.mutable_start_at());
    if (spec.end)
        encodeCursor(*spec.end, !spec.end->inclusive, q.mutable_end_at());
    if (spec.limit)
        q.mutable_limit()->set_value(*spec.limit);
    return out;
}

// Describes what to listen to, a single document or a query, under an id chosen by the caller. The
// server's later responses refer to the target by this id.
v1::Target FirestoreCodec::encodeTarget(int targetId, const ListenTarget& target) const
{
    v1::Target t;
    t.set_target_id(targetId);
    // Without a token the field is left unset, and the server sends the target's state from the
    // start instead of only what changed.
    if (!target.resumeToken.isEmpty())
        t.set_resume_token(std::string(target.resumeToken.constData(), size_t(target.resumeToken.size())));
    if (const auto* path = std::get_if<QString>(&target.what)) {
        t.mutable_documents()->add_documents(utf8(resourceName(*path)));
    } else {
        EncodedQuery q = encodeQuery(std::get<QuerySpec>(target.what));
        // encodeQuery adds exactly one collection selector, so index 0 exists. The flag widens it
        // to the collections of that name at any depth under the parent.
        if (target.allDescendants)
            q.query.mutable_from(0)->set_all_descendants(true);
        t.mutable_query()->set_parent(utf8(q.parent));
        *t.mutable_query()->mutable_structured_query() = std::move(q.query);
    }
    return t;
}

// Splits a write into three parts that the server applies together: plain fields, a mask of the
// fields to touch, and transforms computed by the server. A Set has no mask and so replaces the
// whole document; a Merge names only its leaves.
v1::Write FirestoreCodec::encodeWrite(const Write& write) const
{
    v1::Write out;
    const std::string name = utf8(resourceName(write.path));
    // A precondition other than None asks that the document exist or, for the remaining case, that
    // it not exist.
    if (write.precondition != Precondition::None)
        out.mutable_current_document()->set_exists(write.precondition == Precondition::Exists);
    if (write.kind == WriteKind::Delete) {
        out.set_delete_(name);
        return out;
    }

    QList<Placeholder> placeholders;
    QVariantMap fields;
    QList<QStringList> mask;
    if (write.kind == WriteKind::Update) {
        // Keys are dotted paths: each one replaces its field as a whole.
        for (auto it = write.data.begin(); it != write.data.end(); ++it) {
            const QStringList path = it.key().split(QLatin1Char('.'));
            mask.append(path);
            if (isFieldValue(it.value())) {
                placeholders.append({path, it.value().value<FieldValue>()});
                continue;
            }
            QVariant value = it.value();
            // Placeholders nested in the value are taken out with the key's path as prefix, so
            // that their transforms still name the full path from the document's root.
            if (value.typeId() == QMetaType::QVariantMap)
                value = takePlaceholders(value.toMap(), path, placeholders);
            else if (value.typeId() == QMetaType::QVariantList)
                checkNoPlaceholder(value);
            setFieldAt(fields, it.key(), value);
        }
        // Set after the general precondition above, so an Update requires an existing document
        // whatever precondition the write carries.
        out.mutable_current_document()->set_exists(true);
    } else {
        fields = takePlaceholders(write.data, {}, placeholders);
        // The leaves are read from write.data, not from fields, where placeholders are already
        // gone. For {a: {n: increment}}, fields holds an empty map at a; taken as a leaf, it would
        // put a in the mask and erase its other fields. In write.data the map is followed, n is
        // skipped and nothing is named.
        if (write.kind == WriteKind::Merge)
            leafPaths(write.data, {}, mask);
    }

    auto* doc = out.mutable_update();
    doc->set_name(name);
    encodeMap(fields, doc->mutable_fields());
    if (write.kind != WriteKind::Set) {
        // Created even if no path follows: a mask that is present but empty changes no plain
        // field, whereas a missing mask would let the write overwrite the document. That matters
        // for a merge made only of transforms.
        auto* paths = out.mutable_update_mask();
        // Deleted fields are named by the mask and absent from the data.
        for (const Placeholder& p : placeholders) {
            // Only a Merge needs this, because leafPaths skips placeholders. In an Update, the
            // key's own path is already in the mask, or the deletion lies inside a map that is
            // replaced as a whole.
            if (p.value.kind == FieldValue::Kind::Delete && write.kind == WriteKind::Merge)
                mask.append(p.path);
        }
        for (const QStringList& path : mask)
            paths->add_field_paths(utf8(encodeFieldPath(path)));
    }
    for (const Placeholder& p : placeholders) {
        if (p.value.kind == FieldValue::Kind::Delete) {
            // A Set writes the document anew, so there is no earlier field to delete.
            if (write.kind == WriteKind::Set)
                refuse(QStringLiteral("La suppression d'un champ n'est possible qu'en fusion ou en mise à jour."));
            continue;
        }
        auto* transform = out.add_update_transforms();
        transform->set_field_path(utf8(encodeFieldPath(p.path)));
        switch (p.value.kind) {
        case FieldValue::Kind::ServerTimestamp:
            transform->set_set_to_server_value(v1::DocumentTransform::FieldTransform::REQUEST_TIME);
            break;
        case FieldValue::Kind::Increment:
            encodeValue(p.value.operand, transform->mutable_increment());
            break;
        case FieldValue::Kind::ArrayUnion:
            for (const QVariant& e : p.value.operand.toList())
                encodeValue(e, transform->mutable_append_missing_elements()->add_values());
            // Selects the transform's kind even when the operand is an empty list and the loop ran
            // zero times; otherwise the transform would go out with no operation set. The removal
            // below does the same.
            transform->mutable_append_missing_elements();
            break;
        case FieldValue::Kind::ArrayRemove:
            for (const QVariant& e : p.value.operand.toList())
                encodeValue(e, transform->mutable_remove_all_from_array()->add_values());
            transform->mutable_remove_all_from_array();
            break;
        // Deletions were skipped before the switch; the case is listed only so that each kind is
        // covered.
        case FieldValue::Kind::Delete:
            break;
        }
    }
    return out;
}

} // namespace zerya::cloud::remote
