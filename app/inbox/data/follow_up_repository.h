#pragma once

// Manual follow-up of client conversations: the conversation comes back to
// the agents 1, 3, 7 and 14 days after the follow-up was started. Each change
// shows at once in the local row, then is merged into the cloud conversation
// document, which stays the reference.

#include "base/stream.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::db {
class AppDatabase;
}

namespace zerya::models {
struct Conversation;
}

namespace zerya::data {

class FollowUpRepository {
public:
    static constexpr qint64 kDayMs = 86'400'000;
    // Days between the start and the due date of stages 0 to 3.
    static constexpr std::array<int, 4> kCadenceDays{1, 3, 7, 14};
    static constexpr int kLastStage = 3;

    // `documents`: none means the process's cloud; `local`: none means the
    // sync coordinator's database, opened on first use.
    explicit FollowUpRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                std::shared_ptr<db::AppDatabase> local = nullptr);

    // Each write changes the local row first (its failure is ignored), then
    // merges the cloud document; the cloud failure is the caller's.
    QCoro::Task<void> start(QString conversationId) const;
    // Next stage from the conversation's stage and start; past the last one
    // the follow-up stops.
    QCoro::Task<void> markDone(models::Conversation conversation) const;
    // Due again in 24 hours, same stage.
    QCoro::Task<void> snooze(QString conversationId) const;
    // Not on follow-up any more; stage and start date stay.
    QCoro::Task<void> stop(QString conversationId) const;

    // Active follow-ups due by the end of today, earliest first, from the
    // local store only; the bound moves on at each local midnight.
    Stream<QList<models::Conversation>> watchDue() const;
    Stream<int> watchDueCount() const;

    // 23:59:59.000 local time of the day of `at`, in epoch milliseconds.
    static qint64 endOfDayMs(const QDateTime& at);

    struct State;

private:
    // Shared with running operations, so the repository may go meanwhile.
    std::shared_ptr<const State> m_state;
};

} // namespace zerya::data
