/*
 * Drives ChatController against a database in a temporary directory, a recording cloud double and
 * a virtual clock, and checks what the controller exposes and which calls it makes. Rows written
 * to the store reach the controller through the queries it watches, while counters and branches
 * are pushed in through streams. A test usually stores rows first, creates the controller with the
 * fixture, then waits until the first list has arrived before it acts. Delays pass only when the
 * clock is advanced. Draining the event loop gives an unwanted result its chance to appear before
 * a test asserts that it did not.
 */
#include "inbox/state/chat_controller.h"

#include "base/clock.h"
#include "common/cloud/network_service.h"
#include "common/db/connection.h"
#include "common/models/message_text_parts.h"
#include "common/services/notification_service.h"
#include "platform/cloud/cloud_app.h"
#include "platform/notify/desktop_notifier.h"
#include "store/app_database.h"
#include "store/daos/chip_counter_dao.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"
#include "store/daos/outbox_dao.h"
#include "store/drira_duda_repository.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

using namespace zerya;
using namespace zerya::data;
using models::Conversation;
using models::Message;
using state::ChatController;
using test::await;
using test::waitUntil;
using Row = test::InboxRow;
using FakeCloud = test::RecordingChatCloud;
using test::idsOf;

namespace {

// Keeps the notifications in the order they were shown, so a test can check both their number and
// their sequence. The click handler is dropped, so clicks cannot be replayed through it.
class RecordingNotifier final : public notify::DesktopNotifier {
public:
    QList<notify::Notification> shown;
    void initialize(ClickHandler) override {}
    void show(const notify::Notification& n) override { shown << n; }
};

// The id doubles as the phone number, as conversations here are named by their digits. Serves as a
// cloud search answer or as the seed given to select.
Conversation conversation(const QString& id, const QString& name, qint64 time, const QString& assignee = {})
{
    Conversation c;
    c.conversationId = id;
    c.contactName = name;
    c.phone = id;
    c.lastMessageTime = QDateTime::fromMSecsSinceEpoch(time);
    // With no assignee the field keeps its default, so an unassigned conversation is not mistaken
    // for one assigned to an empty uid.
    if (!assignee.isEmpty())
        c.assignedTo = assignee;
    return c;
}

// Members are destroyed in reverse order of declaration, and several depend on that: the clock
// outlives its scope, and the directory outlives the database handle. The controller is a local of
// the test and holds pointers and callbacks into the fixture, so it must go before the fixture
// does.
class ChatControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = db::AppDatabase::open(dir.filePath("zerya.sqlite"));
        // The database must be ready before the repository and the tests use it.
        await(db->ready());
        ChatSyncHooks hooks;
        hooks.watchConversationMessages = [](const QString&, int) {};
        hooks.pokeOutbox = [] {};
        // Answers that no older conversation was fetched, so whatever a further page shows comes
        // from the rows the test stored itself.
        hooks.fetchOlderConversations = [](QDateTime, int, std::optional<QStringList>) -> QCoro::Task<int> {
            co_return 0;
        };
        repo = std::make_shared<DriraDudaRepository>("t1", db, cloud, "Agent", hooks);
    }

    void store(const QList<Row>& rows) { test::storeInboxRows(*db, rows); }

    // With commercial set, the controller applies the sales agent's partition: the lists keep to
    // conversations assigned to uid. With givenBranches false the branch source stays unset, and
    // the controller has to find its branches on its own.
    std::unique_ptr<ChatController> make(bool commercial, const QString& uid = "u1", bool givenBranches = true)
    {
        state::ChatControllerServices s;
        // Reads the flag at each call, so a test can go offline and back after the controller was
        // created.
        s.isOnline = [this] { return online; };
        s.network = &network;
        s.notifications = &notifications;
        if (givenBranches)
            s.watchBranches = [this](const QString&) { return branches.stream(); };
        s.watchCloudMessages = [this](const QString& id) { cloudWatches << id; };
        // Records the function name and conversation in one string, for example "marquerLuWhatsApp
        // 243811111", then succeeds with an empty answer. Tests can therefore count calls per
        // conversation.
        s.callFunction = [this](QString name, QVariantMap args) -> QCoro::Task<QVariantMap> {
            functionCalls << name + " " + args.value("convId").toString();
            co_return QVariantMap{};
        };
        auto c = std::make_unique<ChatController>(repo, commercial, uid, nullptr, s);
        // The connection ends with the controller, its sender, so the counter is not touched once
        // the controller is gone.
        QObject::connect(c.get(), &ChatController::changed, [this] { ++changes; });
        return c;
    }

    QTemporaryDir dir;
    VirtualClock clock;
    // Built from the clock, so it has to stay below it: members are initialised in the order they
    // are declared.
    ScopedClock scope{clock};
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();
    std::shared_ptr<DriraDudaRepository> repo;
    services::NetworkService network;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    // Takes the notifier declared just above, which must already exist at this point.
    services::NotificationService notifications{notifier, nullptr, {}};
    StreamController<QList<models::City>> branches;
    bool online = true;
    int changes = 0;
    QStringList cloudWatches, functionCalls;
};

} // namespace

// The delay is what is left of the 25 s since the last start, with a floor of 700 ms. At 1000 ms
// that leaves 25000 - 1000 = 24000; at 24800 only 200 would be left, so 700 applies; at 90000 the
// time has long passed and 700 applies again. A forced count, or a first one, skips the 25 s.
TEST(ChatControllerCounts, DelayTable)
{
    struct Case {
        bool forced;
        std::optional<qint64> last;
        qint64 now;
        qint64 expected;
    };
    const Case cases[] = {
        {false, std::nullopt, 1000, 700}, // first count
        {true, 0, 1000, 700},             // forced
        {false, 0, 1000, 24000},          // until 25 s after the last start
        {false, 0, 24800, 700},           // never less than 700 ms
        {false, 0, 90000, 700},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatController::countsDelayMs(c.forced, c.last, c.now), c.expected) << c.now;
}

// Of the 60 rows, odd ones belong to u1, every third is pending, rows 0 to 4 have the stage and
// rows 55 to 59 the city. The expected sizes below follow from these ranges.
TEST_F(ChatControllerTest, FiltersInterplayAndPaging)
{
    QList<Row> rows;
    for (int i = 0; i < 60; ++i)
        rows << Row{QString::number(243800000 + i), 1000 + i, QStringLiteral("Client %1").arg(i),
                    i % 2 ? "u1" : "u2", i % 3 ? "open" : "pending", i < 5 ? "Gagné" : "", i >= 55 ? "Goma" : ""};
    store(rows);
    auto chat = make(false);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 50; }));
    EXPECT_TRUE(chat->hasMore());
    EXPECT_FALSE(chat->isFiltering());

    await(chat->loadMore());
    EXPECT_EQ(chat->conversations().size(), 60);
    EXPECT_FALSE(chat->hasMore()) << "a short page ends paging";
    EXPECT_FALSE(chat->chargementPlafonne());
    // Taken after paging has ended, to prove that one more loadMore emits no change at all, not
    // merely that the list stays the same.
    const int before = changes;
    await(chat->loadMore());
    EXPECT_EQ(changes, before) << "nothing more to load";

    chat->setStageFilter(QString("Gagné"));
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 5; }));
    chat->setCityFilter(QString("Goma"));
    EXPECT_FALSE(chat->stageFilter()) << "a branch clears the stage";
    // The stage and the city both match five rows, so the size alone would already be true for the
    // old list. Checking that the first row has a city makes the wait hold out for the new one.
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 5 && chat->conversations()[0].city; }));
    chat->setStageFilter(QString("Gagné"));
    EXPECT_FALSE(chat->cityFilter()) << "a stage clears the branch";

    chat->setAssignedToMe(true);
    chat->setStatusFilter(QString("pending"));
    EXPECT_FALSE(chat->assignedToMe()) << "a status turns assigned-to-me off";
    chat->setAssignedToMe(true);
    EXPECT_FALSE(chat->statusFilter()) << "assigned-to-me clears the status";
    // Rows 1 and 3 meet both filters. The emptiness check is needed because all_of is true for an
    // empty list, which would end the wait before the result came.
    ASSERT_TRUE(waitUntil([&] {
        const auto& l = chat->conversations();
        return !l.isEmpty() && std::all_of(l.begin(), l.end(), [](const Conversation& c) {
                   return c.assignedTo == QString("u1") && c.stage == QString("Gagné");
               });
    }));

    // A blank search is trimmed to nothing and counts as no search.
    chat->setSearch("  ");
    EXPECT_TRUE(chat->search().isEmpty());
    // Row 59 has no stage, so the stage filter still set would hide it. Finding it without a wait
    // shows that the match is made in lists already loaded, and without regard to case.
    chat->setSearch("client 59");
    EXPECT_FALSE(chat->visibleTotal()) << "no counter matches a search";
    EXPECT_EQ(idsOf(chat->conversations()), QStringList{"243800059"})
        << "the search ignores the other filters and matches the loaded lists at once";
    // Removes the search together with the filters, and the 60 rows paged in earlier are back
    // without a new wait.
    chat->clearFilters();
    EXPECT_FALSE(chat->hasRemovableFilter());
    EXPECT_EQ(chat->conversations().size(), 60);
}

TEST_F(ChatControllerTest, SearchRunsAfter260msAndDropsStaleResults)
{
    store({Row{"243811111", 10, "Awa"}, Row{"243822222", 20, "Bintou"}});
    // These two ids are not in the store, so if they show up they can only have come from the
    // cloud search.
    cloud->answers.insert("zzz", {conversation("243899999", "Lointain", 5)});
    cloud->answers.insert("qqq", {conversation("243877777", "Ancien", 4)});
    auto chat = make(false);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2; }));

    // A run of at least 4 digits matches through the phone.
    chat->setSearch("client 3822");
    // Neither name contains the query. The digits 3822 occur in 243822222 but not in 243811111, so
    // one row is left.
    EXPECT_EQ(idsOf(chat->conversations()), QStringList{"243822222"});
    EXPECT_TRUE(chat->searching());

    chat->setSearch("zzz");
    EXPECT_TRUE(chat->conversations().isEmpty());
    // Stops one millisecond short of the delay, and the drain lets a search sent too early show
    // itself. The next single millisecond is what starts it.
    clock.advance(259);
    test::drainEvents();
    EXPECT_FALSE(cloud->calls.contains("search zzz")) << "not before 260 ms";
    clock.advance(1);
    chat->setSearch("yyy"); // the zzz search is under way and now stale
    // The call must have been recorded before the list is checked; otherwise the list would be
    // empty simply because nothing had been asked yet.
    ASSERT_TRUE(waitUntil([&] { return cloud->calls.contains("search zzz"); }));
    test::drainEvents();
    EXPECT_TRUE(chat->conversations().isEmpty()) << "the stale result is dropped";
    // Still searching on behalf of "yyy", whose own delay has not run out: the end of a stale
    // search must not end the current one.
    EXPECT_TRUE(chat->searching());

    // Each new text restarts the delay, so this search needs a full 260 ms of its own.
    chat->setSearch("qqq");
    clock.advance(260);
    ASSERT_TRUE(waitUntil([&] { return !chat->searching(); }));
    EXPECT_EQ(idsOf(chat->conversations()), QStringList{"243877777"});
    EXPECT_FALSE(chat->hasMore()) << "a search does not page";
}

// A local count reads the whole store, so it is put off while offline and while a thread is
// loading. Each wait is checked from both sides, first that nothing happened and then that the
// count came.
TEST_F(ChatControllerTest, LocalCountsWaitForThreadAndNetwork)
{
    store({Row{"243811111", 10, "Awa", "u1"}, Row{"243822222", 20, "Bintou", "", "pending", "", "", 2}});
    auto chat = make(false);
    cloud->counters.add(models::ChipCounts{}); // no "_all" document: local counts
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2; }));
    test::drainEvents();

    // Goes offline before the first count is due at 700 ms, so that count is skipped and the 20 s
    // retry starts from there.
    online = false;
    clock.advance(700);
    test::drainEvents();
    EXPECT_EQ(chat->countTotal(), 0) << "offline: no count";
    online = true;
    clock.advance(19999);
    test::drainEvents();
    EXPECT_EQ(chat->countTotal(), 0) << "offline retry waits 20 s";
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return chat->countTotal() == 2; }));
    // Counts conversations, not messages: Bintou's two unread messages add one.
    EXPECT_EQ(chat->countUnread(), 1);
    EXPECT_EQ(chat->unreadVisibleCount(), 1) << "the shell's badge reads the count";
    EXPECT_EQ(chat->countMine(), 1);
    EXPECT_EQ(chat->countPending(), 1);

    // A thread still loading (history, no messages yet) delays counts by 3 s.
    chat->select("243822222");
    // Bintou's row tells of a last message but no message is stored for it, so the thread keeps
    // loading and holds the counts back.
    test::drainEvents();
    ASSERT_FALSE(chat->messagesReady());
    store({Row{"243833333", 30, "Chantal"}});
    chat->refreshCounts();
    clock.advance(700);
    test::drainEvents();
    // Three rows are stored by now, so the old total of 2 shows that the count due after 700 ms
    // was held back.
    EXPECT_EQ(chat->countTotal(), 2);
    chat->clearSelection();
    // The 3 s wait starts once the selection is cleared, not before.
    test::drainEvents();
    clock.advance(3000);
    ASSERT_TRUE(waitUntil([&] { return chat->countTotal() == 3; }));
}

// Every source gives a different number, so each assertion shows which one was read: for "mine", 1
// is the local count, 4 and then 9 the user's own document.
TEST_F(ChatControllerTest, CloudCountersIncludingOwnDocumentForMine)
{
    store({Row{"243811111", 10, "Awa", "u1"}});
    auto chat = make(false);
    chat->updateCountStages({"Gagné"});
    const auto branch = [](const QString& name, const QString& agentUid) {
        models::City c;
        c.name = name;
        c.agents = {models::CityAgent{agentUid, {}, std::nullopt, std::nullopt}};
        return c;
    };
    // Only Goma lists u1 among its agents, so the other branch has to be left out for this user.
    branches.add({branch("Goma", "u1"), branch("Kinshasa / Gombe", "u9")});
    cloud->counters.add(models::ChipCounts{});
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 1 && !chat->cities().isEmpty(); }));
    clock.advance(700);
    ASSERT_TRUE(waitUntil([&] { return chat->countMine() == 1; })) << "local count first";
    EXPECT_EQ(chat->cities().size(), 1) << "only the user's branches";

    // The user's own counters document, as the counters sync stores it.
    await(db->chipCounterDao().upsert("t1", "u1", R"({"mine": 4})", 1));
    // The keys hold names in lower case without accents: "Gagné" is looked up as stage_gagne and
    // "Goma" as city_goma. The mine counter is absent here because it depends on the user and is
    // read from another document.
    models::ChipCounts cloudCounts;
    cloudCounts.shared = QMap<QString, qint64>{{"total", 7}, {"unread", 2}, {"pending", 1}, {"resolved", 3},
                                               {"stage_gagne", 5}, {"city_goma", 6}, {"cityUnread_goma", 1}};
    cloud->counters.add(cloudCounts);
    ASSERT_TRUE(waitUntil([&] { return chat->countTotal() == 7; }));
    ASSERT_TRUE(waitUntil([&] { return chat->countMine() == 4; })) << "\"À moi\" reads the user's own document";
    EXPECT_EQ(chat->countUnread(), 2);
    // The one loaded conversation has nothing unread, so this 2 can come from the counters alone.
    EXPECT_EQ(chat->unreadVisibleCount(), 2) << "unread beyond the loaded page";
    EXPECT_EQ(chat->countResolved(), 3);
    EXPECT_EQ(chat->countForStage("Gagné"), 5);
    EXPECT_EQ(chat->cityCountFor("Goma"), (state::CityCount{6, 1}));

    await(db->chipCounterDao().upsert("t1", "u1", R"({"mine": 9})", 2));
    ASSERT_TRUE(waitUntil([&] { return chat->countMine() == 9; })) << "followed live";
    // With a branch chosen, the total shown is that branch's counter, 6, and not the overall 7.
    chat->setCityFilter(QString("Goma"));
    EXPECT_EQ(chat->visibleTotal(), std::optional<qint64>(6));
}

// A sales agent must not reach a colleague's conversation by any way in: the list, opening by id,
// a seed or message search hits. The two old rows have times 1 and 2, which puts them behind the
// 55 others.
TEST_F(ChatControllerTest, SalesAgentPartitionCoversSearchHitsAndUnlistedConversations)
{
    QList<Row> rows;
    for (int i = 0; i < 55; ++i)
        rows << Row{QString::number(243800100 + i), 1000 + i, "Client", i % 2 ? "u1" : "u2"};
    rows << Row{"243899001", 1, "Ancien autre", "u2"} << Row{"243899002", 2, "Ancien mien", "u1"};
    store(rows);
    auto chat = make(true);
    EXPECT_FALSE(chat->hasRemovableFilter());
    // For a sales agent the restriction is part of the role, so the request to turn it off is
    // ignored. That is also why it does not count as a removable filter.
    chat->setAssignedToMe(false);
    EXPECT_TRUE(chat->assignedToMe());
    ASSERT_TRUE(waitUntil([&] { return !chat->conversations().isEmpty(); }));
    for (const auto& c : chat->conversations())
        EXPECT_EQ(c.assignedTo, QString("u1"));

    // Neither old conversation is in the lists: the local row decides.
    {
        // A refusal arrives later and leaves the selection as it was, so there is no change of
        // state to wait for. The log line marks the moment the decision was made.
        test::LogCapture log;
        chat->select("243899001");
        ASSERT_TRUE(waitUntil([&] { return !log.linesWith("ouverture refusée : 243899001").isEmpty(); }))
            << "the local row decided";
    }
    EXPECT_FALSE(chat->selectedId()) << "assigned to a colleague: not opened";
    // The cloud watch starts with the opening, so a refused conversation must not have started
    // one.
    EXPECT_TRUE(cloudWatches.isEmpty());
    chat->select("243899002");
    ASSERT_TRUE(waitUntil([&] { return chat->selectedId() == QString("243899002"); }));
    EXPECT_EQ(cloudWatches, QStringList{"243899002"});

    // A seed assigned to someone else is refused at once.
    chat->select("243800100", conversation("243800100", "Client", 1000, "u2"));
    EXPECT_EQ(chat->selectedId(), QString("243899002"));

    auto hit = [](const QString& id) {
        MessageHit h;
        h.conversationId = id;
        return h;
    };
    // Kept are the hits whose conversation belongs to u1, in the order given. 243800101 is row 1
    // and therefore u1, 243800100 is row 0 and therefore u2, and an id with no local row is
    // dropped as well.
    const QList<MessageHit> hits = await(
        chat->restrictHits({hit("243899001"), hit("243899002"), hit("243800101"), hit("243800100"), hit("inconnue")}));
    QStringList kept;
    for (const auto& h : hits)
        kept << h.conversationId;
    EXPECT_EQ(kept, (QStringList{"243899002", "243800101"}));
}

TEST_F(ChatControllerTest, OpenConversationWindowAndReply)
{
    // The second row has no last message time and no text, which is how a conversation without
    // history looks.
    store({Row{"243811111", 10, "Awa", "", "open", "", "", 2}, Row{"243822222", 0, "Neuf", "", "open", "", "", 0, ""}});
    auto chat = make(false);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2; }));

    chat->select("243822222");
    ASSERT_TRUE(waitUntil([&] { return chat->messagesReady(); })) << "no history: ready at once";
    EXPECT_FALSE(functionCalls.contains("marquerLuWhatsApp 243822222")) << "nothing unread";

    chat->select("243811111");
    test::drainEvents();
    EXPECT_TRUE(functionCalls.contains("marquerLuWhatsApp 243811111"));
    EXPECT_EQ(chat->messageWindow(), 80);
    // The window grows only if it is full. No message is stored here, so it stays at 80, whereas
    // searching in the thread widens it to 400 regardless.
    chat->loadOlderMessages();
    EXPECT_EQ(chat->messageWindow(), 80) << "fewer messages than the window";
    chat->ensureSearchWindow();
    EXPECT_EQ(chat->messageWindow(), 400);

    // The message has no text, so the quote must fall back on a label for its type.
    Message voice;
    voice.id = "m1";
    voice.type = models::MessageType::Audio;
    voice.wamid = "wamid.1";
    chat->setReplyingTo(voice);
    await(chat->sendText("  D'accord  "));
    EXPECT_FALSE(chat->replyingTo());
    // Reads the queued row itself, since its payload holds the text and the quote that were
    // recorded for sending.
    const auto rows = await(db->connection().select("SELECT payload_json FROM outbox WHERE kind = 'send_text'"));
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap payload =
        QJsonDocument::fromJson(rows[0].text(u"payload_json").toUtf8()).object().toVariantMap();
    EXPECT_EQ(payload.value("text").toString(), "D'accord");
    EXPECT_EQ(payload.value("replyToText").toString(), "🎤 Message vocal");

    // Typing signals are spaced by 15 s. The first goes out at once, the second comes at 14999 ms
    // and is dropped, the third comes at 15000 ms and goes out. They use the same function as the
    // read mark, hence three calls in all.
    chat->signalerFrappe();
    clock.advance(14999);
    chat->signalerFrappe();
    clock.advance(1);
    chat->signalerFrappe();
    test::drainEvents();
    EXPECT_EQ(functionCalls.count("marquerLuWhatsApp 243811111"), 3) << "read mark plus two typing signals";

    await(chat->markUnread({"243811111"}));
    EXPECT_FALSE(chat->selectedId()) << "marking the open conversation unread closes it";
}

// WhatsApp refuses a text longer than 4 096 characters: it leaves in parts,
// in order, the quoted message with the first one only; a forward too.
TEST_F(ChatControllerTest, ATextTooLongForOneMessageLeavesInPartsTheQuoteWithTheFirst)
{
    store({Row{"243811111", 10, "Awa", "", "open", "", "", 0}, Row{"243822222", 5, "Ben", "", "open", "", "", 0}});
    auto chat = make(false);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2; }));
    chat->select("243811111");
    Message quoted;
    quoted.id = "m1";
    quoted.text = "Le devis ?";
    quoted.wamid = "wamid.1";
    chat->setReplyingTo(quoted);
    // The sentence has 49 characters, so 100 of them make 4,900: more than one message can hold
    // and less than two, which gives exactly two parts.
    const QString text = QStringLiteral("Voici le détail de votre devis, ligne par ligne. ").repeated(100);
    await(chat->sendText(text));
    Message forwarded;
    forwarded.text = text;
    await(chat->forwardMessage("243822222", forwarded));

    // Rows written at the same instant share created_at; rowid then keeps them in the order they
    // were queued.
    const auto rows = await(db->connection().select(
        "SELECT conversation_id, payload_json FROM outbox WHERE kind = 'send_text' ORDER BY created_at, rowid"));
    const QStringList parts = models::splitForWhatsapp(text);
    ASSERT_EQ(parts.size(), 2);
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QVariantMap payload =
            QJsonDocument::fromJson(rows[i].text(u"payload_json").toUtf8()).object().toVariantMap();
        // Rows 0 and 1 are the reply and rows 2 and 3 the forward, so i % 2 picks the part in both
        // pairs and the quote belongs to row 0 alone.
        EXPECT_EQ(rows[i].text(u"conversation_id"), i < 2 ? "243811111" : "243822222");
        EXPECT_EQ(payload.value("text").toString(), parts[i % 2]) << i;
        EXPECT_EQ(payload.value("replyToText").toString(), i == 0 ? "Le devis ?" : "") << i;
    }
}

TEST_F(ChatControllerTest, BranchesFollowTheBranchRepositoryWhenNoneAreGiven)
{
    {
        auto chat = make(false, "u1", false);
        test::drainEvents();
        EXPECT_TRUE(chat->cities().isEmpty()) << "no cloud connection: no branches";
    }
    test::CloudFixture cloudApp;
    cloudApp.signInAs(QStringLiteral("tenant_admin"));
    // Installed before the controller is made: the block above shows that without a cloud app it
    // has no branches.
    cloud::installCloudApp(cloudApp.services(), settings::AppSettings{});
    await(cloudApp.documents()->doc("tenants/t1/cities/c1").set(
        {{"name", "Goma"}, {"agents", QVariantList{QVariantMap{{"uid", "u1"}}}}}));
    // This branch names no agent, so it must not be listed for u1 and the expected size stays 1.
    await(cloudApp.documents()->doc("tenants/t1/cities/c2").set({{"name", "Bukavu"}}));
    auto chat = make(false, "u1", false);
    // The result is kept and asserted last, because a failed ASSERT leaves the test at once and
    // the installed cloud app would then stay in place for the tests that follow. The controller
    // goes first, as it still follows the app's documents.
    const bool seen = waitUntil([&] { return chat->cities().size() == 1; });
    chat.reset();
    cloud::resetCloudApp();
    ASSERT_TRUE(seen);
}

TEST_F(ChatControllerTest, DesktopNotificationsOfNewMessagesAndAssignments)
{
    await(notifications.init());
    store({Row{"243811111", 10, "Awa", "", "open", "", "", 1, "Salut"}, Row{"243822222", 20, "Bintou", "u2"}});
    auto chat = make(false);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2; }));
    // The first list must be taken in before more rows are stored; rows arriving with it would
    // count as already known and raise no notification.
    test::drainEvents();
    EXPECT_TRUE(notifier->shown.isEmpty()) << "the first list only seeds";

    // A newcomer with an unread incoming message notifies; one whose last
    // message is ours does not; a reassignment to the user does.
    store({Row{"243833333", 30, "Chantal", "", "open", "", "", 2, "Prix ?"}});
    // Has one unread message like a conversation that would notify, so the silence can only be due
    // to the last message being ours.
    db::ConversationsCompanion ours = test::inboxCompanion(Row{"243844444", 40, "Dina", "", "open", "", "", 1});
    ours.set(db::conversations::lastFromMe, true);
    await(db->conversationDao().upsertBatch("t1", {ours}));
    store({Row{"243822222", 20, "Bintou", "u1"}});
    // Waits for at least two, then drains and asserts exactly two, so that a late third
    // notification would be caught.
    ASSERT_TRUE(waitUntil([&] { return notifier->shown.size() >= 2; }));
    test::drainEvents();
    ASSERT_EQ(notifier->shown.size(), 2);
    EXPECT_EQ(notifier->shown[0].title, "Chantal");
    EXPECT_EQ(notifier->shown[0].body, "Prix ?");
    EXPECT_EQ(notifier->shown[0].payload, "243833333");
    EXPECT_EQ(notifier->shown[1].payload, "243822222");
    EXPECT_EQ(notifier->shown[1].body, "Bintou vous a été assigné.");
}

TEST_F(ChatControllerTest, ConversationReassignedAwayFromSalesAgentClosesItself)
{
    store({Row{"243811111", 10, "Awa", "u1"}});
    auto chat = make(true);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 1; }));
    chat->select("243811111");
    // The conversation is in the loaded list, so its assignee is known and it opens without a
    // wait.
    ASSERT_EQ(chat->selectedId(), QString("243811111"));
    test::drainEvents();
    store({Row{"243811111", 10, "Awa", "u2"}});
    ASSERT_TRUE(waitUntil([&] { return !chat->selectedId(); }));
    EXPECT_FALSE(chat->selected());
    EXPECT_FALSE(notifications.activeConversationId());

    // Disposing with a conversation open lets its notifications show again.
    chat->select("243811111", conversation("243811111", "Awa", 10, "u1"));
    ASSERT_EQ(notifications.activeConversationId(), QString("243811111"));
    chat->dispose();
    EXPECT_FALSE(notifications.activeConversationId());
}

TEST_F(ChatControllerTest, FilteredPageOverriddenBySearchLeavesPagingUsable)
{
    QList<Row> rows;
    for (int i = 0; i < 60; ++i)
        rows << Row{QString::number(243800000 + i), 1000 + i, QStringLiteral("Client %1").arg(i), "", "open", "", "",
                    1};
    store(rows);
    auto chat = make(false);
    chat->setUnreadOnly(true);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 50; }));
    await(chat->loadMore());
    // Under a filter a page is loaded by widening the watched query, so loadMore returns while the
    // page is still under way. The flag is cleared by the query's next result.
    EXPECT_TRUE(chat->loadingMore());
    chat->setSearch("client 7"); // before the wider result arrives
    EXPECT_FALSE(chat->loadingMore()) << "no result of the cancelled query will end the page";
    chat->clearFilters();
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 50; }));
    // Proves that paging was not left stuck: a loading flag still set would block this call and
    // the list would stay at 50.
    await(chat->loadMore());
    EXPECT_EQ(chat->conversations().size(), 60);

    // Blocking or deleting takes the conversation out of a searched list at once.
    chat->setSearch("client 59");
    ASSERT_EQ(idsOf(chat->conversations()), QStringList{"243800059"});
    // The task is kept and awaited only after the check, to show that the row leaves the list
    // before the store has finished.
    auto blocking = chat->setBlocked("243800059", true);
    EXPECT_TRUE(chat->conversations().isEmpty());
    await(std::move(blocking));

    chat->setSearch("client 58");
    ASSERT_EQ(idsOf(chat->conversations()), QStringList{"243800058"});
    auto deleting = chat->deleteConversation("243800058");
    EXPECT_TRUE(chat->conversations().isEmpty());
    await(std::move(deleting));
    // Past the store's next answer, the lists it fed are up to date: the row stays out.
    await(db->connection().select("SELECT 1"));
    test::drainEvents();
    EXPECT_TRUE(chat->conversations().isEmpty());
    EXPECT_EQ(await(db->conversationDao().count(QStringLiteral("t1"))), 59) << "the blocked one stays, the deleted one goes";
}

// A local count that started earlier may finish after newer cloud counters and must not overwrite
// them. The two sources disagree on every value: the local one would give total 2, unread 0 and
// mine 1.
TEST_F(ChatControllerTest, LocalCountOverlappedByCloudCountersKeepsTheCloudValues)
{
    store({Row{"243811111", 10, "Awa", "u1"}, Row{"243822222", 20, "Bintou"}});
    auto chat = make(false);
    models::ChipCounts first;
    first.shared = QMap<QString, qint64>{{"total", 5}};
    cloud->counters.add(first);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2 && chat->countTotal() == 5; }));
    cloud->counters.add(models::ChipCounts{}); // the document goes away: a local count is due
    test::drainEvents();
    // The store is busy, so the count started below is still running when
    // the cloud counters arrive.
    auto release = std::make_shared<QSemaphore>();
    // Occupies the store until the semaphore is released, or for 10 s at most so that a failure
    // cannot hang the test.
    auto busy = [release](db::Transaction&) { release->tryAcquire(1, 10'000); };
    auto hold = db->connection().transaction(std::move(busy));
    // Releases the store even when an assertion ends the test early. On the normal path this is a
    // second release, which does nothing as there is a single acquire.
    const auto unblock = qScopeGuard([release] { release->release(); });
    clock.advance(700);
    models::ChipCounts live;
    live.shared = QMap<QString, qint64>{{"total", 7}, {"unread", 3}};
    cloud->counters.add(live);
    ASSERT_TRUE(waitUntil([&] { return chat->countTotal() == 7; }));
    release->release();
    await(std::move(hold));
    // The store runs its work in order: past this read, the count queued
    // behind the hold has its answers, and they are delivered first.
    await(db->connection().select("SELECT 1"));
    test::drainEvents();
    EXPECT_EQ(chat->countTotal(), 7);
    EXPECT_EQ(chat->countUnread(), 3);
    // Awa belongs to u1, so a late local count would have turned this into 1.
    EXPECT_EQ(chat->countMine(), 0);
}

// Each thread's message has the same time as its conversation, so a cached thread counts as up to
// date until the row is moved on.
TEST_F(ChatControllerTest, RecentThreadsReopenFromTheCacheOfEight)
{
    QList<Row> rows;
    QList<db::MessagesCompanion> messages;
    for (int i = 0; i < 9; ++i) {
        const QString id = QString::number(243800000 + i);
        const qint64 time = 100000 + i * 1000;
        rows << Row{id, time, QStringLiteral("Client %1").arg(i)};
        messages << db::MessagesCompanion::insert("m1", "t1", id, "incoming", "text", time);
    }
    store(rows);
    await(db->messageDao().upsertBatch(messages));
    auto chat = make(false);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 9; }));
    for (int i = 0; i < 9; ++i) {
        chat->select(QString::number(243800000 + i));
        // Each thread has to finish loading before the next is opened, as it is the loaded
        // messages that the cache brings back.
        ASSERT_TRUE(waitUntil([&] { return chat->messages().size() == 1; })) << i;
    }
    chat->select("243800001");
    EXPECT_TRUE(chat->messagesReady()) << "a recent thread shows at once";
    EXPECT_EQ(chat->messages().size(), 1);
    // Opening threads 0 to 8 fills the cache with 1 to 8, so thread 0 has to load from the store
    // again.
    chat->select("243800000");
    EXPECT_FALSE(chat->messagesReady()) << "the least recent of nine was dropped";
    EXPECT_TRUE(chat->messages().isEmpty());

    // A cached thread more than 2 s behind its conversation is dropped.
    store({Row{"243800002", 200000, "Client 2"}});
    // Waits until the controller has seen the new time. Its cached message is at 102000 and the
    // conversation now at 200000, so the thread is 98 s behind.
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().first().conversationId == "243800002"; }));
    chat->select("243800002");
    EXPECT_FALSE(chat->messagesReady());
    // Thread 3 still matches its conversation at 103000, which shows that being outdated costs one
    // thread its place and not the whole cache.
    chat->select("243800003");
    EXPECT_TRUE(chat->messagesReady());
}

// Blocked contacts keep to the user's view: a sales agent sees only the
// blocked contacts assigned to them, others see all of them.
TEST_F(ChatControllerTest, BlockedContactsFollowTheSalesAgentRule)
{
    QList<db::ConversationsCompanion> rows;
    // One contact for each kind of assignment: the user, a colleague and nobody. The last one
    // matters because an unassigned contact is hidden from a sales agent too.
    for (const auto& [id, assignee] : {std::pair{"b_mine", "u1"}, std::pair{"b_other", "u2"}, std::pair{"b_none", ""}}) {
        db::ConversationsCompanion c = test::inboxCompanion(Row{id, 10, id, assignee});
        c.set(db::conversations::blocked, true);
        rows << c;
    }
    await(db->conversationDao().upsertBatch("t1", rows));
    struct Case {
        bool salesAgent;
        const char* id;
        bool seen;
    };
    const Case cases[] = {
        {false, "b_mine", true}, {false, "b_other", true}, {false, "b_none", true},
        {true, "b_mine", true},  {true, "b_other", false}, {true, "b_none", false},
    };
    // Both roles read the same rows, so a difference between the two answers comes from the role
    // alone.
    for (const bool salesAgent : {false, true}) {
        auto chat = make(salesAgent);
        const QStringList seen = idsOf(test::firstValue(chat->watchBlocked()));
        for (const Case& k : cases) {
            if (k.salesAgent == salesAgent) {
                EXPECT_EQ(seen.contains(k.id), k.seen) << (salesAgent ? "sales agent, " : "admin, ") << k.id;
            }
        }
    }
}

// One rule for unread: messages counted unread, or marked unread. The
// filter, the local counter and the tile's badge all read it the same way.
TEST_F(ChatControllerTest, UnreadIsTheCountOrTheMarkEverywhere)
{
    struct Case {
        const char* id;
        bool hasUnread;
        int unreadCount;
        bool unread;
        QString badge;
    };
    const Case cases[] = {
        {"243800000001", false, 0, false, ""},
        {"243800000002", true, 0, true, "1"},  // marked unread by hand, nothing counted
        {"243800000003", false, 4, true, "4"}, // imported with a count but no mark
        {"243800000004", true, 3, true, "3"},
    };
    QList<db::ConversationsCompanion> rows;
    for (const Case& k : cases) {
        db::ConversationsCompanion c = test::inboxCompanion(Row{k.id, 10, k.id});
        // Sets the count and the mark separately, so that the two can disagree, as they do in the
        // second and third cases.
        c.set(db::conversations::unreadCount, qint64(k.unreadCount));
        c.set(db::conversations::hasUnread, k.hasUnread);
        rows << c;
    }
    await(db->conversationDao().upsertBatch("t1", rows));
    auto chat = make(false);
    cloud->counters.add(models::ChipCounts{}); // local counts
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 4; }));
    clock.advance(700);
    ASSERT_TRUE(waitUntil([&] { return chat->countTotal() == 4; }));
    EXPECT_EQ(chat->countUnread(), 3);
    // A copy taken before the filter is set: the read conversation leaves the filtered list, but
    // its badge still has to be checked.
    const QList<Conversation> all = chat->conversations();
    chat->setUnreadOnly(true);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 3; }));
    const QStringList filtered = idsOf(chat->conversations());
    for (const Case& k : cases) {
        const auto c = std::find_if(all.begin(), all.end(),
                                    [&](const Conversation& x) { return x.conversationId == k.id; });
        // Must stop the test here, because the lines below dereference the iterator.
        ASSERT_NE(c, all.end()) << k.id;
        EXPECT_EQ(c->isUnread(), k.unread) << k.id;
        EXPECT_EQ(filtered.contains(k.id), k.unread) << k.id;
        // A mark without a count still shows 1, and a badge of 0 stands for no badge, written as
        // an empty string in the table.
        EXPECT_EQ(c->unreadBadge() > 0 ? QString::number(c->unreadBadge()) : QString(), k.badge) << k.id;
    }
}

// Marking unread keeps the messages already counted and sets at least one.
TEST_F(ChatControllerTest, MarkingUnreadKeepsAnExistingCount)
{
    store({Row{"243811111", 10, "Awa", "", "open", "", "", 3}, Row{"243822222", 20, "Bintou"}});
    auto chat = make(false);
    ASSERT_TRUE(waitUntil([&] { return chat->conversations().size() == 2; }));
    // Covers both cases in one call: Awa's count of 3 is kept, Bintou's 0 is raised to 1.
    await(chat->markUnread({"243811111", "243822222"}));
    // Read back through the repository, so it is the stored value that is checked and not the
    // controller's list.
    const auto awa = test::firstValue(repo->watchConversation("243811111"));
    const auto bintou = test::firstValue(repo->watchConversation("243822222"));
    ASSERT_TRUE(awa && bintou);
    EXPECT_EQ(awa->unreadCount, 3);
    EXPECT_EQ(bintou->unreadCount, 1);
    EXPECT_TRUE(awa->hasUnread);
    EXPECT_TRUE(bintou->hasUnread);
}
