#pragma once

// Brings the workspace's conversations beyond the live list's window into
// the local store: a full history load, newest to oldest in pages of 300,
// resuming across starts from a cursor kept in the device preferences; and
// single pages of conversations older than a time, on demand. The load
// pauses between pages only while the person is using the program.

#include "common/cloud/conversation_reach.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::sync {

class ConversationBackfill {
public:
    static constexpr int kPageSize = 300;
    static constexpr qint64 kPagePauseMs = 400;
    // Input less than this long ago counts as someone at the screen.
    static constexpr qint64 kUserActiveWindowMs = 3000;
    static constexpr qint64 kOfflineRetryMs = 5000;
    static constexpr int kOfflineAnswersBeforeSuspend = 3;
    static constexpr int kMaxVisibilityTokens = 30;

    // Null documents: the cloud connection's, read at each use. Only the
    // conversations within the reach are loaded.
    ConversationBackfill(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                         std::shared_ptr<cloud::DocumentStore> documents = {},
                         cloud::ConversationReach reach = {});
    // A full load in progress stops before its next page; its cursor stays.
    ~ConversationBackfill();
    ConversationBackfill(const ConversationBackfill&) = delete;
    ConversationBackfill& operator=(const ConversationBackfill&) = delete;

    // True once the full load is complete (now or earlier); false when one
    // already runs, when it was suspended offline, or when it failed (logged).
    QCoro::Task<bool> runFull();
    // One page of conversations whose last message is older than `before`,
    // newest first, at most `count`; with tokens, only those visible to any
    // of the first 30. Stored before it returns; failures reach the caller.
    QCoro::Task<int> fetchOlder(QDateTime before, int count, std::optional<QStringList> tokens);

    bool running() const;
    const QString& tenantId() const { return m_tenantId; }

    // Device preference keys. The cursor is the last stored conversation's
    // lastMessageTime (epoch ms) and, beside it, its document id: pages
    // continue after both, so conversations sharing that time are not lost.
    static QString cursorKey(const QString& tenantId);
    static QString cursorIdKey(const QString& tenantId);
    static QString doneKey(const QString& tenantId);

    struct State;

private:
    QString m_tenantId;
    std::shared_ptr<State> m_state; // shared with runs in progress
};

} // namespace zerya::sync
