#include "platform/cloud/local/document_server.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/value_codec.h"

#include <QHash>

namespace zerya::cloud::local {

namespace {

// Every scalar field path of a document, nested maps included.
void indexEntries(const QVariantMap& data, const QString& prefix, QList<QPair<QString, QByteArray>>& out)
{
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QString path = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        out.append({path, indexKey(it.value())});
        if (it.value().typeId() == QMetaType::QVariantMap)
            indexEntries(it.value().toMap(), path, out);
    }
}

const Filter* equalityFilter(const QuerySpec& spec)
{
    for (const Filter& f : spec.filters) {
        if (f.op == FilterOp::Equal && f.field != kDocumentIdField)
            return &f;
    }
    return nullptr;
}

} // namespace

DocumentServer::DocumentServer(sqlite::Database& db) : m_db(db)
{
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS documents ("
        "  path TEXT PRIMARY KEY, parent TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL,"
        "  created INTEGER NOT NULL, updated INTEGER NOT NULL) WITHOUT ROWID;"
        "CREATE INDEX IF NOT EXISTS documents_parent ON documents (parent, path);"
        "CREATE TABLE IF NOT EXISTS document_fields ("
        "  parent TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL, doc TEXT NOT NULL,"
        "  PRIMARY KEY (parent, field, key, doc)) WITHOUT ROWID;"
        "CREATE INDEX IF NOT EXISTS document_fields_doc ON document_fields (doc);"
        "CREATE TABLE IF NOT EXISTS document_marks (name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"));
}

std::optional<QVariantMap> DocumentServer::get(const QString& path)
{
    auto& select = m_db.cached(QStringLiteral("SELECT data FROM documents WHERE path = ?"));
    select.bindText(1, path);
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
    if (first.field != kDocumentIdField) {
        // Walk the index of the first ordered field, from the start cursor.
        QString sql = QStringLiteral(
            "SELECT d.path, d.data, f.key FROM document_fields f JOIN documents d ON d.path = f.doc "
            "WHERE f.parent = ?1 AND f.field = ?2");
        const bool seek = spec.start && !spec.start->values.isEmpty();
        if (seek)
            sql += first.descending ? QStringLiteral(" AND f.key <= ?3") : QStringLiteral(" AND f.key >= ?3");
        sql += first.descending ? QStringLiteral(" ORDER BY f.key DESC, f.doc DESC")
                                : QStringLiteral(" ORDER BY f.key ASC, f.doc ASC");
        auto& rows = m_db.cached(sql);
        rows.bindText(1, spec.collectionPath).bindText(2, first.field);
        if (seek)
            rows.bindBlob(3, indexKey(spec.start->values.first()));
        gather(rows, spec, orders, true, candidates);
    } else if (const Filter* eq = equalityFilter(spec)) {
        // Documents ordered by name holding the wanted value.
        auto& rows = m_db.cached(
            first.descending
                ? QStringLiteral("SELECT d.path, d.data, f.key FROM document_fields f JOIN documents d ON d.path = f.doc "
                                 "WHERE f.parent = ?1 AND f.field = ?2 AND f.key = ?3 ORDER BY f.doc DESC")
                : QStringLiteral("SELECT d.path, d.data, f.key FROM document_fields f JOIN documents d ON d.path = f.doc "
                                 "WHERE f.parent = ?1 AND f.field = ?2 AND f.key = ?3 ORDER BY f.doc ASC"));
        rows.bindText(1, spec.collectionPath).bindText(2, eq->field).bindBlob(3, indexKey(eq->value));
        gather(rows, spec, orders, false, candidates);
    } else {
        auto& rows = m_db.cached(first.descending
                                     ? QStringLiteral("SELECT path, data, NULL FROM documents WHERE parent = ?1 "
                                                      "ORDER BY path DESC")
                                     : QStringLiteral("SELECT path, data, NULL FROM documents WHERE parent = ?1 "
                                                      "ORDER BY path ASC"));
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

void DocumentServer::store(const QString& path, const std::optional<QVariantMap>& data)
{
    auto& dropFields = m_db.cached(QStringLiteral("DELETE FROM document_fields WHERE doc = ?"));
    dropFields.bindText(1, path).exec();
    if (!data) {
        auto& drop = m_db.cached(QStringLiteral("DELETE FROM documents WHERE path = ?"));
        drop.bindText(1, path).exec();
        return;
    }
    const QString parent = parentPath(path);
    const qint64 now = zerya::now().toMSecsSinceEpoch();
    auto& upsert = m_db.cached(QStringLiteral(
        "INSERT INTO documents (path, parent, id, data, created, updated) VALUES (?1, ?2, ?3, ?4, ?5, ?5) "
        "ON CONFLICT (path) DO UPDATE SET data = excluded.data, updated = excluded.updated"));
    upsert.bindText(1, path).bindText(2, parent).bindText(3, lastSegment(path)).bindBlob(4, encodeDocument(*data));
    upsert.bindInt(5, now).exec();

    QList<QPair<QString, QByteArray>> entries;
    indexEntries(*data, {}, entries);
    auto& insert = m_db.cached(
        QStringLiteral("INSERT OR REPLACE INTO document_fields (parent, field, key, doc) VALUES (?, ?, ?, ?)"));
    for (const auto& [field, key] : entries) {
        insert.bindText(1, parent).bindText(2, field).bindBlob(3, key).bindText(4, path);
        insert.exec();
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

namespace {

const QString kDocumentServerGeneration = QStringLiteral("generation");

QString documentServerReaderKey(const QString& reader)
{
    return QStringLiteral("seen.") + reader;
}

} // namespace

qint64 DocumentServer::generation()
{
    return readerMark({}).value_or(0);
}

std::optional<qint64> DocumentServer::readerMark(const QString& reader)
{
    auto& select = m_db.cached(QStringLiteral("SELECT value FROM document_marks WHERE name = ?"));
    select.bindText(1, reader.isEmpty() ? kDocumentServerGeneration : documentServerReaderKey(reader));
    std::optional<qint64> value;
    if (select.step())
        value = select.columnInt(0);
    select.reset();
    return value;
}

void DocumentServer::setReaderMark(const QString& reader, qint64 generation)
{
    auto& upsert = m_db.cached(QStringLiteral("INSERT OR REPLACE INTO document_marks (name, value) VALUES (?, ?)"));
    upsert.bindText(1, documentServerReaderKey(reader)).bindInt(2, generation).exec();
}

QList<StoredDoc> DocumentServer::page(const QString& collectionPath, const QString& afterPath, int limit)
{
    auto& rows = m_db.cached(
        QStringLiteral("SELECT path, data FROM documents WHERE parent = ?1 AND path > ?2 ORDER BY path LIMIT ?3"));
    rows.bindText(1, collectionPath).bindText(2, afterPath).bindInt(3, limit);
    QList<StoredDoc> out;
    while (rows.step()) {
        const QString path = rows.columnText(0);
        out.append(StoredDoc{path, lastSegment(path), decodeDocument(rows.columnBlob(1))});
    }
    rows.reset();
    return out;
}

QStringList DocumentServer::apply(const QList<Write>& writes, const WriteCheck& check, const QString& reader)
{
    const QDateTime serverTime = zerya::now();
    // Apply in order over what the batch has already written.
    QHash<QString, std::optional<QVariantMap>> result;
    QHash<QString, std::optional<QVariantMap>> before;
    QStringList order;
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
    sqlite::Transaction tx(m_db);
    for (const QString& path : order)
        store(path, result.value(path));
    if (!order.isEmpty()) {
        auto& bump = m_db.cached(QStringLiteral(
            "INSERT INTO document_marks (name, value) VALUES (?1, 1) ON CONFLICT (name) DO UPDATE SET value = value + 1"));
        bump.bindText(1, kDocumentServerGeneration).exec();
        if (!reader.isEmpty())
            setReaderMark(reader, generation());
    }
    tx.commit();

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
