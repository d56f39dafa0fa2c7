/*
 * Drives the blocked-contacts screen and the inbox panel through real Qt widgets. Rows are pushed
 * into a stream, the tests wait for the screen's stateName to change, and then labels, snack bars
 * and the confirmation sheet are read back by object name. The unblock action is a coroutine
 * supplied by each test, which records the ids it receives, so the assertions cover both what was
 * asked and what the user is told. The last test goes through the screen registry, which must be
 * filled before a screen is created by name.
 */
#include "base/stream.h"
#include "inbox/register.h"
#include "inbox/ui/blocked_contacts_screen.h"
#include "inbox/ui/inbox_panel.h"
#include "session/section_registry.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using zerya::StreamController;
using zerya::models::Conversation;
using namespace zerya::ui;

namespace {

// The phone is derived from the id: id 81 gives +24381, the text later expected wherever the
// number is displayed.
Conversation blocked(const QString& id, const QString& name)
{
    Conversation c;
    c.conversationId = id;
    c.contactName = name;
    c.phone = QStringLiteral("+243") + id;
    c.blocked = true;
    return c;
}

} // namespace

TEST(BlockedContactsScreen, LoadingListEmptyAndUnblock)
{
    StreamController<QList<Conversation>> rows;
    // The action captures these locals by reference. They are declared before the window, so they
    // are destroyed after it and outlive the screen.
    QStringList unblocked;
    bool fail = false;
    BlockedContactsScreen::Unblock unblock = [&](QString id) -> QCoro::Task<void> {
        if (fail)
            throw std::runtime_error("hors ligne");
        unblocked << id;
        co_return;
    };
    QWidget window;
    auto* screen = new BlockedContactsScreen(rows.stream(), unblock, {}, &window);
    window.resize(400, 600);
    window.show();
    EXPECT_EQ(screen->stateName(), "loading");

    rows.add({blocked("81", "  "), blocked("82", "Ben")});
    ASSERT_TRUE(zerya::test::waitUntil([&] { return screen->stateName() == "list"; }));
    const auto names = screen->findChildren<QLabel*>("blockedName");
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0]->text(), "+24381"); // blank name: the number as title

    zerya::test::await(screen->unblock(screen->rows()[0]));
    EXPECT_EQ(unblocked, QStringList({"81"}));
    ASSERT_NE(SnackBar::current(&window), nullptr);
    EXPECT_EQ(SnackBar::current(&window)->message(), "+24381 débloqué ✅");

    // From here the action throws before recording the id. The exception's text must reappear
    // after the colon in the snack bar.
    fail = true;
    zerya::test::await(screen->unblock(screen->rows()[1]));
    EXPECT_EQ(SnackBar::current(&window)->message(), "Action impossible : hors ligne");
    EXPECT_EQ(SnackBar::current(&window)->kind(), SnackKind::Failure);

    rows.add({});
    ASSERT_TRUE(zerya::test::waitUntil([&] { return screen->stateName() == "empty"; }));
}

// "Débloquer" asks first, with the number: cancelling keeps the contact
// blocked, confirming unblocks it.
TEST(BlockedContactsScreen, UnblockingAsksFirst)
{
    StreamController<QList<Conversation>> rows;
    QStringList unblocked;
    BlockedContactsScreen::Unblock unblock = [&](QString id) -> QCoro::Task<void> {
        unblocked << id;
        co_return;
    };
    QWidget window;
    auto* screen = new BlockedContactsScreen(rows.stream(), unblock, {}, &window);
    window.resize(500, 700);
    window.show();
    rows.add({blocked("81", "Awa")});
    ASSERT_TRUE(zerya::test::waitUntil([&] { return screen->stateName() == "list"; }));

    // The sheet is its own top-level window, so it is searched for in the application and not
    // under the screen. Hidden sheets are skipped, which lets a null result also mean that the
    // question was closed.
    const auto question = [] () -> ZeryaSheet* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "unblockConfirm" && top->isVisible())
                return qobject_cast<ZeryaSheet*>(top);
        return nullptr;
    };
    // Cancelling has to come first: the check that nothing was unblocked before the answer runs in
    // both rounds, and a confirmed first round would already have left 81 in the list.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        screen->findChild<QPushButton*>("unblockButton")->click();
        ASSERT_TRUE(zerya::test::waitUntil([&] { return question() != nullptr; }));
        ZeryaSheet* sheet = question();
        EXPECT_EQ(sheet->findChild<QLabel*>("sheetTitle")->text(), "Débloquer ce contact ?");
        EXPECT_TRUE(sheet->findChild<QLabel*>("confirmText")->text().contains("+24381"));
        EXPECT_TRUE(unblocked.isEmpty()) << "nothing before the answer";
        sheet->findChild<QPushButton*>(confirm ? "confirmYes" : "confirmNo")->click();
        ASSERT_TRUE(zerya::test::waitUntil([&] { return question() == nullptr; }));
        // Lets work queued by the answer run before the list is read, so an unblock that followed
        // a cancel would still be caught.
        zerya::test::drainEvents();
        EXPECT_EQ(unblocked, confirm ? QStringList{"81"} : QStringList{});
    }
    ASSERT_NE(SnackBar::current(&window), nullptr);
    EXPECT_EQ(SnackBar::current(&window)->message(), "Awa débloqué ✅");
}

TEST(InboxScreens, RegisteredAndPanelBuildsWithoutController)
{
    zerya::registerInbox();
    EXPECT_TRUE(hasScreen("InboxPanel"));
    EXPECT_TRUE(hasScreen("DiscussionsScreen"));
    EXPECT_TRUE(hasScreen("BlockedContactsScreen"));

    ScreenArgs args;
    // The unique_ptr owns the widget; panel below is just a typed view of it and must not be
    // deleted.
    std::unique_ptr<QWidget> w(createScreen("InboxPanel", args));
    auto* panel = qobject_cast<InboxPanel*>(w.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QLabel*>("inboxEmpty")->text(), "Aucune conversation pour le moment.");
    panel->enterSelectionMode(); // nothing loaded: stays off
    EXPECT_FALSE(panel->selection().active());
}
