#include "base/tasks.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <optional>

using namespace zerya;

namespace {

QCoro::Task<void> record(PauseGroup& group, qint64 ms, std::optional<bool>& out)
{
    out = co_await group.pause(ms);
}

QCoro::Task<void> noteWhereResumed(std::shared_ptr<Completion> done, std::atomic<QThread*>* resumedOn)
{
    co_await Completion::wait(done);
    *resumedOn = QThread::currentThread();
}

// A coroutine waiting on a thread of its own goes on there, not on the
// application's thread (which may be busy, or waiting for it); one that
// waited on a pool's thread, where no loop runs, goes on on the application's.
TEST(Completion, AWaiterResumesOnTheThreadItWaitedOnWhenALoopRunsThere)
{
    QThread thread;
    auto* context = new QObject;
    context->moveToThread(&thread);
    thread.start();
    auto done = std::make_shared<Completion>();
    std::atomic<QThread*> onThread = nullptr;
    std::atomic<QThread*> onMain = nullptr;
    std::atomic<QThread*> fromPool = nullptr;
    QMetaObject::invokeMethod(
        context, [&] { noteWhereResumed(done, &onThread); }, Qt::BlockingQueuedConnection);
    noteWhereResumed(done, &onMain);
    std::atomic<bool> waiting = false;
    QThreadPool::globalInstance()->start([&] {
        noteWhereResumed(done, &fromPool);
        waiting = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return waiting.load(); }));
    done->finish();
    ASSERT_TRUE(test::waitUntil([&] { return onThread.load() && onMain.load() && fromPool.load(); }));
    EXPECT_EQ(onThread.load(), &thread);
    EXPECT_EQ(onMain.load(), QThread::currentThread());
    EXPECT_EQ(fromPool.load(), QThread::currentThread());
    thread.quit();
    thread.wait();
    delete context;
}

TEST(PauseGroup, TimeRunsOutOrTheOwnerWakesItFirst)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    std::optional<bool> timed, woken, dropped;
    {
        PauseGroup group;
        record(group, 100, timed);
        record(group, 5000, woken);
        clock.advance(100);
        test::drainEvents();
        EXPECT_EQ(timed, true);
        EXPECT_FALSE(woken.has_value());
        group.wakeAll();
        test::drainEvents();
        EXPECT_EQ(woken, false);
        record(group, 5000, dropped);
    } // destroying the group wakes what it still holds
    test::drainEvents();
    EXPECT_EQ(dropped, false);
    clock.advance(10000);
    test::drainEvents();
    EXPECT_EQ(woken, false);
}

} // namespace
