#pragma once

// Every query the system runs on "messages", including the retention rule.

#include "base/stream.h"
#include "store/tables/messages_table.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::db {

class AppDatabase;

// One message found by what it says, with its conversation's contact as the
// device holds it (empty texts when the conversation row is missing).
struct MessageTextHit {
    QString id;
    QString conversationId;
    QString direction;
    QString text;
    qint64 timestamp = 0;
    QString agentName;
    QString contactName;
    QString phone;
    QString city;
    QString assignedTo;
    QString assignedToName;
};

// A search text as an FTS5 expression over messages: every word a quoted
// prefix, so "factur" finds "facture" as the server's search does; empty
// when the text holds no word.
QString messageMatchOf(const QString& text);

class MessageDao {
public:
    explicit MessageDao(AppDatabase& db) : m_db(db) {}

    static constexpr int kRetainedPerConversation = 100;

    const TableDef& messages() const { return messagesTable(); }

    // Insert-or-replace of each row, in order, in one transaction.
    QCoro::Task<void> upsertBatch(QList<MessagesCompanion> rows);
    QCoro::Task<bool> exists(QString tenantId, QString conversationId, QString id);
    QCoro::Task<qint64> setLocalStatus(QString tenantId, QString conversationId, QString id, QString status);
    QCoro::Task<qint64> deleteOne(QString tenantId, QString conversationId, QString id);
    QCoro::Task<qint64> deleteForConversation(QString tenantId, QString conversationId);
    // Newest first, at most `limit`, again after every write to the table.
    Stream<QList<MessageRow>> watchForConversation(QString tenantId, QString conversationId, int limit);
    QCoro::Task<std::optional<qint64>> newestTimestamp(QString tenantId, QString conversationId);
    // Keeps each conversation's 100 newest confirmed messages; unconfirmed
    // (dirty) ones are never deleted and do not count. Runs in small steps
    // (a few thousand rows each) so that other writes are not held up.
    QCoro::Task<qint64> trimAll(QString tenantId);
    // The workspace's messages since `sinceMs` holding every word of `text`
    // (case and accents folded) in their text, caption or transcript, newest
    // first, at most `limit`.
    QCoro::Task<QList<MessageTextHit>> searchText(QString tenantId, QString text, qint64 sinceMs, int limit);
    // How many of the workspace's messages the device holds since `sinceMs`.
    QCoro::Task<qint64> countSince(QString tenantId, qint64 sinceMs);

private:
    AppDatabase& m_db;
};

} // namespace zerya::db
