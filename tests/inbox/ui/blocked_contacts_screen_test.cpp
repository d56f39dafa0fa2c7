#include "base/stream.h"
#include "inbox/ui/blocked_contacts_screen.h"
#include "tests/support/test_support.h"
#include "widgets/progress_ring.h"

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
    EXPECT_EQ(screen.stateName(), "loading");
    EXPECT_NE(stack->currentWidget()->findChild<zerya::ui::ProgressRing*>(), nullptr);
}
