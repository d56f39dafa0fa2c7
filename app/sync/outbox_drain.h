#pragma once

// Sends the writes that wait in the local outbox: one row at a time, oldest
// first, each conversation's operations in their queued order, failures
// retried with a growing back-off. Every row goes through the replay its
// kind declares (sync/outbox_kind.h): the conversation operations' through
// the cloud chat repository the drain is given (sync/chat_outbox_kinds.h),
// the subsystems' requests (money, stock, attendance) their owner's; a row
// of a kind no owner declared, outside any conversation, waits untouched. A row is given up at once when
// the cloud refuses it for good, a conversation operation also at its eighth
// counted failure; a subsystem's request only on a refusal, and one whose
// key the server says it already holds was booked: it leaves. Failures of
// the network (no link, no answer in time) never count toward giving up:
// the row waits and leaves when the network is back. A pass cut short by an
// error of the database is tried again after the same back-off. Waits run
// on the monotonic clock: a wall clock set back holds no row for longer.
//
// The drains of one local database take turns: a pass starts only once no
// other drain's pass runs, so a drain disposed while a call is on its way
// writes that call's outcome before another drain sends the row again.

#include "sync/outbox_kind.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace zerya::db {
class AppDatabase;
struct OutboxRow;
} // namespace zerya::db

namespace zerya::data {
class CloudChatRepository;
}

namespace zerya::sync {

struct OutboxLimits {
    int maxAttempts = 8;
    qint64 baseBackoffMs = 2000;
    qint64 callTimeoutMs = 8000;
    qint64 moneyTimeoutMs = 90000;
};

class OutboxDrain {
public:
    static constexpr qint64 kMaxBackoffMs = 5 * 60 * 1000;
    static constexpr qint64 kMinRetryDelayMs = 50;

    // `kinds`: the subsystems' requests it sends, those registered at
    // start-up unless given.
    OutboxDrain(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                std::shared_ptr<data::CloudChatRepository> cloud, OutboxLimits limits = {},
                OutboxKinds kinds = registeredOutboxKinds());
    // Disposes: a pass still running stops before its next row, once the
    // call in progress, if any, has ended and its outcome is written.
    ~OutboxDrain();
    OutboxDrain(const OutboxDrain&) = delete;
    OutboxDrain& operator=(const OutboxDrain&) = delete;

    // Starts a pass unless disposed; does not wait for it. A poke that
    // arrives during a pass makes that pass look again before it ends.
    void poke();
    // The network came back: rows that only met network failures are due at
    // once (their back-off is forgotten), then a pass starts.
    void reseauRetabli();
    // One pass; completes when it ends (at once when one is running).
    QCoro::Task<void> drain();
    // Final: no further pass, the retry timer is cancelled.
    void dispose();

    bool isRunning() const;
    bool isDisposed() const;
    const QString& tenantId() const;

    // A row whose request this process is sending by a direct call: no pass
    // sends it until it is released. Held in memory only, so that once the
    // process has ended the row leaves like any other.
    static void tenir(const QString& localId);
    static void relacher(const QString& localId);
    static bool estTenue(const QString& localId);

    // --- Pure rules, called directly by tests -----------------------------

    // Whether this drain sends rows of the kind for a subsystem.
    bool estArgent(const QString& kind) const;
    // The text, lower-cased, names a refusal the cloud will repeat.
    static bool estRefusDefinitif(const QString& failureText);
    // For a money request: the server already holds its key ("already-exists",
    // or "DEJA_APPLIQUE" in its message), so an earlier try was booked and
    // the row is done.
    static bool estDejaApplique(const QString& failureText);
    // Wait after the failures-th failure: base × 2^(n−1) with n in 1…8,
    // capped at 5 min (2, 4, …, 256 s with the 2 s base).
    static qint64 recul(qint64 failures, qint64 baseMs = 2000);
    // When a row may be tried again: 0 before any failure, else its last
    // update plus the back-off of its counted failures and of the network
    // failures met since (`networkFailures`, held in memory).
    static qint64 echeance(const db::OutboxRow& row, int networkFailures = 0, qint64 baseMs = 2000);
    // The same on the wall clock at nowMs, whatever was done to that clock:
    // a row this drain saw fail (`failedAt`, on the monotonic clock that
    // reads `monotonicNowMs` now) is due its back-off after that failure;
    // another row last updated after nowMs (the clock was set back since,
    // as a restart may find it) is due at once.
    static qint64 echeanceVue(const db::OutboxRow& row, qint64 nowMs, std::optional<qint64> failedAt,
                              qint64 monotonicNowMs, int networkFailures = 0, qint64 baseMs = 2000);
    // The conversation id; "argent:" + local id for a row of none (a
    // subsystem's request: each its own lane).
    static QString lane(const db::OutboxRow& row);

    // The walk of one window, in order: rows not "pending" are skipped; a
    // row whose lane is blocked is skipped; a due row is chosen; a row not
    // yet due blocks its lane and may set the earliest due time. The state
    // carries over to the next window of the same pass. Due times as
    // `echeanceVue` tells them, with `failedAt` by local id.
    struct Walk {
        QSet<QString> blockedLanes;
        std::optional<qint64> earliestDue;
    };
    static std::optional<qsizetype> choisir(const QList<db::OutboxRow>& window, qint64 nowMs, Walk& walk,
                                            const QHash<QString, int>& networkFailures = {}, qint64 baseMs = 2000,
                                            const QHash<QString, qint64>& failedAt = {}, qint64 monotonicNowMs = 0);

    // A failure as the row records it; a callable failure keeps its status
    // code in the text (lower case, dashes) so refusals are told later.
    static QString texteEchec(const std::exception_ptr& error);

    struct State;

private:
    std::shared_ptr<State> d;
};

} // namespace zerya::sync
