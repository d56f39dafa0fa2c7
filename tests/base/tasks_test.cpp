#include "base/tasks.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zerya;

namespace {

QCoro::Task<void> record(PauseGroup& group, qint64 ms, std::optional<bool>& out)
{
    out = co_await group.pause(ms);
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
