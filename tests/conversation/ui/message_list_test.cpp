// The thread: day labels, quotes, the new-message counter, paging towards
// older messages, scrolling to a message and the in-thread search rules.

#include "base/clock.h"
#include "conversation/ui/message_list.h"
#include "conversation/ui/thread_pieces.h"
#include "tests/support/hostile_labels.h"
#include "tests/support/test_support.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;
using models::Message;
using models::MessageDirection;
using models::MessageType;

namespace {

// Fixed at 15:00 so that the offsets used below stay on the same day: manyMessages starts 36000 s
// earlier, at 05:00, and still gives a single "Aujourd'hui" label.
const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 0));

// The wamid is the id with a "w" in front, so a test can quote a message by writing its wamid by
// hand: "wm0000" points at m0000. The type keeps Message's default; tests that need a photo or a
// voice message set it afterwards.
Message textMessage(const QString& id, const QString& text, QDateTime at = kNow.addSecs(-3600),
                    MessageDirection direction = MessageDirection::Incoming)
{
    Message m;
    m.id = id;
    m.wamid = QStringLiteral("w") + id;
    m.text = text;
    m.timestamp = at;
    m.direction = direction;
    return m;
}

// Index i fixes both the id and the time, 10 s apart, so separate calls join up: manyMessages(40)
// ends at m0039 and manyMessages(3, 40) carries on from m0040. A negative start gives messages
// older than index 0.
QList<Message> manyMessages(int count, int from = 0)
{
    QList<Message> list;
    for (int i = from; i < from + count; ++i)
        list.append(textMessage(QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')),
                                QStringLiteral("Message numéro %1 du fil, assez long pour occuper une ligne").arg(i),
                                kNow.addSecs(-36000 + i * 10)));
    return list;
}

struct ListHarness {
    ListHarness()
    {
        // The fixed size gives the scroll offsets used in the tests a known viewport to work
        // against.
        list.resize(500, 400);
        list.show();
    }
    // Each call hands over the whole window of messages, not just the additions, so the list has
    // to work out by itself what changed since the previous call.
    void show(QList<Message> messages, bool hasOlder = false)
    {
        MessageList::Inputs inputs;
        inputs.messages = std::move(messages);
        inputs.now = kNow;
        inputs.contactName = QStringLiteral("Ben");
        inputs.hasOlder = hasOlder;
        // Both callbacks write into this harness, so it must stay in place while the list can call
        // them. olderAsked is not reset between calls to show(): it counts over the whole test.
        inputs.onLoadOlder = [this] { ++olderAsked; };
        inputs.onReply = [this](const Message& m) { repliedTo = m.id; };
        list.setInputs(std::move(inputs));
    }
    MessageList list{BubbleDeps{}};
    int olderAsked = 0;
    QString repliedTo;
};

} // namespace

TEST(ThreadRules, DayLabelsComeBeforeTheFirstMessageOfEachDay)
{
    const QList<Message> oneDay{textMessage("a", "1", kNow.addSecs(-7200)), textMessage("b", "2", kNow.addSecs(-60))};
    const QList<ThreadItem> items = withDaySeparators(oneDay, kNow);
    // Two messages plus one label make three items. The assertion stops the test here, before
    // items[0] is read from a list that could be empty.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(std::get<QString>(items[0]), "Aujourd'hui");

    // Two messages from yesterday and one from today: the second "Hier" message must not bring a
    // second label.
    const QList<Message> threeDays{textMessage("a", "1", kNow.addDays(-1)), textMessage("b", "2", kNow.addDays(-1)),
                                   textMessage("c", "3", kNow)};
    QStringList labels;
    for (const ThreadItem& item : withDaySeparators(threeDays, kNow)) {
        if (const auto* label = std::get_if<QString>(&item))
            labels << *label;
    }
    EXPECT_EQ(labels, (QStringList{"Hier", "Aujourd'hui"}));
}

TEST(ThreadRules, QuotesComeFromTheStoredTextOrTheLoadedMessage)
{
    Message voice = textMessage("v", "");
    // The text is empty, so the quote's wording can only come from the message type.
    voice.type = MessageType::Audio;
    voice.direction = MessageDirection::Outgoing;
    // The map holds a pointer to the local voice message, which must outlive every quoteOf call
    // below. Its key is the wamid that textMessage built from "v".
    const QHash<QString, const Message*> byWamid{{QStringLiteral("wv"), &voice}};

    Message outside = textMessage("r1", "ok");
    // This wamid is not in the map, so the quote falls back on the text stored in the reply
    // itself.
    outside.replyToWamid = QStringLiteral("gone");
    outside.replyToText = QStringLiteral("Le devis d'hier");
    const auto stored = quoteOf(outside, byWamid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, "Le devis d'hier");
    EXPECT_FALSE(stored->fromMe) << "replyToFromMe absent counts as false";
    EXPECT_FALSE(stored->targetId) << "a quote outside the window cannot be tapped";

    Message toVoice = textMessage("r2", "bien reçu");
    toVoice.replyToWamid = QStringLiteral("wv");
    const auto label = quoteOf(toVoice, byWamid);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "🎤 Message vocal");
    EXPECT_TRUE(label->fromMe);
    EXPECT_EQ(label->targetId, "v");

    EXPECT_FALSE(quoteOf(textMessage("r3", "seul"), byWamid));
}

TEST(ThreadRules, SearchMatchesTextMessagesNewestFirst)
{
    Message photo = textMessage("p", "");
    // The caption contains the searched word, yet the photo must stay out of the results because
    // its type is not text.
    photo.type = MessageType::Image;
    photo.caption = QStringLiteral("facture");
    const QList<Message> messages{textMessage("a", "Votre Facture"), photo, textMessage("b", "rien"),
                                  textMessage("c", "la facture est prête")};
    SearchScopeState scope;
    scope.setQuery(QStringLiteral("  FACTURE "));
    EXPECT_TRUE(searchMatches(messages, scope).isEmpty()) << "closed search matches nothing";
    scope.toggle();
    // Set again once the search is open, so the test does not depend on what toggle() does with a
    // query typed while closed. The spaces and capitals check that the query is trimmed and
    // compared without case.
    scope.setQuery(QStringLiteral("  FACTURE "));
    QStringList ids;
    for (const Message& m : searchMatches(messages, scope))
        ids << m.id;
    // All four messages share one timestamp, so newest first here means the reverse of their order
    // in the list.
    EXPECT_EQ(ids, (QStringList{"c", "a"}));
    scope.setQuery(QStringLiteral("   "));
    EXPECT_TRUE(searchMatches(messages, scope).isEmpty());
    // A non-zero index makes the reset visible when the second toggle() closes the search.
    scope.index = 3;
    scope.toggle();
    EXPECT_FALSE(scope.open);
    EXPECT_TRUE(scope.query.isEmpty());
    EXPECT_EQ(scope.index, 0);
}

TEST(ThreadPieces, SearchBarCounterAndArrows)
{
    ConversationSearchBar bar;
    bar.show();
    EXPECT_EQ(bar.counterText(), "") << "no counter before typing";
    bar.field()->setText(QStringLiteral("zzz"));
    bar.setCounter(0, 0);
    EXPECT_EQ(bar.counterText(), "0/0");
    EXPECT_FALSE(bar.olderEnabled());
    EXPECT_FALSE(bar.newerEnabled());
    bar.setCounter(1, 1);
    EXPECT_EQ(bar.counterText(), "1/1");
    EXPECT_FALSE(bar.olderEnabled());
    EXPECT_FALSE(bar.newerEnabled());
    // Position 2 of 3 has a match on either side, so both arrows work; 1 of 1 has none.
    bar.setCounter(2, 3);
    EXPECT_TRUE(bar.olderEnabled());
    EXPECT_TRUE(bar.newerEnabled());
    // Only the field changes here: the counter must disappear without another setCounter call.
    bar.field()->setText(QStringLiteral("   "));
    EXPECT_EQ(bar.counterText(), "") << "a blank query shows no counter";
}

TEST(ThreadPieces, JumpBadgeAndReplyPreview)
{
    EXPECT_EQ(unseenBadge(0), "");
    EXPECT_EQ(unseenBadge(99), "99");
    EXPECT_EQ(unseenBadge(100), "99+");

    Message voice = textMessage("v", "");
    voice.type = MessageType::Audio;
    ReplyPreviewBar incoming(voice, QStringLiteral("Ben"), {});
    EXPECT_EQ(incoming.author(), "Ben");
    EXPECT_EQ(incoming.text(), "🎤 Message vocal");
    // For an outgoing message the author is "Vous", and the contact name passed in is ignored.
    ReplyPreviewBar mine(textMessage("t", "Bonjour", kNow, MessageDirection::Outgoing), QStringLiteral("Ben"), {});
    EXPECT_EQ(mine.author(), "Vous");
    EXPECT_EQ(mine.text(), "Bonjour");
}

TEST(ThreadPieces, AReplyToANameOrTextThatLooksLikeMarkupShowsItAsTyped)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The message is incoming, so its author is the contact name; passing the same markup twice
    // covers both the author and the text. The layout hands the bar to the window, which deletes
    // it.
    layout->addWidget(new ReplyPreviewBar(textMessage("h", test::kHostileMarkup), test::kHostileMarkup, {}));
    window.show();
    EXPECT_EQ(test::labelsRenderingMarkup(), QStringList());
}

TEST(ThreadPieces, PlaceholderFaces)
{
    VirtualClock clock;
    // Installed before the placeholder exists, so that its wait runs on virtual time and the test
    // never sleeps.
    ScopedClock scoped(clock);
    MessagesPlaceholder::Inputs inputs;
    inputs.ready = true;
    inputs.preview = QStringLiteral("Vous : À demain");
    MessagesPlaceholder placeholder(inputs);
    EXPECT_EQ(placeholder.face(), MessagesPlaceholder::Face::NoMessage) << "known empty wins over the preview";

    inputs.ready = false;
    placeholder.setInputs(inputs);
    EXPECT_EQ(placeholder.face(), MessagesPlaceholder::Face::PreviewOnly);
    // The flag decides whether the leading "Vous : " is removed from the preview.
    EXPECT_EQ(MessagesPlaceholder::previewText(inputs.preview, true), "À demain");
    EXPECT_EQ(MessagesPlaceholder::previewText(inputs.preview, false), "Vous : À demain");

    inputs.preview = QStringLiteral("  ");
    placeholder.setInputs(inputs);
    EXPECT_EQ(placeholder.face(), MessagesPlaceholder::Face::Loading);
    // Virtual time has not moved since the placeholder was built, so this lands exactly on the end
    // of the wait, which already counts as expired.
    clock.advance(MessagesPlaceholder::kWaitMs);
    EXPECT_EQ(placeholder.face(), MessagesPlaceholder::Face::NotArrived);
    placeholder.retry();
    EXPECT_EQ(placeholder.face(), MessagesPlaceholder::Face::Loading) << "retrying waits again";
}

TEST(MessageList, OneDayLabelAndQuotesTapToTheirMessage)
{
    ListHarness h;
    QList<Message> messages = manyMessages(3);
    Message reply = textMessage("r", "oui", kNow.addSecs(-10));
    reply.replyToWamid = QStringLiteral("wm0000");
    messages.append(reply);
    h.show(messages);
    EXPECT_EQ(h.list.dayLabels(), QStringList{"Aujourd'hui"});
    ASSERT_NE(h.list.bubbleFor("r"), nullptr);
    EXPECT_EQ(h.list.bubbleFor("r")->message().id, "r");

    // Emitting the row's signal directly checks the path from a row to the onReply input without
    // simulating a gesture.
    emit h.list.rowFor("m0001")->replyRequested();
    EXPECT_EQ(h.repliedTo, "m0001");
}

TEST(MessageList, CountsArrivalsOnlyAwayFromTheBottom)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    ListHarness h;
    QList<Message> messages = manyMessages(40);
    h.show(messages);
    EXPECT_EQ(h.list.offsetFromBottom(), 0);

    // At 200 from the bottom arrivals are counted, while at 40 below they are not: the limit for
    // being at the bottom lies between the two.
    h.list.setOffsetFromBottom(200);
    const int value = h.list.scrollArea()->verticalScrollBar()->value();
    messages += manyMessages(3, 40);
    h.show(messages);
    EXPECT_EQ(h.list.newCount(), 3);
    EXPECT_EQ(h.list.scrollArea()->verticalScrollBar()->value(), value) << "the rows in view stay where they were";

    h.list.setOffsetFromBottom(40);
    const int before = h.list.newCount();
    messages += manyMessages(2, 43);
    h.show(messages);
    EXPECT_EQ(h.list.newCount(), before) << "at the bottom nothing is counted";
    EXPECT_EQ(h.list.offsetFromBottom(), 0) << "and the newest message stays in view";

    h.list.setOffsetFromBottom(400);
    EXPECT_TRUE(h.list.jumpShown());
    const int shown = h.list.newCount();
    // The list held m0000 to m0044 and now gets m0100 to m0145. With no shared message to count
    // from, the change adds one, not 46.
    h.show(manyMessages(46, 100)); // a window without the old newest message
    EXPECT_EQ(h.list.newCount(), shown + 1);
    // The jump button shows at 400 and is gone at 300, so its limit differs from the one that
    // decides whether arrivals are counted.
    h.list.setOffsetFromBottom(300);
    EXPECT_FALSE(h.list.jumpShown());
    EXPECT_EQ(h.list.newCount(), 0) << "hiding the button resets the count";
}

TEST(MessageList, AsksForOlderMessagesOncePerWindow)
{
    ListHarness h;
    h.show(manyMessages(3), true);
    h.list.setOffsetFromBottom(h.list.scrollArea()->verticalScrollBar()->maximum());
    EXPECT_EQ(h.olderAsked, 0) << "a short thread never pages";

    QList<Message> messages = manyMessages(60);
    h.show(messages, false);
    h.list.setOffsetFromBottom(h.list.scrollArea()->verticalScrollBar()->maximum());
    EXPECT_EQ(h.olderAsked, 0) << "nothing older to ask for";

    // Back to the bottom first, so that turning hasOlder on does not happen while the view is
    // already at the top.
    h.list.setOffsetFromBottom(0);
    h.show(messages, true);
    const int top = h.list.scrollArea()->verticalScrollBar()->maximum();
    // Two moves, one near the top and one at it, must lead to a single request while the first is
    // still pending.
    h.list.setOffsetFromBottom(top - 100);
    h.list.setOffsetFromBottom(top);
    EXPECT_EQ(h.olderAsked, 1);
    EXPECT_TRUE(h.list.loadingOlder());
    // Thirty older messages are put in front of the same sixty, as a finished page load would do.
    h.show(manyMessages(90, -30), true);
    EXPECT_FALSE(h.list.loadingOlder()) << "the window grew: the guard is off";
}

TEST(MessageList, HighlightOfALaterMessageOutlivesTheEarlierTimer)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    ListHarness h;
    h.show(manyMessages(30));
    h.list.scrollToMessage("m0003");
    EXPECT_EQ(h.list.highlightedId(), "m0003");
    EXPECT_TRUE(h.list.bubbleFor("m0003")->highlighted());
    // The first highlight starts at 0 and the second at 1000. At 1400 the first timer must not
    // clear m0010, which has only had 400 ms; by 2400 its own timer has run out.
    clock.advance(1000);
    h.list.scrollToMessage("m0010");
    clock.advance(400); // the first timer's moment
    EXPECT_EQ(h.list.highlightedId(), "m0010");
    EXPECT_FALSE(h.list.bubbleFor("m0003")->highlighted());
    clock.advance(1000);
    EXPECT_FALSE(h.list.highlightedId());

    h.list.scrollToMessage("absent");
    EXPECT_FALSE(h.list.highlightedId()) << "no row: neither scroll nor highlight";
}
