/*
 * Turns the snapshots of a live query into cash periods, following the changes where it can and
 * reading the documents whole where it cannot. Each listening has its own follower, which
 * cashLiveStep feeds one snapshot at a time; a large whole read goes to the background, and the
 * snapshots that come meanwhile wait their turn. Failures to read travel as values through
 * cashLiveFollow, and cashLivePeriod throws them again at the outer end.
 */
#include "cash/data/cash_live_view.h"

#include "base/background.h"
#include "cash/data/cash_live_entries.h"
#include "common/cloud/safe_reads.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

namespace zerya::data {

namespace {

// A period, or why the value could not be read: the resilient stream keeps
// it as its last value (a few handles, where a snapshot would hold the
// store's result), and a malformed document is not taken for a lost
// connection.
struct CashLiveValue {
    CashPeriod period;
    // Null when the period was read; when set, the period beside it is empty and means nothing.
    std::exception_ptr error;
};

// What one listening keeps between values. The stream holds it through `current` alone and the
// callbacks refer to it weakly, so cancelling lets it go.
struct CashLiveFollower {
    CashLiveEntries kept;
    bool reading = false; // a value is being read whole on the thread pool
    quint64 reads = 0;    // the read whose result is awaited
    QList<cloud::QuerySnapshot> waiting; // the values come meanwhile, oldest first
    bool ending = false;
};

using CashLiveCore = std::shared_ptr<zerya::detail::StreamCore>;

void cashLivePost(const CashLiveCore& core, const CashLiveFollower& f, bool tronque, bool whole)
{
    // The steps lead from the previous period to this one; after a whole read there are none, and
    // `whole` says that the period replaces what came before.
    CashPeriod period{f.kept.entries(), tronque, f.kept.totals(), whole,
                      whole ? QList<CashEntryStep>() : f.kept.steps()};
    core->post(zerya::detail::dataVisit<CashLiveValue>(CashLiveValue{std::move(period), {}}));
}

void cashLiveFail(const CashLiveCore& core, std::exception_ptr error)
{
    core->post(zerya::detail::dataVisit<CashLiveValue>(CashLiveValue{{}, std::move(error)}));
}

void cashLiveStep(const CashLiveCore& core, const std::shared_ptr<CashLiveFollower>& f,
                  const cloud::QuerySnapshot& snap, int limit, int inBackgroundFrom)
{
    if (f->reading) {
        // Its changes count from the snapshot before it, which is not in `kept` until the read
        // ends, so it can neither be followed now nor skipped.
        f->waiting << snap;
        return;
    }
    // Reaching the limit is enough: a period of exactly `limit` entries is marked as well.
    const bool tronque = snap.size() >= limit;
    try {
        if (f->kept.follow(snap)) {
            cashLivePost(core, *f, tronque, false);
            return;
        }
        // The follower kept nothing yet, or the changes did not lead to these documents. With a
        // threshold of 1000, 999 documents are read before returning and 1000 go to the
        // background.
        if (snap.size() < inBackgroundFrom) {
            f->kept.take(CashLiveEntries::readWhole(snap.docs));
            cashLivePost(core, *f, tronque, true);
            return;
        }
    } catch (...) {
        // The follower is left unstarted, so the next snapshot is read whole rather than followed
        // from a value that failed.
        cashLiveFail(core, std::current_exception());
        return;
    }
    f->reading = true;
    const quint64 read = ++f->reads;
    std::weak_ptr<zerya::detail::StreamCore> weakCore = core;
    std::weak_ptr<CashLiveFollower> weakFollower = f;
    auto work = [docs = snap.docs] { return CashLiveEntries::readWhole(docs); };
    deliverTo(QCoreApplication::instance(), startInBackground(std::move(work)),
              [weakCore, weakFollower, read, tronque, limit, inBackgroundFrom](QFuture<CashLiveEntries::Read> made) {
                  const auto c = weakCore.lock();
                  const auto f = weakFollower.lock();
                  // Stale when the listening ended or an error came since: if read 1 is under way,
                  // an error moves the count to 2 and the next read is 3, so the result of 1 is
                  // dropped.
                  if (!c || !f || read != f->reads)
                      return;
                  // Cleared before the waiting snapshots are replayed, or cashLiveStep would only
                  // queue them again.
                  f->reading = false;
                  try {
                      // takeResult throws again what the background read threw, which then goes
                      // out as a failed value.
                      f->kept.take(made.takeResult());
                      cashLivePost(c, *f, tronque, true);
                  } catch (...) {
                      cashLiveFail(c, std::current_exception());
                  }
                  // Their turn, in order; one to read whole again queues the rest.
                  for (const cloud::QuerySnapshot& next : std::exchange(f->waiting, {}))
                      cashLiveStep(c, f, next, limit, inBackgroundFrom);
                  // If a replayed snapshot began another read, closing is left to the end of that
                  // one.
                  if (f->ending && !f->reading)
                      c->close();
              });
}

Stream<CashLiveValue> cashLiveFollow(Stream<cloud::QuerySnapshot> source, int limit, int inBackgroundFrom)
{
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto upstream = std::make_shared<Subscription>();
    // A listener's follower; a new one when the stream is listened to again.
    auto current = std::make_shared<std::shared_ptr<CashLiveFollower>>();
    // The core owns these callbacks, so a strong reference in them would keep it alive for ever.
    std::weak_ptr<zerya::detail::StreamCore> weak = core;
    core->onListen = [weak, source = std::move(source), limit, inBackgroundFrom, upstream, current] {
        auto follower = std::make_shared<CashLiveFollower>();
        *current = follower;
        std::weak_ptr<CashLiveFollower> weakFollower = follower;
        *upstream = source.listen(
            [weak, weakFollower, limit, inBackgroundFrom](const cloud::QuerySnapshot& snap) {
                const auto c = weak.lock();
                const auto f = weakFollower.lock();
                if (c && f)
                    cashLiveStep(c, f, snap, limit, inBackgroundFrom);
            },
            [weak, weakFollower](std::exception_ptr error) {
                // The values still waiting are older than the error.
                if (const auto f = weakFollower.lock()) {
                    // Makes the result of a read under way stale, so that no older period follows
                    // the error.
                    ++f->reads;
                    f->reading = false;
                    f->waiting.clear();
                }
                if (const auto c = weak.lock())
                    c->postError(std::move(error));
            },
            [weak, weakFollower] {
                const auto c = weak.lock();
                const auto f = weakFollower.lock();
                // The source ended, but a period is still being read: the close waits until it and
                // the queue are delivered.
                if (f && f->reading)
                    f->ending = true;
                else if (c)
                    c->close();
            });
    };
    core->onCancel = [upstream, current] {
        upstream->cancel();
        current->reset();
    };
    return Stream<CashLiveValue>(core);
}

CashPeriod cashLivePeriod(const CashLiveValue& value)
{
    if (value.error)
        std::rethrow_exception(value.error);
    return value.period;
}

} // namespace

Stream<CashPeriod> followCashPeriods(Stream<cloud::QuerySnapshot> snapshots, int limit, int readInBackgroundFrom)
{
    return cashLiveFollow(std::move(snapshots), limit, readInBackgroundFrom).map(&cashLivePeriod);
}

Stream<CashPeriod> liveCashPeriods(const cloud::Query& query, int limit, int readInBackgroundFrom)
{
    // Each call opens the query anew with its own core and follower, so the first snapshot after a
    // reopening is read whole.
    std::function<Stream<CashLiveValue>()> opener = [query, limit, readInBackgroundFrom] {
        return cashLiveFollow(query.snapshots(), limit, readInBackgroundFrom);
    };
    // The map stays outside the resilient stream, so a malformed document passes through it as a
    // value and is thrown only here.
    return services::resilientStream<CashLiveValue>(std::move(opener)).map(&cashLivePeriod);
}

} // namespace zerya::data
