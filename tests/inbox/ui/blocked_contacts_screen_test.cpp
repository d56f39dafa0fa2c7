/*
 * Drives the blocked contacts screen through a hand-fed stream and checks the state it reports and
 * the widgets it shows. With nothing delivered, or only an error, the screen stays on its progress
 * ring; an added empty list turns it to the empty state, whose layout is then measured at several
 * widths. Each check after a stream event drains events or waits first, so it does not depend on
 * when the event is handed over.
 */
#include "base/stream.h"
#include "common/theme/zerya_theme.h"
#include "inbox/ui/blocked_contacts_screen.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/progress_ring.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using zerya::StreamController;
using zerya::models::Conversation;
using zerya::ui::BlockedContactsScreen;

TEST(BlockedContactsScreenLoading, RingUntilTheFirstListEvenWhenTheStreamFails)
{
    StreamController<QList<Conversation>> rows;
    BlockedContactsScreen screen(rows.stream(), {}, {});
    screen.resize(400, 600);
    static_cast<QWidget&>(screen).show(); // show(rows) is the screen's own
    auto* stack = screen.findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    EXPECT_NE(stack->currentWidget()->findChild<zerya::ui::ProgressRing*>(), nullptr);

    rows.addError(std::make_exception_ptr(std::runtime_error("disque")));
    zerya::test::drainEvents();
    // An error is not a list: the state must stay "loading" and the ring must stay on the current
    // page.
    EXPECT_EQ(screen.stateName(), "loading");
    EXPECT_NE(stack->currentWidget()->findChild<zerya::ui::ProgressRing*>(), nullptr);
}

// The empty list's icon stands centred above its lines, at any width, under
// the application's look (its style sheet lays the fixed-size glyph out to the left).
TEST(BlockedContactsScreenEmpty, IconCentredWithItsText)
{
    // Font, palette and style sheet belong to the whole application, so they are saved before the
    // theme goes on and put back at the end for the tests that follow.
    const QFont appFont = QApplication::font();
    const QPalette appPalette = QApplication::palette();
    const QString appSheet = qApp->styleSheet();
    zerya::theme::ZeryaTheme::apply(zerya::theme::ZeryaTheme::light(zerya::theme::brandRed()), false);
    StreamController<QList<Conversation>> rows;
    BlockedContactsScreen screen(rows.stream(), {}, {});
    static_cast<QWidget&>(screen).show();
    rows.add({});
    ASSERT_TRUE(zerya::test::waitUntil([&] { return screen.stateName() == "empty"; }));
    auto* icon = screen.findChild<QLabel*>("blockedEmptyIcon");
    auto* title = screen.findChild<QLabel*>("blockedEmptyTitle");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(title, nullptr);
    for (const int width : {1400, 700, 360}) {
        screen.resize(width, 700);
        zerya::test::drainEvents();
        // Both centres are mapped to the screen's coordinates, so they compare even if the labels
        // have different parents.
        const int iconCentre = icon->mapTo(&screen, icon->rect().center()).x();
        const int titleCentre = title->mapTo(&screen, title->rect().center()).x();
        EXPECT_LE(std::abs(iconCentre - titleCentre), 2) << width;
    }
    zerya::test::shootWidget(&screen, "blocked_contacts_empty");
    QApplication::setFont(appFont);
    QApplication::setPalette(appPalette);
    qApp->setStyleSheet(appSheet);
}
