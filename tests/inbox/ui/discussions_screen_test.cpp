// The single-pane inbox over a real inbox controller reading the local store.

#include "inbox/ui/discussions_screen.h"

#include "base/clock.h"
#include "common/cloud/network_service.h"
#include "common/services/notification_service.h"
#include "inbox/state/chat_controller.h"
#include "inbox/ui/inbox_panel.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "store/app_database.h"
#include "store/drira_duda_repository.h"
#include "sync/sync_coordinator.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::waitUntil;

namespace {

// Gives each test a chat controller over two stored conversations. The store and repository come
// from LocalInboxWorld; network and notifications are passed to the controller by address, so they
// are declared before chat and outlive it.
class DiscussionsScreenTest : public ::testing::Test, protected test::LocalInboxWorld {
protected:
    void SetUp() override
    {
        test::storeInboxRows(*db, {test::InboxRow{"243811111", 10, "Awa"}, test::InboxRow{"243822222", 20, "Ben"}});
        state::ChatControllerServices s;
        // The controller believes it is online, but its cloud calls are stubs: watching does
        // nothing and a function call returns an empty map, so the rows come from the local store.
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        chat = std::make_unique<state::ChatController>(repo, false, "u1", nullptr, s);
    }

    void TearDown() override
    {
        // The screen was given the controller as a raw pointer, so it must go before the
        // controller does.
        screen.reset();
        test::drainEvents(); // no local write left running past the controller
        chat.reset();
    }

    VirtualClock clock;
    // The scope is built from clock, so clock must stay declared above it.
    ScopedClock scope{clock};
    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::unique_ptr<state::ChatController> chat;
    std::unique_ptr<ui::DiscussionsScreen> screen;
};

} // namespace

TEST_F(DiscussionsScreenTest, ListOrOneConversationFollowingTheOpenOne)
{
    ui::ScreenArgs args;
    args.context.chat = chat.get();
    screen = std::make_unique<ui::DiscussionsScreen>(args);
    screen->resize(380, 700);
    screen->show();
    ASSERT_NE(screen->panel(), nullptr);
    EXPECT_EQ(screen->conversationPage(), nullptr);
    // Rows arrive asynchronously; selecting starts only once both conversations are there.
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2; }));

    chat->select("243811111");
    ASSERT_TRUE(waitUntil([&] { return screen->conversationPage() != nullptr; }));
    EXPECT_EQ(screen->panel(), nullptr);
    EXPECT_EQ(screen->shownId(), "243811111");
    // A QPointer turns null when its widget is deleted, so the check below can accept a page
    // already destroyed as well as one that is only hidden.
    QPointer<QWidget> first = screen->conversationPage();

    chat->select("243822222"); // another conversation: a new screen
    ASSERT_TRUE(waitUntil([&] { return screen->shownId() == "243822222"; }));
    EXPECT_NE(screen->conversationPage(), first.data());
    EXPECT_TRUE(first.isNull() || first->isHidden());

    chat->clearSelection(); // what the conversation's back arrow does
    ASSERT_TRUE(waitUntil([&] { return screen->panel() != nullptr; }));
    EXPECT_FALSE(screen->shownId());
}
