#include "platform/cloud/local/document_server.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/value_codec.h"

#include <QHash>
#include <QScopeGuard>

namespace zerya::cloud::local {

namespace {

const Filter* equalityFilter(const QuerySpec& spec)
{
    for (const Filter& f : spec.filters) {
        if (f.op == FilterOp::Equal && f.field != kDocumentIdField)
            return &f;
    }
    return nullptr;
}

const QString kDocumentServerGeneration = QStringLiteral("generation");
// Bumped whenever a collection gains an indexed field.
const QString kDocumentServerIndexes = QStringLiteral("indexes");
// 2: only the fields queries order or filter on are indexed (1 indexed them all).
// 3: documents found by collection and name, bodies in the order of their
// creation; index entries name the document by its name.
const QString kDocumentServerLayout = QStringLiteral("layout");
constexpr qint64 kDocumentServerLayoutVersion = 3;
// Collections whose index set is kept in memory at once.
constexpr qsizetype kDocumentServerIndexedCached = 20000;

QString documentServerReaderKey(const QString& reader)
{
    return QStringLiteral("seen.") + reader;
}

// The key of each indexed field a document holds.
QHash<QString, QByteArray> documentServerKeys(const QString& path, const std::optional<QVariantMap>& data,
                                             const QStringList& fields)
{
    QHash<QString, QByteArray> keys;
    if (!data || fields.isEmpty())
        return keys;
    const StoredDoc doc{path, lastSegment(path), *data};
    for (const QString& field : fields) {
        bool found = false;
        const QVariant value = documentValue(doc, field, &found);
        if (found)
            keys.insert(field, indexKey(value));
    }
    return keys;
}

// A document is found by its collection and its name: one index finds it
// and lists its collection in the order of the paths. The bodies follow
// one another in the order they were created, so that the new documents of
// a commit share the last pages instead of each splitting a page of its own.
const QString kDocumentServerTables = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS documents ("
    "  parent TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL,"
    "  created INTEGER NOT NULL, updated INTEGER NOT NULL, UNIQUE (parent, id));"
    "CREATE TABLE IF NOT EXISTS document_indexes ("
    "  parent TEXT NOT NULL, field TEXT NOT NULL, PRIMARY KEY (parent, field)) WITHOUT ROWID;");

} // namespace

DocumentServer::DocumentServer(sqlite::Database& db) : m_db(db)
{
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS document_marks (name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"));
    if (mark(kDocumentServerLayout) == kDocumentServerLayoutVersion) {
        m_db.exec(kDocumentServerTables);
        return;
    }
    sqlite::Transaction tx(m_db);
    if (mark(kDocumentServerLayout) == kDocumentServerLayoutVersion) { // another program's, meanwhile
        tx.commit();
        m_db.exec(kDocumentServerTables);
        return;
    }
    // An earlier layout kept documents by path, with a second tree listing
    // collections: they move over in the order of the new tree.
    sqlite::Statement former =
        m_db.prepare(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('documents') WHERE name = 'path'"));
    const bool byPath = former.step() && former.columnInt(0) > 0;
    former = {};
    if (byPath) {
        m_db.exec(QStringLiteral(
            "DROP INDEX IF EXISTS documents_parent;"
            "ALTER TABLE documents RENAME TO documents_by_path;"));
        m_db.exec(kDocumentServerTables);
        m_db.exec(QStringLiteral(
            "INSERT INTO documents (parent, id, data, created, updated)"
            "  SELECT parent, id, data, created, updated FROM documents_by_path ORDER BY parent, id;"
            "DROP TABLE documents_by_path;"));
    } else {
        m_db.exec(kDocumentServerTables);
    }
    // The index entries of an earlier layout go (one indexed every field of
    // every document, another named documents by path): each collection's
    // are built again on its first query.
    m_db.exec(QStringLiteral(
        "DROP INDEX IF EXISTS document_fields_doc;"
        "DROP TABLE IF EXISTS document_fields;"
        "DELETE FROM document_indexes;"
        "CREATE TABLE document_fields ("
        "  parent TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL, doc TEXT NOT NULL,"
        "  PRIMARY KEY (parent, field, key, doc)) WITHOUT ROWID;"));
    setMark(kDocumentServerLayout, kDocumentServerLayoutVersion);
    setMark(kDocumentServerIndexes, mark(kDocumentServerIndexes).value_or(0) + 1);
    tx.commit();
}

std::optional<qint64> DocumentServer::mark(const QString& name)
{
    auto& select = m_db.cached(QStringLiteral("SELECT value FROM document_marks WHERE name = ?"));
    select.bindText(1, name);
    std::optional<qint64> value;
    if (select.step())
        value = select.columnInt(0);
    select.reset();
    return value;
}

void DocumentServer::setMark(const QString& name, qint64 value)
{
    auto& upsert = m_db.cached(QStringLiteral("INSERT OR REPLACE INTO document_marks (name, value) VALUES (?, ?)"));
    upsert.bindText(1, name).bindInt(2, value).exec();
}

void DocumentServer::syncIndexes()
{
    const qint64 version = mark(kDocumentServerIndexes).value_or(0);
    if (version != m_indexesVersion || m_indexed.size() > kDocumentServerIndexedCached) {
        m_indexed.clear();
        m_indexesVersion = version;
    }
}

QStringList DocumentServer::indexedFields(const QString& collectionPath)
{
    const auto it = m_indexed.constFind(collectionPath);
    if (it != m_indexed.constEnd())
        return *it;
    auto& select = m_db.cached(QStringLiteral("SELECT field FROM document_indexes WHERE parent = ?"));
    select.bindText(1, collectionPath);
    QStringList fields;
    while (select.step())
        fields.append(select.columnText(0));
    select.reset();
    m_indexed.insert(collectionPath, fields);
    return fields;
}

void DocumentServer::ensureIndexed(const QString& collectionPath, const QString& field)
{
    syncIndexes();
    if (indexedFields(collectionPath).contains(field))
        return;
    // Inside a commit (a rule's read) the entries go with it, or with its
    // rollback, which forgets the index set kept here.
    std::optional<sqlite::Transaction> tx;
    if (!m_db.inTransaction()) {
        tx.emplace(m_db);
        syncIndexes(); // another program may have built it meanwhile
        if (indexedFields(collectionPath).contains(field))
            return;
    }
    auto& rows = m_db.cached(QStringLiteral("SELECT id, data FROM documents WHERE parent = ?"));
    auto& insert = m_db.cached(
        QStringLiteral("INSERT OR REPLACE INTO document_fields (parent, field, key, doc) VALUES (?, ?, ?, ?)"));
    rows.bindText(1, collectionPath);
    const QStringList one{field};
    while (rows.step()) {
        const QString id = rows.columnText(0);
        const QHash<QString, QByteArray> keys =
            documentServerKeys(collectionPath + u'/' + id, decodeDocument(rows.columnBlob(1)), one);
        if (keys.isEmpty())
            continue;
        insert.bindText(1, collectionPath).bindText(2, field).bindBlob(3, keys.value(field)).bindText(4, id);
        insert.exec();
    }
    rows.reset();
    auto& add = m_db.cached(QStringLiteral("INSERT OR IGNORE INTO document_indexes (parent, field) VALUES (?, ?)"));
    add.bindText(1, collectionPath).bindText(2, field).exec();
    m_indexesVersion = mark(kDocumentServerIndexes).value_or(0) + 1;
    setMark(kDocumentServerIndexes, m_indexesVersion);
    if (tx)
        tx->commit();
    m_indexed[collectionPath].append(field);
}

std::optional<QVariantMap> DocumentServer::get(const QString& path)
{
    auto& select = m_db.cached(QStringLiteral("SELECT data FROM documents WHERE parent = ?1 AND id = ?2"));
    select.bindText(1, parentPath(path)).bindText(2, lastSegment(path));
    if (!select.step())
        return std::nullopt;
    QVariantMap data = decodeDocument(select.columnBlob(0));
    select.reset();
    return data;
}

void DocumentServer::gather(sqlite::Statement& rows, const QuerySpec& spec, const QList<Ordering>& orders,
                            bool tiesOnKey, QList<StoredDoc>& out)
{
    // Rows come in the order of the first ordering. Once the limit is met,
    // only rows tied with the last kept key can still belong to the result.
    const int limit = spec.limit.value_or(-1);
    QByteArray boundaryKey;
    bool full = false;
    while (rows.step()) {
        const QString path = rows.columnText(0);
        if (full) {
            if (!tiesOnKey || rows.columnBlob(2) != boundaryKey)
                break;
        }
        StoredDoc doc{path, lastSegment(path), decodeDocument(rows.columnBlob(1))};
        if (!hasOrderedFields(doc, orders) || !matchesFilters(doc, spec.filters) || !withinCursors(doc, spec, orders))
            continue;
        out.append(std::move(doc));
        if (limit >= 0 && out.size() >= limit && !full) {
            full = true;
            if (tiesOnKey)
                boundaryKey = rows.columnBlob(2);
        }
    }
    rows.reset();
}

QList<StoredDoc> DocumentServer::query(const QuerySpec& input)
{
    validateQuery(input);
    if (input.limitToLast) {
        QList<StoredDoc> docs = query(reversedForLimitToLast(input));
        std::reverse(docs.begin(), docs.end());
        return docs;
    }
    const QuerySpec& spec = input;
    const QList<Ordering> orders = effectiveOrders(spec);
    if (spec.limit && *spec.limit == 0)
        return {};

    QList<StoredDoc> candidates;
    const Ordering& first = orders.first();
    const Filter* eq = equalityFilter(spec);
    // The bounds an ordered field's filters and the start cursor set on its
    // index. They hold equal keys too: the filters then decide exactly
    // (numbers share keys with their nearest doubles).
    std::optional<QByteArray> low;
    std::optional<QByteArray> high;
    bool byOrder = first.field != kDocumentIdField;
    if (byOrder) {
        ensureIndexed(spec.collectionPath, first.field);
        const auto atLeast = [&low](const QByteArray& key) {
            if (!low || *low < key)
                low = key;
        };
        const auto atMost = [&high](const QByteArray& key) {
            if (!high || key < *high)
                high = key;
        };
        for (const Filter& f : spec.filters) {
            if (f.field != first.field)
                continue;
            if (f.op == FilterOp::Greater || f.op == FilterOp::GreaterOrEqual || f.op == FilterOp::Equal)
                atLeast(indexKey(f.value));
            if (f.op == FilterOp::Less || f.op == FilterOp::LessOrEqual || f.op == FilterOp::Equal)
                atMost(indexKey(f.value));
        }
        if (spec.start && !spec.start->values.isEmpty()) {
            const QByteArray key = indexKey(spec.start->values.first());
            first.descending ? atMost(key) : atLeast(key);
        }
        // Without a limit every match is read anyway: from the narrower of
        // the two indexes, the ordered field's range or the equality's value
        // (one worker's month among every worker's), then put in order.
        if (eq && eq->field != first.field && !spec.limit) {
            ensureIndexed(spec.collectionPath, eq->field);
            auto& equal = m_db.cached(QStringLiteral(
                "SELECT COUNT(*) FROM document_fields WHERE parent = ?1 AND field = ?2 AND key = ?3"));
            equal.bindText(1, spec.collectionPath).bindText(2, eq->field).bindBlob(3, indexKey(eq->value));
            equal.step();
            const qint64 equalCount = equal.columnInt(0);
            equal.reset();
            // Counted no further than the equality's count: past it, the order wins anyway.
            QString sql = QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM document_fields WHERE parent = ?1 AND field = ?2");
            if (low)
                sql += QStringLiteral(" AND key >= ?3");
            if (high)
                sql += QStringLiteral(" AND key <= ?4");
            sql += QStringLiteral(" LIMIT ?5)");
            auto& range = m_db.cached(sql);
            range.bindText(1, spec.collectionPath).bindText(2, first.field);
            if (low)
                range.bindBlob(3, *low);
            if (high)
                range.bindBlob(4, *high);
            range.bindInt(5, equalCount + 1);
            range.step();
            const qint64 rangeCount = range.columnInt(0);
            range.reset();
            byOrder = rangeCount <= equalCount;
        }
    }
    if (byOrder) {
        QString sql = QStringLiteral(
            "SELECT f.parent || '/' || f.doc, d.data, f.key FROM document_fields f "
            "JOIN documents d ON d.parent = f.parent AND d.id = f.doc WHERE f.parent = ?1 AND f.field = ?2");
        if (low)
            sql += QStringLiteral(" AND f.key >= ?3");
        if (high)
            sql += QStringLiteral(" AND f.key <= ?4");
        sql += first.descending ? QStringLiteral(" ORDER BY f.key DESC, f.doc DESC")
                                : QStringLiteral(" ORDER BY f.key ASC, f.doc ASC");
        auto& rows = m_db.cached(sql);
        rows.bindText(1, spec.collectionPath).bindText(2, first.field);
        if (low)
            rows.bindBlob(3, *low);
        if (high)
            rows.bindBlob(4, *high);
        gather(rows, spec, orders, true, candidates);
    } else if (eq) {
        ensureIndexed(spec.collectionPath, eq->field);
        // Documents holding the wanted value, by name (their order when the
        // query's is by name; else finishQuery puts them in order).
        auto& rows = m_db.cached(
            first.descending
                ? QStringLiteral("SELECT f.parent || '/' || f.doc, d.data, f.key FROM document_fields f "
                                 "JOIN documents d ON d.parent = f.parent AND d.id = f.doc "
                                 "WHERE f.parent = ?1 AND f.field = ?2 AND f.key = ?3 ORDER BY f.doc DESC")
                : QStringLiteral("SELECT f.parent || '/' || f.doc, d.data, f.key FROM document_fields f "
                                 "JOIN documents d ON d.parent = f.parent AND d.id = f.doc "
                                 "WHERE f.parent = ?1 AND f.field = ?2 AND f.key = ?3 ORDER BY f.doc ASC"));
        rows.bindText(1, spec.collectionPath).bindText(2, eq->field).bindBlob(3, indexKey(eq->value));
        gather(rows, spec, orders, false, candidates);
    } else {
        auto& rows = m_db.cached(first.descending
                                     ? QStringLiteral("SELECT parent || '/' || id, data, NULL FROM documents "
                                                      "WHERE parent = ?1 ORDER BY id DESC")
                                     : QStringLiteral("SELECT parent || '/' || id, data, NULL FROM documents "
                                                      "WHERE parent = ?1 ORDER BY id ASC"));
        rows.bindText(1, spec.collectionPath);
        gather(rows, spec, orders, false, candidates);
    }
    return finishQuery(std::move(candidates), spec);
}

qint64 DocumentServer::count(const QuerySpec& spec)
{
    validateQuery(spec);
    if (spec.filters.isEmpty() && spec.orders.isEmpty() && !spec.start && !spec.end && !spec.limit) {
        auto& select = m_db.cached(QStringLiteral("SELECT COUNT(*) FROM documents WHERE parent = ?"));
        select.bindText(1, spec.collectionPath);
        select.step();
        const qint64 n = select.columnInt(0);
        select.reset();
        return n;
    }
    return query(spec).size();
}

void DocumentServer::store(const QString& path, const std::optional<QVariantMap>& before,
                           const std::optional<QVariantMap>& after)
{
    const QString parent = parentPath(path);
    const QString id = lastSegment(path);
    if (!after) {
        if (!before)
            return;
        auto& drop = m_db.cached(QStringLiteral("DELETE FROM documents WHERE parent = ?1 AND id = ?2"));
        drop.bindText(1, parent).bindText(2, id).exec();
    } else {
        const QByteArray data = encodeDocument(*after);
        // Written again unchanged (the same values, of the same types): its
        // pages stay as they are.
        if (before && encodeDocument(*before) == data)
            return;
        const qint64 now = zerya::now().toMSecsSinceEpoch();
        auto& upsert = m_db.cached(QStringLiteral(
            "INSERT INTO documents (parent, id, data, created, updated) VALUES (?1, ?2, ?3, ?4, ?4) "
            "ON CONFLICT (parent, id) DO UPDATE SET data = excluded.data, updated = excluded.updated"));
        upsert.bindText(1, parent).bindText(2, id).bindBlob(3, data).bindInt(4, now).exec();
    }

    // Only the entries whose key changes are written.
    const QStringList fields = indexedFields(parent);
    if (fields.isEmpty())
        return;
    const QHash<QString, QByteArray> was = documentServerKeys(path, before, fields);
    const QHash<QString, QByteArray> is = documentServerKeys(path, after, fields);
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        const auto now = is.constFind(it.key());
        if (now != is.cend() && *now == *it)
            continue;
        auto& remove = m_db.cached(
            QStringLiteral("DELETE FROM document_fields WHERE parent = ? AND field = ? AND key = ? AND doc = ?"));
        remove.bindText(1, parent).bindText(2, it.key()).bindBlob(3, *it).bindText(4, id).exec();
    }
    for (auto it = is.cbegin(); it != is.cend(); ++it) {
        const auto then = was.constFind(it.key());
        if (then != was.cend() && *then == *it)
            continue;
        auto& insert = m_db.cached(
            QStringLiteral("INSERT OR REPLACE INTO document_fields (parent, field, key, doc) VALUES (?, ?, ?, ?)"));
        insert.bindText(1, parent).bindText(2, it.key()).bindBlob(3, *it).bindText(4, id).exec();
    }
}

QStringList DocumentServer::commit(const QList<Write>& writes)
{
    return commit(writes, {});
}

QStringList DocumentServer::commit(const QList<Write>& writes, const WriteCheck& check)
{
    validateWrites(writes);
    return apply(writes, check, {});
}

QStringList DocumentServer::commitUnbounded(const QList<Write>& writes, const QString& reader)
{
    validateWrites(writes, 0);
    return apply(writes, {}, reader);
}

qint64 DocumentServer::generation()
{
    return readerMark({}).value_or(0);
}

std::optional<qint64> DocumentServer::readerMark(const QString& reader)
{
    return mark(reader.isEmpty() ? kDocumentServerGeneration : documentServerReaderKey(reader));
}

void DocumentServer::setReaderMark(const QString& reader, qint64 generation)
{
    setMark(documentServerReaderKey(reader), generation);
}

QList<StoredDoc> DocumentServer::page(const QString& collectionPath, const QString& afterPath, int limit)
{
    QList<StoredDoc> out;
    out.reserve(std::min(limit, 1024));
    scan(collectionPath, afterPath, limit, [&out](const StoredDoc& doc) { out.append(doc); });
    return out;
}

int DocumentServer::scan(const QString& collectionPath, const QString& afterPath, int limit,
                         const std::function<void(const StoredDoc&)>& each)
{
    return scanEncoded(collectionPath, afterPath, limit, [&each](const QString& path, const QByteArray& encoded) {
        each(StoredDoc{path, lastSegment(path), decodeDocument(encoded)});
    });
}

int DocumentServer::scanEncoded(const QString& collectionPath, const QString& afterPath, int limit,
                                const std::function<void(const QString& path, const QByteArray& encoded)>& each)
{
    // Within a collection, paths sort as their names do.
    const QString prefix = collectionPath + u'/';
    QString afterId;
    if (afterPath.startsWith(prefix))
        afterId = afterPath.mid(prefix.size());
    else if (afterPath.toUtf8() > prefix.toUtf8()) // as SQLite orders texts
        return 0;
    auto& rows = m_db.cached(
        QStringLiteral("SELECT id, data FROM documents WHERE parent = ?1 AND id > ?2 ORDER BY id LIMIT ?3"));
    rows.bindText(1, collectionPath).bindText(2, afterId).bindInt(3, limit);
    // Left ready for the next read whatever `each` or a damaged document throws.
    const auto done = qScopeGuard([&rows] { rows.reset(); });
    int count = 0;
    while (rows.step()) {
        each(prefix + rows.columnText(0), rows.columnBlob(1));
        ++count;
    }
    return count;
}

QStringList DocumentServer::apply(const QList<Write>& writes, const WriteCheck& check, const QString& reader)
{
    const QDateTime serverTime = zerya::now();
    QHash<QString, std::optional<QVariantMap>> result;
    QHash<QString, std::optional<QVariantMap>> before;
    QStringList order;
    try {
        // The documents are read under the write lock: the index entries
        // dropped are those of the state replaced, whoever wrote it.
        sqlite::Transaction tx(m_db);
        syncIndexes();
        // Apply in order over what the batch has already written.
        for (const Write& w : writes) {
            std::optional<QVariantMap> current;
            if (result.contains(w.path)) {
                current = result.value(w.path);
            } else {
                current = get(w.path);
                order.append(w.path);
                before.insert(w.path, current);
            }
            result.insert(w.path, applyWrite(current, w, serverTime));
        }
        if (check) {
            for (const QString& path : order)
                check(path, before.value(path), result.value(path), serverTime);
        }
        for (const QString& path : order)
            store(path, before.value(path), result.value(path));
        if (!order.isEmpty()) {
            auto& bump = m_db.cached(
                QStringLiteral("INSERT INTO document_marks (name, value) VALUES (?1, 1) ON CONFLICT (name) DO "
                               "UPDATE SET value = value + 1"));
            bump.bindText(1, kDocumentServerGeneration).exec();
            if (!reader.isEmpty())
                setReaderMark(reader, generation());
        }
        tx.commit();
    } catch (...) {
        // An index a rule's read built inside the batch went with it.
        m_indexed.clear();
        m_indexesVersion = -1;
        throw;
    }

    if (order.isEmpty())
        return order;
    if (!m_written.isEmpty()) {
        QList<WrittenDoc> written;
        written.reserve(order.size());
        for (const QString& path : order)
            written.append(WrittenDoc{path, before.value(path), result.value(path)});
        m_written.notify(written);
    }
    m_committed.notify(order);
    return order;
}

Subscription DocumentServer::onCommit(std::function<void(const QStringList&)> callback)
{
    return m_committed.add(std::move(callback));
}

Subscription DocumentServer::onWritten(std::function<void(const QList<WrittenDoc>&)> callback)
{
    return m_written.add(std::move(callback));
}

} // namespace zerya::cloud::local
