#pragma once

// Keeps the newest messages of one watched conversation live in the local
// store: the cloud's newest `limit` messages, followed through a resilient
// live query. Each snapshot is written in one batch; a message removed from
// the query (deleted in the cloud, or pushed out of the window by newer
// ones) is deleted locally. Snapshots are handled one at a time, in order.

#include <QString>

#include <memory>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::sync {

class MessageSyncEngine {
public:
    static constexpr int kDefaultLimit = 80;

    // Null documents: the cloud connection's, read at each start.
    MessageSyncEngine(std::shared_ptr<db::AppDatabase> db, QString tenantId, QString conversationId,
                      std::shared_ptr<cloud::DocumentStore> documents = {});
    ~MessageSyncEngine();
    MessageSyncEngine(const MessageSyncEngine&) = delete;
    MessageSyncEngine& operator=(const MessageSyncEngine&) = delete;

    // Replaces any previous subscription with one over the newest `limit`
    // messages (at least 1); the first snapshot carries the whole window.
    void start(int limit = kDefaultLimit);
    void stop();
    bool running() const;
    // The window of the last start; 80 before any.
    int limit() const;
    const QString& conversationId() const { return m_conversationId; }

    int handledSnapshots() const;

    struct State;

private:
    QString m_conversationId;
    std::shared_ptr<State> m_state;
};

} // namespace zerya::sync
