/*
 * Sends hand-made wheel and mouse events to a strip of chips too long for its scroll area, and
 * checks how far the strip moves and whether a chip was tapped. The Strip fixture builds the area,
 * installs the scroller and counts clicks; wheel() and mouse() deliver events straight to a chip,
 * as if the pointer were over it. The last test turns on the edge arrows and follows their
 * visibility along the strip.
 */
#include "tests/support/test_support.h"
#include "widgets/controls/strip_scroller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;

namespace {

// Twenty chips in a strip 200 pixels wide.
struct Strip {
    // Runs after the member initialisers, so the scroller is already installed on an area that has
    // no content yet.
    Strip()
    {
        area.setWidgetResizable(true);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        for (int i = 0; i < 20; ++i) {
            auto* chip = new QPushButton(QStringLiteral("Étape %1").arg(i));
            // Captures this, so a Strip has to stay where it was built.
            QObject::connect(chip, &QPushButton::clicked, [this] { ++taps; });
            layout->addWidget(chip);
            chips << chip;
        }
        area.setWidget(row); // after the scroller: content set later is followed too
        area.resize(200, 50);
        area.show();
        // Lets the pending show and layout events run, so the scroll range and chip positions are
        // settled before a test reads them.
        test::drainEvents();
    }
    int value() const { return area.horizontalScrollBar()->value(); }

    QScrollArea area;
    // Has to stay declared after area, since members are initialised in declaration order and
    // install() takes the area's address.
    StripScroller* scroller = StripScroller::install(&area);
    QList<QPushButton*> chips;
    int taps = 0;
};

void wheel(QWidget* on, QPoint angle)
{
    const QPoint at(5, 5);
    // The pixel delta is left null, so only the angle can tell how far to scroll; 120 is one notch
    // of an ordinary wheel.
    QWheelEvent event(at, on->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(on, &event);
}

// The mouse where the screen has it: the chip under it may move, the pointer does not.
void mouse(QWidget* on, QEvent::Type type, QPoint global, Qt::MouseButtons held)
{
    // The local position is worked out afresh from the global one for each event, because the chip
    // slides under a still pointer as the strip scrolls.
    QMouseEvent event(type, on->mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(on, &event);
}

TEST(StripScrollerTest, NoBarAndTheWheelMovesTheStripEitherWay)
{
    Strip strip;
    ASSERT_GT(strip.area.horizontalScrollBar()->maximum(), 0) << "the chips overflow";
    EXPECT_FALSE(strip.area.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(strip.area.verticalScrollBar()->isVisible());
    // Bars that are hidden but still had space reserved would leave the viewport shorter than the
    // contents rectangle.
    EXPECT_EQ(strip.area.viewport()->height(), strip.area.contentsRect().height()) << "no room kept for a bar";

    wheel(strip.chips[1], QPoint(0, -120)); // a vertical wheel, over a chip
    EXPECT_EQ(strip.value(), StripScroller::kNotch);
    // Two notches on top of the one already scrolled make three; the 360 below is three notches
    // back, to 0.
    wheel(strip.chips[1], QPoint(-240, 0)); // a horizontal one
    EXPECT_EQ(strip.value(), 3 * StripScroller::kNotch);
    wheel(strip.chips[1], QPoint(0, 360));
    EXPECT_EQ(strip.value(), 0);
}

TEST(StripScrollerTest, ADragScrollsWithoutTappingAndATapStillTaps)
{
    Strip strip;
    QPushButton* chip = strip.chips[1];
    const QPoint start = chip->mapToGlobal(QPoint(30, 10));
    mouse(chip, QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_TRUE(chip->isDown());
    mouse(chip, QEvent::MouseMove, start - QPoint(20, 0), Qt::LeftButton);
    // The strip follows the whole distance from the press: 80 pixels, not the 60 since the
    // previous move.
    mouse(chip, QEvent::MouseMove, start - QPoint(80, 0), Qt::LeftButton);
    EXPECT_TRUE(strip.scroller->dragging());
    EXPECT_EQ(strip.value(), 80);
    // The chip has to be let go once the drag starts; a button still down would count the release
    // over it as a click.
    EXPECT_FALSE(chip->isDown());
    // Qt gives the buttons still held after the event, so a release of the only button carries
    // none.
    mouse(chip, QEvent::MouseButtonRelease, start - QPoint(80, 0), Qt::NoButton);
    EXPECT_EQ(strip.taps, 0) << "a drag is not a tap";

    chip = strip.chips[3];
    // Mapped after the drag, so the position allows for the 80 pixels already scrolled.
    const QPoint inside = chip->mapToGlobal(chip->rect().center());
    mouse(chip, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    // One pixel of tremble stays under the drag threshold: the chip gets its click and the strip
    // stays at 80.
    mouse(chip, QEvent::MouseMove, inside + QPoint(1, 0), Qt::LeftButton);
    mouse(chip, QEvent::MouseButtonRelease, inside + QPoint(1, 0), Qt::NoButton);
    EXPECT_EQ(strip.taps, 1);
    EXPECT_EQ(strip.value(), 80);
}

} // namespace

// Chips cut at an end say so: an arrow there while more lies that way,
// none once the strip reaches that end; a click moves by most of the width.
TEST(StripScrollerTest, EdgeArrowsShowWhatLiesBeyondAndScrollThere)
{
    Strip strip;
    strip.scroller->showEdgeArrows();
    test::drainEvents();
    QAbstractButton* left = strip.scroller->arrow(false);
    // The argument picks the side: true is the right arrow, false the left.
    QAbstractButton* right = strip.scroller->arrow(true);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->objectName(), QStringLiteral("stripArrowRight"));
    const QRect view = strip.area.viewport()->geometry();
    EXPECT_EQ(right->geometry().right(), view.right()) << "over the right end";
    EXPECT_EQ(left->geometry().left(), view.left());

    struct Step {
        const char* what;
        std::function<void()> act;
        bool leftShown;
        bool rightShown;
    };
    QScrollBar* bar = strip.area.horizontalScrollBar();
    // The steps run in order and each starts where the one before left the strip; the right arrow
    // works from 0, and the last step returns there for the checks that follow.
    const Step steps[] = {
        {"at the start", [] {}, false, true},
        {"right arrow", [&] { right->click(); }, true, true},
        {"at the end", [&] { bar->setValue(bar->maximum()); }, true, false},
        {"back to the start", [&] { bar->setValue(0); }, false, true},
    };
    for (const Step& s : steps) {
        s.act();
        // Read straight after the step with no events drained, so the arrows have to be updated as
        // the bar's value changes.
        EXPECT_EQ(left->isVisible(), s.leftShown) << s.what;
        EXPECT_EQ(right->isVisible(), s.rightShown) << s.what;
    }
    right->click();
    // Whole-number arithmetic: a viewport 198 pixels wide would move by 132.
    EXPECT_EQ(strip.value(), strip.area.viewport()->width() * 2 / 3) << "most of the visible width";
    left->click();
    EXPECT_EQ(strip.value(), 0);
    EXPECT_EQ(strip.taps, 0) << "the arrows press no chip";

    // Wide enough for every chip: no arrow at all.
    strip.area.resize(strip.area.widget()->sizeHint().width() + 40, 50);
    // The new size reaches the layout and the scroll range through events; before that the arrows
    // would still reflect the narrow strip.
    test::drainEvents();
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
}
