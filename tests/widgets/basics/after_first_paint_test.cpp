#include "widgets/basics/after_first_paint.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace zerya;

// The work waits for the widget's first frame, runs once, and never for a
// widget gone before it was drawn.
TEST(AfterFirstPaint, RunsOnceAfterTheFirstFrameAndNeverForAWidgetGone)
{
    int runs = 0;
    QWidget shown;
    shown.resize(200, 100);
    widgets::afterFirstPaint(&shown, [&runs] { ++runs; });
    test::drainEvents();
    EXPECT_EQ(runs, 0);
    shown.show();
    ASSERT_TRUE(test::waitUntil([&runs] { return runs == 1; }));
    shown.update();
    test::drainEvents();
    EXPECT_EQ(runs, 1);

    int goneRuns = 0;
    {
        QWidget gone;
        widgets::afterFirstPaint(&gone, [&goneRuns] { ++goneRuns; });
    }
    test::drainEvents();
    EXPECT_EQ(goneRuns, 0);
}
