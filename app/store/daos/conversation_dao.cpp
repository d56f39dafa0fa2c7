#include "store/daos/conversation_dao.h"

#include "common/db/connection.h"
#include "platform/sqlite/sqlite.h"
#include "store/app_database.h"
#include "store/schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <iterator>
#include <limits>

#include <sqlite3.h>

namespace zerya::db {

namespace {

const QStringList kTables{QStringLiteral("conversations")};

// Unread as Conversation::isUnread reads it: counted unread or marked unread.
// The partial indexes of unread rows repeat this text (schema.h).
const QString kUnreadCondition = QStringLiteral("(has_unread = 1 OR unread_count > 0)");

// The WHERE clause of the inbox lists, in a fixed order.
QPair<QString, QVariantList> filterClause(const QString& tenantId, const ConversationFilter& f)
{
    QStringList conditions{QStringLiteral("tenant_id = ?"), QStringLiteral("blocked = 0")};
    QVariantList args{tenantId};
    if (f.stage) {
        conditions << QStringLiteral("stage = ?");
        args << *f.stage;
    }
    if (f.unreadOnly)
        conditions << kUnreadCondition;
    if (f.assignedTo) {
        conditions << QStringLiteral("assigned_to = ?");
        args << *f.assignedTo;
    }
    if (f.status) {
        conditions << QStringLiteral("status = ?");
        args << *f.status;
    }
    if (f.city) {
        conditions << QStringLiteral("city = ?");
        args << *f.city;
    }
    return {conditions.join(QStringLiteral(" AND ")), args};
}

QString businessText(const QJsonObject& business, const char* key)
{
    const QJsonValue v = business.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    const QJsonDocument nested = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return QString::fromUtf8(nested.toJson(QJsonDocument::Compact));
}

// What searchFts reads from "conversations": the few hits' rows sorted, the
// workspace by recency, one row. The hits are sorted by their time alone and
// only the page's rows read whole: a thousand hits for a page of 30 would
// otherwise each be copied into the sort.
const QString kSearchHitRowsSql = QStringLiteral(
    "SELECT * FROM conversations WHERE rowid IN (SELECT rowid FROM conversations WHERE rowid IN (SELECT value FROM "
    "json_each(?1)) ORDER BY last_message_time DESC LIMIT ?2) ORDER BY last_message_time DESC");
const QString kSearchWalkSql =
    QStringLiteral("SELECT rowid FROM conversations WHERE tenant_id = ? ORDER BY last_message_time DESC");
const QString kSearchRowSql = QStringLiteral("SELECT * FROM conversations WHERE rowid = ?");

// Resets a hand-driven cached statement however its use ends.
struct FtsStatementReset {
    sqlite::Statement& statement;
    ~FtsStatementReset() { statement.reset(); }
};

// The hits of one match, read by descending rowid in growing chunks: every
// hit at or above floor() is known, so a walk by recency tells hits from
// misses without asking the full-text index row by row. Conversations
// written later have higher rowids and are usually the recent ones.
class FtsHitWindow {
public:
    FtsHitWindow(Transaction& tx, const QString& match) : m_tx(tx), m_match(match) { readChunk(); }

    bool complete() const { return m_complete; }
    qint64 floor() const { return m_complete ? std::numeric_limits<qint64>::min() : m_floor; }
    const QList<qint64>& rowids() const { return m_rowids; }
    // Whether the conversation at this rowid is a hit.
    bool contains(qint64 rowid)
    {
        while (rowid < floor())
            readChunk();
        return m_known.contains(rowid);
    }

private:
    void readChunk()
    {
        sqlite::Statement& st = m_tx.cached(QStringLiteral("SELECT rowid FROM conversations_fts WHERE "
                                                           "conversations_fts MATCH ? AND rowid < ? "
                                                           "ORDER BY rowid DESC LIMIT ?"));
        FtsStatementReset reset{st};
        st.bindText(1, m_match).bindInt(2, m_floor).bindInt(3, m_chunk);
        int read = 0;
        while (st.step()) {
            m_floor = st.columnInt(0);
            m_rowids << m_floor;
            m_known.insert(m_floor);
            ++read;
        }
        m_complete = read < m_chunk;
        // Each chunk is a new query, which for a long prefix merges its terms
        // anew: fewer, larger chunks as the walk goes deeper.
        if (m_chunk < (1 << 24))
            m_chunk *= 4;
    }

    Transaction& m_tx;
    QString m_match;
    QList<qint64> m_rowids;
    QSet<qint64> m_known;
    qint64 m_floor = std::numeric_limits<qint64>::max();
    int m_chunk = 2000;
    bool m_complete = false;
};

// Newest first, at most `limit`, all in the calling job. Few hits: they are
// read whole and sorted. Many: the workspace's conversations are walked by
// recency until the page is full.
QList<SqlRow> searchConversationRows(Transaction& tx, const QString& tenantId, const QString& terms, int limit)
{
    const QString match = QStringLiteral("workspace : \"%1\" AND -workspace : (%2)")
                              .arg(schema::ftsWorkspaceToken(tenantId), terms);
    FtsHitWindow hits(tx, match);
    if (hits.complete()) {
        if (hits.rowids().isEmpty())
            return {};
        QJsonArray rowids;
        for (qint64 rowid : hits.rowids())
            rowids.append(rowid);
        const QString rowidList = QString::fromUtf8(QJsonDocument(rowids).toJson(QJsonDocument::Compact));
        return tx.select(kSearchHitRowsSql, {rowidList, limit});
    }
    QList<qint64> page;
    {
        sqlite::Statement& walk = tx.cached(kSearchWalkSql);
        FtsStatementReset reset{walk};
        walk.bindText(1, tenantId);
        while (page.size() < limit && walk.step()) {
            const qint64 rowid = walk.columnInt(0);
            if (hits.contains(rowid))
                page << rowid;
        }
    }
    QList<SqlRow> rows;
    for (qint64 rowid : page) {
        if (auto row = tx.selectOne(kSearchRowSql, {rowid}))
            rows << *row;
    }
    return rows;
}

} // namespace

QString ftsMatchOf(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}@.]+"));
    QStringList terms;
    for (QString piece : text.toLower().split(separators, Qt::SkipEmptyParts)) {
        piece.remove(QLatin1Char('"'));
        if (!piece.isEmpty())
            terms << QLatin1Char('"') + piece + QLatin1Char('"');
    }
    // The last word may still be being typed; the earlier ones are whole.
    if (!terms.isEmpty())
        terms.last() += QLatin1Char('*');
    return terms.join(QLatin1Char(' '));
}

QList<QPair<QString, QVariantList>> searchConversationQueries(const QString& tenantId)
{
    return {{kSearchHitRowsSql, {QStringLiteral("[1,2,3]"), 30}}, {kSearchWalkSql, {tenantId}}, {kSearchRowSql, {1}}};
}

QList<ConversationRow> toConversationRows(const QList<SqlRow>& rows)
{
    QList<ConversationRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows)
        out.append(ConversationRow::fromRow(r));
    return out;
}

QPair<QString, QVariantList> listQuery(const QString& tenantId, int limit)
{
    return {QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ? AND blocked = 0 "
                           "ORDER BY last_message_time DESC LIMIT ?"),
            {tenantId, limit}};
}

QPair<QString, QVariantList> filteredListQuery(const QString& tenantId, const ConversationFilter& filter, int limit)
{
    auto [where, args] = filterClause(tenantId, filter);
    args << limit;
    return {QStringLiteral("SELECT * FROM conversations WHERE %1 ORDER BY last_message_time DESC LIMIT ?").arg(where),
            args};
}

QPair<QString, QVariantList> filteredCountQuery(const QString& tenantId, const ConversationFilter& filter)
{
    const auto [where, args] = filterClause(tenantId, filter);
    return {QStringLiteral("SELECT COUNT(*) AS n FROM conversations WHERE ") + where, args};
}

QPair<QString, QVariantList> openCountsQuery(const QString& tenantId, const QString& assignee)
{
    // Each part reads one of the partial indexes over open conversations;
    // one pass over the stage and branch index gives the total, the stages
    // and the branches together.
    const QString open = QStringLiteral("FROM conversations WHERE tenant_id = ?1 AND blocked = 0");
    const QString unread = QStringLiteral(" AND ") + kUnreadCondition;
    const QStringList parts{
        QStringLiteral("SELECT 'cell' AS k, stage AS a, city AS b, COUNT(*) AS n ") + open +
            QStringLiteral(" GROUP BY stage, city"),
        QStringLiteral("SELECT 'unread', NULL, city, COUNT(*) ") + open + unread + QStringLiteral(" GROUP BY city"),
        QStringLiteral("SELECT 'mine', NULL, NULL, COUNT(*) ") + open + QStringLiteral(" AND assigned_to = ?2"),
        QStringLiteral("SELECT 'status', status, NULL, COUNT(*) ") + open +
            QStringLiteral(" AND status IN ('pending', 'resolved') GROUP BY status"),
    };
    return {parts.join(QStringLiteral(" UNION ALL ")), {tenantId, assignee}};
}

QPair<QString, QVariantList> keptCountsQuery(const QString& tenantId, const QString& assignee)
{
    // The same rows as openCountsQuery gives, from the cells the triggers keep
    // (schema.h): a few hundred rows whatever the number of conversations.
    return {QStringLiteral("SELECT CASE kind WHEN 'assignee' THEN 'mine' ELSE kind END AS k, a, b, n "
                           "FROM conversation_counts WHERE tenant_id = ?1 AND n > 0 AND "
                           "(kind IN ('cell', 'unread') OR (kind = 'assignee' AND a = ?2) OR "
                           "(kind = 'status' AND a IN ('pending', 'resolved')))"),
            {tenantId, assignee}};
}

namespace {

OpenConversationCounts conversationDaoCountsOf(const QList<SqlRow>& rows)
{
    OpenConversationCounts counts;
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    for (const SqlRow& row : rows) {
        const QString kind = row.text(QStringLiteral("k"));
        const qint64 n = row.integer(QStringLiteral("n"));
        if (kind == u"cell") {
            counts.total += n;
            if (!row.isNull(a))
                counts.byStage[row.text(a)] += n;
            if (!row.isNull(b))
                counts.byCity[row.text(b)].total += n;
        } else if (kind == u"unread") {
            counts.unread += n;
            if (!row.isNull(b))
                counts.byCity[row.text(b)].unread = n;
        } else if (kind == u"mine") {
            counts.mine = n;
        } else if (kind == u"status") {
            (row.text(a) == u"pending" ? counts.pending : counts.resolved) = n;
        }
    }
    return counts;
}

// The full-text texts of a conversation come from these stored columns.
const char* const kConversationDaoFtsSources[] = {"contact_name", "phone", "business_json"};

// What a column holds once a partial row is written: its value, or the
// column's default when the row lacks it.
QString conversationDaoStoredText(const Companion& row, const ColumnDef& column)
{
    if (row.has(column.name)) {
        const QVariant v = row.value(column.name);
        return v.isValid() ? v.toString() : QString();
    }
    QString text = column.defaultSql;
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return text;
}

// The statements that write rows of one shape (the same columns). Rows are
// inserted when new and updated in place when stored (the rowid stays, and
// with it the full-text row), never upserted: SQLite keeps a statement
// journal of every page touched by a statement that may abort while its
// triggers write other rows, which an upsert always may; past 64 KiB it goes
// to a temporary file. With OR FAIL none is needed: the transaction undoes
// what a failing row did. A stored row whose values are all the same is not
// written again, but for the time of its mapping, which no index or trigger
// reads.
struct ConversationDaoShape {
    const Companion* first = nullptr;
    QString insert;
    QString update; // changes one row, or none when nothing but the mapping time differs
    // Taken from the cache at their first row, then run by hand: one lookup
    // of their text per batch, not per row.
    sqlite::Statement* insertStatement = nullptr;
    sqlite::Statement* updateStatement = nullptr;
    // Where the rows of this shape hold the columns read here; -1: absent.
    qsizetype id = -1, tenant = -1, mappedAt = -1, contactName = -1, phone = -1, businessJson = -1;
};

ConversationDaoShape conversationDaoShapeOf(const Companion& row)
{
    const TableDef& table = row.table();
    const QString mappedAt = QString::fromLatin1(conversations::serverUpdatedAt.name);
    QStringList names, marks, sets, differs;
    qsizetype present = 0;
    for (const ColumnDef& c : table.columns) {
        QString value;
        if (row.has(c.name)) {
            names << c.name;
            value = QStringLiteral("?%1").arg(++present);
            marks << value;
        } else {
            value = c.defaultSql.isEmpty() ? QStringLiteral("NULL") : c.defaultSql;
        }
        if (table.primaryKey.contains(c.name))
            continue;
        sets << c.name + QStringLiteral(" = ") + value;
        if (c.name != mappedAt)
            differs << c.name + QStringLiteral(" IS NOT ") + value;
    }
    ConversationDaoShape shape;
    shape.first = &row;
    shape.insert = QStringLiteral("INSERT OR FAIL INTO %1 (%2) VALUES (%3)")
                       .arg(table.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    shape.update = QStringLiteral("UPDATE OR FAIL %1 SET %2 WHERE rowid = ?%3 AND (%4)")
                       .arg(table.name, sets.join(QStringLiteral(", ")))
                       .arg(present + 1)
                       .arg(differs.join(QStringLiteral(" OR ")));
    shape.id = names.indexOf(QLatin1StringView(conversations::id.name));
    shape.tenant = names.indexOf(QLatin1StringView(conversations::tenantId.name));
    shape.mappedAt = names.indexOf(mappedAt);
    shape.contactName = names.indexOf(QLatin1StringView(conversations::contactName.name));
    shape.phone = names.indexOf(QLatin1StringView(conversations::phone.name));
    shape.businessJson = names.indexOf(QLatin1StringView(conversations::businessJson.name));
    return shape;
}

// A row's value at a position of its shape; none when it lacks the column.
QVariant conversationDaoValueAt(const Companion& row, qsizetype position)
{
    return position < 0 ? QVariant() : row.valueAt(position);
}

QString conversationDaoTextAt(const Companion& row, qsizetype position)
{
    const QVariant v = conversationDaoValueAt(row, position);
    return v.isValid() ? v.toString() : QString();
}

// Rewinds a hand-driven statement however its use ends (its bindings stay,
// each row binds them all again).
struct ConversationDaoRewind {
    sqlite::Statement& statement;
    ~ConversationDaoRewind() { statement.rewind(); }
};

// Runs the statement with the row's values bound in column order, and
// `extra` after them when given; false when it changed no row.
bool conversationDaoRun(Transaction& tx, sqlite::Statement& st, const Companion& row, std::optional<qint64> extra = {})
{
    ConversationDaoRewind rewind{st};
    for (qsizetype v = 0; v < row.size(); ++v)
        st.bind(int(v + 1), row.valueAt(v));
    if (extra)
        st.bindInt(int(row.size() + 1), *extra);
    sqlite3* h = tx.database().handle();
    const sqlite3_int64 before = sqlite3_total_changes64(h);
    while (st.step()) {
    }
    return sqlite3_total_changes64(h) != before;
}

// The business texts the full-text row holds, from the stored JSON; none
// of them for the empty object most conversations keep.
QJsonObject conversationDaoBusiness(const QString& json)
{
    if (json.isEmpty() || json == u"{}")
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// The rows of a snapshot, and their full-text rows where their texts changed.
void writeConversationRows(Transaction& tx, const QList<ConversationsCompanion>& rows)
{
    const TableDef& table = conversationsTable();
    QList<ConversationDaoShape> shapes;
    const auto shapeFor = [&](const Companion& row) -> ConversationDaoShape& {
        // Rows of a batch mostly share the shape of the one before.
        if (!shapes.isEmpty() && shapes.last().first->sameColumns(row))
            return shapes.last();
        for (ConversationDaoShape& shape : shapes) {
            if (shape.first->sameColumns(row))
                return shape;
        }
        shapes.append(conversationDaoShapeOf(row));
        return shapes.last();
    };
    sqlite::Statement& stored = tx.cached(
        QStringLiteral("SELECT rowid, contact_name, phone, business_json FROM conversations WHERE tenant_id = ? AND id = ?"));
    sqlite::Statement& mapped = tx.cached(QStringLiteral("UPDATE conversations SET server_updated_at = ? WHERE rowid = ?"));
    sqlite::Statement& index = tx.cached(
        QStringLiteral("INSERT OR REPLACE INTO conversations_fts (rowid, workspace, contact_name, business_entreprise, "
                       "phone, phone_whatsapp, phone_appel, email, idm_client) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const ColumnDef* sources[std::size(kConversationDaoFtsSources)];
    for (std::size_t i = 0; i < std::size(kConversationDaoFtsSources); ++i)
        sources[i] = table.column(QString::fromLatin1(kConversationDaoFtsSources[i]));
    QString tenant, workspace;
    for (const ConversationsCompanion& row : rows) {
        ConversationDaoShape& shape = shapeFor(row);
        const QString rowTenant = conversationDaoTextAt(row, shape.tenant);
        if (workspace.isEmpty() || rowTenant != tenant) {
            tenant = rowTenant;
            workspace = schema::ftsWorkspaceToken(tenant);
        }
        std::optional<qint64> rowid;
        bool textsChanged = true;
        {
            ConversationDaoRewind rewind{stored};
            stored.bindText(1, tenant).bindText(2, conversationDaoTextAt(row, shape.id));
            if (stored.step()) {
                rowid = stored.columnInt(0);
                textsChanged = false;
                for (std::size_t i = 0; i < std::size(sources); ++i)
                    textsChanged =
                        textsChanged || stored.columnText(int(i + 1)) != conversationDaoStoredText(row, *sources[i]);
            }
        }
        if (!rowid) {
            if (!shape.insertStatement)
                shape.insertStatement = &tx.cached(shape.insert);
            conversationDaoRun(tx, *shape.insertStatement, row);
            rowid = tx.lastInsertRowId();
        } else {
            if (!shape.updateStatement)
                shape.updateStatement = &tx.cached(shape.update);
            if (!conversationDaoRun(tx, *shape.updateStatement, row, rowid)) {
                mapped.bind(1, conversationDaoValueAt(row, shape.mappedAt)).bindInt(2, *rowid);
                mapped.exec();
            }
        }
        if (!textsChanged)
            continue;
        // The full-text row shares the conversation's rowid.
        const QJsonObject business = conversationDaoBusiness(conversationDaoTextAt(row, shape.businessJson));
        ConversationDaoRewind rewind{index};
        index.bindInt(1, *rowid)
            .bindText(2, workspace)
            .bindText(3, conversationDaoTextAt(row, shape.contactName))
            .bindText(4, businessText(business, "entreprise"))
            .bindText(5, conversationDaoTextAt(row, shape.phone))
            .bindText(6, businessText(business, "telWhatsapp"))
            .bindText(7, businessText(business, "telAppel"))
            .bindText(8, businessText(business, "email"))
            .bindText(9, businessText(business, "idmClient"));
        while (index.step()) {
        }
    }
    tx.touch(QStringLiteral("conversations_fts"));
}

} // namespace

QCoro::Task<void> ConversationDao::upsertBatch(QString tenantId, QList<ConversationsCompanion> rows,
                                               VisibilityByConversation visibility)
{
    if (rows.isEmpty() && visibility.isEmpty())
        co_return;
    // Checked before anything runs: one bad row fails the whole batch.
    for (const ConversationsCompanion& row : rows)
        row.checkInsert();
    co_await m_db.ready();
    // A named callable: GCC 12 destroys closures made inside co_await twice.
    auto work = [tenantId, rows, visibility](Transaction& tx) {
        // In the same transaction: the search never disagrees with the rows.
        if (!rows.isEmpty())
            writeConversationRows(tx, rows);
        for (const auto& [conversationId, tokens] : visibility) {
            tx.execute(QStringLiteral("DELETE FROM conversation_visibility WHERE tenant_id = ? AND conversation_id = ?"),
                       {tenantId, conversationId});
            tx.executeEach(QStringLiteral("INSERT OR REPLACE INTO conversation_visibility (tenant_id, conversation_id, "
                                          "token) VALUES (?, ?, ?)"),
                           tokens.size(), [&](sqlite::Statement& st, qsizetype i) {
                               st.bindText(1, tenantId).bindText(2, conversationId).bindText(3, tokens.at(i));
                           });
        }
    };
    co_await m_db.connection().transaction(std::move(work));
}

QCoro::Task<qint64> ConversationDao::applyLocal(QString tenantId, QString conversationId, ConversationsCompanion changes)
{
    changes.set(conversations::localDirty, true);
    const auto [sql, args] = changes.updateSql({{QStringLiteral("tenant_id"), tenantId},
                                                {QStringLiteral("id"), conversationId}});
    co_await m_db.ready();
    co_return co_await m_db.connection().execute(sql, args);
}

Stream<std::optional<ConversationRow>> ConversationDao::watchOne(QString tenantId, QString conversationId)
{
    return m_db.watch(QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ? AND id = ?"), {tenantId, conversationId},
                      kTables)
        .map([](const QList<SqlRow>& rows) -> std::optional<ConversationRow> {
            if (rows.isEmpty())
                return std::nullopt;
            return ConversationRow::fromRow(rows.first());
        });
}

Stream<QList<ConversationRow>> ConversationDao::watchList(int limit, QString tenantId)
{
    return watchList(limit, std::move(tenantId), [](const QList<ConversationRow>& rows) { return rows; });
}

Stream<QList<ConversationRow>> ConversationDao::watchFiltered(int limit, QString tenantId, ConversationFilter filter)
{
    return watchFiltered(limit, std::move(tenantId), std::move(filter),
                         [](const QList<ConversationRow>& rows) { return rows; });
}

QCoro::Task<qint64> ConversationDao::countFiltered(QString tenantId, ConversationFilter filter)
{
    const auto [sql, args] = filteredCountQuery(tenantId, filter);
    co_await m_db.ready();
    const auto row = co_await m_db.connection().selectOne(sql, args);
    co_return row ? row->integer(QStringLiteral("n")) : 0;
}

QCoro::Task<OpenConversationCounts> ConversationDao::countOpen(QString tenantId, QString assignee)
{
    const auto [sql, args] = keptCountsQuery(tenantId, assignee);
    co_await m_db.ready();
    const QList<SqlRow> rows = co_await m_db.connection().select(sql, args);
    co_return conversationDaoCountsOf(rows);
}

QCoro::Task<OpenConversationCounts> ConversationDao::countOpenFromRows(QString tenantId, QString assignee)
{
    const auto [sql, args] = openCountsQuery(tenantId, assignee);
    co_await m_db.ready();
    const QList<SqlRow> rows = co_await m_db.connection().select(sql, args);
    co_return conversationDaoCountsOf(rows);
}

QCoro::Task<qint64> ConversationDao::count(QString tenantId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId};
    const auto row = co_await m_db.connection().selectOne(
        QStringLiteral("SELECT COUNT(*) AS n FROM conversations WHERE tenant_id = ?"), args);
    co_return row ? row->integer(QStringLiteral("n")) : 0;
}

Stream<QList<ConversationRow>> ConversationDao::watchFollowUpsDue(QString tenantId, qint64 untilMs)
{
    return m_db.watch(QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ? AND follow_up_active = 1 "
                                     "AND follow_up_due_at <= ? ORDER BY follow_up_due_at"),
                      {tenantId, untilMs}, kTables)
        .map(toConversationRows);
}

QCoro::Task<QList<ConversationRow>> ConversationDao::listContactsPage(int limit, QString tenantId,
                                                                      std::optional<QString> afterNameLower)
{
    QString sql = QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ?");
    QVariantList args{tenantId};
    if (afterNameLower && !afterNameLower->isEmpty()) {
        sql += QStringLiteral(" AND contact_name_lower > ?");
        args << *afterNameLower;
    }
    sql += QStringLiteral(" ORDER BY contact_name_lower LIMIT ?");
    args << limit;
    co_await m_db.ready();
    co_return toConversationRows(co_await m_db.connection().select(sql, args));
}

QCoro::Task<QList<ConversationRow>> ConversationDao::searchFts(QString tenantId, QString text, int limit)
{
    const QString terms = ftsMatchOf(text);
    if (terms.isEmpty() || limit <= 0)
        co_return {};
    co_await m_db.ready();
    // A named callable: GCC 12 destroys closures made inside co_await twice.
    auto work = [tenantId, terms, limit](Transaction& tx) {
        return toConversationRows(searchConversationRows(tx, tenantId, terms, limit));
    };
    co_return co_await m_db.connection().read(std::move(work));
}

QCoro::Task<QList<ConversationRow>> ConversationDao::fetchOlder(QDateTime before, QString tenantId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, before.toMSecsSinceEpoch()};
    co_return toConversationRows(co_await m_db.connection().select(
        QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ? AND last_message_time < ? AND blocked = 0 "
                       "ORDER BY last_message_time DESC LIMIT 50"),
        args));
}

Stream<QList<ConversationRow>> ConversationDao::watchBlocked(QString tenantId)
{
    return m_db.watch(QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ? AND blocked = 1 "
                                     "ORDER BY last_message_time DESC LIMIT 200"),
                      {tenantId}, kTables)
        .map(toConversationRows);
}

namespace {

void deleteConversationIn(Transaction& tx, const QString& tenantId, const QString& conversationId)
{
    tx.execute(QStringLiteral("DELETE FROM conversations_fts WHERE rowid = "
                              "(SELECT rowid FROM conversations WHERE tenant_id = ? AND id = ?)"),
               {tenantId, conversationId});
    tx.execute(QStringLiteral("DELETE FROM conversations WHERE tenant_id = ? AND id = ?"), {tenantId, conversationId});
    tx.execute(QStringLiteral("DELETE FROM conversation_visibility WHERE tenant_id = ? AND conversation_id = ?"),
               {tenantId, conversationId});
}

} // namespace

QCoro::Task<void> ConversationDao::deleteOne(QString tenantId, QString conversationId)
{
    co_await m_db.ready();
    auto work = [tenantId, conversationId](Transaction& tx) { deleteConversationIn(tx, tenantId, conversationId); };
    co_await m_db.connection().transaction(std::move(work));
}

QCoro::Task<void> ConversationDao::deleteWithMessages(QString tenantId, QString conversationId)
{
    co_await m_db.ready();
    auto work = [tenantId, conversationId](Transaction& tx) {
        tx.execute(QStringLiteral("DELETE FROM messages WHERE tenant_id = ? AND conversation_id = ?"),
                   {tenantId, conversationId});
        deleteConversationIn(tx, tenantId, conversationId);
    };
    co_await m_db.connection().transaction(std::move(work));
}

QCoro::Task<void> ConversationDao::grantVisibility(QString tenantId, QStringList conversationIds, QString token)
{
    if (token.isEmpty() || conversationIds.isEmpty())
        co_return;
    co_await m_db.ready();
    // A named callable: GCC 12 destroys closures made inside co_await twice.
    auto work = [tenantId, conversationIds, token](Transaction& tx) {
        for (const QString& id : conversationIds)
            tx.execute(QStringLiteral("INSERT OR REPLACE INTO conversation_visibility (tenant_id, conversation_id, "
                                      "token) VALUES (?, ?, ?)"),
                       {tenantId, id, token});
    };
    co_await m_db.connection().transaction(std::move(work));
}

QCoro::Task<QStringList> ConversationDao::visibilityTokens(QString tenantId, QString conversationId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId};
    const auto rows = co_await m_db.connection().select(
        QStringLiteral("SELECT token FROM conversation_visibility WHERE tenant_id = ? AND conversation_id = ? "
                       "ORDER BY token"),
        args);
    QStringList out;
    for (const SqlRow& r : rows)
        out << r.text(QStringLiteral("token"));
    co_return out;
}

} // namespace zerya::db
