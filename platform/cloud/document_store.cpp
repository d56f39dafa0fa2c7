/*
 * Turns the fluent calls on references, queries, batches and transactions into plain QuerySpec and
 * Write values, and passes them to the backend through the virtual methods of DocumentStore.
 * Queries are copied at each step, while batches and transactions collect writes in call order
 * until a commit. Single-document writes and batches meet in DocumentStore::commit; transactions
 * go through a TransactionAttempt instead, in a loop that retries on contention. References,
 * queries and batches share ownership of the store, so it lives as long as one of them does.
 */
#include "platform/cloud/document_store.h"

#include "platform/cloud/cloud_error.h"

namespace zerya::cloud {

// A path without a slash has no parent and gives an empty string, while lastSegment returns such a
// path whole.
QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString lastSegment(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

namespace {

// Returns 0 for a malformed path: empty, with a slash at either end, or with an empty segment
// inside. "a/b/c" has two slashes and gives 3.
int segmentCount(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/'))
        || path.contains(QStringLiteral("//")))
        return 0;
    return int(path.count(QLatin1Char('/'))) + 1;
}

} // namespace

bool isDocumentPath(const QString& path)
{
    const int n = segmentCount(path);
    // The malformed result 0 is even, so it has to be excluded here; isCollectionPath needs no
    // such test because 0 is not odd.
    return n > 0 && n % 2 == 0;
}

bool isCollectionPath(const QString& path)
{
    return segmentCount(path) % 2 == 1;
}

CollectionReference DocumentStore::collection(const QString& path)
{
    // shared_from_this() requires the store to be already owned by a shared_ptr; otherwise it
    // throws std::bad_weak_ptr. The same holds for doc(), batch() and runTransaction().
    return CollectionReference(shared_from_this(), path);
}

DocumentReference DocumentStore::doc(const QString& path)
{
    return DocumentReference(shared_from_this(), path);
}

WriteBatch DocumentStore::batch()
{
    return WriteBatch(shared_from_this());
}

// Query ---------------------------------------------------------------------

Query::Query(std::shared_ptr<DocumentStore> store, QuerySpec spec) : m_store(std::move(store)), m_spec(std::move(spec)) {}

// Works on a copy of the spec, as the other builder methods do, so a base query can be reused for
// several variants and a discarded result changes nothing. Repeated calls add filters.
Query Query::where(const QString& field, FilterOp op, const QVariant& value) const
{
    QuerySpec s = m_spec;
    s.filters.append({field, op, value});
    return Query(m_store, std::move(s));
}

Query Query::orderBy(const QString& field, bool descending) const
{
    QuerySpec s = m_spec;
    s.orders.append({field, descending});
    return Query(m_store, std::move(s));
}

// limit() and limitToLast() write the same two fields, so the last one called wins. Resetting
// limitToLast here keeps an earlier limitToLast() from still picking the end of the results.
Query Query::limit(int count) const
{
    QuerySpec s = m_spec;
    s.limit = count;
    s.limitToLast = false;
    return Query(m_store, std::move(s));
}

Query Query::limitToLast(int count) const
{
    QuerySpec s = m_spec;
    s.limit = count;
    s.limitToLast = true;
    return Query(m_store, std::move(s));
}

// startAt() and startAfter() share one bound and differ only in its inclusive flag, so a later
// call replaces the earlier one. endAt() and endBefore() do the same with the other bound.
Query Query::startAt(const QVariantList& values) const
{
    QuerySpec s = m_spec;
    s.start = Bound{values, true};
    return Query(m_store, std::move(s));
}

Query Query::startAfter(const QVariantList& values) const
{
    QuerySpec s = m_spec;
    s.start = Bound{values, false};
    return Query(m_store, std::move(s));
}

Query Query::endAt(const QVariantList& values) const
{
    QuerySpec s = m_spec;
    s.end = Bound{values, true};
    return Query(m_store, std::move(s));
}

Query Query::endBefore(const QVariantList& values) const
{
    QuerySpec s = m_spec;
    s.end = Bound{values, false};
    return Query(m_store, std::move(s));
}

// Reads the orderings set so far, so orderBy() must come before the document cursor methods. The
// id breaks ties between documents with equal values: ordered by "date", a document "x" dated 5
// gives [5, "x"], one value more than there are orderings. With no ordering the cursor is the id
// alone.
QVariantList Query::cursorValues(const DocumentSnapshot& doc) const
{
    QVariantList values;
    bool byName = false;
    for (const Ordering& o : m_spec.orders) {
        if (o.field == kDocumentIdField) {
            values.append(doc.id);
            byName = true;
        } else {
            // A field the document lacks adds a null, which keeps the later values aligned with
            // their orderings.
            values.append(doc.get(o.field));
        }
    }
    // When the query already orders by the identifier, its value stands at that ordering's
    // position and must not be added twice.
    if (!byName)
        values.append(doc.id);
    return values;
}

Query Query::startAtDocument(const DocumentSnapshot& doc) const
{
    return startAt(cursorValues(doc));
}

Query Query::startAfterDocument(const DocumentSnapshot& doc) const
{
    return startAfter(cursorValues(doc));
}

Query Query::endAtDocument(const DocumentSnapshot& doc) const
{
    return endAt(cursorValues(doc));
}

Query Query::endBeforeDocument(const DocumentSnapshot& doc) const
{
    return endBefore(cursorValues(doc));
}

QCoro::Task<QuerySnapshot> Query::get(Source source) const
{
    return m_store->runQuery(m_spec, source);
}

QCoro::Task<qint64> Query::count() const
{
    return m_store->runCount(m_spec);
}

Stream<QuerySnapshot> Query::snapshots(bool includeMetadataChanges) const
{
    return m_store->watchQuery(m_spec, includeMetadataChanges);
}

// CollectionReference ---------------------------------------------------------

CollectionReference::CollectionReference(std::shared_ptr<DocumentStore> store, QString path)
    : Query(std::move(store), QuerySpec{std::move(path), {}, {}, {}, false, {}, {}})
{
}

QString CollectionReference::id() const
{
    return lastSegment(path());
}

DocumentReference CollectionReference::doc(const QString& id) const
{
    // This method is not a coroutine, so the exception leaves the call itself, before a task or
    // reference exists.
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        throw FirestoreException(QStringLiteral("invalid-argument"), QStringLiteral("Identifiant de document invalide."));
    return DocumentReference(m_store, path() + QLatin1Char('/') + id);
}

// Only builds the reference; nothing is written. Generated ids hold letters and digits alone, so
// the checks of doc() are not needed.
DocumentReference CollectionReference::newDoc() const
{
    return DocumentReference(m_store, path() + QLatin1Char('/') + generateId());
}

QCoro::Task<DocumentReference> CollectionReference::add(QVariantMap data) const
{
    const DocumentReference ref = newDoc();
    // The reference is returned only once the commit completes, and a failed commit throws here
    // instead. A caller that needs the id sooner can take newDoc() and call set() itself.
    co_await ref.set(std::move(data));
    co_return ref;
}

// DocumentReference -----------------------------------------------------------

DocumentReference::DocumentReference(std::shared_ptr<DocumentStore> store, QString path)
    : m_store(std::move(store)), m_path(std::move(path))
{
}

QString DocumentReference::id() const
{
    return lastSegment(m_path);
}

CollectionReference DocumentReference::parent() const
{
    return CollectionReference(m_store, parentPath(m_path));
}

CollectionReference DocumentReference::collection(const QString& id) const
{
    return CollectionReference(m_store, m_path + QLatin1Char('/') + id);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get(Source source) const
{
    return m_store->getDocument(m_path, source);
}

// Sends a list of one write with no precondition, so it applies whether or not the document
// exists. remove() does likewise.
QCoro::Task<void> DocumentReference::set(QVariantMap data, bool merge) const
{
    return m_store->commit({Write{merge ? WriteKind::Merge : WriteKind::Set, m_path, std::move(data)}});
}

QCoro::Task<void> DocumentReference::update(QVariantMap fields) const
{
    return m_store->commit({Write{WriteKind::Update, m_path, std::move(fields)}});
}

QCoro::Task<void> DocumentReference::remove() const
{
    return m_store->commit({Write{WriteKind::Delete, m_path, {}}});
}

Stream<DocumentSnapshot> DocumentReference::snapshots(bool includeMetadataChanges) const
{
    return m_store->watchDocument(m_path, includeMetadataChanges);
}

// WriteBatch --------------------------------------------------------------------

WriteBatch& WriteBatch::set(const DocumentReference& ref, const QVariantMap& data, bool merge)
{
    m_writes.append({merge ? WriteKind::Merge : WriteKind::Set, ref.path(), data});
    return *this;
}

WriteBatch& WriteBatch::update(const DocumentReference& ref, const QVariantMap& fields)
{
    m_writes.append({WriteKind::Update, ref.path(), fields});
    return *this;
}

WriteBatch& WriteBatch::remove(const DocumentReference& ref)
{
    m_writes.append({WriteKind::Delete, ref.path(), {}});
    return *this;
}

WriteBatch& WriteBatch::create(const DocumentReference& ref, const QVariantMap& data)
{
    // Differs from set() only by the precondition, which makes the whole batch depend on the
    // document being absent.
    m_writes.append({WriteKind::Set, ref.path(), data, Precondition::Missing});
    return *this;
}

WriteBatch& WriteBatch::removeExisting(const DocumentReference& ref)
{
    m_writes.append({WriteKind::Delete, ref.path(), {}, Precondition::Exists});
    return *this;
}

QCoro::Task<void> WriteBatch::commit()
{
    if (m_committed)
        throw FirestoreException(QStringLiteral("failed-precondition"), QStringLiteral("Ce lot a déjà été envoyé."));
    // Tested before the batch is marked as sent, so an oversized batch keeps its writes and stays
    // unsent. Exactly 500 writes pass, 501 are refused.
    if (m_writes.size() > kMaxBatchWrites)
        throw FirestoreException(QStringLiteral("invalid-argument"),
                                 QStringLiteral("Un lot ne peut pas dépasser %1 écritures.").arg(kMaxBatchWrites));
    // Set before the wait, so a second commit() is refused even while the first is still pending,
    // and also after it has failed. A retry needs a new batch.
    m_committed = true;
    QList<Write> writes = std::move(m_writes);
    m_writes.clear();
    co_await m_store->commit(std::move(writes));
}

// Transactions ----------------------------------------------------------------

QCoro::Task<DocumentSnapshot> Transaction::get(const DocumentReference& ref)
{
    // Queued writes are not visible to reads, and the first one closes the reading phase for this
    // attempt.
    if (!m_writes.isEmpty())
        throw FirestoreException(QStringLiteral("invalid-argument"),
                                 QStringLiteral("Une transaction lit tous ses documents avant d'écrire."));
    co_return co_await m_attempt.read(ref.path());
}

Transaction& Transaction::set(const DocumentReference& ref, const QVariantMap& data, bool merge)
{
    m_writes.append({merge ? WriteKind::Merge : WriteKind::Set, ref.path(), data});
    return *this;
}

Transaction& Transaction::update(const DocumentReference& ref, const QVariantMap& fields)
{
    m_writes.append({WriteKind::Update, ref.path(), fields});
    return *this;
}

Transaction& Transaction::remove(const DocumentReference& ref)
{
    m_writes.append({WriteKind::Delete, ref.path(), {}});
    return *this;
}

namespace {

// An exception_ptr can only be inspected by rethrowing it. It must not be null, which the caller
// ensures by testing it first.
bool metContention(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FirestoreException& e) {
        return e.code() == u"aborted";
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<void> DocumentStore::runTransaction(std::function<QCoro::Task<void>(Transaction&)> body)
{
    const auto self = shared_from_this(); // the store may be released by the body's caller meanwhile
    for (int attempt = 1;; ++attempt) {
        // Each pass opens a new attempt with a new handle, so writes queued by a failed pass are
        // dropped. This call is outside the try blocks: its failure ends the transaction without a
        // retry.
        std::unique_ptr<TransactionAttempt> tx = co_await self->beginTransaction();
        Transaction handle(*tx);
        std::exception_ptr failure;
        try {
            co_await body(handle);
        } catch (...) {
            // co_await is not allowed inside a catch handler, so the exception is kept and the
            // rollback awaited after the block.
            failure = std::current_exception();
        }
        if (failure) {
            co_await tx->rollback();
            // A read may meet contention too (the server gave up its lock):
            // that attempt is retried as a refused commit would be.
            if (!metContention(failure) || attempt >= kMaxTransactionAttempts)
                std::rethrow_exception(failure);
            continue;
        }
        try {
            co_await tx->commit(handle.writes());
            co_return;
        } catch (const FirestoreException& e) {
            // Other exception types are not caught here and leave the loop directly. Falling out
            // of this handler is what starts the next attempt.
            if (e.code() != u"aborted" || attempt >= kMaxTransactionAttempts)
                throw;
        }
    }
}

} // namespace zerya::cloud
