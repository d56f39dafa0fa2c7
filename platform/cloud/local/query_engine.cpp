#include "platform/cloud/local/query_engine.h"

#include "platform/cloud/cloud_error.h"

#include <QHash>

#include <algorithm>

namespace zerya::cloud::local {

namespace {

constexpr int kMaxDisjunction = 30;

[[noreturn]] void invalid(const QString& message)
{
    throw FirestoreException(QStringLiteral("invalid-argument"), message);
}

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
        return std::any_of(wanted.begin(), wanted.end(), [&](const QVariant& w) { return containsValue(items, w); });
    }
    }
    return false;
}

// Compares a document's ordered values with a cursor's values (as many as
// the cursor holds).
int compareWithCursor(const StoredDoc& doc, const Bound& bound, const QList<Ordering>& orders)
{
    const qsizetype n = std::min(bound.values.size(), orders.size());
    for (qsizetype i = 0; i < n; ++i) {
        const Ordering& o = orders.at(i);
        const QVariant docValue = documentValue(doc, o.field, nullptr);
        QVariant cursorValue = bound.values.at(i);
        if (o.field == kDocumentIdField && cursorValue.typeId() == qMetaTypeId<DocumentPath>())
            cursorValue = lastSegment(cursorValue.value<DocumentPath>().path);
        int c = compareValues(docValue, cursorValue);
        if (o.descending)
            c = -c;
        if (c)
            return c;
    }
    return 0;
}

QVariant resolveTransform(const FieldValue& fv, const QVariant& current, const std::optional<QDateTime>& serverTime)
{
    switch (fv.kind) {
    case FieldValue::Kind::ServerTimestamp:
        return serverTime ? QVariant(*serverTime) : QVariant();
    case FieldValue::Kind::Increment: {
        if (!isNumber(current))
            return fv.operand;
        const bool intCurrent = current.typeId() != QMetaType::Double && current.typeId() != QMetaType::Float;
        const bool intOperand = fv.operand.typeId() != QMetaType::Double;
        if (intCurrent && intOperand)
            return QVariant(current.toLongLong() + fv.operand.toLongLong());
        return QVariant(current.toDouble() + fv.operand.toDouble());
    }
    case FieldValue::Kind::ArrayUnion: {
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
        list.erase(std::remove_if(list.begin(), list.end(), [&](const QVariant& v) { return containsValue(remove, v); }),
                   list.end());
        return list;
    }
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

QVariant withoutTransforms(const QVariant& value, const std::optional<QDateTime>& serverTime, QVariant current)
{
    if (isFieldValue(value))
        return resolveTransform(value.value<FieldValue>(), current, serverTime);
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        const QVariantMap currentMap = current.typeId() == QMetaType::QVariantMap ? current.toMap() : QVariantMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (isFieldValue(it.value()) && it.value().value<FieldValue>().kind == FieldValue::Kind::Delete)
                continue;
            out.insert(it.key(), withoutTransforms(it.value(), serverTime, currentMap.value(it.key())));
        }
        return out;
    }
    return value;
}

void mergeInto(QVariantMap& target, const QVariantMap& data, const std::optional<QDateTime>& serverTime)
{
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QVariant& value = it.value();
        if (value.typeId() == QMetaType::QVariantMap) {
            QVariantMap child = target.value(it.key()).typeId() == QMetaType::QVariantMap ? target.value(it.key()).toMap()
                                                                                         : QVariantMap();
            mergeInto(child, value.toMap(), serverTime);
            target.insert(it.key(), child);
        } else {
            putValue(target, it.key(), value, serverTime);
        }
    }
}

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
            if (typeOrder(f.value) != 7 || values.isEmpty())
                invalid(QStringLiteral("Le filtre sur « %1 » attend une liste non vide.").arg(f.field));
            if (values.size() > kMaxDisjunction)
                invalid(QStringLiteral("Le filtre sur « %1 » accepte au plus %2 valeurs.").arg(f.field).arg(kMaxDisjunction));
            ++disjunctions;
        }
        if (isInequality(f.op)) {
            if (!inequalityField.isEmpty() && inequalityField != f.field)
                invalid(QStringLiteral("Les filtres d'inégalité doivent porter sur un seul champ."));
            inequalityField = f.field;
        }
    }
    if (disjunctions > 1)
        invalid(QStringLiteral("Une requête ne peut combiner qu'un seul filtre « in », « not-in » ou « array-contains-any »."));
    if (!inequalityField.isEmpty() && !spec.orders.isEmpty() && spec.orders.first().field != inequalityField)
        invalid(QStringLiteral("Le premier tri doit porter sur le champ filtré par inégalité (« %1 »).").arg(inequalityField));
    if (spec.limit && *spec.limit < 0)
        invalid(QStringLiteral("Limite négative."));
    if (spec.limitToLast && spec.orders.isEmpty())
        invalid(QStringLiteral("« limitToLast » exige au moins un tri."));
}

void validateWrites(const QList<Write>& writes, int maxWrites)
{
    if (maxWrites > 0 && writes.size() > maxWrites)
        invalid(QStringLiteral("Un lot ne peut pas dépasser %1 écritures.").arg(kMaxBatchWrites));
    for (const Write& w : writes) {
        if (!isDocumentPath(w.path))
            invalid(QStringLiteral("Chemin de document invalide : %1").arg(w.path));
        if (w.kind == WriteKind::Set) {
            for (const QVariant& v : w.data)
                checkNoDelete(v);
        }
        if (w.kind == WriteKind::Update && w.precondition == Precondition::Missing)
            invalid(QStringLiteral("Une mise à jour porte sur un document existant : %1").arg(w.path));
        if (w.kind == WriteKind::Update) {
            for (auto it = w.data.begin(); it != w.data.end(); ++it) {
                if (it.key().isEmpty() || it.key().startsWith(QLatin1Char('.')) || it.key().endsWith(QLatin1Char('.'))
                    || it.key().contains(QStringLiteral("..")))
                    invalid(QStringLiteral("Chemin de champ invalide : « %1 »").arg(it.key()));
            }
        }
    }
}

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

bool withinCursors(const StoredDoc& doc, const QuerySpec& spec, const QList<Ordering>& orders)
{
    if (spec.start) {
        const int c = compareWithCursor(doc, *spec.start, orders);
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

QuerySpec reversedForLimitToLast(const QuerySpec& spec)
{
    QuerySpec r = spec;
    r.orders = effectiveOrders(spec);
    for (Ordering& o : r.orders)
        o.descending = !o.descending;
    r.limitToLast = false;
    r.start = spec.end;
    r.end = spec.start;
    return r;
}

QList<StoredDoc> finishQuery(QList<StoredDoc> candidates, const QuerySpec& spec)
{
    if (spec.limitToLast) {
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
        if (limited)
            std::partial_sort(kept.begin(), kept.begin() + *spec.limit, kept.end(), less);
        else
            std::sort(kept.begin(), kept.end(), less);
    }
    if (limited)
        kept.resize(*spec.limit);
    return kept;
}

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
        QVariantMap target = existing.value_or(QVariantMap());
        mergeInto(target, write.data, serverTime);
        return target;
    }
    case WriteKind::Update: {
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
        changes.append({DocumentChangeType::Removed, d, i - removed, -1});
        ++removed;
    }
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
        current.removeAt(oldIndex);
        current.insert(newIndex, d.path);
        if (changed)
            changes.append({DocumentChangeType::Modified, d, oldIndex, newIndex});
    }
    return changes;
}

} // namespace zerya::cloud::local
