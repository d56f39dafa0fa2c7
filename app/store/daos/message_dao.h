#pragma once

// Every query the system runs on "messages", including the retention rule.

#include "base/stream.h"
#include "store/tables/messages_table.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::db {

class AppDatabase;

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

private:
    AppDatabase& m_db;
};

} // namespace zerya::db
