#include "inbox/ui/message_search_screen.h"

#include "base/tasks.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using data::MessageHit;
using data::MessageSearchResult;
using ui::MessageSearchScreen;

namespace {

// The name is empty by default, which makes the screen fall back to the phone number. The fixed
// time gives the formatting checks a known value.
MessageHit hit(QString conversation, QString name = {}, QString phone = QStringLiteral("243810000001"))
{
    MessageHit h;
    h.conversationId = conversation;
    h.contactName = name;
    h.phone = phone;
    h.direction = QStringLiteral("incoming");
    h.text = QStringLiteral("avenue Kasa");
    h.at = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
    return h;
}

// Record of the server searches plus the reply they give. A test replaces answer to return hits or
// to throw; the default finds nothing and echoes the number of days, which the no-hit sentence
// quotes.
struct Calls {
    QList<std::pair<int, QString>> made;
    std::function<MessageSearchResult(int, QString)> answer = [](int days, QString) {
        MessageSearchResult r;
        r.days = days;
        return r;
    };
};

// The screen is declared last and so destroyed first, while the fields its callbacks write to
// still exist. Those callbacks hold the harness's address, so a harness must not be moved once
// opened.
struct Harness {
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    QString opened;
    int closed = 0;
    std::unique_ptr<MessageSearchScreen> screen;

    void open(const QString& query, MessageSearchScreen::Options options = {})
    {
        // The search function holds its own shared pointer to the record, so it does not depend on
        // the harness's address. It is installed only when the test gave no search of its own.
        auto c = calls;
        if (!options.search) {
            options.search = [c](int days, QString query) -> QCoro::Task<MessageSearchResult> {
                c->made.append({days, query});
                co_return c->answer(days, query);
            };
        }
        screen = std::make_unique<MessageSearchScreen>(
            query, [this](QString id) { opened = id; }, [this] { ++closed; }, options);
        screen->show();
        test::drainEvents();
    }
    // A missing label reads as an empty string, so comparing with an empty string passes when the
    // label is absent as well as when it is blank.
    QString body(const char* name) const
    {
        auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
};

} // namespace

TEST(MessageSearchScreen, InitialQueryPeriodChipsAndNoHitSentence)
{
    // A single letter is below the two-letter minimum, so opening with it must not reach the
    // server.
    Harness one;
    one.open(QStringLiteral("a"));
    EXPECT_TRUE(one.calls->made.isEmpty());

    Harness h;
    h.open(QStringLiteral(" kasa "));
    ASSERT_EQ(h.calls->made.size(), 1);
    // The query is trimmed before it is sent, and 30 days is the period used until a chip is
    // chosen.
    EXPECT_EQ(h.calls->made[0], (std::pair<int, QString>{30, QStringLiteral("kasa")}));
    h.screen->findChild<QPushButton*>(QStringLiteral("periodChip90"))->click();
    test::drainEvents();
    ASSERT_EQ(h.calls->made.size(), 2);
    EXPECT_EQ(h.calls->made[1].first, 90);
    EXPECT_EQ(h.body("searchNoHit"), QStringLiteral("Aucun message ne contient « kasa » sur les 90 derniers jours."));

    // Without a query, a chip changes the period but searches nothing.
    Harness idle;
    idle.open(QString());
    idle.screen->findChild<QPushButton*>(QStringLiteral("periodChip365"))->click();
    test::drainEvents();
    EXPECT_EQ(idle.screen->period(), 365);
    EXPECT_TRUE(idle.calls->made.isEmpty());
    // Trimming happens before the length is checked: three characters with the spaces, but one
    // letter after trimming, hence the error.
    idle.screen->findChild<QLineEdit*>(QStringLiteral("messageSearchField"))->setText(QStringLiteral(" x "));
    idle.screen->run();
    EXPECT_EQ(idle.body("searchError"), QStringLiteral("Cherchez au moins deux lettres."));
}

TEST(MessageSearchScreen, SummaryCardsAndFailureAfterSuccess)
{
    Harness h;
    h.calls->answer = [](int, QString q) -> MessageSearchResult {
        if (q == u"boom")
            throw data::MessageSearchException(QStringLiteral("Exception: Recherche impossible. Réessayez."));
        MessageSearchResult r;
        // Three hits spread over two conversations, so the summary has to show the two numbers
        // separately. The first hit has no name.
        r.hits = {hit("c1", {}), hit("c1", "Ada"), hit("c2", "Bo")};
        r.conversations = 2;
        r.scanned = 540;
        r.truncated = true;
        return r;
    };
    h.open(QStringLiteral("prix"));
    EXPECT_EQ(h.body("searchSummary"),
              QStringLiteral("3 message(s) trouvé(s) dans 2 discussion(s) — 540 messages relus. Il y en a davantage : "
                             "précisez votre recherche."));
    // The first card belongs to the unnamed hit: its phone 243810000001 is shown with a plus sign
    // in front.
    EXPECT_EQ(h.body("hitWho"), QStringLiteral("+243810000001"));
    // Day, month and time without the year: 4 March at 9:05 becomes 04/03 09:05.
    EXPECT_EQ(MessageSearchScreen::hitTime(hit("c").at), QStringLiteral("04/03 09:05"));
    MessageHit sent = hit("c");
    sent.direction = QStringLiteral("outgoing");
    sent.agentName = QStringLiteral("Eve");
    sent.city = QStringLiteral("Gombe");
    EXPECT_EQ(MessageSearchScreen::hitFooter(sent), QStringLiteral("Envoyé par Eve · Gombe · +243810000001"));

    auto* card = h.screen->findChild<QWidget*>(QStringLiteral("messageHit"));
    ASSERT_NE(card, nullptr);
    // Clicking fires both the close and the open callbacks. The harness only counts the closing
    // and keeps the screen, so the test can go on using it.
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(h.closed, 1);
    EXPECT_EQ(h.opened, QStringLiteral("c1"));

    // The field now holds the query that makes answer throw. The exception's leading label must be
    // stripped from the text shown, and the cards left from the earlier success must disappear.
    h.screen->findChild<QLineEdit*>(QStringLiteral("messageSearchField"))->setText(QStringLiteral("boom"));
    h.screen->run();
    test::drainEvents();
    EXPECT_EQ(h.body("searchError"), QStringLiteral("Recherche impossible. Réessayez."));
    EXPECT_EQ(h.screen->findChild<QWidget*>(QStringLiteral("messageHit")), nullptr);
}

TEST(MessageSearchScreen, SalesAgentSeesOnlyTheirConversations)
{
    Harness h;
    h.calls->answer = [](int, QString) {
        MessageSearchResult r;
        // Four hits in three conversations, one of them twice. Only mine will be assigned to u1;
        // unassigned is left out of the map below.
        r.hits = {hit("mine", "Ada"), hit("other", "Bo"), hit("unassigned", "Cy"), hit("mine", "Ada")};
        r.conversations = 3;
        r.scanned = 10;
        return r;
    };
    auto asked = std::make_shared<QStringList>();
    MessageSearchScreen::Options options;
    options.salesAgent = true;
    options.uid = QStringLiteral("u1");
    options.assignees = [asked](QStringList ids) -> QCoro::Task<QHash<QString, QString>> {
        *asked = ids;
        co_return QHash<QString, QString>{{"mine", "u1"}, {"other", "u2"}};
    };
    h.open(QStringLiteral("devis"), options);
    // Each conversation is asked about once, in order of first appearance, although mine occurs
    // twice among the hits.
    EXPECT_EQ(*asked, (QStringList{"mine", "other", "unassigned"}));
    ASSERT_TRUE(h.screen->result());
    // Both hits of mine remain. The conversation count is recomputed to 1 and does not keep the 3
    // the server reported; a conversation with no known assignee is hidden like another agent's.
    ASSERT_EQ(h.screen->result()->hits.size(), 2);
    EXPECT_EQ(h.screen->result()->hits[0].conversationId, QStringLiteral("mine"));
    EXPECT_EQ(h.screen->result()->conversations, 1);

    // Other roles see every hit.
    Harness admin;
    // Same reply with default options: no assignee filter applies, so the four hits remain.
    admin.calls->answer = h.calls->answer;
    admin.open(QStringLiteral("devis"));
    EXPECT_EQ(admin.screen->result()->hits.size(), 4);
}

// The no-hit sentence quotes the query as typed, even one holding "%1"; the
// chip already chosen starts nothing.
TEST(MessageSearchScreen, QueryQuotedAsTypedAndCurrentChipIsInert)
{
    Harness h;
    // With chained QString::arg calls, a %1 inside the query would be taken for a placeholder:
    // filling in the days next would turn remise 10%1 into remise 1030 and leave the real
    // placeholder unfilled.
    h.open(QStringLiteral("remise 10%1"));
    ASSERT_EQ(h.calls->made.size(), 1);
    EXPECT_EQ(h.body("searchNoHit"),
              QStringLiteral("Aucun message ne contient « remise 10%1 » sur les 30 derniers jours."));

    // The click must neither search again nor uncheck the chip, otherwise no period would appear
    // chosen.
    h.screen->findChild<QPushButton*>(QStringLiteral("periodChip30"))->click();
    test::drainEvents();
    EXPECT_EQ(h.calls->made.size(), 1);
    EXPECT_TRUE(h.screen->findChild<QPushButton*>(QStringLiteral("periodChip30"))->isChecked());
    h.screen->findChild<QPushButton*>(QStringLiteral("periodChip7"))->click();
    test::drainEvents();
    ASSERT_EQ(h.calls->made.size(), 2);
    EXPECT_EQ(h.calls->made[1], (std::pair<int, QString>{7, QStringLiteral("remise 10%1")}));
}

namespace {

MessageHit searchHeldHit(QString conversation, QString messageId, QDateTime at)
{
    MessageHit h = hit(std::move(conversation), QStringLiteral("Ada"));
    h.messageId = std::move(messageId);
    h.at = std::move(at);
    return h;
}

// Builds a device search that returns the same hits whatever the query. The conversation count is
// fixed at 1, so the hits passed in should belong to a single conversation.
MessageSearchScreen::LocalSearchFn searchDeviceHolds(QList<MessageHit> hits, int scanned = 12)
{
    return [hits, scanned](int days, QString) -> QCoro::Task<data::LocalMessageSearch> {
        data::LocalMessageSearch local;
        local.result.hits = hits;
        local.result.days = days;
        local.result.scanned = scanned;
        local.result.conversations = 1;
        co_return local;
    };
}

} // namespace

// The device's hits show at once, before the server answers; its answer
// adds only the messages the device does not hold.
TEST(MessageSearchScreen, DeviceHitsFirstThenOnlyWhatTheServerAloneHolds)
{
    const QDateTime day(QDate(2026, 3, 4), QTime(9, 0));
    // Acts as a gate: the server search waits on this stream, so the test decides when the answer
    // arrives and can inspect the screen before it.
    StreamController<int> release;
    int asked = 0;
    MessageSearchScreen::Options options;
    options.isOnline = [] { return true; };
    options.searchLocal = searchDeviceHolds({searchHeldHit("c1", "m1", day), searchHeldHit("c1", "m2", day.addSecs(-60))});
    options.search = [&](int, QString) -> QCoro::Task<MessageSearchResult> {
        ++asked;
        Stream<int> released = release.stream();
        // Suspends until release.add(1) is called. Up to then the screen has just the device's
        // hits to show.
        co_await firstOf(std::move(released));
        MessageSearchResult r;
        // m2 is also held by the device and must not appear twice. m9 is twenty days older, so it
        // has to sort last.
        r.hits = {searchHeldHit("c1", "m2", day.addSecs(-60)), searchHeldHit("c9", "m9", day.addDays(-20))};
        r.conversations = 2;
        r.scanned = 800;
        co_return r;
    };
    // Declared after the values the search captures by reference, so the screen is destroyed
    // before them.
    Harness h;
    h.open(QStringLiteral("facture"), options);
    // The server was asked at once, without waiting for the user, even though the device had
    // already found hits.
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(h.screen->result());
    EXPECT_EQ(h.screen->result()->hits.size(), 2) << "the device's hits, the server not answered yet";
    EXPECT_EQ(h.screen->findChildren<QWidget*>(QStringLiteral("messageHit")).size(), 2);
    EXPECT_EQ(h.body("searchServerPending"), QStringLiteral("Recherche aussi sur le serveur…"));
    EXPECT_TRUE(h.screen->loading());
    test::shootWidget(h.screen.get(), "message_search_device_first");

    release.add(1);
    ASSERT_TRUE(test::waitUntil([&] { return !h.screen->loading(); }));
    QStringList ids;
    for (const MessageHit& x : h.screen->result()->hits)
        ids << x.messageId;
    EXPECT_EQ(ids, (QStringList{"m1", "m2", "m9"})) << "the shared message once, newest first";
    // The merged hits cover c1 and c9, so the count rises from the device's 1 to 2. The scanned
    // figure becomes the server's 800, not the device's 12 nor their sum.
    EXPECT_EQ(h.screen->result()->conversations, 2);
    EXPECT_EQ(h.screen->result()->scanned, 800);
    EXPECT_EQ(h.body("searchServerPending"), QString());
    EXPECT_TRUE(h.screen->note().isEmpty());
    EXPECT_TRUE(h.screen->error().isEmpty());
}

// Offline, or with the server failing, what the device holds is shown with a
// mild line, never a network failure in place of hits.
TEST(MessageSearchScreen, OfflineOrServerDownTheDevicesHitsStayWithAMildLine)
{
    const QDateTime day(QDate(2026, 3, 4), QTime(9, 0));
    const QString offline = QStringLiteral("Hors connexion : seuls les messages gardés sur cet appareil ont été lus.");
    const QString down =
        QStringLiteral("Le serveur n'a pas répondu : seuls les messages gardés sur cet appareil sont montrés.");
    // Each row combines being online or not with the device holding a hit or not. The network
    // error is expected in the last row alone, where neither side has anything to show; in the
    // others a note explains the limited search.
    const struct {
        const char* what;
        bool online;
        bool held;
        int serverCalls;
        int hits;
        QString note;
        QString error;
    } cases[] = {
        {"offline, held", false, true, 0, 1, offline, {}},
        {"offline, nothing held", false, false, 0, 0, offline, {}},
        {"server down, held", true, true, 1, 1, down, {}},
        {"server down, nothing held", true, false, 1, 0, {}, QStringLiteral("Hôte injoignable.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        // The server fails in every row. Offline this must go unnoticed, since no call is expected
        // to be made.
        h.calls->answer = [](int, QString) -> MessageSearchResult {
            throw data::MessageSearchException(QStringLiteral("Hôte injoignable."));
        };
        MessageSearchScreen::Options options;
        const bool online = c.online;
        options.isOnline = [online] { return online; };
        options.searchLocal = searchDeviceHolds(c.held ? QList<MessageHit>{searchHeldHit("c1", "m1", day)} : QList<MessageHit>{});
        h.open(QStringLiteral("facture"), options);
        ASSERT_TRUE(test::waitUntil([&] { return !h.screen->loading(); }));
        EXPECT_EQ(h.calls->made.size(), c.serverCalls);
        EXPECT_EQ(h.screen->note(), c.note);
        // The note is checked both as state and as the label on screen; in the last row both are
        // empty.
        EXPECT_EQ(h.body("searchNote"), c.note);
        EXPECT_EQ(h.screen->error(), c.error);
        EXPECT_EQ(h.screen->findChildren<QWidget*>(QStringLiteral("messageHit")).size(), c.hits);
        // Met by the offline row with nothing held: the usual no-hit sentence then stands beside
        // the offline note.
        if (!c.held && c.error.isEmpty()) {
            EXPECT_EQ(h.body("searchNoHit"),
                      QStringLiteral("Aucun message ne contient « facture » sur les 30 derniers jours."));
        }
        if (c.held && c.online)
            test::shootWidget(h.screen.get(), "message_search_server_down");
        if (!c.held && !c.online)
            test::shootWidget(h.screen.get(), "message_search_offline_nothing_held");
    }
}
