/*
 * Stores, watches, trims and searches messages through the connection AppDatabase holds. The
 * coroutines wait for m_db.ready() before using that connection, while the watch hands its query
 * to the database and maps each delivery to records. Statements with a WHERE clause all filter on
 * tenant_id, so they leave other tenants' rows alone. Retention is a loop in trimAll around
 * trimStep, which reports where the next step resumes. Search first turns the typed words into a
 * full-text expression, then joins the index to the messages and their conversations.
 */
#include "store/daos/message_dao.h"

#include "common/db/connection.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"

namespace zerya::db {

namespace {

QList<MessageRow> toMessageRows(const QList<SqlRow>& rows)
{
    QList<MessageRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows)
        out.append(MessageRow::fromRow(r));
    return out;
}

// Placeholders bind by position: tenant, conversation and id must be given in this order, after
// the arguments of any placeholder that stands earlier in the statement.
const QString kKey = QStringLiteral("tenant_id = ? AND conversation_id = ? AND id = ?");

} // namespace

QCoro::Task<void> MessageDao::upsertBatch(QList<MessagesCompanion> rows)
{
    // An empty batch returns without waiting for the database or opening a transaction.
    if (rows.isEmpty())
        co_return;
    // Checked before anything runs: one bad row fails the whole batch.
    for (const MessagesCompanion& row : rows)
        row.checkInsert();
    co_await m_db.ready();
    // A named callable: GCC 12 destroys closures made inside co_await twice.
    auto work = [rows = std::move(rows)](Transaction& tx) { insertRows(tx, rows, Companion::OnConflict::Replace); };
    co_await m_db.connection().transaction(std::move(work));
}

QCoro::Task<bool> MessageDao::exists(QString tenantId, QString conversationId, QString id)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId, id};
    const auto row = co_await m_db.connection().selectOne(QStringLiteral("SELECT 1 FROM messages WHERE ") + kKey
                                                              + QStringLiteral(" LIMIT 1"),
                                                          args);
    co_return row.has_value();
}

QCoro::Task<qint64> MessageDao::setLocalStatus(QString tenantId, QString conversationId, QString id, QString status)
{
    co_await m_db.ready();
    // The status leads because its placeholder in SET precedes those of kKey. The statement leaves
    // local_dirty alone, so a new status does not by itself make a message eligible for trimming.
    const QVariantList args{status, tenantId, conversationId, id};
    co_return co_await m_db.connection().execute(QStringLiteral("UPDATE messages SET status = ? WHERE ") + kKey, args);
}

QCoro::Task<qint64> MessageDao::deleteOne(QString tenantId, QString conversationId, QString id)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId, id};
    co_return co_await m_db.connection().execute(QStringLiteral("DELETE FROM messages WHERE ") + kKey, args);
}

QCoro::Task<qint64> MessageDao::deleteForConversation(QString tenantId, QString conversationId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId};
    co_return co_await m_db.connection().execute(
        QStringLiteral("DELETE FROM messages WHERE tenant_id = ? AND conversation_id = ?"), args);
}

Stream<QList<MessageRow>> MessageDao::watchForConversation(QString tenantId, QString conversationId, int limit)
{
    // The limit applies after the descending sort, so it keeps the newest rows and delivers them
    // newest first; a caller showing the oldest on top has to reverse them.
    return m_db.watch(QStringLiteral("SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ? "
                                     "ORDER BY timestamp DESC LIMIT ?"),
                      {tenantId, conversationId, limit}, {QStringLiteral("messages")})
        .map(toMessageRows);
}

QCoro::Task<std::optional<qint64>> MessageDao::newestTimestamp(QString tenantId, QString conversationId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId};
    const auto row = co_await m_db.connection().selectOne(
        QStringLiteral("SELECT MAX(timestamp) AS newest FROM messages WHERE tenant_id = ? AND conversation_id = ?"), args);
    // MAX over no rows still yields one row, holding NULL. The null test is what tells an empty
    // conversation from one whose newest timestamp is 0.
    if (!row || row->isNull(QStringLiteral("newest")))
        co_return std::nullopt;
    co_return row->integer(QStringLiteral("newest"));
}

namespace {

// One step of the retention pass: the next conversations in id order,
// counted on the index alone; those over the limit lose their oldest
// confirmed messages, at most kTrimRowsPerStep rows per step.
struct TrimStep {
    qint64 removed = 0;
    std::optional<QString> resumeAt; // first conversation of the next step
    bool resumeInclusive = false;    // that conversation still has rows to lose
};

constexpr int kTrimConversationsPerStep = 200;
constexpr int kTrimRowsPerStep = 2000;

// A step ends after 200 conversations or 2000 deletions, whichever comes first. `from` is empty on
// the first step; afterwards `inclusive` decides whether that conversation is taken again (>=) or
// passed over (>).
TrimStep trimStep(Transaction& tx, const QString& tenantId, const std::optional<QString>& from, bool inclusive)
{
    QString sql = QStringLiteral("SELECT conversation_id, COUNT(*) AS n FROM messages WHERE tenant_id = ?");
    QVariantList args{tenantId};
    if (from) {
        sql += inclusive ? QStringLiteral(" AND conversation_id >= ?") : QStringLiteral(" AND conversation_id > ?");
        args << *from;
    }
    sql += QStringLiteral(" GROUP BY conversation_id ORDER BY conversation_id LIMIT ?");
    args << kTrimConversationsPerStep;
    const QList<SqlRow> counted = tx.select(sql, args);

    TrimStep step;
    // Shared by the conversations of the step: once the first has lost 150 rows, the others may
    // lose 1850 between them.
    int budget = kTrimRowsPerStep;
    for (const SqlRow& row : counted) {
        const QString conversationId = row.text(QStringLiteral("conversation_id"));
        step.resumeAt = conversationId;
        step.resumeInclusive = false;
        if (row.integer(QStringLiteral("n")) <= MessageDao::kRetainedPerConversation)
            continue; // not even counting the unconfirmed ones
        // OFFSET skips the 100 newest confirmed rows, LIMIT caps what goes. Of 250 rows with 30
        // dirty, 220 qualify and 120 are deleted. With 5000 confirmed and a full budget,
        // successive steps delete 2000, 2000 and 900, each time the rows just behind the kept 100.
        const qint64 removed = tx.execute(
            QStringLiteral("DELETE FROM messages WHERE rowid IN (SELECT rowid FROM messages WHERE tenant_id = ? AND "
                           "conversation_id = ? AND local_dirty = 0 ORDER BY timestamp DESC LIMIT ? OFFSET ?)"),
            {tenantId, conversationId, budget, MessageDao::kRetainedPerConversation});
        step.removed += removed;
        budget -= int(removed);
        // Has to return before the test on counted.size(): a short list would clear resumeAt
        // there, and the rest of this conversation and those after it would stay untrimmed.
        if (budget <= 0) {
            step.resumeInclusive = true;
            return step;
        }
    }
    // When the last page holds exactly 200 conversations, one more step runs, finds none and
    // returns with resumeAt empty, which ends the loop as well.
    if (counted.size() < kTrimConversationsPerStep)
        step.resumeAt.reset(); // the last conversations were seen
    return step;
}

} // namespace

QCoro::Task<qint64> MessageDao::trimAll(QString tenantId)
{
    co_await m_db.ready();
    // Small steps, each its own job: writes queued meanwhile run between
    // them, and reads never wait (they have their own handle).
    qint64 removed = 0;
    std::optional<QString> from;
    bool inclusive = false;
    do {
        auto work = [tenantId, from, inclusive](Transaction& tx) { return trimStep(tx, tenantId, from, inclusive); };
        const TrimStep step = co_await m_db.connection().transaction(std::move(work));
        removed += step.removed;
        // The position is a conversation id, not an offset, so conversations that appear or vanish
        // between two steps do not shift it.
        from = step.resumeAt;
        inclusive = step.resumeInclusive;
    } while (from);
    co_return removed;
}

QString messageMatchOf(const QString& text)
{
    // ftsMatchOf stars the last term alone; the loop stars the others. "factur janvier" arrives as
    // "factur" "janvier"* and leaves as "factur"* "janvier"*. Splitting on spaces is sound because
    // a term holds only letters, digits, '@' and '.'.
    QStringList terms = ftsMatchOf(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& term : terms) {
        if (!term.endsWith(QLatin1Char('*')))
            term += QLatin1Char('*');
    }
    return terms.join(QLatin1Char(' '));
}

QCoro::Task<QList<MessageTextHit>> MessageDao::searchText(QString tenantId, QString text, qint64 sinceMs, int limit)
{
    QList<MessageTextHit> hits;
    const QString match = messageMatchOf(text);
    // A text without any word, such as "!?", ends here with no hits and no query.
    if (match.isEmpty())
        co_return hits;
    co_await m_db.ready();
    // The words go in as one bound value: what was typed never becomes SQL.
    const QVariantList args{match, tenantId, sinceMs, limit};
    // The index is matched across tenants; the condition on m.tenant_id narrows the hits. LEFT
    // JOIN keeps a message whose conversation row is absent.
    const QList<SqlRow> rows = co_await m_db.connection().select(
        QStringLiteral("SELECT m.id, m.conversation_id, m.direction, m.message_text, m.caption, m.transcript, "
                       "m.timestamp, m.agent_name, c.contact_name, c.phone, c.city, c.assigned_to, "
                       "c.assigned_to_name FROM messages_fts JOIN messages m ON m.rowid = messages_fts.rowid "
                       "LEFT JOIN conversations c ON c.tenant_id = m.tenant_id AND c.id = m.conversation_id "
                       "WHERE messages_fts MATCH ? AND m.tenant_id = ? AND m.timestamp >= ? "
                       "ORDER BY m.timestamp DESC LIMIT ?"),
        args);
    for (const SqlRow& row : rows) {
        MessageTextHit hit;
        hit.id = row.text(u"id");
        hit.conversationId = row.text(u"conversation_id");
        hit.direction = row.text(u"direction");
        // A media message says what it says in its caption or transcript.
        const QStringView columns[] = {u"message_text", u"caption", u"transcript"};
        // The first column that is not blank wins. If all three are blank, the text stays what the
        // transcript gave.
        for (const QStringView column : columns) {
            hit.text = row.text(column);
            if (!hit.text.trimmed().isEmpty())
                break;
        }
        hit.timestamp = row.integer(u"timestamp");
        hit.agentName = row.text(u"agent_name");
        hit.contactName = row.text(u"contact_name");
        hit.phone = row.text(u"phone");
        hit.city = row.text(u"city");
        hit.assignedTo = row.text(u"assigned_to");
        hit.assignedToName = row.text(u"assigned_to_name");
        hits << hit;
    }
    co_return hits;
}

QCoro::Task<qint64> MessageDao::countSince(QString tenantId, qint64 sinceMs)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, sinceMs};
    // The bound is inclusive: a message stamped exactly sinceMs counts.
    const auto row = co_await m_db.connection().selectOne(
        QStringLiteral("SELECT COUNT(*) AS n FROM messages WHERE tenant_id = ? AND timestamp >= ?"), args);
    co_return row ? row->integer(u"n") : 0;
}

} // namespace zerya::db
