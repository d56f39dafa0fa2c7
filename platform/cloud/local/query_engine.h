#pragma once

// Document semantics shared by the embedded server and the device's cache:
// applying a write, matching filters, ordering, cursors and limits, and the
// changes between two results of a live query.

#include "platform/cloud/document_store.h"

#include <QDateTime>

#include <optional>

namespace zerya::cloud::local {

struct StoredDoc {
    QString path;
    QString id;
    QVariantMap data;
};

// Throws FirestoreException "invalid-argument" for a query the database
// refuses (bad path, empty or oversized "in" lists, several inequality fields…).
void validateQuery(const QuerySpec& spec);
// maxWrites: a client's batch holds at most kMaxBatchWrites; a server's own
// commit has no such bound (0).
void validateWrites(const QList<Write>& writes, int maxWrites = kMaxBatchWrites);

// Explicit orderings, the inequality field when none names it, then the
// document identifier in the direction of the last ordering.
QList<Ordering> effectiveOrders(const QuerySpec& spec);

// The value of a field of a document ("__name__" is its identifier).
QVariant documentValue(const StoredDoc& doc, const QString& field, bool* found);

bool matchesFilters(const StoredDoc& doc, const QList<Filter>& filters);
// Inside the start and end cursors of the query (orders = effectiveOrders).
bool withinCursors(const StoredDoc& doc, const QuerySpec& spec, const QList<Ordering>& orders);
// Every document that has all ordered fields; the same test the server applies.
bool hasOrderedFields(const StoredDoc& doc, const QList<Ordering>& orders);
int compareDocs(const StoredDoc& a, const StoredDoc& b, const QList<Ordering>& orders);

// From candidate documents of the collection (any order, possibly more than
// needed): the query's result in order, filtered, within cursors, limited.
QList<StoredDoc> finishQuery(QList<StoredDoc> candidates, const QuerySpec& spec);

// The same query run backwards (orders flipped, cursors swapped), for
// limitToLast: run it with a plain limit and reverse the result.
QuerySpec reversedForLimitToLast(const QuerySpec& spec);

// Applies one write to a document (none: missing). serverTime none leaves
// server timestamps null, as a device shows its own unacknowledged writes.
// Throws "not-found" for an update of a missing document, and for a
// precondition the document does not meet ("already-exists" for Missing).
std::optional<QVariantMap> applyWrite(const std::optional<QVariantMap>& existing, const Write& write,
                                      const std::optional<QDateTime>& serverTime);

// Changes from one ordered result to the next (by document path; a document
// whose data changed is modified), with old and new indexes.
QList<DocumentChange> diffResults(const QList<DocumentSnapshot>& before, const QList<DocumentSnapshot>& after);

// A document of a live query's collection written since its last result:
// as that result saw it, and now (none: missing). One entry per path.
struct ChangedDoc {
    QString path;
    std::optional<QVariantMap> before;
    std::optional<QVariantMap> now;
};

// The query's last result (a server's, in the query's order) made its next
// from the documents written since, with what diffResults would give
// between the two, at a cost that follows the documents written rather
// than the result. False, `result` untouched, when those documents cannot
// tell: a full limited result lost one, and which comes next is unknown.
bool nextResult(const QuerySpec& spec, QList<DocumentSnapshot>& result, const QList<ChangedDoc>& changed,
                QList<DocumentChange>& changes);

} // namespace zerya::cloud::local
