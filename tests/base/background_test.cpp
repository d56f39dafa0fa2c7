/*
 * Checks how work sent to Qt's global thread pool comes back to the thread that asked for it: as a
 * coroutine's result, through a mapped stream, or in a callback tied to an owner object. The tests
 * fix the order of events by holding jobs up, with a semaphore or a held pool, changing something
 * on their own thread and then letting go. Outcomes come in through the event loop, so the
 * expectations follow a wait or a drain. The callbacks write into locals by reference, so those
 * locals must outlive the jobs and subscriptions.
 */
#include "base/background.h"
#include "base/stream_background.h"

#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <semaphore>

#include <stdexcept>

using namespace zerya;

TEST(Background, WorkRunsOffTheCallersThreadAndItsOutcomeComesBack)
{
    QThread* const caller = QThread::currentThread();
    QThread* ranOn = nullptr;
    QThread* resumedOn = nullptr;
    // A lambda coroutine reaches its captures through the lambda object, so run must stay alive
    // until the await below has finished.
    auto run = [&]() -> QCoro::Task<int> {
        auto work = [&ranOn] {
            ranOn = QThread::currentThread();
            return 42;
        };
        const int value = co_await inBackground(std::move(work));
        // Taken after the co_await, so it records where the coroutine went on, not where the work
        // ran.
        resumedOn = QThread::currentThread();
        co_return value;
    };
    EXPECT_EQ(test::await(run()), 42);
    // Needed beside the next check: a null ranOn also differs from caller, so work that never ran
    // would pass that one alone.
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(resumedOn, caller);

    auto failing = [] {
        throw std::runtime_error("illisible");
        // Never reached, but it gives the lambda the return type int instead of void.
        return 0;
    };
    try {
        test::await(inBackground(std::move(failing)));
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illisible");
    }
}

TEST(Background, AStreamMappedOnThePoolKeepsTheNewestResultAndPassesFailures)
{
    // The first value's work waits while a newer one goes through: it needs a
    // second thread of the pool.
    QThreadPool* const pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a limit of one thread, the job for 1 would block the only thread and the job for 2
    // could never start.
    pool->setMaxThreadCount(std::max(threads, 2));
    QThread* const main = QThread::currentThread();
    std::binary_semaphore firstMayEnd(0);
    StreamController<int> values;
    const Stream<QString> mapped = mapInBackground(values.stream(), [&firstMayEnd, main](const int& v) {
        if (v == 1)
            firstMayEnd.acquire();
        if (v == 3)
            throw std::runtime_error("illisible");
        return QStringLiteral("%1 %2").arg(v).arg(QThread::currentThread() == main ? "ui" : "pool");
    });
    QStringList seen;
    int failures = 0;
    bool ended = false;
    Subscription sub = mapped.listen([&](const QString& s) { seen << s; }, [&](std::exception_ptr) { ++failures; },
                                     [&] { ended = true; });
    values.add(1);
    values.add(2);
    // Only the job for 2 can have answered here: the one for 1 is still blocked on the semaphore.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
    firstMayEnd.release();
    // The job for 1 must have ended before the drain; otherwise its late answer could come after
    // the check and go unnoticed.
    pool->waitForDone();
    test::drainEvents();
    EXPECT_EQ(seen, QStringList{"2 pool"}) << "an answer overtaken by a newer one given is dropped";

    values.add(3);
    // The failure is awaited before 4 is added, so the two jobs do not overlap and the count does
    // not depend on which ends first.
    ASSERT_TRUE(test::waitUntil([&] { return failures == 1; }));
    values.add(4);
    // Closes at once, when the job for 4 may still be running: the end has to wait for "4 pool".
    values.close();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(seen, (QStringList{"2 pool", "4 pool"})) << "the end comes after the last value's result";
    // The global pool is shared by the whole process, so its former limit is put back for later
    // tests.
    pool->setMaxThreadCount(threads);
}

TEST(Background, AResultReachesItsOwnerOnlyWhileTheOwnerLives)
{
    test::PoolHeld held;
    auto kept = std::make_unique<QObject>();
    auto closed = std::make_unique<QObject>();
    QList<int> toKept;
    bool closedReached = false;
    deliverTo(kept.get(), startInBackground([] { return 1; }), [&](int v) { toKept << v; });
    deliverTo(closed.get(), startInBackground([] { return 2; }), [&](int) { closedReached = true; });
    // The owner goes while its job waits for a thread of the pool.
    closed.reset();
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return !toKept.isEmpty(); }));
    // Runs what is still queued, so that a result wrongly sent to the closed owner would show in
    // the checks below.
    test::drainEvents();
    EXPECT_EQ(toKept, QList<int>{1});
    EXPECT_FALSE(closedReached);
    EXPECT_TRUE(kept->children().isEmpty()) << "nothing is left hanging on the owner";
}

TEST(Background, AFailedJobIsLoggedOrHandedOverAndTheOwnerMayGoInItsOwnResult)
{
    test::LogCapture log;
    auto failing = [] {
        throw std::runtime_error("illisible");
        return 0;
    };
    auto owner = std::make_unique<QObject>();
    bool valueReached = false;
    bool failureSeen = false;
    // A callback that takes the bare value has no way to receive a failure: it is not called, and
    // the failure goes to the log.
    deliverTo(owner.get(), startInBackground(failing), [&](int) { valueReached = true; });
    deliverTo(owner.get(), startInBackground(failing), [&](QFuture<int> done) {
        try {
            // The future is already finished, so this does not block; it rethrows the exception
            // the job ended with.
            done.waitForFinished();
        } catch (const std::runtime_error& e) {
            failureSeen = QString::fromUtf8(e.what()) == "illisible";
        }
    });
    ASSERT_TRUE(test::waitUntil([&] { return failureSeen && !log.linesWith("illisible").isEmpty(); }));
    EXPECT_FALSE(valueReached);
    // Two jobs failed but one line is expected: the failure handed over as a future is left to its
    // callback and not logged as well.
    EXPECT_EQ(log.linesWith("illisible"), QStringList{"[FOND] travail en arrière-plan en échec : illisible"});

    // The result closes its own owner (a sheet that ends with its answer).
    QObject* gone = owner.release();
    bool ended = false;
    // The unique_ptr gave up its ownership above, so the delete inside the callback is the only
    // one.
    deliverTo(gone, startInBackground([] {}), [&] {
        delete gone;
        ended = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    // Anything still queued for the deleted owner would run here.
    test::drainEvents();
}

TEST(Background, AStreamMappedOnThePoolAndLeftMidJobGivesNothing)
{
    test::PoolHeld held;
    StreamController<int> values;
    const Stream<int> mapped = mapInBackground(values.stream(), [](const int& v) { return v * 2; });
    int seen = 0;
    {
        Subscription sub = mapped.listen([&](const int&) { ++seen; });
        values.add(1);
        // Delivers the 1 to the mapping, so its job is already waiting for the pool when the
        // subscription ends with this scope.
        test::drainEvents();
    }
    held.release();
    test::drainEvents();
    EXPECT_EQ(seen, 0);
}
