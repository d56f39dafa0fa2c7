#pragma once

// Every query the system runs on "outbox". Rows are queued by the chat
// repository and the offline money queue, and sent by the drain.

#include "base/stream.h"
#include "store/tables/outbox_table.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::db {

class AppDatabase;

namespace outbox_kind {
inline const QString sendText = QStringLiteral("send_text");
inline const QString markRead = QStringLiteral("mark_read");
inline const QString markUnread = QStringLiteral("mark_unread");
inline const QString renameContact = QStringLiteral("rename_contact");
inline const QString updateBusiness = QStringLiteral("update_business");
inline const QString updateCity = QStringLiteral("update_city");
inline const QString setWorker = QStringLiteral("set_worker");
inline const QString setStage = QStringLiteral("set_stage");
inline const QString setBlocked = QStringLiteral("set_blocked");
inline const QString registerOperation = QStringLiteral("register_operation");
inline const QString registerPayment = QStringLiteral("register_payment");
inline const QString registerStockMoves = QStringLiteral("register_stock_moves");
inline const QString pointerPresence = QStringLiteral("pointer_presence");
inline const QString presenceManuelle = QStringLiteral("presence_manuelle");
} // namespace outbox_kind

namespace outbox_status {
inline const QString pending = QStringLiteral("pending");
inline const QString inFlight = QStringLiteral("in_flight");
inline const QString failed = QStringLiteral("failed");
} // namespace outbox_status

class OutboxDao {
public:
    explicit OutboxDao(AppDatabase& db) : m_db(db) {}

    static constexpr int kBatchSize = 50;

    const TableDef& outbox() const { return outboxTable(); }

    // Plain insert (a second row with the same key fails); the new rowid.
    QCoro::Task<qint64> enqueue(OutboxCompanion row);
    // Up to 50 rows to send: every pending row before any failed one, each
    // group oldest first (ties in queued order), so rows given up never hold
    // back the others. `offset` pages further when a window is all waiting.
    QCoro::Task<QList<OutboxRow>> nextBatch(QString tenantId, int offset = 0);
    QCoro::Task<qint64> markInFlight(QString tenantId, QString localId);
    QCoro::Task<qint64> recordFailure(QString tenantId, QString localId, qint64 attempts,
                                      std::optional<QString> lastError, QString status);
    QCoro::Task<qint64> deleteOne(QString tenantId, QString localId);
    QCoro::Task<qint64> relancerUne(QString tenantId, QString localId);   // keeps last_error
    QCoro::Task<qint64> resetForRetry(QString tenantId, QString localId); // clears last_error
    QCoro::Task<qint64> resetInFlight(QString tenantId);
    QCoro::Task<QList<OutboxRow>> argentEchoue(QString tenantId);
    QCoro::Task<std::optional<OutboxRow>> findByOptimisticMessage(QString tenantId, QString conversationId,
                                                                   QString optimisticMessageId);
    Stream<QList<OutboxRow>> watchPointages(QString tenantId);
    // Messages still to leave: queued or on their way, not given up.
    QCoro::Task<qint64> countWaitingMessages(QString tenantId);

private:
    QCoro::Task<qint64> update(QString sql, QVariantList args);

    AppDatabase& m_db;
};

} // namespace zerya::db
