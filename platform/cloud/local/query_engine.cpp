/*
 * Evaluates queries and writes on documents held in memory, keeping no state between calls.
 * finishQuery turns candidates into a result by filtering, sorting and cutting to the limit;
 * nextResult carries an earlier result forward over a set of written documents and returns false
 * when the query has to be run again. Both order documents by effectiveOrders, whose closing
 * document id keeps two documents from tying. applyWrite computes a document's next content, and
 * diffResults lists the changes between two results. The evaluating functions do not call
 * validateQuery or validateWrites, so a caller has to run these first.
 */
#include "platform/cloud/local/query_engine.h"

#include "platform/cloud/cloud_error.h"

#include <QHash>

#include <algorithm>

namespace zerya::cloud::local {

namespace {

// Largest number of values a single list filter may hold; validateQuery accepts 30 and rejects 31.
constexpr int kMaxDisjunction = 30;

[[noreturn]] void invalid(const QString& message)
{
    throw FirestoreException(QStringLiteral("invalid-argument"), message);
}

// NotEqual and NotIn count as inequalities too, so they fall under the single-field rule in
// validateQuery and give effectiveOrders its default sort field.
bool isInequality(FilterOp op)
{
    switch (op) {
    case FilterOp::Less:
    case FilterOp::LessOrEqual:
    case FilterOp::Greater:
    case FilterOp::GreaterOrEqual:
    case FilterOp::NotEqual:
    case FilterOp::NotIn:
        return true;
    default:
        return false;
    }
}

bool isListOp(FilterOp op)
{
    return op == FilterOp::In || op == FilterOp::NotIn || op == FilterOp::ArrayContainsAny;
}

bool containsValue(const QVariantList& list, const QVariant& value)
{
    return std::any_of(list.begin(), list.end(), [&](const QVariant& v) { return valuesEqual(v, value); });
}

bool isNull(const QVariant& v)
{
    return typeOrder(v) == 0;
}

// `found` tells a missing field from one that holds null. A missing field fails each operator, the
// negative ones included: "status != done" does not match a document without `status`, nor one
// where it is null.
bool matches(const QVariant& value, bool found, const Filter& f)
{
    switch (f.op) {
    case FilterOp::Equal:
        return found && valuesEqual(value, f.value);
    case FilterOp::NotEqual:
        return found && !isNull(value) && !valuesEqual(value, f.value);
    case FilterOp::Less:
    case FilterOp::LessOrEqual:
    case FilterOp::Greater:
    case FilterOp::GreaterOrEqual: {
        // Range filters only match values of the filter's own type.
        if (!found || typeOrder(value) != typeOrder(f.value))
            return false;
        const int c = compareValues(value, f.value);
        if (f.op == FilterOp::Less)
            return c < 0;
        if (f.op == FilterOp::LessOrEqual)
            return c <= 0;
        if (f.op == FilterOp::Greater)
            return c > 0;
        return c >= 0;
    }
    case FilterOp::In:
        return found && containsValue(f.value.toList(), value);
    case FilterOp::NotIn:
        return found && !isNull(value) && !containsValue(f.value.toList(), value);
    case FilterOp::ArrayContains:
        return found && typeOrder(value) == 7 && containsValue(value.toList(), f.value);
    case FilterOp::ArrayContainsAny: {
        if (!found || typeOrder(value) != 7)
            return false;
        const QVariantList items = value.toList();
        const QVariantList wanted = f.value.toList();
        // One common element is enough: items [1, 2] against wanted [2, 9] match through 2.
        return std::any_of(wanted.begin(), wanted.end(), [&](const QVariant& w) { return containsValue(items, w); });
    }
    }
    return false;
}

// Compares a document's ordered values with a cursor's values (as many as
// the cursor holds).
int compareWithCursor(const StoredDoc& doc, const Bound& bound, const QList<Ordering>& orders)
{
    // A cursor may hold fewer values than there are orders. With orders [age, id] and the cursor
    // [30], documents of age 30 all compare as 0, so an inclusive bound keeps them all and an
    // exclusive one drops them all.
    const qsizetype n = std::min(bound.values.size(), orders.size());
    for (qsizetype i = 0; i < n; ++i) {
        const Ordering& o = orders.at(i);
        const QVariant docValue = documentValue(doc, o.field, nullptr);
        QVariant cursorValue = bound.values.at(i);
        // Stored documents expose their bare id under this field, so a full document path is cut
        // to its last segment before the two are compared.
        if (o.field == kDocumentIdField && cursorValue.typeId() == qMetaTypeId<DocumentPath>())
            cursorValue = lastSegment(cursorValue.value<DocumentPath>().path);
        int c = compareValues(docValue, cursorValue);
        // Flipping the sign makes a negative result mean "earlier in query order" whatever the
        // direction. Sorted by age descending, a document of 30 against a cursor of 40 gives -1,
        // then 1: it comes after the cursor.
        if (o.descending)
            c = -c;
        if (c)
            return c;
    }
    return 0;
}

// Computes the value a transform leaves in a field from `current`, the value held before the
// write. Without a server time, a server timestamp becomes an empty QVariant; no local clock is
// read in its place.
QVariant resolveTransform(const FieldValue& fv, const QVariant& current, const std::optional<QDateTime>& serverTime)
{
    switch (fv.kind) {
    case FieldValue::Kind::ServerTimestamp:
        return serverTime ? QVariant(*serverTime) : QVariant();
    case FieldValue::Kind::Increment: {
        // With no number to add to, the operand itself becomes the value: incrementing a missing
        // field by 3 stores 3.
        if (!isNumber(current))
            return fv.operand;
        const bool intCurrent = current.typeId() != QMetaType::Double && current.typeId() != QMetaType::Float;
        const bool intOperand = fv.operand.typeId() != QMetaType::Double;
        // The sum stays an integer only when both sides are: 5 and 2 give the integer 7, while 5
        // and 0.5 give the double 5.5.
        if (intCurrent && intOperand)
            return QVariant(current.toLongLong() + fv.operand.toLongLong());
        return QVariant(current.toDouble() + fv.operand.toDouble());
    }
    case FieldValue::Kind::ArrayUnion: {
        // A current value that is not a list is dropped and the union starts from an empty one.
        // The test runs against the growing list, so repeats within the operand are dropped as
        // well: [1, 2] with [2, 3, 3] gives [1, 2, 3].
        QVariantList list = typeOrder(current) == 7 ? current.toList() : QVariantList();
        for (const QVariant& item : fv.operand.toList()) {
            if (!containsValue(list, item))
                list.append(item);
        }
        return list;
    }
    case FieldValue::Kind::ArrayRemove: {
        QVariantList list = typeOrder(current) == 7 ? current.toList() : QVariantList();
        const QVariantList remove = fv.operand.toList();
        // Each occurrence goes, not just the first: [1, 2, 1] less [1] gives [2].
        list.erase(std::remove_if(list.begin(), list.end(), [&](const QVariant& v) { return containsValue(remove, v); }),
                   list.end());
        return list;
    }
    // Deleting has no value to return. putValue removes the field and withoutTransforms leaves the
    // key out before they would come here.
    case FieldValue::Kind::Delete:
        break;
    }
    return {};
}

// Writes `value` at `path` of `target`, resolving transforms against what
// the document held there.
void putValue(QVariantMap& target, const QString& path, const QVariant& value, const std::optional<QDateTime>& serverTime)
{
    if (isFieldValue(value)) {
        const FieldValue fv = value.value<FieldValue>();
        if (fv.kind == FieldValue::Kind::Delete) {
            removeFieldAt(target, path);
            return;
        }
        setFieldAt(target, path, resolveTransform(fv, fieldAt(target, path), serverTime));
        return;
    }
    setFieldAt(target, path, value);
}

// Returns a copy of `value` with its transforms resolved, walking `current` alongside so that a
// nested transform sees the old value under the same key. Only maps are descended into; a list is
// returned as it stands.
QVariant withoutTransforms(const QVariant& value, const std::optional<QDateTime>& serverTime, QVariant current)
{
    if (isFieldValue(value))
        return resolveTransform(value.value<FieldValue>(), current, serverTime);
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        const QVariantMap currentMap = current.typeId() == QMetaType::QVariantMap ? current.toMap() : QVariantMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            // The output map is built from nothing, so leaving the key out is all that a delete
            // needs here.
            if (isFieldValue(it.value()) && it.value().value<FieldValue>().kind == FieldValue::Kind::Delete)
                continue;
            out.insert(it.key(), withoutTransforms(it.value(), serverTime, currentMap.value(it.key())));
        }
        return out;
    }
    return value;
}

// Merges map by map: keys absent from `data` survive at each depth. Merging {a: {x: 5}} into {a:
// {x: 1, y: 2}} gives {a: {x: 5, y: 2}}. A stored value that is not a map is replaced when a map
// comes in under its key.
void mergeInto(QVariantMap& target, const QVariantMap& data, const std::optional<QDateTime>& serverTime)
{
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QVariant& value = it.value();
        if (value.typeId() == QMetaType::QVariantMap) {
            QVariantMap child = target.value(it.key()).typeId() == QMetaType::QVariantMap ? target.value(it.key()).toMap()
                                                                                         : QVariantMap();
            mergeInto(child, value.toMap(), serverTime);
            // `child` is a copy of the stored map, so the merged result has to be put back.
            target.insert(it.key(), child);
        } else {
            putValue(target, it.key(), value, serverTime);
        }
    }
}

// Searches nested maps too, since withoutTransforms would otherwise drop a nested delete without a
// word.
void checkNoDelete(const QVariant& value)
{
    if (isFieldValue(value) && value.value<FieldValue>().kind == FieldValue::Kind::Delete)
        invalid(QStringLiteral("La suppression d'un champ n'est permise qu'en mise à jour ou en fusion."));
    if (value.typeId() == QMetaType::QVariantMap) {
        for (const QVariant& v : value.toMap())
            checkNoDelete(v);
    }
}

} // namespace

// Throws "invalid-argument" at the first broken rule and returns normally when the query is
// acceptable.
void validateQuery(const QuerySpec& spec)
{
    if (!isCollectionPath(spec.collectionPath))
        invalid(QStringLiteral("Chemin de collection invalide : %1").arg(spec.collectionPath));
    QString inequalityField;
    int disjunctions = 0;
    for (const Filter& f : spec.filters) {
        if (f.field.isEmpty())
            invalid(QStringLiteral("Champ de filtre vide."));
        if (isListOp(f.op)) {
            const QVariantList values = f.value.toList();
            // toList gives an empty list for a value that cannot be converted, and the type check
            // also refuses values that convert but are not lists.
            if (typeOrder(f.value) != 7 || values.isEmpty())
                invalid(QStringLiteral("Le filtre sur « %1 » attend une liste non vide.").arg(f.field));
            if (values.size() > kMaxDisjunction)
                invalid(QStringLiteral("Le filtre sur « %1 » accepte au plus %2 valeurs.").arg(f.field).arg(kMaxDisjunction));
            ++disjunctions;
        }
        if (isInequality(f.op)) {
            // Several inequalities are fine on one field, such as age > 18 with age < 65; adding
            // one on another field is refused. effectiveOrders relies on this when it takes the
            // first inequality it meets as the default sort.
            if (!inequalityField.isEmpty() && inequalityField != f.field)
                invalid(QStringLiteral("Les filtres d'inégalité doivent porter sur un seul champ."));
            inequalityField = f.field;
        }
    }
    if (disjunctions > 1)
        invalid(QStringLiteral("Une requête ne peut combiner qu'un seul filtre « in », « not-in » ou « array-contains-any »."));
    if (!inequalityField.isEmpty() && !spec.orders.isEmpty() && spec.orders.first().field != inequalityField)
        invalid(QStringLiteral("Le premier tri doit porter sur le champ filtré par inégalité (« %1 »).").arg(inequalityField));
    // finishQuery and nextResult use the limit as a size, so a negative one must be stopped here.
    // Zero is accepted and gives an empty result.
    if (spec.limit && *spec.limit < 0)
        invalid(QStringLiteral("Limite négative."));
    if (spec.limitToLast && spec.orders.isEmpty())
        invalid(QStringLiteral("« limitToLast » exige au moins un tri."));
}

// Checks the shape of the writes without looking at stored documents; whether a document exists is
// tested in applyWrite. A `maxWrites` of zero or less lifts the check on their number.
void validateWrites(const QList<Write>& writes, int maxWrites)
{
    if (maxWrites > 0 && writes.size() > maxWrites)
        invalid(QStringLiteral("Un lot ne peut pas dépasser %1 écritures.").arg(kMaxBatchWrites));
    for (const Write& w : writes) {
        if (!isDocumentPath(w.path))
            invalid(QStringLiteral("Chemin de document invalide : %1").arg(w.path));
        if (w.kind == WriteKind::Set) {
            // Deletes are refused for Set alone: a replacement keeps no earlier field that could
            // be removed, whereas Merge and Update have one to act on.
            for (const QVariant& v : w.data)
                checkNoDelete(v);
        }
        if (w.kind == WriteKind::Update && w.precondition == Precondition::Missing)
            invalid(QStringLiteral("Une mise à jour porte sur un document existant : %1").arg(w.path));
        if (w.kind == WriteKind::Update) {
            for (auto it = w.data.begin(); it != w.data.end(); ++it) {
                // Update keys are dotted field paths, so an empty segment would name no field:
                // "a.b" passes, while ".a", "a." and "a..b" are refused.
                if (it.key().isEmpty() || it.key().startsWith(QLatin1Char('.')) || it.key().endsWith(QLatin1Char('.'))
                    || it.key().contains(QStringLiteral("..")))
                    invalid(QStringLiteral("Chemin de champ invalide : « %1 »").arg(it.key()));
            }
        }
    }
}

// Completes the sort so that the order is total. A query with only the filter age > 18 gets [age,
// id], both ascending. Functions that compare documents or cursors must be given this list and not
// `spec.orders`, or ties would be left open.
QList<Ordering> effectiveOrders(const QuerySpec& spec)
{
    QList<Ordering> orders = spec.orders;
    if (orders.isEmpty()) {
        for (const Filter& f : spec.filters) {
            if (isInequality(f.op)) {
                orders.append({f.field, false});
                break;
            }
        }
    }
    const bool hasName = std::any_of(orders.begin(), orders.end(),
                                     [](const Ordering& o) { return o.field == kDocumentIdField; });
    // The tie-breaker follows the direction of the last sort: [age descending] becomes [age
    // descending, id descending].
    if (!hasName)
        orders.append({kDocumentIdField, !orders.isEmpty() && orders.last().descending});
    return orders;
}

QVariant documentValue(const StoredDoc& doc, const QString& field, bool* found)
{
    if (field == kDocumentIdField) {
        if (found)
            *found = true;
        return doc.id;
    }
    return fieldAt(doc.data, field, found);
}

// All filters must hold, so an empty list of filters accepts any document.
bool matchesFilters(const StoredDoc& doc, const QList<Filter>& filters)
{
    for (const Filter& f : filters) {
        bool found = false;
        QVariant value = documentValue(doc, f.field, &found);
        Filter filter = f;
        if (f.field == kDocumentIdField && f.value.typeId() == qMetaTypeId<DocumentPath>())
            filter.value = lastSegment(f.value.value<DocumentPath>().path);
        if (!matches(value, found, filter))
            return false;
    }
    return true;
}

// A document that lacks a sorted field has no place in the order and is left out of the result,
// even when no filter names that field. A field that is present but null still counts as found.
bool hasOrderedFields(const StoredDoc& doc, const QList<Ordering>& orders)
{
    for (const Ordering& o : orders) {
        bool found = false;
        documentValue(doc, o.field, &found);
        if (!found)
            return false;
    }
    return true;
}

// `orders` must be the effective orders of this same `spec`, because the cursor values are matched
// to them by position.
bool withinCursors(const StoredDoc& doc, const QuerySpec& spec, const QList<Ordering>& orders)
{
    if (spec.start) {
        const int c = compareWithCursor(doc, *spec.start, orders);
        // The start keeps what is at or after it, the end below what is at or before it;
        // `inclusive` decides the case of equality.
        if (c < 0 || (c == 0 && !spec.start->inclusive))
            return false;
    }
    if (spec.end) {
        const int c = compareWithCursor(doc, *spec.end, orders);
        if (c > 0 || (c == 0 && !spec.end->inclusive))
            return false;
    }
    return true;
}

int compareDocs(const StoredDoc& a, const StoredDoc& b, const QList<Ordering>& orders)
{
    for (const Ordering& o : orders) {
        int c = compareValues(documentValue(a, o.field, nullptr), documentValue(b, o.field, nullptr));
        if (o.descending)
            c = -c;
        if (c)
            return c;
    }
    return 0;
}

// Builds the query whose first documents are the last ones of `spec`, in opposite order. Cursors
// trade places with the directions: ascending from 10 to 50 becomes descending from 50 to 10.
QuerySpec reversedForLimitToLast(const QuerySpec& spec)
{
    QuerySpec r = spec;
    // The implied sorts must be written out before the flip, so that the document id is reversed
    // along with the rest.
    r.orders = effectiveOrders(spec);
    for (Ordering& o : r.orders)
        o.descending = !o.descending;
    // finishQuery calls itself with this query, and clearing the flag is what ends the recursion.
    r.limitToLast = false;
    r.start = spec.end;
    r.end = spec.start;
    return r;
}

// Candidates may come in any order and may include documents that do not match. They are taken by
// value so that the kept ones can be moved instead of copied.
QList<StoredDoc> finishQuery(QList<StoredDoc> candidates, const QuerySpec& spec)
{
    if (spec.limitToLast) {
        // For limit 2 on [1, 2, 3, 4], the reversed query yields [4, 3], which is turned back into
        // [3, 4].
        QList<StoredDoc> reversed = finishQuery(std::move(candidates), reversedForLimitToLast(spec));
        std::reverse(reversed.begin(), reversed.end());
        return reversed;
    }
    const QList<Ordering> orders = effectiveOrders(spec);
    QList<StoredDoc> kept;
    kept.reserve(candidates.size());
    for (StoredDoc& doc : candidates) {
        if (hasOrderedFields(doc, orders) && matchesFilters(doc, spec.filters) && withinCursors(doc, spec, orders))
            kept.append(std::move(doc));
    }
    const auto less = [&](const StoredDoc& a, const StoredDoc& b) { return compareDocs(a, b, orders) < 0; };
    const bool limited = spec.limit && *spec.limit < kept.size();
    // The server's candidates mostly come in order already.
    if (!std::is_sorted(kept.begin(), kept.end(), less)) {
        // Only the documents that survive the cut need sorting; the rest are left in no particular
        // order and removed below.
        if (limited)
            std::partial_sort(kept.begin(), kept.begin() + *spec.limit, kept.end(), less);
        else
            std::sort(kept.begin(), kept.end(), less);
    }
    if (limited)
        kept.resize(*spec.limit);
    return kept;
}

// Returns the document's content after the write, or nullopt when it no longer exists. `existing`
// is left untouched, and preconditions are tested first, so a failed one throws before anything is
// computed.
std::optional<QVariantMap> applyWrite(const std::optional<QVariantMap>& existing, const Write& write,
                                      const std::optional<QDateTime>& serverTime)
{
    if (write.precondition == Precondition::Exists && !existing)
        throw FirestoreException(QStringLiteral("not-found"), QStringLiteral("Document introuvable : %1").arg(write.path));
    if (write.precondition == Precondition::Missing && existing)
        throw FirestoreException(QStringLiteral("already-exists"),
                                 QStringLiteral("Le document existe déjà : %1").arg(write.path));
    switch (write.kind) {
    case WriteKind::Delete:
        return std::nullopt;
    case WriteKind::Set:
        // A replacement starts from nothing: transforms see no earlier value.
        return withoutTransforms(write.data, serverTime, QVariantMap()).toMap();
    case WriteKind::Merge: {
        // Merging into a missing document creates it, starting from an empty map.
        QVariantMap target = existing.value_or(QVariantMap());
        mergeInto(target, write.data, serverTime);
        return target;
    }
    case WriteKind::Update: {
        // An update needs a document even when the write carries no precondition.
        if (!existing)
            throw FirestoreException(QStringLiteral("not-found"),
                                     QStringLiteral("Document introuvable : %1").arg(write.path));
        QVariantMap target = *existing;
        for (auto it = write.data.begin(); it != write.data.end(); ++it) {
            if (isFieldValue(it.value()))
                putValue(target, it.key(), it.value(), serverTime);
            else
                setFieldAt(target, it.key(), withoutTransforms(it.value(), serverTime, fieldAt(target, it.key())));
        }
        return target;
    }
    }
    return existing;
}

QList<DocumentChange> diffResults(const QList<DocumentSnapshot>& before, const QList<DocumentSnapshot>& after)
{
    // The hashes point into `before` and `after`, which outlive them, and rest on each path
    // appearing once per list.
    QHash<QString, const DocumentSnapshot*> oldByPath, newByPath;
    for (const DocumentSnapshot& d : before)
        oldByPath.insert(d.path, &d);
    for (const DocumentSnapshot& d : after)
        newByPath.insert(d.path, &d);

    QList<DocumentChange> changes;
    // Removals go oldest position first, so each one's place is its old
    // position less the removals before it; the list is rebuilt once.
    QStringList kept;
    kept.reserve(before.size());
    int removed = 0;
    for (int i = 0; i < before.size(); ++i) {
        const DocumentSnapshot& d = before.at(i);
        if (newByPath.contains(d.path)) {
            kept.append(d.path);
            continue;
        }
        // With A and B removed from [A, B, C], A is reported at 0 and B at 1 - 1 = 0.
        changes.append({DocumentChangeType::Removed, d, i - removed, -1});
        ++removed;
    }
    // From here on, after each turn the first newIndex + 1 entries of `current` equal those of
    // `after`. That is why a search can start at newIndex.
    QStringList current = std::move(kept);
    for (int newIndex = 0; newIndex < after.size(); ++newIndex) {
        const DocumentSnapshot& d = after.at(newIndex);
        const auto old = oldByPath.constFind(d.path);
        if (old == oldByPath.constEnd()) {
            current.insert(newIndex, d.path);
            changes.append({DocumentChangeType::Added, d, -1, newIndex});
            continue;
        }
        // Most documents keep their place: look there before searching.
        const int oldIndex = newIndex < current.size() && current.at(newIndex) == d.path
                                 ? newIndex
                                 : int(current.indexOf(d.path, newIndex));
        const bool changed = (*old)->data != d.data || (*old)->metadata != d.metadata;
        if (!changed && oldIndex == newIndex)
            continue;
        // A document that merely shifted is moved here too, to keep that prefix in step, but it
        // produces no change entry.
        current.removeAt(oldIndex);
        current.insert(newIndex, d.path);
        if (changed)
            changes.append({DocumentChangeType::Modified, d, oldIndex, newIndex});
    }
    return changes;
}

namespace {

StoredDoc queryEngineStored(const QString& path, const QVariantMap& data)
{
    return StoredDoc{path, lastSegment(path), data};
}

bool queryEngineMatches(const StoredDoc& doc, const QuerySpec& spec, const QList<Ordering>& orders)
{
    return hasOrderedFields(doc, orders) && matchesFilters(doc, spec.filters) && withinCursors(doc, spec, orders);
}

} // namespace

// Updates `last` in place and fills `changes`. `last` must be this query's current result, in
// order, and `changed` must hold one entry per document, with `before` being the data `last` was
// built from. On false, `last` is untouched and `changes` is empty: the documents known here
// cannot settle the new result.
bool nextResult(const QuerySpec& spec, QList<DocumentSnapshot>& last, const QList<ChangedDoc>& changed,
                QList<DocumentChange>& changes)
{
    changes.clear();
    if (spec.limit && *spec.limit == 0)
        return true;
    // limitToLast keeps the end of the order: its window edge is the first document.
    const QList<Ordering> orders = effectiveOrders(spec);
    const auto compare = [&](const DocumentSnapshot& a, const StoredDoc& b) {
        return compareDocs(queryEngineStored(a.path, a.data), b, orders);
    };
    const qsizetype n = last.size();

    // Where each written document stood, found by its former values.
    std::vector<qsizetype> leaving; // indexes in `last`
    QList<StoredDoc> entering;
    for (const ChangedDoc& c : changed) {
        if (c.before) {
            const StoredDoc was = queryEngineStored(c.path, *c.before);
            // A binary search works because `last` is sorted by the same orders. A document
            // outside the result lands on a neighbour or at the end, hence the path check.
            const auto it = std::lower_bound(last.begin(), last.end(), was,
                                             [&](const DocumentSnapshot& a, const StoredDoc& b) { return compare(a, b) < 0; });
            if (it != last.end() && it->path == c.path)
                leaving.push_back(it - last.begin());
        }
        if (c.now) {
            StoredDoc now = queryEngineStored(c.path, *c.now);
            // A written document that no longer matches is simply not entered; being in `leaving`
            // is enough to take it out.
            if (queryEngineMatches(now, spec, orders))
                entering.append(std::move(now));
        }
    }
    std::sort(leaving.begin(), leaving.end());
    std::sort(entering.begin(), entering.end(),
              [&](const StoredDoc& a, const StoredDoc& b) { return compareDocs(a, b, orders) < 0; });

    // The candidates: the last result less the documents written, merged
    // with those that match now; each with where it came from (-1: written).
    struct Candidate {
        qsizetype from;
        const StoredDoc* written;
    };
    // `written` points into `entering`, which must not be altered from here on.
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(n - qsizetype(leaving.size()) + entering.size()));
    {
        // Where each matching written document goes among the last result's.
        std::vector<qsizetype> at;
        at.reserve(size_t(entering.size()));
        for (const StoredDoc& doc : std::as_const(entering))
            at.push_back(std::lower_bound(last.begin(), last.end(), doc,
                                          [&](const DocumentSnapshot& a, const StoredDoc& b) { return compare(a, b) < 0; }) -
                         last.begin());
        qsizetype e = 0;
        size_t l = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // Both sequences are sorted, so one pass merges them. Positions in `at` count the
            // leaving documents too, so this runs before the skip below.
            while (e < entering.size() && at[size_t(e)] <= i)
                candidates.push_back({-1, &entering.at(e++)});
            if (l < leaving.size() && leaving[l] == i) {
                ++l;
                continue;
            }
            candidates.push_back({i, nullptr});
        }
        while (e < entering.size())
            candidates.push_back({-1, &entering.at(e++)});
    }
    // The window of a limited query. A full one knows every document on its
    // side of its edge (its last document, or first for limitToLast), none beyond.
    size_t first = 0;
    size_t end = candidates.size();
    if (spec.limit) {
        const size_t limit = size_t(*spec.limit);
        // A result shorter than its limit already holds all matches, so nothing can be hidden
        // beyond its edge and no check is needed.
        const bool full = n > 0 && size_t(n) >= limit;
        StoredDoc edge;
        if (full) {
            const DocumentSnapshot& edgeDoc = spec.limitToLast ? last.first() : last.last();
            edge = queryEngineStored(edgeDoc.path, edgeDoc.data);
        }
        const auto beforeEdge = [&](const Candidate& c, bool orAt) {
            if (!c.written)
                return !spec.limitToLast; // the last result stands on its side of the edge
            const int cmp = compareDocs(*c.written, edge, orders);
            return orAt ? cmp <= 0 : cmp < 0;
        };
        if (!spec.limitToLast) {
            if (full) {
                // Counts the candidates up to the old edge. With limit 2 and [A 10, B 20], moving
                // A to 25 leaves only B within it: an unseen document at 22 might come before A,
                // so the query must be run again.
                const auto known = std::partition_point(candidates.begin(), candidates.end(),
                                                        [&](const Candidate& c) { return beforeEdge(c, true); });
                if (size_t(known - candidates.begin()) < limit)
                    return false;
            }
            end = std::min(end, limit);
        } else {
            if (full) {
                // The mirror case: what precedes the first document of the old result is unknown,
                // so the candidates from that edge onward must fill the limit.
                const auto unknown = std::partition_point(candidates.begin(), candidates.end(),
                                                          [&](const Candidate& c) { return beforeEdge(c, false); });
                if (size_t(candidates.end() - unknown) < limit)
                    return false;
            }
            if (candidates.size() > limit)
                first = candidates.size() - limit;
        }
    }

    // The documents that are not those of the last result unchanged: their
    // places in the last result and in the next one.
    struct Moved {
        qsizetype oldIndex; // -1: not in the last result
        qsizetype newIndex; // -1: not in the next one
        QString path;
        const StoredDoc* written = nullptr;
    };
    std::vector<Moved> olds; // in the last result, not kept unchanged
    std::vector<Moved> news; // in the next result, written
    QHash<QString, qsizetype> oldIndexOf;
    for (qsizetype i : leaving) {
        olds.push_back({i, -1, last.at(i).path});
        oldIndexOf.insert(last.at(i).path, i);
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (i < first || i >= end) {
            if (!c.written)
                olds.push_back({c.from, -1, last.at(c.from).path});
        } else if (c.written) {
            news.push_back({oldIndexOf.value(c.written->path, -1), qsizetype(i - first), c.written->path, c.written});
        }
    }
    std::sort(olds.begin(), olds.end(), [](const Moved& a, const Moved& b) { return a.oldIndex < b.oldIndex; });
    QHash<QString, qsizetype> newIndexOf;
    for (const Moved& m : news)
        newIndexOf.insert(m.path, m.newIndex);
    const auto snapshotOf = [](const StoredDoc& doc) { return DocumentSnapshot{doc.id, doc.path, true, doc.data, {}}; };

    // As diffResults reports them: the removed in their old order, each at
    // its place less the removals before it; then the added and modified in
    // their new order, a modified one at its place in the list as rebuilt so
    // far (the next result's first documents, then the others in their old order).
    int removed = 0;
    for (Moved& m : olds) {
        // A written document that stays in the window is in both lists. Its new place marks it as
        // kept, so it is not reported as removed.
        m.newIndex = newIndexOf.value(m.path, -1);
        if (m.newIndex >= 0)
            continue;
        changes.append({DocumentChangeType::Removed, last.at(m.oldIndex), int(m.oldIndex) - removed, -1});
        ++removed;
    }
    for (size_t j = 0; j < news.size(); ++j) {
        const Moved& d = news[j];
        if (d.oldIndex < 0) {
            changes.append({DocumentChangeType::Added, snapshotOf(*d.written), -1, int(d.newIndex)});
            continue;
        }
        const DocumentSnapshot& was = last.at(d.oldIndex);
        // Rewriting a document with equal data is no change, provided its snapshot already carried
        // the default metadata that snapshotOf gives.
        if (was.data == d.written->data && was.metadata == SnapshotMetadata())
            continue;
        // Unchanged documents keep their order: those before it in the last
        // result and not before it in the next one still stand before it.
        qsizetype oldsBefore = 0;
        for (const Moved& o : olds)
            oldsBefore += o.oldIndex < d.oldIndex ? 1 : 0;
        // Traced on [A 10, B 20, C 30] with C moved to 5: two unchanged documents stood before C
        // and none does now, so its place is 0 + 2 = 2 and the change reads 2 to 0.
        const qsizetype unchangedBeforeOld = d.oldIndex - oldsBefore;
        // `news` is in the order of the new result, so exactly j written documents precede this
        // one there; the remainder are unchanged ones.
        const qsizetype unchangedBeforeNew = d.newIndex - qsizetype(j);
        qsizetype place = d.newIndex + std::max<qsizetype>(0, unchangedBeforeOld - unchangedBeforeNew);
        // Written documents kept that stood before it and come after it.
        for (const Moved& o : olds) {
            if (o.oldIndex < d.oldIndex && o.newIndex > d.newIndex)
                ++place;
        }
        changes.append({DocumentChangeType::Modified, snapshotOf(*d.written), int(place), int(d.newIndex)});
    }

    // The documents of a result nobody else holds move to the next one.
    const bool own = last.isDetached();
    // This comes last because the edge, the moves and `changes` all read `last`, and moving
    // documents out empties its entries. When the list is shared, its documents are copied through
    // at(), since a non-const access would first duplicate the whole list.
    QList<DocumentSnapshot> next;
    next.reserve(qsizetype(end - first));
    for (size_t i = first; i < end; ++i) {
        const Candidate& c = candidates[i];
        if (c.written)
            next.append(snapshotOf(*c.written));
        else if (own)
            next.append(std::move(last[c.from]));
        else
            next.append(last.at(c.from));
    }
    last = std::move(next);
    return true;
}

} // namespace zerya::cloud::local
