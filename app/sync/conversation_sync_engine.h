#pragma once

// Two live loops that keep conversation rows of the local store equal to
// the cloud: the workspace's 300 conversations with the newest last message
// (ConversationSyncEngine, for as long as sync runs), and one conversation's
// document whatever its age (ConversationDocSyncEngine, while the
// conversation is watched). Snapshots are handled one at a time, in order,
// each written in one batch.
//
// A conversation is deleted locally only when the cloud says it is gone: a
// document leaving the list's window is not a deletion (it merely got older
// than the 300 newest), so a removal from the list is confirmed by a read
// of the document from the server first; the document loop deletes on a
// server answer only, never on the cache's.

#include "common/cloud/conversation_reach.h"

#include <QString>

#include <functional>
#include <memory>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::sync {

class ConversationSyncEngine {
public:
    // A conversation changed in a small snapshot: its id and its last
    // message time in epoch ms.
    using ChangeCallback = std::function<void(const QString& conversationId, qint64 lastMessageTimeMs)>;

    static constexpr int kWindow = 300;
    // Larger snapshots (a first load, a reconnection) call nothing.
    static constexpr int kMaxChangesForCallback = 10;

    // Null documents: the cloud connection's, read at each start. The list
    // holds the conversations within the reach.
    ConversationSyncEngine(std::shared_ptr<db::AppDatabase> db, QString tenantId, ChangeCallback onChanged,
                           std::shared_ptr<cloud::DocumentStore> documents = {},
                           cloud::ConversationReach reach = {});
    // Snapshots already received are still written; no callback follows.
    ~ConversationSyncEngine();
    ConversationSyncEngine(const ConversationSyncEngine&) = delete;
    ConversationSyncEngine& operator=(const ConversationSyncEngine&) = delete;

    // Replaces any previous subscription with a new one.
    void start();
    // Ends the subscription; start again is allowed.
    void stop();
    bool running() const;
    const QString& tenantId() const { return m_tenantId; }

    // For tests and diagnostics: snapshots fully handled since creation,
    // and removals whose confirmation from the server is still awaited.
    int handledSnapshots() const;
    int confirmationsInFlight() const;

    struct State;

private:
    QString m_tenantId;
    std::shared_ptr<State> m_state;
};

class ConversationDocSyncEngine {
public:
    ConversationDocSyncEngine(std::shared_ptr<db::AppDatabase> db, QString tenantId, QString conversationId,
                              std::shared_ptr<cloud::DocumentStore> documents = {});
    ~ConversationDocSyncEngine();
    ConversationDocSyncEngine(const ConversationDocSyncEngine&) = delete;
    ConversationDocSyncEngine& operator=(const ConversationDocSyncEngine&) = delete;

    void start();
    void stop();
    bool running() const;
    const QString& conversationId() const { return m_conversationId; }

    int handledSnapshots() const;

    struct State;

private:
    QString m_conversationId;
    std::shared_ptr<State> m_state;
};

} // namespace zerya::sync
