/*
 * Checks a clock moved by hand, the real clock, and the global now() that reads whichever is
 * installed. A virtual clock's timers fire inside advance(), so those tests need no event loop,
 * while the system clock's timers need one. In both, a timer lives only as long as its
 * Subscription, which is why each handle that matters is kept in a local.
 */
#include "base/clock.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;

TEST(VirtualClock, FiresDueTimersInTimeOrderAtTheirOwnTime)
{
    VirtualClock clock;
    // Times are compared as offsets from here, so the test does not depend on the clock's default
    // start.
    const qint64 start = clock.nowMs();
    std::vector<std::pair<QString, qint64>> fired;
    auto record = [&](const char* name) {
        // The name is copied because the call to record is over when the timer fires; fired and
        // clock outlive the timers and stay references.
        return [&, name] { fired.emplace_back(QString::fromLatin1(name), clock.nowMs() - start); };
    };
    Subscription late = clock.singleShot(300, record("late"));
    Subscription early = clock.singleShot(100, record("early"));
    Subscription tieA = clock.singleShot(200, record("tieA"));
    Subscription tieB = clock.singleShot(200, record("tieB"));
    Subscription never = clock.singleShot(1000, record("never"));

    // One step crosses three due times. Each callback must read its own due time, 100 or 200 and
    // not 300, and a timer due exactly at the end of the step still fires.
    clock.advance(300);
    const std::vector<std::pair<QString, qint64>> expected{
        {"early", 100}, {"tieA", 200}, {"tieB", 200}, {"late", 300}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.nowMs() - start, 300);
    EXPECT_FALSE(early.isActive());
    EXPECT_TRUE(never.isActive());
}

TEST(VirtualClock, PeriodicCancelAndTimersScheduledWhileFiring)
{
    VirtualClock clock;
    int ticks = 0;
    std::vector<int> order;
    // Declared before it is assigned, so that the callback can name it and cancel it.
    Subscription periodic;
    periodic = clock.periodic(100, [&] {
        ++ticks;
        if (ticks == 3)
            periodic.cancel(); // from inside its own callback
    });
    Subscription chained;
    Subscription outer = clock.singleShot(50, [&] {
        order.push_back(1);
        chained = clock.singleShot(50, [&] { order.push_back(2); }); // due at 100, inside the window
    });
    {
        // The handle dies with this block, before the clock moves, so 99 must never reach order.
        Subscription dropped = clock.singleShot(10, [&] { order.push_back(99); });
    }
    // Ten periods of 100 fit into this step, yet the cancel at the third tick leaves ticks at 3.
    clock.advance(1000);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(VirtualClock, ASetWallClockKeepsTimersAndTheMonotonicTime)
{
    VirtualClock clock;
    const qint64 monotonicStart = clock.monotonicMs();
    int fired = 0;
    Subscription timer = clock.singleShot(1000, [&] { ++fired; });
    clock.advance(400);
    const QDateTime dayBack = clock.now().addDays(-1);
    clock.setWallClock(dayBack);
    EXPECT_EQ(clock.now(), dayBack);
    EXPECT_EQ(clock.monotonicMs() - monotonicStart, 400) << "the monotonic time does not follow the wall clock";
    // 400 + 599 = 999, one millisecond short of the delay, although the wall clock now shows the
    // day before.
    clock.advance(599);
    EXPECT_EQ(fired, 0);
    clock.advance(1);
    EXPECT_EQ(fired, 1) << "a timer keeps its delay, as real timers do";
    // 599 + 1 = 600 ms have gone by since the wall clock was set.
    EXPECT_EQ(clock.now(), dayBack.addMSecs(600));
    EXPECT_EQ(clock.monotonicMs() - monotonicStart, 1000);

    SystemClock system;
    const qint64 before = system.monotonicMs();
    // Equality is allowed because both readings can fall within the same millisecond.
    EXPECT_GE(system.monotonicMs(), before);
}

TEST(Clock, NowFollowsTheInstalledClock)
{
    VirtualClock clock(QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    {
        ScopedClock scope(clock);
        EXPECT_EQ(zerya::now(), QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
        // 60,000 ms is one minute, so 8:00 becomes 8:01.
        clock.advance(60'000);
        EXPECT_EQ(zerya::now().time(), QTime(8, 1));
    }
    EXPECT_GT(zerya::now().date().year(), 2025);
}

TEST(SystemClock, TimersRunOnTheEventLoopAndStopWhenDropped)
{
    SystemClock clock;
    int single = 0, periodic = 0, dropped = 0;
    Subscription s = clock.singleShot(5, [&] { ++single; });
    Subscription p = clock.periodic(5, [&] { ++periodic; });
    (void)clock.singleShot(5, [&] { ++dropped; }); // handle dropped at once
    ASSERT_TRUE(zerya::test::waitUntil([&] { return single == 1 && periodic >= 2; }));
    EXPECT_FALSE(s.isActive());
    p.cancel();
    // Read after the cancel and with no event loop run in between, so no tick can slip in before
    // the comparison.
    const int after = periodic;
    // A timer of the same interval started now falls due no earlier than the
    // cancelled one would have: once it fired, that one would have too.
    bool later = false;
    Subscription marker = clock.singleShot(5, [&] { later = true; });
    ASSERT_TRUE(zerya::test::waitUntil([&] { return later; }));
    EXPECT_EQ(periodic, after);
    EXPECT_EQ(dropped, 0);
}
