#pragma once

// Copies the workspace's cloud counters documents ("_all", "_pool" and the
// signed-in user's own) into the local chip_counters table while sync runs.
// A document missing in the cloud writes nothing and leaves its last copy.

#include <QString>
#include <QStringList>

#include <memory>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::sync {

class CountersSyncEngine {
public:
    // Null documents: the cloud connection's, read at each start.
    CountersSyncEngine(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                       std::shared_ptr<cloud::DocumentStore> documents = {});
    ~CountersSyncEngine();
    CountersSyncEngine(const CountersSyncEngine&) = delete;
    CountersSyncEngine& operator=(const CountersSyncEngine&) = delete;

    // Replaces any previous subscriptions: follows "_all", "_pool" and the
    // user's document, each once (an empty uid follows only the first two).
    void start(const QString& uid);
    void stop();
    bool running() const;
    // The document ids followed since the last start; empty when stopped.
    QStringList followedDocuments() const;

    // Snapshots fully handled since creation, all documents together.
    int handledSnapshots() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace zerya::sync
