// The inbox panel over a real inbox controller reading the local store, with
// a signed-in session of the in-memory cloud.

#include "inbox/ui/inbox_panel.h"

#include "base/clock.h"
#include "common/cloud/network_service.h"
#include "common/services/notification_service.h"
#include "inbox/state/chat_controller.h"
#include "inbox/ui/conversation_tile.h"
#include "inbox/ui/inbox_filter_bar.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/document_server.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "session/app_context.h"
#include "session/auth_controller.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/drira_duda_repository.h"
#include "sync/data/collaboration_repository.h"
#include "sync/sync_coordinator.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using models::Conversation;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::InboxPanel;
using Row = test::InboxRow;
using FakeCloud = test::RecordingChatCloud;
using test::idsOf;

namespace {

// The sheet on screen, if any.
ui::ZeryaSheet* openSheet()
{
    // Sheets are looked for among the application's top-level widgets, not under the panel. The
    // visibility test skips one that was answered but is not destroyed yet.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* sheet = qobject_cast<ui::ZeryaSheet*>(top); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// Joins the local store and cloud of LocalInboxWorld, the two controllers and the panel. signIn
// builds the controllers and has to run before makePanel, which hands them to the panel. Store and
// cloud answers come through the event loop, so tests wait for a state with waitUntil instead of
// reading it straight after an action.
class InboxPanelLive : public ::testing::Test, protected test::LocalInboxWorld {
protected:
    void TearDown() override
    {
        // The reverse of the building order: the panel's context holds raw pointers to both
        // controllers, so the panel has to go before them.
        panel.reset();
        chat.reset();
        auth.reset();
    }

    // Rows are keyed by their id: storing a known id again changes that row and leaves the others,
    // which is how a test brings in a newer message.
    void store(const QList<Row>& rows) { test::storeInboxRows(*db, rows); }

    // A session of this role, then its inbox controller over the local store.
    void signIn(const QString& role, bool mineFirst = false)
    {
        user = cloud.createUser(role);
        if (mineFirst) {
            // The preference is in the profile before the session opens, so the first profile read
            // has it. The Merge write leaves the document's other fields as they are.
            const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge,
                                                          QStringLiteral("tenants/t1/users/") + user.uid,
                                                          QVariantMap{{QStringLiteral("inboxMineFirst"), true}}}};
            cloud.backend->runSync([&writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
        }
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        // The handle is captured by value because the lambda is called after signIn has returned;
        // a reference to the local variable would dangle.
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        // Being signed in is not enough. The uid rules out a user from an earlier session in the
        // same test, and the preference must match too, because the panel reads it when it first
        // shows its chips.
        ASSERT_TRUE(waitUntil([&] {
            return auth->status() == state::AuthStatus::SignedIn && auth->user() && auth->user()->uid == user.uid
                   && auth->user()->inboxMineFirst == mineFirst;
        }));

        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        // The message watch does nothing and the function call below completes at once with an
        // empty map, so no cloud message changes the list behind a test's back.
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        if (withCollaboration)
            s.collaboration = std::make_shared<data::CollaborationRepository>("t1", cloud.documents(), db);
        // The second argument is true for the "commercial" role and limits the list to the user's
        // own conversations, as SalesAgentGetsNoFilterBar shows.
        chat = std::make_unique<state::ChatController>(repo, role == u"commercial", user.uid, nullptr, s);
    }

    // The panel, shown; `settle` lets its first frame pass.
    InboxPanel* makePanel(bool settle = true)
    {
        const state::AppContext context{auth.get(), nullptr, nullptr, chat.get()};
        // This callback plays the part of the shell: it records the id, then selects the
        // conversation in the controller. Without the select call no row would come to be marked
        // as open.
        panel = std::make_unique<InboxPanel>(context, false, [this](const QString& id) {
            opened << id;
            chat->select(id);
        });
        panel->resize(380, 700);
        panel->show();
        // Without this the test sees the panel before its events have run, the one moment when the
        // loading view, or an "À moi" filter still off, can be observed.
        if (settle)
            drainEvents();
        return panel.get();
    }

    template<class W>
    W* child(const char* name) const
    {
        // Gives null when no child has both this name and this type, so W must be the widget's
        // class or a base of it.
        return panel->findChild<W*>(QString::fromLatin1(name));
    }
    QAbstractButton* chip(const char* name) const
    {
        // Looked up anew on each call, because the panel may replace its filter bar and a kept
        // button pointer would then dangle. Null when the role has no bar.
        return panel->filterBar() ? panel->filterBar()->findChild<QAbstractButton*>(QString::fromLatin1(name))
                                  : nullptr;
    }
    QString emptyText() const { return child<QLabel>("inboxEmpty")->text(); }
    QStringList shownIds() const { return panel->model()->ids(); }

    VirtualClock clock;
    // The virtual clock moves only when a test advances it, which makes the search delay exact to
    // the millisecond. It is declared before the scope that refers to it, so it is destroyed after
    // it.
    ScopedClock scope{clock};
    test::TestUser user;
    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::unique_ptr<state::AuthController> auth;
    std::unique_ptr<state::ChatController> chat;
    std::unique_ptr<InboxPanel> panel;
    QStringList opened;
    bool withCollaboration = false;
};

} // namespace

TEST_F(InboxPanelLive, RowsFollowTheControllerAndTheOpenOneIsMarked)
{
    // Stored out of order: the times 10, 30, 20 have to come out as 30, 20, 10.
    store({Row{"243811111", 10, "Awa"}, Row{"243833333", 30, "Chantal"}, Row{"243822222", 20, "Bintou"}});
    signIn(QStringLiteral("agent"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 3; }));
    EXPECT_EQ(shownIds(), idsOf(chat->conversations()));
    EXPECT_EQ(shownIds(), (QStringList{"243833333", "243822222", "243811111"})) << "newest message first";
    EXPECT_FALSE(child<QLabel>("inboxEmpty")->isVisible());
    EXPECT_FALSE(child<QWidget>("inboxFooter")->isVisible()) << "a short list has no footer";

    QListView* list = panel->listView();
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(panel->model()->index(1)).center());
    EXPECT_EQ(opened, QStringList{"243822222"});
    // The mark comes by a round trip: the click calls the open callback, the callback selects in
    // the controller, and the controller's change marks the row in the model.
    ASSERT_TRUE(waitUntil([&] { return panel->model()->isOpen(1); }));
    EXPECT_FALSE(panel->model()->isOpen(0));
    EXPECT_FALSE(panel->model()->isOpen(2));
    EXPECT_TRUE(panel->model()->index(1).data(ui::ConversationListModel::IsOpenRole).toBool());

    // A newer message moves a conversation up; the mark follows its row.
    store({Row{"243822222", 40, "Bintou"}});
    // Bintou's time goes from 20 to 40, past Chantal's 30, so row 1 becomes row 0. A mark kept by
    // row number would now sit on Chantal.
    ASSERT_TRUE(waitUntil([&] { return shownIds().first() == "243822222"; }));
    EXPECT_TRUE(panel->model()->isOpen(0));
    EXPECT_FALSE(panel->model()->isOpen(1));
}

TEST_F(InboxPanelLive, EmptyListTexts)
{
    signIn(QStringLiteral("agent"));
    // Until the store has answered, the list is loading, not empty.
    makePanel(false);
    ASSERT_FALSE(chat->listRead());
    EXPECT_TRUE(child<QWidget>("inboxLoading")->isVisible());
    EXPECT_FALSE(child<QLabel>("inboxEmpty")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>("inboxEmpty")->isVisible(); }));
    EXPECT_FALSE(child<QWidget>("inboxLoading")->isVisible());
    EXPECT_FALSE(panel->listView()->isVisible());
    EXPECT_FALSE(child<QWidget>("inboxFooter")->isVisible());

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* text;
    };
    auto* input = child<QLineEdit>("zeryaSearchInput");
    // The steps build on one another. "status chip" first clicks the unread chip again to turn it
    // off, so the pending filter stands alone, and "Toutes" then clears that one.
    const Step steps[] = {
        {"nothing on", [] {}, "Aucune conversation pour le moment."},
        {"search text", [&] { QTest::keyClicks(input, "awa"); }, "Aucun résultat."},
        {"search cleared", [&] { child<QToolButton>("zeryaSearchClear")->click(); }, "Aucune conversation pour le moment."},
        {"unread chip", [&] { chip("chip_unread")->click(); }, "Aucun résultat."},
        {"status chip", [&] { chip("chip_unread")->click(); chip("chip_pending")->click(); }, "Aucun résultat."},
        {"Toutes", [&] { chip("chip_all")->click(); }, "Aucune conversation pour le moment."},
    };
    for (const Step& s : steps) {
        s.act();
        drainEvents();
        // The clock stands still in this test, so the delayed search does not run: the text has to
        // follow the filters and the search text, not a search result.
        EXPECT_EQ(emptyText(), QString::fromUtf8(s.text)) << s.what;
    }
}

// In a pane 380 px wide the chips run past the edge: an arrow says more lie
// that way. A search that matches none of the rows says so.
TEST_F(InboxPanelLive, CutChipsShowAnArrowAndANoMatchSearchSaysSo)
{
    // Two different stages on the rows add two stage chips, which helps push the strip past the
    // edge of a 380 px pane.
    Row first{"243811111", 10, "Awa"};
    first.stage = QStringLiteral("Devis envoyé");
    Row second{"243822222", 20, "Bintou"};
    second.stage = QStringLiteral("Négociation");
    store({first, second});
    signIn(QStringLiteral("agent"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));
    // Whether an arrow is needed depends on the laid-out chip widths, so the layout has to settle
    // before the arrows are read.
    drainEvents();
    auto arrow = [&](const char* name) { return panel->filterBar()->findChild<QAbstractButton*>(name); };
    ASSERT_NE(arrow("stripArrowRight"), nullptr);
    EXPECT_TRUE(arrow("stripArrowRight")->isVisible()) << "the chips past the right edge";
    EXPECT_FALSE(arrow("stripArrowLeft")->isVisible());
    arrow("stripArrowRight")->click();
    // Read with no event turn after the click: the strip must already have left its start when
    // click() returns.
    EXPECT_TRUE(arrow("stripArrowLeft")->isVisible());
    // Pictures are saved only when the variable names a folder, and nothing is checked on them.
    // The width is put back afterwards, so the steps below run at 380 px either way.
    if (const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !folder.isEmpty()) {
        // The pane's 380 px beside a conversation, and the whole 700 px window.
        for (const int width : {380, 700}) {
            panel->resize(width, 700);
            drainEvents();
            panel->filterBar()->horizontalScrollBar()->setValue(0);
            panel->grab().save(folder + QStringLiteral("/inbox_filter_chips-%1.png").arg(width));
        }
        panel->resize(380, 700);
        drainEvents();
    }

    QTest::keyClicks(child<QLineEdit>("zeryaSearchInput"), "zzzz");
    // 260 ms is the search delay. Until it has passed, the controller still counts as searching
    // and the wait below could not end.
    clock.advance(260);
    ASSERT_TRUE(waitUntil([&] { return !chat->searching(); }));
    drainEvents();
    EXPECT_TRUE(shownIds().isEmpty());
    EXPECT_FALSE(panel->listView()->isVisible());
    EXPECT_TRUE(child<QLabel>("inboxEmpty")->isVisible());
    EXPECT_EQ(emptyText(), "Aucun résultat.");
    if (const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !folder.isEmpty())
        panel->grab().save(folder + QStringLiteral("/inbox_search_no_match-380.png"));
}

TEST_F(InboxPanelLive, SearchBoxDrivesTheDelayedFullTextSearch)
{
    store({Row{"243811111", 10, "Awa"}, Row{"243822222", 20, "Bintou"}});
    // This conversation is in the fake cloud's answer to "qqq" and not in the local store, so its
    // row can appear only once the delayed search has run and its result is shown.
    Conversation old;
    old.conversationId = "243877777";
    old.contactName = "Ancien";
    old.phone = old.conversationId;
    old.lastMessageTime = QDateTime::fromMSecsSinceEpoch(4);
    fakeCloud->answers.insert("qqq", {old});
    signIn(QStringLiteral("agent"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));
    auto* input = child<QLineEdit>("zeryaSearchInput");
    auto* clear = child<QToolButton>("zeryaSearchClear");
    EXPECT_FALSE(clear->isVisible()) << "no text: no clear button";

    // Loaded conversations match at once, before the delayed search.
    QTest::keyClicks(input, "bin");
    // Checked with no event turn after the keys: the search text and the match among loaded rows
    // are up to date as soon as the last key is handled.
    EXPECT_EQ(chat->search(), "bin");
    EXPECT_EQ(shownIds(), QStringList{"243822222"});
    EXPECT_TRUE(chat->searching());
    auto* busy = child<QWidget>("zeryaSearchBusy");
    EXPECT_TRUE(busy->isVisible()) << "the ring stands in for the clear button while searching";
    EXPECT_FALSE(clear->isVisible());

    // Each key restarts the 260 ms wait.
    input->clear();
    QTest::keyClick(input, Qt::Key_Q);
    // Counted from the first "q", its wait would end at 260 ms. The keys typed at 200 move the end
    // to 460, so 200 + 259 = 459 is still too early and the last millisecond starts the search.
    clock.advance(200);
    QTest::keyClicks(input, "qq");
    EXPECT_EQ(chat->search(), "qqq");
    clock.advance(259);
    drainEvents();
    EXPECT_FALSE(fakeCloud->calls.contains("search q"));
    EXPECT_FALSE(fakeCloud->calls.contains("search qqq")) << "not before 260 ms";
    // No loaded row matches "qqq" and the cloud has not been asked yet, so the list is empty
    // although a search is pending.
    EXPECT_TRUE(shownIds().isEmpty());
    EXPECT_EQ(emptyText(), "Aucun résultat.");
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return !chat->searching(); }));
    EXPECT_TRUE(fakeCloud->calls.contains("search qqq"));
    // The "bin" typed earlier left no call either: its text was cleared before the clock had
    // moved.
    EXPECT_EQ(fakeCloud->calls.filter("search ").size(), 1) << "one search for the whole burst of keys";
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"243877777"}; }));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(busy->isVisible());

    clear->click();
    EXPECT_EQ(chat->search(), "");
    EXPECT_TRUE(input->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));
    EXPECT_FALSE(clear->isVisible());

    // A chip that drops the search empties the box and hides its cross.
    QTest::keyClicks(input, "awa");
    clock.advance(260);
    ASSERT_TRUE(waitUntil([&] { return !chat->searching() && clear->isVisible(); }));
    // Here the search is dropped in the controller, not in the box, so the panel has to carry the
    // empty text back to its input.
    chip("chip_all")->click();
    drainEvents();
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_EQ(chat->search(), "");
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(InboxPanelLive, FooterPagesToTheCapThenFilteredPagesLoadOnDemand)
{
    QList<Row> rows;
    // A higher i means a newer message, so the unread rows, 390 to 449, are the first 60 of the
    // list. 450 rows are enough to run into the limit of 400.
    for (int i = 0; i < 450; ++i) {
        Row row{QString::number(243800000 + i), 1000 + i, QStringLiteral("Client %1").arg(i)};
        row.unread = i >= 390 ? 1 : 0; // the 60 newest are unread
        rows << row;
    }
    store(rows);
    signIn(QStringLiteral("agent"));
    models::ChipCounts counts;
    // The footer takes its totals from these counters, not from the loaded rows, so they have to
    // agree with what was stored: 450 rows, 60 of them unread.
    counts.shared = QMap<QString, qint64>{{"total", 450}, {"unread", 60}};
    fakeCloud->counters.add(counts);
    makePanel();
    // A page is 50 rows. The total is awaited as well, since the counters and the rows arrive
    // separately.
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 50 && chat->countTotal() == 450; }));

    auto* footer = child<QWidget>("inboxFooter");
    auto* button = child<QPushButton>("loadMoreButton");
    auto* capped = child<QLabel>("footerCapped");
    auto* count = child<QLabel>("footerCount");
    ASSERT_TRUE(footer->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "Charger la suite");
    EXPECT_FALSE(capped->isVisible());
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text(), "50 sur 450");

    button->click();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 100 && !chat->loadingMore(); }));
    EXPECT_EQ(count->text(), "100 sur 450");

    // Near-end paging: 300 pixels before the end, not one more.
    QScrollBar* bar = panel->listView()->verticalScrollBar();
    // The scroll range grows when the new rows are laid out; read too early, the maximum would
    // still be that of 50 rows.
    drainEvents();
    // With a shorter range the positions below would be clamped to 0, and the 300 pixel limit
    // would not be tested.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(bar->maximum() - 301);
    drainEvents();
    EXPECT_EQ(shownIds().size(), 100);
    EXPECT_FALSE(chat->loadingMore());
    bar->setValue(bar->maximum() - 300);
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 150 && !chat->loadingMore(); }));

    // Scrolling to the bottom, page after page, stops at 400.
    for (int expected = 200; expected <= 400; expected += 50) {
        // Lets the last page enter the scroll range. Otherwise setValue would aim at the old end,
        // perhaps where the bar already stands, and no scroll signal would ask for the next page.
        drainEvents();
        bar->setValue(bar->maximum());
        ASSERT_TRUE(waitUntil([&] { return shownIds().size() == expected && !chat->loadingMore(); })) << expected;
    }
    drainEvents();
    EXPECT_TRUE(chat->chargementPlafonne());
    EXPECT_TRUE(footer->isVisible());
    EXPECT_TRUE(capped->isVisible());
    EXPECT_EQ(capped->text(), "Les 400 discussions les plus récentes sont affichées.\n"
                              "Utilisez la recherche pour retrouver une fiche plus ancienne.");
    EXPECT_FALSE(button->isVisible()) << "capped: nothing to load by hand";
    // Setting a scroll bar to the value it has emits nothing. One pixel up and back makes it
    // report the end again, and that must load nothing past the limit.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    drainEvents();
    EXPECT_EQ(shownIds().size(), 400);

    // A filter with a full page offers the next one, counted against its total.
    // (From the top: at the bottom, the shorter list would page at once.)
    bar->setValue(0);
    chip("chip_unread")->click();
    ASSERT_TRUE(waitUntil([&] { return chat->isFiltering() && shownIds().size() == 50; }));
    drainEvents();
    EXPECT_FALSE(capped->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(count->text(), "50 sur 60");
    button->click();
    // The second page brings the remaining 10 of 60. Fewer than 50 rows means no page follows, so
    // the footer goes.
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 60 && !chat->loadingMore(); }));
    EXPECT_FALSE(footer->isVisible()) << "a short filtered page ends paging";
}

TEST_F(InboxPanelLive, SalesAgentGetsNoFilterBar)
{
    signIn(QStringLiteral("commercial"), true);
    // Stored after signIn, because the first row is assigned to the new user's uid. The second
    // belongs to someone else and the third to nobody, and neither may show.
    store({Row{"243811111", 10, "Awa", user.uid}, Row{"243822222", 20, "Bintou", "u-autre"},
           Row{"243833333", 30, "Chantal"}});
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"243811111"}; })) << "only their own conversations";
    EXPECT_EQ(panel->filterBar(), nullptr);
    // Searching the children as well shows that no bar was built at all, not merely that the
    // accessor gives none.
    EXPECT_EQ(panel->findChild<ui::InboxFilterBar*>(), nullptr);
    EXPECT_TRUE(chat->assignedToMe());
}

// The controllers' signals come in bursts: the panel builds its chips once for
// them, on the next turn, as a panel built afresh shows them; the same chips
// keep the bar and its scroll.
TEST_F(InboxPanelLive, ABurstOfChangesBuildsTheChipsOnceAsAFreshPanelDoes)
{
    Row staged{"243811111", 10, "Awa"};
    staged.stage = QStringLiteral("Devis envoyé");
    store({staged, Row{"243822222", 20, "Bintou"}});
    signIn(QStringLiteral("agent"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));
    drainEvents();
    // A replaced bar stays a child of its slot until its deferred deletion runs. Running those now
    // makes the count below start at one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* slot = panel->filterBar()->parentWidget();
    const auto bars = [&] { return slot->findChildren<ui::InboxFilterBar*>(Qt::FindDirectChildrenOnly).size(); };
    ASSERT_EQ(bars(), 1);
    // Only the panel's own queued calls: no store answer slips in between.
    const auto nextTurn = [&] { QCoreApplication::sendPostedEvents(panel.get(), QEvent::MetaCall); };

    ui::InboxFilterBar* before = panel->filterBar();
    // A new bar would start at its left end, so a bar scrolled to the right shows a needless
    // rebuild by its position too.
    before->horizontalScrollBar()->setValue(before->horizontalScrollBar()->maximum());
    const int scrolled = before->horizontalScrollBar()->value();
    for (int i = 0; i < 3; ++i)
        emit chat->changed();
    // The three signals are queued as work for the panel, and this runs it. Equal chips have to
    // leave the very same bar in place.
    nextTurn();
    EXPECT_EQ(panel->filterBar(), before) << "the same chips, the same bar";
    EXPECT_EQ(panel->filterBar()->horizontalScrollBar()->value(), scrolled);

    panel->setConfiguredStages({QStringLiteral("Prospect")}, {});
    panel->setConfiguredStages({QStringLiteral("Prospect"), QStringLiteral("Gagné")}, {QStringLiteral("Gagné")});
    emit chat->changed();
    emit auth->changed();
    nextTurn();
    // The old bar still counts, since nextTurn runs queued calls but no deferred deletions: old
    // plus new is 2, and a rebuild per signal would give more.
    EXPECT_EQ(bars(), 2) << "one new bar for the whole burst";
    ASSERT_NE(panel->filterBar(), before);
    ASSERT_EQ(panel->filterBar()->buttons().size(), panel->filterBar()->chips().size());

    const state::AppContext context{auth.get(), nullptr, nullptr, chat.get()};
    // Built on the same controllers and given only the final stages, so it shows what the chips
    // should be without any history of changes.
    InboxPanel fresh(context, false, [](const QString&) {});
    fresh.resize(380, 700);
    fresh.show();
    fresh.setConfiguredStages({QStringLiteral("Prospect"), QStringLiteral("Gagné")}, {QStringLiteral("Gagné")});
    QCoreApplication::sendPostedEvents(&fresh, QEvent::MetaCall);
    ASSERT_NE(fresh.filterBar(), nullptr);
    EXPECT_EQ(panel->filterBar()->chips(), fresh.filterBar()->chips());
    // Configured stages come first in their own order; a stage found only on a conversation
    // follows them.
    EXPECT_EQ(panel->stageNames(), (QStringList{"Prospect", "Gagné", "Devis envoyé"}));
    EXPECT_EQ(shownIds(), fresh.model()->ids());
    EXPECT_EQ(emptyText(), fresh.findChild<QLabel*>(QStringLiteral("inboxEmpty"))->text());
}

// The mine-first preference turns "À moi" on once, after the first frame,
// and only when nothing was filtered yet.
TEST_F(InboxPanelLive, MineFirstSwitchesAssignedToMeOnce)
{
    struct Case {
        const char* what;
        bool mineFirst;
        bool filteredBefore;
        bool expectedOn;
    };
    const Case cases[] = {
        {"mine first", true, false, true},
        {"mine first, already filtered", true, true, false},
        {"no preference", false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round opens a new session: panel and controllers go in dependency order, then the
        // account signs out, so that signIn waits for the new user. The stored rows stay from
        // round to round, hence the ids made from n.
        panel.reset();
        chat.reset();
        auth.reset();
        await(cloud.auth()->signOut());
        store({Row{QString::number(243810000 + n), 10 + n, "Awa"}});
        ++n;
        signIn(QStringLiteral("agent"), c.mineFirst);
        if (c.filteredBefore)
            chat->setUnreadOnly(true);
        makePanel(false);
        EXPECT_FALSE(chat->assignedToMe()) << "not before the first frame";
        // The first frame is the first chip bar: the preference is settled
        // there, and a switch it makes is only posted.
        ASSERT_TRUE(waitUntil([&] { return panel->filterBar() != nullptr; }));
        if (c.expectedOn) {
            ASSERT_TRUE(waitUntil([&] { return chat->assignedToMe(); }));
        } else {
            // Gives a switch that was wrongly posted the time to run before it is ruled out.
            drainEvents();
            EXPECT_FALSE(chat->assignedToMe());
        }
        // The place of the "À moi" chip follows the preference alone: in the second case it leads
        // the bar although the filter was not turned on.
        if (c.mineFirst) {
            EXPECT_EQ(panel->filterBar()->buttons().first()->objectName(), "chip_mine");
        }

        ASSERT_NE(chip("chip_all"), nullptr);
        chip("chip_all")->click();
        EXPECT_FALSE(chat->assignedToMe());
        store({Row{QString::number(243820000 + n), 100 + n, "Nouveau"}}); // the list changes: rebuilt
        // The switch must not come back with a later change, so the panel has to have taken in the
        // new row before the filter is read again.
        ASSERT_TRUE(waitUntil([&] { return shownIds().contains(QString::number(243820000 + n)); }));
        drainEvents();
        EXPECT_FALSE(chat->assignedToMe()) << "stays off after \"Toutes\"";
    }
}

TEST_F(InboxPanelLive, MenuEntriesShowTheirAmpersand)
{
    signIn(QStringLiteral("tenant_admin"));
    makePanel();
    QStringList shown;
    // Set before the click, because the click returns only after the menu has closed: the entries
    // are read, and the menu closed, from inside its own event loop.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // iconText() gives the text with Qt's shortcut marks resolved: "&&" comes out as "&",
            // while a single ampersand would be lost, so this is the text as the user sees it.
            for (QAction* a : menu->actions())
                shown << a->iconText();
            menu->close();
        }
    });
    panel->findChild<QToolButton*>(QStringLiteral("inboxMenuButton"))->click();
    EXPECT_TRUE(shown.contains(QStringLiteral("Stock & inventaire"))) << shown.join(u'|').toStdString();
}

TEST_F(InboxPanelLive, OnlyAnAdministratorDeletesAndCancelKeepsTheRow)
{
    store({Row{"243811111", 10, "Awa"}, Row{"243822222", 20, "Bintou"}});
    const auto rightClickRow = [&](int row) {
        QListView* list = panel->listView();
        const QPoint pos = list->visualRect(panel->model()->index(row)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        // Sent directly, so the handler runs within this call. When a row menu opens, the call
        // returns after the menu has closed, which is why answerNext has to be called first.
        QApplication::sendEvent(list->viewport(), &event);
    };
    // Picks `label` in the row menu, then `answer` in the confirmation.
    const auto answerNext = [&](const QString& label, const QString& answer) {
        // Polls because the menu and then the sheet open at moments the test does not control, the
        // menu while the test itself is blocked. The timer has no parent and deletes itself once
        // the answer is clicked.
        auto* timer = new QTimer;
        timer->setInterval(10);
        // Shared and not a plain captured value, because the flag must survive from tick to tick.
        // It stops a second tick from choosing the entry again while the menu is still open.
        auto picked = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, [timer, label, answer, picked] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    if (a->text() == label && !*picked) {
                        *picked = true;
                        // Out of this tick: the dialog that follows needs the timer again.
                        QMetaObject::invokeMethod(
                            menu,
                            [menu, a] {
                                // Making the entry active and pressing Return takes the keyboard
                                // path a user would. With the menu as context object, the queued
                                // call is dropped if the menu is destroyed first.
                                menu->setActiveAction(a);
                                QTest::keyClick(menu, Qt::Key_Return);
                            },
                            Qt::QueuedConnection);
                    }
                return;
            }
            // Reached only on ticks with no popup open, so the sheet is looked for once the menu
            // is gone.
            auto* box = openSheet();
            if (!box)
                return;
            EXPECT_EQ(box->objectName(), "deleteConversationDialog");
            EXPECT_EQ(box->windowTitle(), "Supprimer la conversation");
            auto* text = box->findChild<QLabel*>(QStringLiteral("confirmText"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), "Supprimer définitivement la conversation avec Bintou ?");
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == answer) {
                    // Stopped before the click, so no further tick can answer twice. The timer is
                    // deleted later because this code runs inside its own timeout signal.
                    timer->stop();
                    timer->deleteLater();
                    b->click();
                    return;
                }
        });
        timer->start();
    };

    // Not an administrator: a right click only selects.
    signIn(QStringLiteral("agent"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));
    int asked = 0;
    QObject::connect(panel.get(), &InboxPanel::deleteConfirmRequested, [&] { ++asked; });
    QTimer::singleShot(0, [] {
        if (auto* popup = QApplication::activePopupWidget())
            popup->close(); // a menu would be a fault: do not hang on it
    });
    // Row 0 is Bintou's, the newer of the two, so its id is the one expected in the selection.
    rightClickRow(0);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(panel->selection().active());
    EXPECT_EQ(panel->selection().ids(), QStringList{"243822222"});
    drainEvents();

    // An administrator is asked; "Annuler" keeps the row, "Supprimer" deletes.
    panel.reset();
    chat.reset();
    auth.reset();
    await(cloud.auth()->signOut());
    signIn(QStringLiteral("tenant_admin"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));
    QStringList requested;
    QObject::connect(panel.get(), &InboxPanel::deleteConfirmRequested,
                     [&](const QString& id) { requested << id; });

    answerNext(QStringLiteral("Supprimer"), QStringLiteral("Annuler"));
    rightClickRow(0);
    // The request is already recorded when the right click returns, because the menu ran to its
    // end inside that call.
    EXPECT_EQ(requested, QStringList{"243822222"});
    // The question is a sheet: the answer comes back to the event loop.
    ASSERT_TRUE(waitUntil([] { return !openSheet(); }));
    drainEvents();
    EXPECT_EQ(shownIds(), (QStringList{"243822222", "243811111"}));
    // The fake cloud records its calls by name and id, so a delete that was sent despite "Annuler"
    // would show here even if the row came back.
    EXPECT_FALSE(fakeCloud->calls.contains("deleteConversation 243822222"));
    EXPECT_FALSE(panel->selection().active());

    // The two equal texts are different things: the first is the entry of the row menu, the second
    // the button of the confirmation.
    answerNext(QStringLiteral("Supprimer"), QStringLiteral("Supprimer"));
    rightClickRow(0);
    ASSERT_TRUE(waitUntil([&] { return fakeCloud->calls.contains("deleteConversation 243822222"); }));
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"243811111"}; }));
    // The local deletes end within the test: none outlives the repository.
    bool gone = false;
    // The row leaves the list before its database work is sure to be over, so the store itself is
    // asked until one conversation is left. The loop is bounded, so a delete that never ends fails
    // the test instead of hanging it.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = await(db->conversationDao().count(QStringLiteral("t1"))) == 1;
        if (!gone)
            drainEvents();
    }
    EXPECT_TRUE(gone);
}

// The cells were shown with the rights; the rights go before the click: the
// action asks nothing and writes nothing.
TEST_F(InboxPanelLive, BulkAssignAndStatusAreRefusedAtRunTimeWithoutTheRight)
{
    store({Row{"243811111", 10, "Awa"}, Row{"243822222", 20, "Bintou"}});
    // Has to be set before signIn, which reads it once while it builds the chat services; later it
    // would have no effect.
    withCollaboration = true;
    signIn(QStringLiteral("agent"));
    const QString profile = QStringLiteral("tenants/t1/users/") + user.uid;
    // The session follows the profile document, so the rights change in auth->user() without a new
    // sign-in. The merge keeps the document's other fields.
    await(cloud.documents()->doc(profile).set({{"canAssign", true}, {"canChangeStatus", true}}, true));
    ASSERT_TRUE(waitUntil([&] { return auth->user()->mayAssign() && auth->user()->mayChangeStatus(); }));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));
    // This entry starts the selection mode with nothing chosen; from then on a tapped row joins
    // the selection instead of opening.
    panel->chooseMenuEntry(QStringLiteral("select"));
    panel->tapRow(0);
    panel->tapRow(1);
    drainEvents();
    ASSERT_NE(panel->findChild<QToolButton*>(QStringLiteral("bulk:Assigner")), nullptr);
    ASSERT_NE(panel->findChild<QToolButton*>(QStringLiteral("bulk:Statut")), nullptr);

    await(cloud.documents()->doc(profile).set({{"canAssign", false}, {"canChangeStatus", false}}, true));
    ASSERT_TRUE(waitUntil([&] { return !auth->user()->mayAssign() && !auth->user()->mayChangeStatus(); }));
    // The actions are called directly and not through their cells, so their own check is tested
    // even if the cells have gone with the rights.
    for (const auto action : {&InboxPanel::bulkAssign, &InboxPanel::bulkStatus}) {
        auto run = (panel.get()->*action)();
        drainEvents();
        EXPECT_TRUE(run.isReady()) << "no sheet asks for a choice";
        // An action that did open a sheet would wait for an answer for good. Rejecting the sheets
        // lets it end, so the fault is reported and the test does not hang or leave a task
        // running.
        if (!run.isReady()) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* sheet = qobject_cast<ui::ZeryaSheet*>(w))
                    sheet->reject();
            await(std::move(run));
        }
    }
    EXPECT_TRUE(panel->selection().active()) << "the selection stays";
    EXPECT_EQ(panel->selection().ids().size(), 2);
    for (const QString& id : {QStringLiteral("243811111"), QStringLiteral("243822222")}) {
        // Read back from the cloud, where a write that got through would have left its field.
        const auto doc = await(cloud.documents()->doc(QStringLiteral("tenants/t1/conversations/") + id).get());
        EXPECT_FALSE(doc.data.contains("assignedTo")) << id.toStdString();
        EXPECT_FALSE(doc.data.contains("status")) << id.toStdString();
    }
}

// A bulk stage move from the menu's selection: the rows move, the snack bar
// says so, the selection ends, and a won stage reaches the CRM side, even when
// the panel goes while the write runs.
TEST_F(InboxPanelLive, BulkStageMovesRowsAndTellsTheCrmOfAWin)
{
    store({Row{"243811111", 10, "Awa"}, Row{"243822222", 20, "Bintou"}});
    withCollaboration = true;
    signIn(QStringLiteral("tenant_admin"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));

    // Searched for on every use, so the test does not depend on the cell staying the same widget
    // while the selection changes.
    const auto stageCell = [&] { return panel->findChild<QToolButton*>(QStringLiteral("bulk:Étape")); };
    panel->chooseMenuEntry(QStringLiteral("select"));
    drainEvents();
    EXPECT_EQ(child<QLabel>("selectionCount")->text(), "0 sélectionnée(s)");
    ASSERT_NE(stageCell(), nullptr);
    EXPECT_FALSE(stageCell()->isEnabled()) << "nothing selected: greyed";
    panel->tapRow(0);
    panel->tapRow(1);
    drainEvents();
    EXPECT_TRUE(stageCell()->isEnabled());

    // Shared, because the callback is a copy kept elsewhere: the second half of the test calls it
    // after the panel, which was given it, is gone.
    auto synced = std::make_shared<QStringList>();
    panel->setWonSync([synced](const QStringList& ids) { *synced = ids; });
    // Takes the place of the stage sheet and answers at once. It also checks what the panel would
    // show there: the number of selected conversations and the tenant.
    const InboxPanel::BulkStagePicker picker = [](QWidget*, QString title, QString tenant,
                                                  QStringList) -> QCoro::Task<std::optional<ui::BulkStagePick>> {
        EXPECT_EQ(title, "2 conversation(s)");
        EXPECT_EQ(tenant, "t1");
        ui::BulkStagePick pick;
        pick.stage = QStringLiteral("Gagné");
        pick.won = true;
        co_return pick;
    };
    panel->setStagePicker(picker);
    await(panel->bulkStage());
    EXPECT_FALSE(panel->selection().active());
    auto* snack = ui::SnackBar::current(panel.get());
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), "2 → « Gagné ».");
    EXPECT_EQ(*synced, (QStringList{"243822222", "243811111"}));
    // The new stage returns to the rows through the event loop. The size is checked first, so the
    // two index accesses stay within the list.
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = chat->conversations();
        return rows.size() == 2 && rows[0].stage == QStringLiteral("Gagné") && rows[1].stage == QStringLiteral("Gagné");
    }));

    // The panel goes while the write runs: the CRM side still hears of it.
    synced->clear();
    // A long press starts the selection with that row in it. The stage move left the message times
    // alone, so row 1 is still the older conversation.
    panel->longPressRow(1);
    ASSERT_EQ(panel->selection().ids(), QStringList{"243811111"});
    const InboxPanel::BulkStagePicker closing = [this](QWidget*, QString, QString,
                                                       QStringList) -> QCoro::Task<std::optional<ui::BulkStagePick>> {
        // The timer cannot fire before the picker has returned its answer, so the panel is
        // destroyed while bulkStage waits for its write. What the coroutine uses after that point
        // must not depend on the panel.
        QTimer::singleShot(0, [this] { panel.reset(); });
        ui::BulkStagePick pick;
        pick.stage = QStringLiteral("Signé");
        pick.won = true;
        co_return pick;
    };
    panel->setStagePicker(closing);
    await(panel->bulkStage());
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(*synced, QStringList{"243811111"});
}

TEST_F(InboxPanelLive, EscapeLeavesTheSelectionModeAndIsThenLeftToTheShell)
{
    store({Row{"243811111", 10, "Awa"}, Row{"243822222", 20, "Bintou"}});
    signIn(QStringLiteral("tenant_admin"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2; }));
    panel->longPressRow(0);
    ASSERT_TRUE(panel->selection().active());
    panel->listView()->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // A key event that nobody takes travels up the parent widgets, so Escape sent to the list
    // reaches the panel. The event's accepted flag then tells whether it was used.
    QApplication::sendEvent(panel->listView(), &escape);
    EXPECT_FALSE(panel->selection().active());
    EXPECT_TRUE(escape.isAccepted());

    // Out of the selection mode the panel leaves Escape to what holds it.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(panel->listView(), &again);
    EXPECT_FALSE(again.isAccepted());
}

// The list only scrolls up and down: when its rows come to overflow it, the
// vertical bar narrows the viewport and the rows take the new width, so the
// times at their right end stay whole.
TEST_F(InboxPanelLive, RowsFitTheViewportWidthOnceTheListScrolls)
{
    // Ids and times follow i, so batches do not overlap: (0, 3) and (3, 37) together make 40
    // distinct rows, the later ones newer.
    const auto rowsFrom = [](int first, int count) {
        QList<Row> rows;
        for (int i = first; i < first + count; ++i) {
            Row row{QString::number(243800000 + i), 1000 + i, QStringLiteral("Client %1").arg(i)};
            row.stage = QStringLiteral("Devis envoyé");
            row.city = QStringLiteral("Lubumbashi");
            rows << row;
        }
        return rows;
    };
    store(rowsFrom(0, 3));
    signIn(QStringLiteral("agent"));
    makePanel();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 3; }));
    QListView* list = panel->listView();
    // A row fits when it starts at 0 and is exactly as wide as the viewport. The horizontal range
    // is checked besides the bar's visibility, since a hidden bar can still let the content move
    // sideways.
    const auto fits = [&] {
        for (int row = 0; row < panel->model()->rowCount(); ++row) {
            const QRect r = list->visualRect(panel->model()->index(row));
            if (r.left() != 0 || r.width() != list->viewport()->width())
                return false;
        }
        return !list->horizontalScrollBar()->isVisible() && list->horizontalScrollBar()->maximum() == 0;
    };
    drainEvents();
    ASSERT_FALSE(list->verticalScrollBar()->isVisible());
    // Waited for rather than read at once, because a list view may lay out its rows after the
    // resize.
    EXPECT_TRUE(waitUntil(fits));

    store(rowsFrom(3, 37));
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 40 && list->verticalScrollBar()->isVisible(); }));
    EXPECT_TRUE(waitUntil(fits));
    // From 380 px the pane grows, shrinks and grows again, so rows that could widen but not narrow
    // would be caught at 300.
    for (const int width : {520, 300, 380}) {
        panel->resize(width, 700);
        // The viewport has to be narrower than the pane, so the scroll bar's share of the width is
        // really taken off.
        ASSERT_TRUE(waitUntil([&] { return list->viewport()->width() < width && fits(); })) << width;
        // In the middle of the range the visible rows are others than at the top, and the widths
        // have to hold for them too.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        EXPECT_TRUE(waitUntil(fits)) << width << " scrolled";
    }
    test::shootWidget(panel.get(), "inbox_list_scrolled");
}
