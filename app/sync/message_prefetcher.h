#pragma once

// Fills the local store with the newest messages of conversations before
// they are opened: the unread and most recent ones shortly after start
// (warmTop), and a conversation the live list reports as changed when the
// local store is behind it (refreshIfStale). One per sync start.

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::sync {

class MessagePrefetcher {
public:
    static constexpr int kWarmUnreadLimit = 100;
    static constexpr int kWarmRecentLimit = 60;
    static constexpr int kWarmMessages = 30;
    static constexpr int kRefreshMessages = 10;
    static constexpr qint64 kWarmPauseMs = 250;

    // Null documents: the cloud connection's, read at each use.
    MessagePrefetcher(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                      std::shared_ptr<cloud::DocumentStore> documents = {});
    // Disposes: runs in progress end at their next check.
    ~MessagePrefetcher();
    MessagePrefetcher(const MessagePrefetcher&) = delete;
    MessagePrefetcher& operator=(const MessagePrefetcher&) = delete;

    // Never fails; failures are logged.
    QCoro::Task<void> warmTop();
    QCoro::Task<void> refreshIfStale(QString conversationId, qint64 lastMessageMs);
    void dispose();

    bool warming() const;
    bool disposed() const;
    const QString& tenantId() const { return m_tenantId; }

    struct State;

private:
    QString m_tenantId;
    std::shared_ptr<State> m_state; // shared with runs in progress
};

} // namespace zerya::sync
