#include "store/daos/conversation_dao.h"

#include "common/db/connection.h"
#include "platform/sqlite/sqlite.h"
#include "store/app_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace zerya::db {

namespace {

const QStringList kTables{QStringLiteral("conversations")};

// Unread as Conversation::isUnread reads it: counted unread or marked unread.
// The partial indexes of unread rows repeat this text (schema.h).
const QString kUnreadCondition = QStringLiteral("(has_unread = 1 OR unread_count > 0)");

QList<ConversationRow> toConversationRows(const QList<SqlRow>& rows)
{
    QList<ConversationRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows)
        out.append(ConversationRow::fromRow(r));
    return out;
}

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

} // namespace

QString ftsMatchOf(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}@.]+"));
    QStringList terms;
    for (QString piece : text.toLower().split(separators, Qt::SkipEmptyParts)) {
        piece.remove(QLatin1Char('"'));
        if (!piece.isEmpty())
            terms << QLatin1Char('"') + piece + QStringLiteral("\"*");
    }
    return terms.join(QLatin1Char(' '));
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
    return {QStringLiteral("SELECT COUNT(id) AS n FROM conversations WHERE ") + where, args};
}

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
        insertRows(tx, rows, Companion::OnConflict::Update);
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
    if (!rows.isEmpty())
        co_await rebuildFts(tenantId, rows);
}

QCoro::Task<void> ConversationDao::rebuildFts(QString tenantId, QList<ConversationsCompanion> rows)
{
    struct FtsRow {
        QString id;
        QVariantList values;
    };
    QList<FtsRow> ftsRows;
    for (const ConversationsCompanion& row : rows) {
        const QString id = row.value(QStringLiteral("id")).toString();
        const QVariant json = row.value(QStringLiteral("business_json"));
        const QJsonDocument doc = QJsonDocument::fromJson(
            (json.isValid() ? json.toString() : QStringLiteral("{}")).toUtf8());
        const QJsonObject business = doc.isObject() ? doc.object() : QJsonObject();
        const auto text = [&](const char* column) {
            const QVariant v = row.value(QString::fromLatin1(column));
            return v.isValid() ? v.toString() : QString();
        };
        ftsRows.append({id,
                        {tenantId, id, text("contact_name"), businessText(business, "entreprise"), text("phone"),
                         businessText(business, "telWhatsapp"), businessText(business, "telAppel"),
                         businessText(business, "email"), businessText(business, "idmClient")}});
    }
    // A named callable: GCC 12 destroys closures made inside co_await twice.
    auto work = [tenantId, ftsRows](Transaction& tx) {
        for (const FtsRow& r : ftsRows) {
            // The full-text row shares the conversation's rowid: found
            // through the index rather than by scanning the whole table.
            tx.execute(QStringLiteral("DELETE FROM conversations_fts WHERE rowid = "
                                      "(SELECT rowid FROM conversations WHERE tenant_id = ? AND id = ?)"),
                       {tenantId, r.id});
            QVariantList args{tenantId, r.id};
            args << r.values;
            tx.execute(QStringLiteral("INSERT INTO conversations_fts(rowid, tenant_id, conversation_id, contact_name, "
                                      "business_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client) "
                                      "VALUES ((SELECT rowid FROM conversations WHERE tenant_id = ? AND id = ?), "
                                      "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       args);
        }
        tx.touch(QStringLiteral("conversations_fts"));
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
    return m_db.watch(QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ? AND blocked = 0 "
                                     "ORDER BY last_message_time DESC LIMIT ?"),
                      {tenantId, limit}, kTables)
        .map(toConversationRows);
}

Stream<QList<ConversationRow>> ConversationDao::watchFiltered(int limit, QString tenantId, ConversationFilter filter)
{
    auto [sql, args] = filteredListQuery(tenantId, filter, limit);
    return m_db.watch(std::move(sql), std::move(args), kTables).map(toConversationRows);
}

QCoro::Task<qint64> ConversationDao::countFiltered(QString tenantId, ConversationFilter filter)
{
    const auto [sql, args] = filteredCountQuery(tenantId, filter);
    co_await m_db.ready();
    const auto row = co_await m_db.connection().selectOne(sql, args);
    co_return row ? row->integer(QStringLiteral("n")) : 0;
}

QCoro::Task<qint64> ConversationDao::count(QString tenantId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId};
    const auto row = co_await m_db.connection().selectOne(
        QStringLiteral("SELECT COUNT(id) AS n FROM conversations WHERE tenant_id = ?"), args);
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
    const QString match = ftsMatchOf(text);
    if (match.isEmpty())
        co_return {};
    co_await m_db.ready();
    const QVariantList matchArgs{match, tenantId};
    const auto hits = co_await m_db.connection().select(
        QStringLiteral("SELECT conversation_id FROM conversations_fts WHERE conversations_fts MATCH ? AND tenant_id = ?"),
        matchArgs);
    QStringList ids;
    QSet<QString> seen;
    for (const SqlRow& hit : hits) {
        const QString id = hit.text(QStringLiteral("conversation_id"));
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    if (ids.isEmpty())
        co_return {};
    QVariantList args{tenantId};
    QStringList marks;
    for (const QString& id : ids) {
        args << id;
        marks << QStringLiteral("?");
    }
    args << limit;
    co_return toConversationRows(co_await m_db.connection().select(
        QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ? AND id IN (%1) "
                       "ORDER BY last_message_time DESC LIMIT ?")
            .arg(marks.join(QStringLiteral(", "))),
        args));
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
