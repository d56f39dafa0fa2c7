/*
 * Drives a silent refresh helper on a virtual clock, so minutes of waiting pass inside one call to
 * advance. The helper receives two callbacks: one counts the reloads it asks for, the other tells
 * it whether a load is already running. The tests start and stop its beat, send it application
 * states and delete its parent, then read the outcome from the counter, the state of the beat and
 * the timers left on the clock.
 */
#include "base/clock.h"
#include "widgets/basics/rafraichissement_silencieux.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zerya;
using zerya::ui::RafraichissementSilencieux;

namespace {

class SilentRefreshTest : public ::testing::Test {
protected:
    SilentRefreshTest() : scoped(clock)
    {
        screen = new QWidget;
        refresh = new RafraichissementSilencieux(
            screen, [this] { ++reloads; }, [this] { return loading; });
    }
    // The screen is the parent of the helper and deletes it too. A test that deletes the screen
    // itself must set the pointer to null, which makes this delete do nothing.
    ~SilentRefreshTest() override { delete screen; }

    // Must stay declared before the scoped clock, which is built from it and has to be destroyed
    // first.
    VirtualClock clock;
    ScopedClock scoped;
    QWidget* screen = nullptr;
    RafraichissementSilencieux* refresh = nullptr;
    int reloads = 0;
    bool loading = false;
};

TEST_F(SilentRefreshTest, BeatsEvery45SecondsAndSkipsWhileALoadRuns)
{
    refresh->demarrerBattement();
    EXPECT_EQ(reloads, 0); // the screen launched its own first load
    clock.advance(44'999);
    EXPECT_EQ(reloads, 0);
    clock.advance(1);
    EXPECT_EQ(reloads, 1);

    loading = true;
    clock.advance(45'000);
    EXPECT_EQ(reloads, 1); // skipped, the beat goes on
    loading = false;
    clock.advance(45'000);
    EXPECT_EQ(reloads, 2);
}

TEST_F(SilentRefreshTest, BackgroundStopsTheBeatAndTheReturnReloadsAtOnceThenRestartsTheCadence)
{
    refresh->demarrerBattement();
    clock.advance(30'000);
    refresh->didChangeAppLifecycleState(Qt::ApplicationInactive);
    EXPECT_FALSE(refresh->battementActif());
    clock.advance(120'000);
    EXPECT_EQ(reloads, 0); // nothing while away

    refresh->didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_EQ(reloads, 1);
    // The return came at 150 s (30 + 120). Beats counted from the first start would fall at 135 s
    // and 180 s, so one would show up within these 44 s.
    clock.advance(44'000);
    EXPECT_EQ(reloads, 1); // not at the old cadence
    clock.advance(1'000);
    EXPECT_EQ(reloads, 2);

    // A return while a load runs does not stack a second load, but re-arms.
    for (auto away : {Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
        refresh->didChangeAppLifecycleState(away);
        EXPECT_FALSE(refresh->battementActif());
    }
    loading = true;
    refresh->didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_EQ(reloads, 2);
    EXPECT_TRUE(refresh->battementActif());
}

TEST_F(SilentRefreshTest, StoppingOrRemovingTheScreenEndsAllCalls)
{
    refresh->arreterBattement(); // safe before any start
    refresh->didChangeAppLifecycleState(Qt::ApplicationInactive);

    refresh->demarrerBattement();
    refresh->arreterBattement();
    EXPECT_FALSE(refresh->battementActif());
    clock.advance(100'000);
    EXPECT_EQ(reloads, 0);

    refresh->demarrerBattement();
    QPointer<RafraichissementSilencieux> helper(refresh);
    delete screen; // owns its refresh helper
    screen = nullptr;
    EXPECT_TRUE(helper.isNull());
    EXPECT_EQ(clock.pendingTimers(), 0);
    clock.advance(100'000);
    EXPECT_EQ(reloads, 0);
}

} // namespace
