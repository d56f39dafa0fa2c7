// The conversation screen over a real inbox controller on the embedded
// backend: placeholder, sending into the thread, the reply target and the
// in-thread search.

#include "conversation/ui/conversation_screen.h"

#include "common/theme/zerya_theme.h"
#include "conversation/ui/chat_input_bar.h"
#include "conversation/ui/conversation_banners.h"
#include "conversation/ui/conversation_menu.h"
#include "conversation/ui/message_bubble.h"
#include "conversation/ui/message_list.h"
#include "conversation/ui/thread_pieces.h"
#include "session/sheets.h"
#include "session/tenant_controller.h"
#include "store/app_database.h"
#include "store/daos/message_dao.h"
#include "store/tables/messages_table.h"
#include "tests/conversation/sending_world.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::waitUntil;
using ui::ConversationScreen;
using ui::MessageList;
using models::MessageStatus;

namespace {

// Puts a real screen on SendingWorld's chat controller and store, so a test can act at either end,
// through the widgets or through the data, and observe the other.
class ConversationScreenTest : public ::testing::Test, protected test::SendingWorld {
protected:
    // The screen works with the tenant controller passed in by pointer, so a caller that supplies
    // one declares it before the screen, to have it destroyed afterwards. Without one, the screen
    // runs with no workspace.
    std::unique_ptr<ConversationScreen> open(bool showBack = false, state::TenantController* tenant = nullptr)
    {
        state::AppContext context;
        context.chat = chat.get();
        context.tenant = tenant;
        ConversationScreen::Inputs inputs;
        inputs.conversationId = kConversation;
        inputs.showBack = showBack;
        inputs.onBack = [this] { ++backs; };
        auto screen = std::make_unique<ConversationScreen>(context, inputs);
        screen->resize(900, 700);
        screen->show();
        return screen;
    }

    // Fills the composer in one go and presses Return, which sends. A failed ASSERT here leaves
    // this helper alone, and the calling test goes on.
    void type(ConversationScreen& screen, const QString& text)
    {
        auto* field = screen.inputBar()->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->setPlainText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    int backs = 0;
};

} // namespace

TEST_F(ConversationScreenTest, ASentTextAppearsInTheThreadPendingThenSent)
{
    auto screen = open();
    // The name arrives asynchronously, so the header is awaited before anything else is compared.
    ASSERT_TRUE(waitUntil([&] { return screen->titleText() == "Ben"; }));
    EXPECT_EQ(screen->phoneText(), "+" + kConversation);
    EXPECT_TRUE(screen->placeholder()->isVisible()) << "no message loaded yet";
    EXPECT_EQ(screen->messageList()->isVisible(), false);

    type(*screen, QStringLiteral("Bonjour Ben, votre commande est prête"));
    ASSERT_TRUE(waitUntil([&] { return !chat->messages().isEmpty(); }));
    // A copy, since the controller's list changes once the status does; its id is used to find the
    // bubble from here on.
    const models::Message sent = chat->messages().last();
    // The controller knows the message before the list has drawn it, hence a second wait.
    ASSERT_TRUE(waitUntil([&] { return screen->messageList()->bubbleFor(sent.id) != nullptr; }));
    EXPECT_TRUE(screen->messageList()->isVisible());
    EXPECT_EQ(screen->messageList()->bubbleFor(sent.id)->message().text, "Bonjour Ben, votre commande est prête");
    EXPECT_NE(screen->messageList()->bubbleFor(sent.id)->message().status, MessageStatus::Sent);
    EXPECT_EQ(screen->messageList()->dayLabels(), QStringList{"Aujourd'hui"});

    // Plays the part of a completed send by writing the status straight into the local store. The
    // bubble has to follow from there, without any call on the screen.
    await(db->messageDao().setLocalStatus(QStringLiteral("t1"), kConversation, sent.id, QStringLiteral("sent")));
    ASSERT_TRUE(waitUntil([&] {
        // Looked up on each poll and checked for null, so the test does not depend on the same
        // bubble surviving the update.
        auto* bubble = screen->messageList()->bubbleFor(sent.id);
        return bubble && bubble->message().status == MessageStatus::Sent;
    }));
}

TEST_F(ConversationScreenTest, ReplyTargetMovesTheFocusKeyAndShowsItsPreview)
{
    auto screen = open();
    type(*screen, QStringLiteral("Premier"));
    ASSERT_TRUE(waitUntil([&] { return !chat->messages().isEmpty(); }));
    const models::Message first = chat->messages().last();
    // With no reply target the focus key is the conversation's id; with one it becomes "r:"
    // followed by the message id, as checked below.
    EXPECT_EQ(screen->focusKey(), kConversation);
    EXPECT_EQ(screen->replyPreview(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return screen->messageList()->rowFor(first.id) != nullptr; }));
    // Emits the row's signal directly instead of imitating a gesture. The assertions that follow
    // do not wait, so the target and its preview must be in place when the signal returns.
    emit screen->messageList()->rowFor(first.id)->replyRequested();
    EXPECT_EQ(screen->focusKey(), "r:" + first.id);
    ASSERT_NE(screen->replyPreview(), nullptr);
    // The quoted message was sent from this side, so its author reads "Vous" and not the contact's
    // name.
    EXPECT_EQ(screen->replyPreview()->author(), "Vous");
    EXPECT_EQ(screen->replyPreview()->text(), "Premier");

    chat->cancelReply();
    EXPECT_EQ(screen->focusKey(), kConversation);
    EXPECT_EQ(screen->replyPreview(), nullptr);
}

TEST_F(ConversationScreenTest, SearchStepsThroughTextHitsNewestFirst)
{
    QList<db::MessagesCompanion> rows;
    const QStringList texts{QStringLiteral("facture 1"), QStringLiteral("autre"), QStringLiteral("Facture 2")};
    for (int i = 0; i < texts.size(); ++i) {
        // Times run from 60 seconds ago in steps of one second: s0 at -60, s1 at -59 and s2 at
        // -58. That makes "Facture 2" the newest hit.
        db::MessagesCompanion row = db::MessagesCompanion::insert(
            QStringLiteral("s%1").arg(i), QStringLiteral("t1"), kConversation, QStringLiteral("incoming"),
            QStringLiteral("text"), QDateTime::currentMSecsSinceEpoch() - 60000 + i * 1000);
        row.set(db::messages::messageText, texts[i]);
        rows << row;
    }
    await(db->messageDao().upsertBatch(rows));
    auto screen = open();
    // The search is started after the three rows are loaded, so that its counter can be checked
    // without waiting.
    ASSERT_TRUE(waitUntil([&] { return chat->messages().size() == 3; }));

    screen->toggleSearch();
    EXPECT_TRUE(screen->searchBar()->isVisible());
    screen->searchBar()->field()->setText(QStringLiteral("facture"));
    // Letter case is ignored: "facture" finds "facture 1" and "Facture 2" but not "autre", hence
    // two hits, with the newest as number 1.
    EXPECT_EQ(screen->searchBar()->counterText(), "1/2");
    EXPECT_EQ(screen->searchHits().first().text, "Facture 2");
    ASSERT_TRUE(waitUntil([&] { return screen->messageList()->highlightedId().has_value(); }));
    EXPECT_EQ(*screen->messageList()->highlightedId(), screen->searchHits().first().id);

    // Going older raises the position from 1 to 2. A second step has nowhere to go and stays at
    // 2/2 rather than wrapping round to 1/2.
    emit screen->searchBar()->older();
    EXPECT_EQ(screen->searchBar()->counterText(), "2/2");
    emit screen->searchBar()->older();
    EXPECT_EQ(screen->searchBar()->counterText(), "2/2") << "stepping past the oldest hit keeps it";

    // The same call closes the bar, and it also drops the query and returns the index to 0, so the
    // next search starts afresh.
    screen->toggleSearch();
    EXPECT_FALSE(screen->searchBar()->isVisible());
    EXPECT_TRUE(screen->search().query.isEmpty());
    EXPECT_EQ(screen->search().index, 0);
}

TEST_F(ConversationScreenTest, TheComposerGivesWayToTheNoticeWhenWhatsAppIsOff)
{
    // Follows the workspace document through a live watch, which is why later writes reach the
    // screen. Declared ahead of the screen that points to it.
    state::TenantController tenant(
        [this](const QString& path) { return cloud.documents()->watchDocument(path, false); }, QString());
    auto screen = open(false, &tenant);
    // A workspace that is not loaded must not be taken for one with WhatsApp off, so the composer
    // is there at first.
    EXPECT_EQ(screen->bottomBar(), screen->inputBar()) << "the workspace is not loaded yet";

    await(cloud.documents()->doc(QStringLiteral("tenants/t1")).set(
        {{"name", "Boutique"}, {"modules", QVariantMap{{"whatsapp", false}}}}));
    tenant.load(QStringLiteral("t1"));
    // The cast gives null for any other kind of bar, so the wait ends when the notice has taken
    // the composer's place.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ui::WhatsappOffBar*>(screen->bottomBar()) != nullptr; }));
    EXPECT_TRUE(screen->messageList()->isVisible() || screen->placeholder()->isVisible()) << "the thread stays";

    // No second load() follows this write; the composer has to come back through the watch that is
    // already running.
    await(cloud.documents()->doc(QStringLiteral("tenants/t1")).set(
        {{"name", "Boutique"}, {"modules", QVariantMap{{"whatsapp", true}}}}));
    ASSERT_TRUE(waitUntil([&] { return screen->bottomBar() == screen->inputBar(); }));
}

TEST_F(ConversationScreenTest, TheContactRecordOpensThroughItsHookAndItsSaveShowsAtOnce)
{
    auto screen = open();
    // Waiting for the old name first makes sure that the new one seen later comes from the hook.
    ASSERT_TRUE(waitUntil([&] { return screen->titleText() == u"Ben"; }));
    QStringList asked;
    // Replaces the contact record with a hook that answers at once. It returns a changed copy and
    // writes nothing to the store, so the new title can come from the returned value alone.
    session::contactRecord.provide([&asked](QWidget*, state::AppContext, models::Conversation c)
                                       -> QCoro::Task<std::optional<models::Conversation>> {
        asked << c.conversationId;
        co_return c.withContact(c.business, QStringLiteral("Ben Mukendi"));
    });
    auto* title = screen->findChild<QWidget*>(QStringLiteral("conversationTitle"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return screen->titleText() == u"Ben Mukendi"; }));

    // The menu's entry goes the same way.
    ui::ConversationMenuActions actions(state::AppContext{});
    actions.screen = screen.get();
    // The actions work on the conversation as the screen holds it now; the result comes back
    // through the callback set below.
    actions.conversation = screen->conversation();
    models::Conversation shown;
    actions.onConversationChanged = [&shown](const models::Conversation& c) { shown = c; };
    await(actions.onMenu(QStringLiteral("rename")));
    EXPECT_EQ(shown.contactName, QStringLiteral("Ben Mukendi"));
    // Two entries, one from the click on the title and one from the menu, show that both go
    // through the same hook with the same conversation.
    EXPECT_EQ(asked, (QStringList{kConversation, kConversation}));
    // Withdrawn before the local list it refers to goes away.
    session::contactRecord.provide(nullptr);
}

// A switch of look while the conversation is open reaches its bar, its
// bubbles and its day labels, not only the screens opened after it.
TEST_F(ConversationScreenTest, AThemeChangeReachesTheOpenScreen)
{
    // Applying a theme alters the whole application, so font, palette and style sheet are saved
    // here and put back at the end for the tests that follow.
    const QFont appFont = QApplication::font();
    const QPalette appPalette = QApplication::palette();
    const QString appSheet = qApp->styleSheet();
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // Applied before the screen opens, so the first comparison starts from a known look whatever
    // ran earlier.
    theme::ZeryaTheme::apply(light, false);
    auto screen = open();
    type(*screen, QStringLiteral("Bonjour Ben"));
    ASSERT_TRUE(waitUntil([&] { return !chat->messages().isEmpty(); }));
    const QString sentId = chat->messages().last().id;
    ASSERT_TRUE(waitUntil([&] { return screen->messageList()->bubbleFor(sentId) != nullptr; }));
    test::drainEvents();

    // Finds the widgets again on each call, so it holds whether a theme change restyles them or
    // builds new ones. The expected colours are worked out from the theme passed in.
    const auto looks = [&](const theme::ThemeData& t) {
        const ui::BubbleColours colours = ui::bubbleColours(t);
        auto* bar = screen->findChild<QWidget*>(QStringLiteral("conversationAppBar"));
        auto* phone = screen->findChild<QLabel*>(QStringLiteral("conversationPhone"));
        ui::MessageBubble* bubble = screen->messageList()->bubbleFor(sentId);
        auto* frame = bubble->findChild<QWidget*>(QStringLiteral("bubbleFrame"));
        auto* text = bubble->findChild<QLabel*>(QStringLiteral("bubbleText"));
        auto* day = screen->findChild<ui::DaySeparator*>()->findChild<QLabel*>();
        EXPECT_TRUE(bar->styleSheet().contains(theme::css(t.appBarBackground))) << bar->styleSheet().toStdString();
        EXPECT_EQ(phone->palette().color(QPalette::WindowText), t.hint);
        EXPECT_TRUE(frame->styleSheet().contains(theme::css(colours.outgoing))) << frame->styleSheet().toStdString();
        EXPECT_TRUE(text->styleSheet().contains(theme::css(colours.text))) << text->styleSheet().toStdString();
        EXPECT_TRUE(day->styleSheet().contains(theme::css(t.surface))) << day->styleSheet().toStdString();
    };
    // These guards stop the test if the two themes share a colour, since the check after the
    // switch could then pass with nothing repainted.
    ASSERT_NE(light.appBarBackground, dark.appBarBackground);
    ASSERT_NE(ui::bubbleColours(light).outgoing, ui::bubbleColours(dark).outgoing);
    ASSERT_NE(light.onSurface, dark.onSurface);
    looks(light);
    test::shootWidget(screen.get(), QStringLiteral("conversation_screen_light"));

    theme::ZeryaTheme::apply(dark, false);
    // Lets the events caused by the switch be handled before the same open screen is compared with
    // the dark theme.
    test::drainEvents();
    looks(dark);
    test::shootWidget(screen.get(), QStringLiteral("conversation_screen_dark"));

    // Destroyed before the application's look is put back, so the screen is not restyled once more
    // on its way out.
    screen.reset();
    QApplication::setFont(appFont);
    QApplication::setPalette(appPalette);
    qApp->setStyleSheet(appSheet);
    theme::ZeryaTheme::apply(light, false);
}
