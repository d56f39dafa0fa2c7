/*
 * Runs tables of inputs through the two helpers behind a chart's axis: niceAxisMax picks the top,
 * axisGridValues the lines below it.
 */
#include "widgets/basics/chart_scale.h"

#include <gtest/gtest.h>

using namespace zerya::ui;

TEST(ChartScale, NiceMaximumIsTheFirstRoundStepAtOrAboveTheLargestValue)
{
    // Tops are 1, 2, 2.5 or 5 times a power of ten, and at least 5: 21 gives 25, 26 gives 50, 501
    // gives 1000.
    const struct {
        double largest;
        qint64 top;
    } cases[] = {
        {0, 5},     {1, 5},     {5, 5},       {6, 10},      {7, 10},     {10, 10},   {11, 20},
        {20, 20},   {21, 25},   {23, 25},     {25, 25},     {26, 50},    {51, 100},  {99, 100},
        {100, 100}, {120, 200}, {201, 250},   {500, 500},   {501, 1000}, {1000, 1000},
        {2400, 2500}, {1000000, 1000000}, {1000001, 2000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(niceAxisMax(c.largest), c.top) << c.largest;
}

TEST(ChartScale, GridValuesAreRoundedHalvesAwayFromZero)
{
    // Line i stands at top * i / intervals: 250 in 4 gives 62.5 and 187.5, hence 63 and 188. Zero
    // intervals give an empty list.
    const struct {
        qint64 top;
        int intervals;
        QList<qint64> values;
    } cases[] = {
        {25, 2, {0, 13, 25}},
        {5, 2, {0, 3, 5}},
        {10, 2, {0, 5, 10}},
        {250, 4, {0, 63, 125, 188, 250}},
        {10, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(axisGridValues(c.top, c.intervals), c.values) << c.top << " in " << c.intervals;
}
