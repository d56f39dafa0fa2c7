/*
 * Keeps documents, query results and unsent writes in an SQLite file, reached through a single
 * worker thread. DeviceCache is the face seen by callers: it queues jobs on that thread, either
 * waiting for them, letting them go, or sending the answer back later. DeviceCacheFile does the
 * work there and is not meant for any other thread. Because jobs run in the order they were
 * queued, a read sees the changes handed over before it. Document sizes and uses are tracked along
 * the way, so that eviction can choose the least recently used documents while sparing those named
 * by unsent writes.
 */
#include "platform/cloud/remote/device_cache.h"

#include "base/log.h"
#include "platform/binary/binary_io.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/value_codec.h"
#include "platform/paths/standard_paths.h"
#include "platform/sqlite/salvage.h"
#include "platform/sqlite/sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace zerya::cloud::remote {

namespace {

// Bumped when the tables change: an older or newer file is started afresh
// (it is only a cache; pending writes of an unknown format cannot be sent).
constexpr int kCacheFormat = 1;

// A document known to be missing has a row with present = 0 and no data, which differs from having
// no row. Positions in target_documents keep a result's order. AUTOINCREMENT keeps batch ids
// growing even after deletions, so sorting by id gives the order of enqueueing. pending_documents
// repeats the paths of each batch, so that eviction can test them without decoding the writes.
const QString kCacheSchema = QStringLiteral(R"sql(
CREATE TABLE IF NOT EXISTS documents (
    path TEXT PRIMARY KEY,
    parent TEXT NOT NULL,
    present INTEGER NOT NULL,
    data BLOB,
    update_time INTEGER,
    read_time INTEGER,
    bytes INTEGER NOT NULL,
    last_use INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS documents_by_parent ON documents (parent, present);
CREATE INDEX IF NOT EXISTS documents_by_use ON documents (last_use);
CREATE TABLE IF NOT EXISTS targets (
    key TEXT PRIMARY KEY,
    resume_token BLOB NOT NULL,
    read_time INTEGER
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS target_documents (
    target_key TEXT NOT NULL,
    position INTEGER NOT NULL,
    path TEXT NOT NULL,
    PRIMARY KEY (target_key, position)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS target_documents_by_path ON target_documents (path);
CREATE TABLE IF NOT EXISTS pending_batches (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    writes BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS pending_documents (
    batch_id INTEGER NOT NULL,
    path TEXT NOT NULL,
    PRIMARY KEY (batch_id, path)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS pending_documents_by_path ON pending_documents (path);
)sql");

// "users/u1" gives "users", and "users/u1/posts/p1" gives "users/u1/posts"; a path without a slash
// gives an empty string.
QString parentCollectionOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// An invalid time is stored as NULL, and timeFromColumn turns NULL back into an invalid time, so
// "unknown" survives the round trip.
QVariant timeColumn(const QDateTime& time)
{
    return time.isValid() ? QVariant(time.toMSecsSinceEpoch()) : QVariant();
}

QDateTime timeFromColumn(const sqlite::Statement& s, int column)
{
    return s.columnIsNull(column) ? QDateTime() : QDateTime::fromMSecsSinceEpoch(s.columnInt(column), Qt::UTC);
}

// Stored as numbers in the pending batches, which outlive the program.
static_assert(int(WriteKind::Set) == 0 && int(WriteKind::Merge) == 1 && int(WriteKind::Update) == 2
              && int(WriteKind::Delete) == 3);

static_assert(int(Precondition::None) == 0 && int(Precondition::Exists) == 1 && int(Precondition::Missing) == 2);

// Writes of a batch: count, then kind (its precondition in the high half of
// the byte, none in batches stored before there were any), path and data
// (placeholders kept).
QByteArray encodeBatchWrites(const QList<Write>& writes)
{
    binary::BinaryWriter w;
    w.size(quint64(writes.size()));
    for (const Write& write : writes) {
        // For example an Update (2) with Exists (1) is stored as 0x12. Each half holds four bits,
        // so neither enumeration can go past 15 in this format.
        w.byte(quint8(int(write.kind) | int(write.precondition) << 4));
        w.bytes(write.path.toUtf8());
        w.bytes(local::encodeWriteData(write.data));
    }
    return w.out;
}

// Reads what encodeBatchWrites wrote, in the same order. Two kinds of exception can leave it:
// BinaryFormatError for the frame, and FirestoreException from decodeWriteData for the data of a
// write. Callers must be ready for both.
QList<Write> decodeBatchWrites(const QByteArray& bytes)
{
    binary::BinaryReader r(bytes);
    const quint64 n = r.size();
    QList<Write> writes;
    writes.reserve(qsizetype(n));
    for (quint64 i = 0; i < n; ++i) {
        Write write;
        const quint8 kindByte = r.byte();
        const quint8 kind = kindByte & 0x0f;
        const quint8 precondition = kindByte >> 4;
        // Both halves are checked before the casts below: kinds go up to 3 and preconditions up to
        // 2, so 0x35 is refused on either count.
        if (kind > quint8(WriteKind::Delete) || precondition > quint8(Precondition::Missing))
            throw binary::BinaryFormatError("type d'écriture inconnu");
        write.kind = WriteKind(kind);
        write.precondition = Precondition(precondition);
        write.path = QString::fromUtf8(r.bytes());
        write.data = local::decodeWriteData(r.bytes());
        writes.append(std::move(write));
    }
    // Bytes after the last announced write mean that the count and the content disagree, so the
    // whole batch is refused.
    if (!r.atEnd())
        throw binary::BinaryFormatError("données en trop");
    return writes;
}

// Typed, unambiguous text of a value: 1, 1.0 and "1" differ.
QString keyText(const QString& text)
{
    // The text is written as a JSON array of one string and the brackets are cut off, leaving a
    // quoted, escaped string. A quote or bracket inside a field name therefore cannot pass for the
    // punctuation of a key.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Integer 1 gives i:1, the double 1.0 gives d:1 and the text gives s:"1". Lists, maps and
// placeholders are built from the keys of their parts. These texts end up in the targets table, so
// a change of form makes stored targets impossible to find.
QString keyOfValue(const QVariant& v)
{
    if (isFieldValue(v)) {
        const FieldValue f = v.value<FieldValue>();
        return QStringLiteral("fv%1(%2)").arg(int(f.kind)).arg(keyOfValue(f.operand));
    }
    switch (typeOrder(v)) {
    case 0:
        return QStringLiteral("null");
    case 1:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case 2:
        // Seventeen significant digits are enough to tell any two different finite doubles apart.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return QStringLiteral("d:") + QString::number(v.toDouble(), 'g', 17);
        return QStringLiteral("i:") + QString::number(v.toLongLong());
    case 3:
        return QStringLiteral("t:") + QString::number(v.toDateTime().toMSecsSinceEpoch());
    case 4:
        return QStringLiteral("s:") + keyText(v.toString());
    case 5:
        return QStringLiteral("b:") + QString::fromLatin1(v.toByteArray().toBase64());
    case 6:
        return QStringLiteral("r:") + keyText(v.value<DocumentPath>().path);
    case 7: {
        QStringList items;
        for (const QVariant& item : v.toList())
            items.append(keyOfValue(item));
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case 8: {
        const QVariantMap m = v.toMap();
        QStringList items;
        // QVariantMap iterates in key order, so two equal maps give the same text however they
        // were filled.
        for (auto it = m.begin(); it != m.end(); ++it)
            items.append(keyText(it.key()) + QLatin1Char(':') + keyOfValue(it.value()));
        return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    default:
        return QStringLiteral("?") + QString::fromLatin1(v.typeName());
    }
}

// The values keep their order, since each belongs to the ordering at the same position. The prefix
// separates a bound that includes its position from one that excludes it.
QString keyOfBound(const Bound& bound)
{
    QStringList values;
    for (const QVariant& v : bound.values)
        values.append(keyOfValue(v));
    return (bound.inclusive ? QStringLiteral("incl[") : QStringLiteral("excl[")) + values.join(QLatin1Char(','))
           + QLatin1Char(']');
}

// Names rather than numbers: keys stay the same if the enumeration grows.
QString operatorKey(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return QStringLiteral("==");
    case FilterOp::NotEqual:
        return QStringLiteral("!=");
    case FilterOp::Less:
        return QStringLiteral("<");
    case FilterOp::LessOrEqual:
        return QStringLiteral("<=");
    case FilterOp::Greater:
        return QStringLiteral(">");
    case FilterOp::GreaterOrEqual:
        return QStringLiteral(">=");
    case FilterOp::In:
        return QStringLiteral("in");
    case FilterOp::NotIn:
        return QStringLiteral("not-in");
    case FilterOp::ArrayContains:
        return QStringLiteral("array-contains");
    case FilterOp::ArrayContainsAny:
        return QStringLiteral("array-contains-any");
    }
    // Reached only by a value the switch does not name; its number keeps the key distinct.
    return QString::number(int(op));
}

// The commits made while it lives reach the disk before they return: for
// the pending writes, the only copy of what a person did offline. (The
// level cannot change inside a transaction: make it before.)
class DurableCommit {
public:
    // Must be declared before the Transaction it covers: locals are destroyed in reverse order, so
    // the transaction has ended by the time the level goes back to NORMAL.
    explicit DurableCommit(sqlite::Database& db) : m_db(db) { m_db.exec(QStringLiteral("PRAGMA synchronous = FULL")); }
    ~DurableCommit()
    {
        // An exception leaving a destructor would end the program. If the change fails, the
        // connection stays at FULL: later commits are slower but no less durable.
        try {
            m_db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        } catch (const sqlite::SqliteError&) {
        }
    }
    DurableCommit(const DurableCommit&) = delete;
    DurableCommit& operator=(const DurableCommit&) = delete;

private:
    sqlite::Database& m_db;
};

bool isStorageDamage(int code)
{
    // With extended result codes on, the low byte holds the primary code: 267, a form of
    // SQLITE_CORRUPT, gives 11.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A file worth replacing: damaged, or its content cannot be read back. A
// busy, locked or protected file is left to whoever holds it.
bool isUnreadableFile(int code)
{
    // An I/O error leads to replacement but not to salvage, since openFile salvages for
    // isStorageDamage alone. The notice then says that the waiting writes could not be read.
    return isStorageDamage(code) || (code & 0xff) == SQLITE_IOERR;
}

} // namespace

// Builds the text under which a query's result is stored, such as: query "posts" where("age" >=
// i:18) order("age" desc) limit 10. Two queries that differ in any part written here get separate
// entries.
QString targetKey(const QuerySpec& query)
{
    // Filters all apply together: their order does not change the result.
    QStringList filters;
    for (const Filter& f : query.filters)
        filters.append(keyText(f.field) + QLatin1Char(' ') + operatorKey(f.op) + QLatin1Char(' ')
                       + keyOfValue(f.value));
    std::sort(filters.begin(), filters.end());
    QStringList orders;
    // Unlike the filters, the orderings are not sorted: the first takes precedence over the next,
    // so another sequence is another query.
    for (const Ordering& o : query.orders)
        orders.append(keyText(o.field) + (o.descending ? QStringLiteral(" desc") : QStringLiteral(" asc")));
    QString key = QStringLiteral("query ") + keyText(query.collectionPath);
    key += QStringLiteral(" where(") + filters.join(QStringLiteral(" and ")) + QLatin1Char(')');
    key += QStringLiteral(" order(") + orders.join(QLatin1Char(',')) + QLatin1Char(')');
    if (query.start)
        key += QStringLiteral(" start ") + keyOfBound(*query.start);
    if (query.end)
        key += QStringLiteral(" end ") + keyOfBound(*query.end);
    // The first ten and the last ten are different results, hence two words. Without a limit,
    // limitToLast leaves no trace in the key.
    if (query.limit)
        key += (query.limitToLast ? QStringLiteral(" last ") : QStringLiteral(" limit "))
               + QString::number(*query.limit);
    return key;
}

// The leading word keeps a document's key apart from the key of a query on the same path.
QString targetKey(const QString& documentPath)
{
    return QStringLiteral("document ") + keyText(documentPath);
}

// The file itself, used on the cache's thread only.
class DeviceCacheFile {
public:
    static std::unique_ptr<DeviceCacheFile> open(const QString& file, qint64 maxBytes);
    ~DeviceCacheFile();

    std::optional<CachedDocument> document(const QString& path);
    QList<CachedDocument> documents(const QStringList& paths);
    QList<CachedDocument> collection(const QString& collectionPath);
    void putDocuments(const QList<CachedDocument>& documents);
    void forgetDocument(const QString& path);
    std::optional<CachedTarget> target(const QString& key);
    void putTarget(const QString& key, const CachedTarget& target);
    const QString& damageNotice() const;
    qint64 enqueue(const QList<Write>& writes);
    QList<PendingBatch> pendingBatches();
    void removeBatch(qint64 id);
    qint64 documentBytes() const;
    void collectGarbage();

private:
    DeviceCacheFile() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct DeviceCacheFile::Impl {
    std::unique_ptr<sqlite::Database> db;
    bool unknownFormat = false; // the last file opened was of another format
    // The pending batches a damaged file still gave; none when it was not read.
    std::optional<sqlite::SalvagedRows> rescued;
    // Stays empty unless a file was replaced; DeviceCache copies it once after opening.
    QString notice;
    qint64 maxBytes = kDeviceCacheBytes;
    // A counter rather than a clock: each use takes the next number, so the order of eviction does
    // not depend on the device's time.
    qint64 useSequence = 0;
    // Equals the sum of the bytes column. Methods that add, replace or delete document rows must
    // adjust it, or eviction starts too early or too late.
    qint64 totalBytes = 0;

    // Prepares a connection just opened, and throws SqliteError if the file cannot be used. The
    // checks come before the schema, so that a damaged file or one of another format is not
    // written to by the table creation.
    void configure(bool inMemory)
    {
        sqlite3_extended_result_codes(db->handle(), 1);
        if (!inMemory) {
            sqlite::Statement journal = db->prepare(QStringLiteral("PRAGMA journal_mode = WAL"));
            journal.step();
        }
        // Documents and query results come back from the server: their
        // commits skip the flush to disk. The pending writes do not (see
        // DurableCommit).
        db->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // Damage anywhere in the file shows here rather than in a later read.
        sqlite::Statement check = db->prepare(QStringLiteral("PRAGMA quick_check(1)"));
        // The check gives a single row, "ok", when it finds nothing. Other text is raised as
        // SQLITE_CORRUPT, which sends the file through salvage and replacement.
        if (!check.step() || check.columnText(0) != u"ok")
            throw sqlite::SqliteError(SQLITE_CORRUPT, QStringLiteral("quick_check: ") + check.columnText(0));
        check = {};
        sqlite::Statement version = db->prepare(QStringLiteral("PRAGMA user_version"));
        const qint64 format = version.step() ? version.columnInt(0) : 0;
        version = {};
        // SQLite gives 0 for a file whose version was never set, so a new file passes. Another
        // format is reported as SQLITE_NOTADB to get the file replaced, and unknownFormat stops
        // openFile from salvaging its batches.
        if (format != 0 && format != kCacheFormat) {
            unknownFormat = true;
            throw sqlite::SqliteError(SQLITE_NOTADB, QStringLiteral("format de cache %1 inconnu").arg(format));
        }
        // Tables and version number are committed together, so a file does not carry the number
        // without having the tables.
        sqlite::Transaction tx(*db);
        db->exec(kCacheSchema);
        db->exec(QStringLiteral("PRAGMA user_version = %1").arg(kCacheFormat));
        tx.commit();
        sqlite::Statement last = db->prepare(QStringLiteral("SELECT COALESCE(MAX(last_use), 0) FROM documents"));
        // Resumes above every stored use; starting again from 0 would make documents used now look
        // older than those of the previous session.
        useSequence = last.step() ? last.columnInt(0) : 0;
        last = {};
        // Counted once here, then kept up to date by every change.
        sqlite::Statement sum = db->prepare(QStringLiteral("SELECT COALESCE(SUM(bytes), 0) FROM documents"));
        totalBytes = sum.step() ? sum.columnInt(0) : 0;
    }

    // On failure the batches are salvaged first, while the connection is still open, then the
    // connection is closed and the error rethrown. The caller finds db empty, so the file can be
    // renamed, and what was saved in rescued.
    void openFile(const QString& file)
    {
        db = std::make_unique<sqlite::Database>(file);
        // Reset at each opening, because open may call this a second time for the replacement
        // file.
        unknownFormat = false;
        try {
            configure(false);
        } catch (const sqlite::SqliteError& e) {
            if (isStorageDamage(e.code())) {
                db->keepJournalOnClose(); // the journal stays with the damaged file
                // Batches of another format mean nothing to this program.
                if (!unknownFormat)
                    rescued = sqlite::salvageRows(*db, QStringLiteral("pending_batches"),
                                                  {QStringLiteral("id"), QStringLiteral("writes")});
            }
            db.reset();
            throw;
        }
    }

    // Into the new file, with their ids (the order they were made in).
    void restoreRescued()
    {
        if (!rescued || rescued->rows.isEmpty())
            return;
        // These batches may exist nowhere else once the old file is set aside, so they get the
        // same durable commit as in enqueue.
        DurableCommit durable(*db);
        sqlite::Transaction tx(*db);
        sqlite::Statement& s = db->cached(QStringLiteral("INSERT OR IGNORE INTO pending_batches (id, writes) VALUES (?, ?)"));
        sqlite::Statement& pin = db->cached(
            QStringLiteral("INSERT OR IGNORE INTO pending_documents (batch_id, path) VALUES (?, ?)"));
        // Columns are looked up by name, so the code does not depend on the order in which the
        // salvage returned them.
        const int idColumn = int(rescued->columns.indexOf(QStringLiteral("id")));
        const int writesColumn = int(rescued->columns.indexOf(QStringLiteral("writes")));
        for (const QVariantList& row : std::as_const(rescued->rows)) {
            const qint64 id = row.value(idColumn).toLongLong();
            const QByteArray writes = row.value(writesColumn).toByteArray();
            s.bindInt(1, id).bindBlob(2, writes).exec();
            s.reset();
            QList<Write> decoded;
            try {
                decoded = decodeBatchWrites(writes);
            } catch (const std::exception&) {
                continue; // dropped, and said, by the next reading of the queue
            }
            // The pins are rebuilt from the decoded writes, as only pending_batches was salvaged.
            // Without them, eviction could remove documents that a waiting write names.
            for (const Write& write : decoded) {
                pin.bindInt(1, id).bindText(2, write.path).exec();
                pin.reset();
            }
        }
        tx.commit();
    }

    // Reads mark their documents used in memory: written with the next
    // batch of puts, before an eviction or on closing, not once per read.
    QHash<QString, qint64> usedDocuments;
    QHash<QString, qint64> usedCollections;

    void touchDocument(const QString& path)
    {
        // A second read of the same path replaces its earlier number, so the table grows with
        // distinct paths and not with reads.
        usedDocuments.insert(path, ++useSequence);
        // Bounds the memory held by uses not yet written: past 2000 entries, documents and
        // collections together, they go to the file at once.
        if (usedDocuments.size() + usedCollections.size() > 2000)
            flushUses();
    }

    void touchCollection(const QString& collectionPath)
    {
        usedCollections.insert(collectionPath, ++useSequence);
        if (usedDocuments.size() + usedCollections.size() > 2000)
            flushUses();
    }

    void flushUses()
    {
        if (usedDocuments.isEmpty() && usedCollections.isEmpty())
            return;
        sqlite::Transaction tx(*db);
        writeUses();
        tx.commit();
    }

    // Inside the caller's transaction.
    void writeUses()
    {
        if (usedDocuments.isEmpty() && usedCollections.isEmpty())
            return;
        // In the order of use, so that each document keeps its latest.
        struct Use {
            qint64 sequence;
            const QString* name;
            bool collection;
        };
        // The entries point at keys inside the two hashes, which is valid because neither hash
        // changes until both are cleared at the end.
        std::vector<Use> uses;
        uses.reserve(size_t(usedDocuments.size() + usedCollections.size()));
        for (auto it = usedDocuments.cbegin(); it != usedDocuments.cend(); ++it)
            uses.push_back({it.value(), &it.key(), false});
        for (auto it = usedCollections.cbegin(); it != usedCollections.cend(); ++it)
            uses.push_back({it.value(), &it.key(), true});
        // If a collection was read at 5 and one of its documents at 7, the document is set to 5
        // and then 7. In the other order it would end at 5 and look older than it is.
        std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.sequence < b.sequence; });
        sqlite::Statement& one = db->cached(QStringLiteral("UPDATE documents SET last_use = ? WHERE path = ?"));
        // Restricted to present rows because DeviceCacheFile::collection returns no others: a
        // document known as missing was not used by that read.
        sqlite::Statement& children = db->cached(
            QStringLiteral("UPDATE documents SET last_use = ? WHERE parent = ? AND present = 1"));
        for (const Use& use : uses) {
            sqlite::Statement& s = use.collection ? children : one;
            s.bindInt(1, use.sequence).bindText(2, *use.name).exec();
            s.reset();
        }
        usedDocuments.clear();
        usedCollections.clear();
    }

    // Expects path, present, data, update_time and read_time in that order, so both SELECTs that
    // use it must keep it. Throws FirestoreException when the data cannot be decoded; a missing
    // document has none to decode.
    CachedDocument readRow(const sqlite::Statement& s)
    {
        CachedDocument doc;
        doc.path = s.columnText(0);
        doc.exists = s.columnInt(1) != 0;
        if (doc.exists)
            doc.data = local::decodeDocument(s.columnBlob(2));
        doc.updateTime = timeFromColumn(s, 3);
        doc.readTime = timeFromColumn(s, 4);
        return doc;
    }
};

namespace {

// What the person must read about pending writes of a damaged cache.
QString rescueNotice(const std::optional<sqlite::SalvagedRows>& rescued)
{
    const QString start = QStringLiteral("Le cache de cet appareil était endommagé : il a été mis de côté et recommencé.");
    // None means that the batches could not be read at all, which is not the same as an empty
    // salvage.
    if (!rescued)
        return start + QStringLiteral(" Les écritures qui attendaient peut-être d'être envoyées n'ont pas pu être "
                                      "relues : le serveur, qui ne les a jamais reçues, ne les rendra pas.");
    const qsizetype n = rescued->rows.size();
    // Tested before the counts: with an incomplete salvage, finding no rows does not prove that
    // nothing was waiting.
    if (!rescued->complete)
        return start + QStringLiteral(" %1 ; d'autres n'ont pas pu être relues et ne seront pas envoyées.")
                           .arg(n == 1 ? QStringLiteral("1 écriture en attente d'envoi a été récupérée")
                                       : QStringLiteral("%1 écritures en attente d'envoi ont été récupérées").arg(n));
    if (n == 0)
        return start + QStringLiteral(" Aucune écriture n'attendait d'être envoyée.");
    if (n == 1)
        return start + QStringLiteral(" L'écriture en attente d'envoi a été récupérée et partira dès que possible.");
    return start + QStringLiteral(" Les %1 écritures en attente d'envoi ont été récupérées et partiront dès que "
                                  "possible.")
                       .arg(n);
}

void moveAside(const QString& file)
{
    // Only the last damaged file is kept, next to the new one, for a look.
    const QString aside = file + QStringLiteral(".damaged");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // Removed for each suffix, even when there is nothing to rename in its place: an older
        // journal left there would sit beside a database it does not belong to.
        QFile::remove(aside + suffix);
        // When the rename fails the file is deleted instead, so that the new database does not
        // start beside a leftover journal.
        if (QFile::exists(file + suffix) && !QFile::rename(file + suffix, aside + suffix))
            QFile::remove(file + suffix);
    }
}

} // namespace

// Tries the file, then a fresh file in its place, then a database in memory. A caller asking for
// ":memory:" goes straight to the last form, with no folder made.
std::unique_ptr<DeviceCacheFile> DeviceCacheFile::open(const QString& file, qint64 maxBytes)
{
    std::unique_ptr<DeviceCacheFile> cache(new DeviceCacheFile);
    cache->d = std::make_unique<Impl>();
    Impl& d = *cache->d;
    d.maxBytes = maxBytes;
    if (file == u":memory:") {
        d.db = std::make_unique<sqlite::Database>(file);
        d.configure(true);
        return cache;
    }
    paths::makePrivateFolder(QFileInfo(file).absolutePath());
    bool replace = false;
    try {
        d.openFile(file);
        return cache;
    } catch (const sqlite::SqliteError& e) {
        // Decides between the two ways on: a damaged or unreadable file is moved away, while a
        // busy or locked one keeps its place and this session works in memory.
        replace = isUnreadableFile(e.code());
        zlog(LogTag::sync, QStringLiteral("cache de l'appareil illisible (%1)%2 : %3")
                               .arg(file, replace ? QStringLiteral(", mis de côté et recommencé") : QString(),
                                    e.detail()));
    }
    // Taken out before the second openFile, which would overwrite d.rescued if the replacement
    // file turned out damaged too.
    std::optional<sqlite::SalvagedRows> rescued = std::exchange(d.rescued, std::nullopt);
    // Puts the salvaged batches into the database now open, then composes the notice from the same
    // rows, so it must run after a successful opening.
    const auto takeRescued = [&] {
        d.rescued = std::move(rescued);
        d.restoreRescued();
        d.notice = rescueNotice(d.rescued);
        zlog(LogTag::sync, d.notice);
    };
    try {
        // Thrown to reach the handler below, so that a file left in place and a failed replacement
        // share the same fallback.
        if (!replace)
            throw sqlite::SqliteError(SQLITE_CANTOPEN, QStringLiteral("fichier laissé en place"));
        moveAside(file);
        d.openFile(file);
        takeRescued();
        return cache;
    } catch (const sqlite::SqliteError& e) {
        // The session still runs, without a cache kept across restarts.
        zlog(LogTag::sync, QStringLiteral("cache de l'appareil impossible à créer (%1), gardé en mémoire : %2")
                               .arg(file, e.detail()));
    }
    // What is stored here, pending writes included, lasts no longer than this object. If the file
    // was left in place, nothing was salvaged and the notice stays empty.
    d.db = std::make_unique<sqlite::Database>(QStringLiteral(":memory:"));
    d.configure(true);
    if (replace)
        takeRescued(); // sent during this session at least
    return cache;
}

DeviceCacheFile::~DeviceCacheFile()
{
    // Either can be empty when open threw before a database was ready.
    if (!d || !d->db)
        return;
    try {
        d->flushUses();
    } catch (const sqlite::SqliteError& e) {
        zlog(LogTag::sync, QStringLiteral("cache de l'appareil : usage des documents non enregistré : %1").arg(e.detail()));
    }
}

// None means that the cache knows nothing of the path; a document known to be missing is returned
// with exists false. A row whose data cannot be decoded is deleted and reported as unknown, so
// that it can be fetched again.
std::optional<CachedDocument> DeviceCacheFile::document(const QString& path)
{
    sqlite::Statement& s = d->db->cached(QStringLiteral(
        "SELECT path, present, data, update_time, read_time FROM documents WHERE path = ?"));
    s.bindText(1, path);
    std::optional<CachedDocument> doc;
    try {
        if (s.step())
            doc = d->readRow(s);
    } catch (const FirestoreException&) {
        // The statement is still on the row, so it is reset before that row is deleted.
        s.reset();
        zlog(LogTag::sync, QStringLiteral("document illisible dans le cache, oublié : %1").arg(path));
        forgetDocument(path);
        return std::nullopt;
    }
    s.reset();
    if (doc)
        d->touchDocument(path);
    return doc;
}

// Follows the order of the paths but leaves out unknown ones, so the result may be shorter than
// the request: match by path, not by index.
QList<CachedDocument> DeviceCacheFile::documents(const QStringList& paths)
{
    QList<CachedDocument> docs;
    for (const QString& path : paths) {
        if (auto doc = document(path))
            docs.append(std::move(*doc));
    }
    return docs;
}

// Gives direct children only, since parent must match exactly: "users" does not return
// "users/u1/posts/p1". Documents known to be missing are left out.
QList<CachedDocument> DeviceCacheFile::collection(const QString& collectionPath)
{
    sqlite::Statement& s = d->db->cached(QStringLiteral(
        "SELECT path, present, data, update_time, read_time FROM documents WHERE parent = ? AND present = 1 "
        "ORDER BY path"));
    s.bindText(1, collectionPath);
    QList<CachedDocument> docs;
    // Gathered during the scan and deleted after it, so that the table does not change under the
    // statement reading it.
    QStringList unreadable;
    while (s.step()) {
        try {
            docs.append(d->readRow(s));
        } catch (const FirestoreException&) {
            unreadable.append(s.columnText(0));
        }
    }
    s.reset();
    for (const QString& path : unreadable) {
        zlog(LogTag::sync, QStringLiteral("document illisible dans le cache, oublié : %1").arg(path));
        forgetDocument(path);
    }
    // One entry stands for all the children, instead of one per document; writeUses spreads it
    // over the rows later.
    if (!docs.isEmpty())
        d->touchCollection(collectionPath);
    return docs;
}

// Inserts or replaces every document in one transaction: either all are stored or none. It does
// not evict, so the total may pass the limit until collectGarbage runs.
void DeviceCacheFile::putDocuments(const QList<CachedDocument>& documents)
{
    if (documents.isEmpty())
        return;
    sqlite::Transaction tx(*d->db);
    // Uses first: a put is a newer use than any read before it.
    d->writeUses();
    // The parent is not updated on conflict, because it derives from the path, which is the same.
    sqlite::Statement& s = d->db->cached(QStringLiteral(
        "INSERT INTO documents (path, parent, present, data, update_time, read_time, bytes, last_use) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (path) DO UPDATE SET present = excluded.present, "
        "data = excluded.data, update_time = excluded.update_time, read_time = excluded.read_time, "
        "bytes = excluded.bytes, last_use = excluded.last_use"));
    sqlite::Statement& previous = d->db->cached(QStringLiteral("SELECT bytes FROM documents WHERE path = ?"));
    qint64 delta = 0;
    for (const CachedDocument& doc : documents) {
        const QByteArray data = doc.exists ? local::encodeDocument(doc.data) : QByteArray();
        // Counts the path as well, so even a missing document weighs something: "users/u1" with
        // 100 bytes of data counts 108.
        const qint64 bytes = qint64(data.size()) + doc.path.toUtf8().size();
        previous.bindText(1, doc.path);
        // Only the difference is added: 108 bytes replacing a row of 60 give 48. The old size must
        // be read before the upsert. A path listed twice still adds up, as its second turn finds
        // the row written by the first.
        delta += bytes - (previous.step() ? previous.columnInt(0) : 0);
        previous.reset();
        s.bindText(1, doc.path).bindText(2, parentCollectionOf(doc.path)).bindInt(3, doc.exists ? 1 : 0);
        if (doc.exists)
            s.bindBlob(4, data);
        else
            s.bindNull(4);
        s.bind(5, timeColumn(doc.updateTime)).bind(6, timeColumn(doc.readTime));
        s.bindInt(7, bytes).bindInt(8, ++d->useSequence);
        s.exec();
        s.reset();
    }
    tx.commit();
    // Applied after the commit, so that a failed transaction leaves the total in line with the
    // file.
    d->totalBytes += delta;
}

void DeviceCacheFile::forgetDocument(const QString& path)
{
    sqlite::Statement& s = d->db->cached(QStringLiteral("DELETE FROM documents WHERE path = ? RETURNING bytes"));
    s.bindText(1, path);
    // RETURNING gives the size of the deleted row, and no row when the path was not stored, so the
    // total then stays as it was.
    while (s.step())
        d->totalBytes -= s.columnInt(0);
    s.reset();
}

// None means no stored result. An empty list of paths in a target that is found means that the
// query matched nothing.
std::optional<CachedTarget> DeviceCacheFile::target(const QString& key)
{
    sqlite::Statement& s =
        d->db->cached(QStringLiteral("SELECT resume_token, read_time FROM targets WHERE key = ?"));
    s.bindText(1, key);
    if (!s.step()) {
        s.reset();
        return std::nullopt;
    }
    CachedTarget target;
    target.resumeToken = s.columnBlob(0);
    target.readTime = timeFromColumn(s, 1);
    s.reset();
    // The position restores the order of the result, which the paths alone would not give.
    sqlite::Statement& paths = d->db->cached(
        QStringLiteral("SELECT path FROM target_documents WHERE target_key = ? ORDER BY position"));
    paths.bindText(1, key);
    while (paths.step())
        target.paths.append(paths.columnText(0));
    paths.reset();
    return target;
}

void DeviceCacheFile::putTarget(const QString& key, const CachedTarget& target)
{
    // The token and the list are replaced together: a token stored beside an older list would
    // resume from a state that the list does not show.
    sqlite::Transaction tx(*d->db);
    sqlite::Statement& s = d->db->cached(
        QStringLiteral("INSERT OR REPLACE INTO targets (key, resume_token, read_time) VALUES (?, ?, ?)"));
    s.bindText(1, key).bindBlob(2, target.resumeToken).bind(3, timeColumn(target.readTime)).exec();
    s.reset();
    // The old list goes first. Its positions would collide with the new ones, and going from three
    // paths to two would leave the third behind.
    sqlite::Statement& clear = d->db->cached(QStringLiteral("DELETE FROM target_documents WHERE target_key = ?"));
    clear.bindText(1, key).exec();
    clear.reset();
    sqlite::Statement& add = d->db->cached(
        QStringLiteral("INSERT INTO target_documents (target_key, position, path) VALUES (?, ?, ?)"));
    for (qsizetype i = 0; i < target.paths.size(); ++i) {
        add.bindText(1, key).bindInt(2, i).bindText(3, target.paths[i]).exec();
        add.reset();
    }
    tx.commit();
}

qint64 DeviceCacheFile::enqueue(const QList<Write>& writes)
{
    // Before the transaction, for the reason given at DurableCommit. The batch and its pins then
    // commit together, so an eviction does not find a batch whose documents are unprotected.
    DurableCommit durable(*d->db);
    sqlite::Transaction tx(*d->db);
    sqlite::Statement& s = d->db->cached(QStringLiteral("INSERT INTO pending_batches (writes) VALUES (?)"));
    s.bindBlob(1, encodeBatchWrites(writes)).exec();
    s.reset();
    // Read right after the batch's own insert, as it reports the connection's latest inserted row.
    const qint64 id = d->db->lastInsertRowId();
    sqlite::Statement& pin = d->db->cached(
        QStringLiteral("INSERT OR IGNORE INTO pending_documents (batch_id, path) VALUES (?, ?)"));
    // A batch may write the same path twice; OR IGNORE keeps one pin for both.
    for (const Write& write : writes) {
        pin.bindInt(1, id).bindText(2, write.path).exec();
        pin.reset();
    }
    tx.commit();
    return id;
}

// Returns the batches in the order they were queued. This reading also cleans the queue: batches
// that cannot be decoded are deleted, once the scan is over.
QList<PendingBatch> DeviceCacheFile::pendingBatches()
{
    sqlite::Statement& s = d->db->cached(QStringLiteral("SELECT id, writes FROM pending_batches ORDER BY id"));
    QList<PendingBatch> batches;
    QList<qint64> unreadable;
    while (s.step()) {
        PendingBatch batch;
        batch.id = s.columnInt(0);
        try {
            batch.writes = decodeBatchWrites(s.columnBlob(1));
        } catch (const binary::BinaryFormatError&) {
            unreadable.append(batch.id);
            continue;
        } catch (const FirestoreException&) {
            unreadable.append(batch.id);
            continue;
        }
        batches.append(std::move(batch));
    }
    s.reset();
    // It could never be sent: kept, it would hold back every later write.
    for (const qint64 id : unreadable) {
        zlog(LogTag::sync, QStringLiteral("écritures en attente illisibles, abandonnées (lot %1)").arg(id));
        removeBatch(id);
    }
    return batches;
}

// Deletes the batch with its pins. A document also named by another batch stays pinned, as each
// batch has its own row for it. An unknown id changes nothing.
void DeviceCacheFile::removeBatch(qint64 id)
{
    sqlite::Transaction tx(*d->db);
    sqlite::Statement& s = d->db->cached(QStringLiteral("DELETE FROM pending_batches WHERE id = ?"));
    s.bindInt(1, id).exec();
    s.reset();
    sqlite::Statement& unpin = d->db->cached(QStringLiteral("DELETE FROM pending_documents WHERE batch_id = ?"));
    unpin.bindInt(1, id).exec();
    unpin.reset();
    tx.commit();
}

const QString& DeviceCacheFile::damageNotice() const
{
    return d->notice;
}

qint64 DeviceCacheFile::documentBytes() const
{
    return d->totalBytes;
}

// Does nothing up to the limit; above it, documents are evicted down to nine tenths. With a limit
// of 1000 and a total of 1100, eviction goes on until the total is 900 or less.
void DeviceCacheFile::collectGarbage()
{
    qint64 total = documentBytes();
    if (total <= d->maxBytes)
        return;
    // Some room is made at once, so that the next puts do not evict again.
    const qint64 goal = d->maxBytes / 10 * 9;
    sqlite::Transaction tx(*d->db);
    // Written before the choice, otherwise documents read recently would still be ranked by their
    // older use.
    d->writeUses();
    // Documents a kept result lists go last; those a pending write names stay.
    sqlite::Statement candidates = d->db->prepare(QStringLiteral(
        "SELECT d.path, d.bytes FROM documents d "
        "WHERE NOT EXISTS (SELECT 1 FROM pending_documents p WHERE p.path = d.path) "
        "ORDER BY EXISTS (SELECT 1 FROM target_documents t WHERE t.path = d.path), d.last_use"));
    // EXISTS sorts as 0 or 1, so documents outside any kept result come first, the oldest use
    // leading within each group.
    QStringList evicted;
    // Stops at the goal or when no candidate is left; if pending writes pin enough documents, the
    // total stays above it.
    while (total > goal && candidates.step()) {
        evicted.append(candidates.columnText(0));
        total -= candidates.columnInt(1);
    }
    // Released before the deletions, which change the table it was reading.
    candidates = {};
    sqlite::Statement& drop = d->db->cached(QStringLiteral("DELETE FROM documents WHERE path = ?"));
    // A target missing one of its documents would resume from a token that
    // assumes the device has it.
    sqlite::Statement& stale = d->db->cached(QStringLiteral(
        "SELECT DISTINCT target_key FROM target_documents WHERE path = ?"));
    // A set, because several evicted documents may belong to the same target, which needs dropping
    // only once.
    QSet<QString> staleTargets;
    for (const QString& path : evicted) {
        drop.bindText(1, path).exec();
        drop.reset();
        stale.bindText(1, path);
        while (stale.step())
            staleTargets.insert(stale.columnText(0));
        stale.reset();
    }
    sqlite::Statement& dropTarget = d->db->cached(QStringLiteral("DELETE FROM targets WHERE key = ?"));
    sqlite::Statement& dropList =
        d->db->cached(QStringLiteral("DELETE FROM target_documents WHERE target_key = ?"));
    for (const QString& key : std::as_const(staleTargets)) {
        dropTarget.bindText(1, key).exec();
        dropTarget.reset();
        dropList.bindText(1, key).exec();
        dropList.reset();
    }
    tx.commit();
    // Taken over after the commit; a failure before it leaves the previous total, which still
    // matches the rows.
    d->totalBytes = total;
    zlog(LogTag::sync, QStringLiteral("cache de l'appareil : %1 documents et %2 requêtes évincés")
                           .arg(evicted.size())
                           .arg(staleTargets.size()));
}

// The cache's thread ----------------------------------------------------------

struct DeviceCache::Worker {
    QThread thread;
    QObject* context = nullptr; // lives on the thread
    std::unique_ptr<DeviceCacheFile> file; // the thread's alone
};

// Starts the worker thread. The context object has no parent, as Qt requires for moving it, and
// jobs sent to it run there. m_answers stays on the constructing thread, which is therefore where
// the callbacks run and which needs an event loop for them.
DeviceCache::DeviceCache() : m_worker(std::make_unique<Worker>()), m_answers(std::make_unique<QObject>())
{
    m_worker->thread.setObjectName(QStringLiteral("zerya.cloud.cache"));
    m_worker->context = new QObject;
    m_worker->context->moveToThread(&m_worker->thread);
    m_worker->thread.start();
}

std::unique_ptr<DeviceCache> DeviceCache::open(const QString& file, qint64 maxBytes)
{
    std::unique_ptr<DeviceCache> cache(new DeviceCache);
    Worker* w = cache->m_worker.get();
    // The file is opened on the worker thread, which then keeps it. Capturing by reference is fine
    // because call waits for the job, and it rethrows what the opening threw.
    cache->call([w, &file, maxBytes] { w->file = DeviceCacheFile::open(file, maxBytes); });
    // Reading the worker's file from this thread is possible only here: call has returned and no
    // other job is queued yet.
    cache->m_notice = cache->m_worker->file->damageNotice(); // set once, at opening
    return cache;
}

DeviceCache::~DeviceCache()
{
    // Queued after every change already handed over: they reach the file first.
    Worker* w = m_worker.get();
    // The file is closed on its own thread, and its destructor writes the uses still in memory.
    // Only then may the thread quit.
    call([w] { w->file.reset(); });
    m_worker->thread.quit();
    m_worker->thread.wait();
    // Deleted after wait, when the thread no longer delivers events to it.
    delete m_worker->context;
    // Answers not delivered yet go with m_answers: their callers are gone.
}

QThread* DeviceCache::thread() const
{
    return &m_worker->thread;
}

// For changes nobody waits for: the caller returns at once and a failure is only logged.
// Exceptions are stopped here because they must not pass through Qt's event loop.
void DeviceCache::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(
        m_worker->context,
        [job = std::move(job)] {
            try {
                job();
            } catch (const sqlite::SqliteError& e) {
                zlog(LogTag::sync, QStringLiteral("cache de l'appareil : écriture perdue : %1").arg(e.detail()));
            } catch (const std::exception& e) {
                zlog(LogTag::sync, QStringLiteral("cache de l'appareil : écriture perdue : %1").arg(QString::fromUtf8(e.what())));
            }
        },
        Qt::QueuedConnection);
}

// Runs the job on the worker thread and blocks until it is done. It also waits for the jobs queued
// earlier, so a slow one delays the caller.
void DeviceCache::call(const std::function<void()>& job) const
{
    Q_ASSERT(QThread::currentThread() != &m_worker->thread); // it would wait for itself
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        m_worker->context,
        [&job, &error] {
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    // The exception is raised again on the calling thread, so callers can catch it as if the job
    // had run in place.
    if (error)
        std::rethrow_exception(error);
}

template<class T, class Job>
void DeviceCache::answerLater(Job job, AnswerCallback<T> done)
{
    // m_answers outlives the thread (see the destructor): the answer can
    // always be handed to it.
    QObject* answers = m_answers.get();
    // Two hops: the job runs on the worker thread, then its answer is queued to the thread of
    // m_answers, where done is called.
    Worker* w = m_worker.get();
    QMetaObject::invokeMethod(
        w->context,
        [w, answers, job = std::move(job), done = std::move(done)]() mutable {
            // Holds the value or the exception, so done is told of a failure as well.
            CacheAnswer<T> answer;
            try {
                answer.value = job(*w->file);
            } catch (...) {
                answer.error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                answers, [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// With a collection, its documents come first and the requested paths it did not give follow.
void DeviceCache::lookUpLater(const QString& collectionPath, const QStringList& paths,
                              AnswerCallback<QList<CachedDocument>> done)
{
    answerLater<QList<CachedDocument>>(
        [collectionPath, paths](DeviceCacheFile& file) {
            QList<CachedDocument> docs;
            QSet<QString> seen;
            if (!collectionPath.isEmpty()) {
                docs = file.collection(collectionPath);
                for (const CachedDocument& doc : std::as_const(docs))
                    seen.insert(doc.path);
            }
            // If the collection gave users/a and users/b, the paths users/b, users/c, users/c
            // leave one users/c to read. A document known to be missing is not in the collection's
            // answer, so naming its path is how its absence gets reported.
            QStringList rest;
            for (const QString& path : paths) {
                if (!seen.contains(path)) {
                    seen.insert(path);
                    rest.append(path);
                }
            }
            docs.append(file.documents(rest));
            return docs;
        },
        std::move(done));
}

void DeviceCache::targetLater(const QString& key, AnswerCallback<std::optional<CachedTarget>> done)
{
    answerLater<std::optional<CachedTarget>>([key](DeviceCacheFile& file) { return file.target(key); }, std::move(done));
}

// Reads, changes and stores within one job, so no other job can alter the documents in between.
// The function runs on the cache's thread: it must not call the blocking methods of this class,
// and what it captures must stay valid until then.
void DeviceCache::rewrite(const QStringList& paths,
                          std::function<QList<CachedDocument>(const QList<CachedDocument>& known)> change)
{
    Worker* w = m_worker.get();
    post([w, paths, change = std::move(change)] {
        // Paths the cache does not know are absent from the list handed to change.
        const QList<CachedDocument> docs = change(w->file->documents(paths));
        // Returning nothing cancels the rewrite: no document is stored and no eviction runs.
        if (docs.isEmpty())
            return;
        w->file->putDocuments(docs);
        w->file->collectGarbage();
    });
}

// The writes are copied into the job. The answer carries the id of the batch after its durable
// commit, or the error that prevented it.
void DeviceCache::enqueueLater(const QList<Write>& writes, AnswerCallback<qint64> done)
{
    answerLater<qint64>([writes](DeviceCacheFile& file) { return file.enqueue(writes); }, std::move(done));
}

void DeviceCache::pendingBatchesLater(AnswerCallback<QList<PendingBatch>> done)
{
    answerLater<QList<PendingBatch>>([](DeviceCacheFile& file) { return file.pendingBatches(); }, std::move(done));
}

// Captures references to locals, which stay alive because call blocks. The same holds for the
// other waiting methods below.
std::optional<CachedDocument> DeviceCache::document(const QString& path)
{
    std::optional<CachedDocument> doc;
    call([this, &path, &doc] { doc = m_worker->file->document(path); });
    return doc;
}

QList<CachedDocument> DeviceCache::documents(const QStringList& paths)
{
    QList<CachedDocument> docs;
    call([this, &paths, &docs] { docs = m_worker->file->documents(paths); });
    return docs;
}

QList<CachedDocument> DeviceCache::collection(const QString& collectionPath)
{
    QList<CachedDocument> docs;
    call([this, &collectionPath, &docs] { docs = m_worker->file->collection(collectionPath); });
    return docs;
}

// The list is captured by value, since the job may run after the caller has gone on. Unlike
// rewrite, it is not followed by an eviction; collectGarbage has to be asked for.
void DeviceCache::putDocuments(const QList<CachedDocument>& documents)
{
    Worker* w = m_worker.get();
    post([w, documents] { w->file->putDocuments(documents); });
}

void DeviceCache::forgetDocument(const QString& path)
{
    Worker* w = m_worker.get();
    post([w, path] { w->file->forgetDocument(path); });
}

std::optional<CachedTarget> DeviceCache::target(const QString& key)
{
    std::optional<CachedTarget> target;
    call([this, &key, &target] { target = m_worker->file->target(key); });
    return target;
}

// Queued behind earlier puts, so documents handed over first are already in the file when the
// target listing them is stored.
void DeviceCache::putTarget(const QString& key, const CachedTarget& target)
{
    Worker* w = m_worker.get();
    post([w, key, target] { w->file->putTarget(key, target); });
}

const QString& DeviceCache::damageNotice() const
{
    return m_notice;
}

qint64 DeviceCache::enqueue(const QList<Write>& writes)
{
    // Waited for: the batch is on the disk before the caller counts it queued.
    qint64 id = 0;
    call([this, &writes, &id] { id = m_worker->file->enqueue(writes); });
    return id;
}

QList<PendingBatch> DeviceCache::pendingBatches()
{
    QList<PendingBatch> batches;
    call([this, &batches] { batches = m_worker->file->pendingBatches(); });
    return batches;
}

// Not waited for, yet a later pendingBatches no longer returns the batch, since its own job runs
// after this one. If the deletion fails, that is logged and the batch stays queued.
void DeviceCache::removeBatch(qint64 id)
{
    Worker* w = m_worker.get();
    post([w, id] { w->file->removeBatch(id); });
}

// Waits its turn in the queue, so the figure includes the puts and evictions posted before it.
qint64 DeviceCache::documentBytes() const
{
    qint64 bytes = 0;
    call([this, &bytes] { bytes = m_worker->file->documentBytes(); });
    return bytes;
}

void DeviceCache::collectGarbage()
{
    Worker* w = m_worker.get();
    post([w] { w->file->collectGarbage(); });
}

} // namespace zerya::cloud::remote
