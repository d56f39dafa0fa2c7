/*
 * Runs the contacts screen on a local store of sixty contacts and checks its search, paging,
 * rights and clicks. The first page of fifty loads by itself, and scrolling near the end brings
 * the other ten. A typed query filters the loaded contacts at once and then, after a pause on the
 * virtual clock, merges the answer of a deeper search. Tests replace the outside sources with
 * small coroutines, so they decide when an answer comes and whether it fails.
 */
#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "contacts/ui/contacts_list_delegates.h"
#include "contacts/ui/contacts_list_model.h"
#include "contacts/ui/contacts_screen.h"
#include "inbox/state/chat_controller.h"

#include "tests/fixtures/inbox_store.h"
#include "tests/support/test_support.h"

#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace zerya::ui {
namespace {

using models::Conversation;

// The id doubles as the phone, so digit searches can be checked by comparing ids.
Conversation contactOf(QString id, QString name, QString company = {}, QString email = {}, QString idm = {})
{
    Conversation c;
    c.conversationId = id;
    c.phone = id;
    c.contactName = name;
    c.business.entreprise = company;
    c.business.email = email;
    c.business.idmClient = idm;
    return c;
}

// Each word may match in a different field. For numbers, the query's digits are joined and looked
// up as one run when there are at least four; otherwise each group is looked up alone. "81 0001"
// joined would be 810001, which no number contains, yet 243810000001 has both groups. A blank
// query finds nothing.
TEST(ContactsScreenFilter, MatchesEveryWordOrTheNumbersDigits)
{
    const QList<Conversation> loaded = {
        contactOf("243810000001", "Alice Mbuyi", "Kin Shop", "alice@kin.cd", "IDM-77"),
        contactOf("243820000002", "Bob Kasa", "Brasserie Kasa"),
        contactOf("243990001234", "Chantal"),
    };
    struct Case {
        QString query;
        QStringList ids;
    } cases[] = {
        {"alice shop", {"243810000001"}},           // words across name and company
        {"ALICE @kin.cd", {"243810000001"}},        // case and e-mail
        {"IDM-77", {}},                             // the client identifier is compared as stored
        {"idm-77", {}},
        {"+243 810-000 001", {"243810000001"}},     // a formatted number, digits run together
        {"0001", {"243810000001", "243990001234"}}, // four digits are enough
        {"000", {"243810000001", "243820000002", "243990001234"}}, // fewer: each group as typed
        {"81 0001", {"243810000001"}},              // each group found as typed
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::idsOf(ContactsScreen::chercherLocalement(c.query, loaded)), c.ids) << c.query.toStdString();
}

// Ids 2 and 1 come from the deeper search and 1 and 3 from the local one. The result is 2, 1, 3,
// and contact 1 keeps the deeper search's version, "A".
TEST(ContactsScreenFilter, MergeKeepsTheDeeperSearchsPlaceAndEachContactOnce)
{
    const QList<Conversation> found = {contactOf("2", "B"), contactOf("1", "A")};
    const QList<Conversation> local = {contactOf("1", "A local"), contactOf("3", "C")};
    const QList<Conversation> out = ContactsScreen::merged(found, local);
    EXPECT_EQ(test::idsOf(out), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(out[1].contactName, "A");
}

// Screens get a raw pointer to the controller, and the controller works on the world's repository,
// so they must go in the reverse of the order they were made.
class ContactsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sixty rows are one full page of fifty and a rest of ten. Names are padded to two digits,
        // so sorting them as text keeps them in numeric order.
        QList<test::InboxRow> rows;
        for (int i = 0; i < 60; ++i)
            rows << test::InboxRow{QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0')), 1000 + i,
                                   QStringLiteral("Client %1").arg(i, 2, 10, QLatin1Char('0'))};
        test::storeInboxRows(*world.db, rows);
        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.watchBranches = [this](const QString&) { return branches.stream(); };
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        chat = std::make_unique<state::ChatController>(world.repo, false, "u1", nullptr, s);
    }
    void TearDown() override
    {
        // The screens go first because they hold chat as a plain pointer.
        screens.clear();
        chat.reset();
    }

    ContactsScreen* make(models::AppUser user, ContactsScreen::Sources sources = {})
    {
        // The user is copied into the callback, so a screen keeps the rights it was made with.
        sources.user = [user]() -> std::optional<models::AppUser> { return user; };
        // Fills in a default only when the test brought none, so a test can supply its own won
        // stages.
        if (!sources.wonStages)
            sources.wonStages = [](QString) -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{"Gagné"}; };
        state::AppContext context;
        context.chat = chat.get();
        auto* screen = new ContactsScreen(context, [this](const Conversation& c) { opened << c.conversationId; },
                                          nullptr, std::move(sources));
        // The screen has no parent; this vector owns it until TearDown.
        screens.emplace_back(screen);
        // 400 wide gives the card layout. The click test widens the screen to 1000 to get the
        // table.
        screen->resize(400, 700);
        return screen;
    }

    static models::AppUser admin()
    {
        models::AppUser u;
        u.uid = "u1";
        u.tenantId = "t1";
        u.role = "tenant_admin";
        return u;
    }

    // Declared ahead of the scope that uses it, and so destroyed after it. Time moves only when a
    // test calls advance().
    VirtualClock clock;
    ScopedClock scope{clock};
    test::LocalInboxWorld world;
    StreamController<QList<models::City>> branches;
    std::unique_ptr<state::ChatController> chat;
    std::vector<std::unique_ptr<ContactsScreen>> screens;
    QStringList opened;
};

TEST_F(ContactsScreenTest, PagesThroughTheLocalStoreAsTheListNearsItsEnd)
{
    ContactsScreen* screen = make(admin());
    // Read before the event loop has run, while the first page is still on its way.
    EXPECT_EQ(screen->bodyState(), "loading");
    EXPECT_EQ(screen->statusText(), "");
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 50; }));
    EXPECT_EQ(screen->statusText(), "50 contact(s) chargé(s) — faites défiler pour la suite");
    EXPECT_EQ(screen->bodyState(), "cards");
    EXPECT_EQ(screen->loaded().first().contactName, "Client 00");

    // The arguments are the position and its maximum. At 100 of 1000 there are 900 left and
    // nothing loads; at 600 the remaining 400 are within the paging margin.
    screen->onScroll(100, 1000); // far from the end
    test::drainEvents();
    EXPECT_EQ(screen->loaded().size(), 50);
    screen->onScroll(600, 1000);
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 60; }));
    // The second page brought only ten contacts, so the screen knows the store is used up and
    // drops the invitation to scroll.
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(screen->statusText(), "60 contact(s) chargé(s)");
    EXPECT_TRUE(screen->wonStages().contains("Gagné"));
}

TEST_F(ContactsScreenTest, TypingFiltersAtOnceThenMergesTheDeeperSearch)
{
    QStringList asked;
    ContactsScreen::Sources sources;
    // Records each call as query/limit and answers with one contact unknown to the store and one
    // already loaded, so the merge has both a new entry and a duplicate to handle.
    sources.listContacts = [&asked](QString query, int limit) -> QCoro::Task<QList<Conversation>> {
        asked << QStringLiteral("%1/%2").arg(query).arg(limit);
        co_return QList<Conversation>{contactOf("999", "Client du cloud"), contactOf("243810000005", "Client 05")};
    };
    ContactsScreen* screen = make(admin(), sources);
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 50; }));

    // One letter is too short to search: it finds nothing, although each stored name begins with
    // it.
    screen->onSearch("C");
    EXPECT_EQ(screen->statusText(), "0 résultat(s)");
    EXPECT_EQ(screen->bodyState(), "empty");
    EXPECT_EQ(screen->emptyText(), "Aucun contact trouvé.");

    screen->onSearch(" client 05 ");
    EXPECT_EQ(screen->query(), "client 05");
    EXPECT_TRUE(screen->searching());
    EXPECT_EQ(screen->statusText(), "Recherche…");
    EXPECT_EQ(test::idsOf(screen->shown()), QStringList{"243810000005"});
    screen->onScroll(1000, 1000); // no paging while a query is typed
    // The deeper search waits for 300 ms without typing. At 299 it must not have been asked; one
    // more millisecond starts it.
    clock.advance(299);
    EXPECT_TRUE(asked.isEmpty());
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->searching(); }));
    EXPECT_EQ(asked, QStringList{"client 05/300"});
    EXPECT_EQ(test::idsOf(screen->shown()), (QStringList{"999", "243810000005"}));
    EXPECT_EQ(screen->statusText(), "2 résultat(s)");
    // Contacts found by a search are shown but do not join the paged list, whose length must stay
    // in step with the store's pages.
    EXPECT_EQ(screen->loaded().size(), 50);
}

TEST_F(ContactsScreenTest, ALateSearchAnswerIsDroppedAndAFailureKeepsTheInstantResults)
{
    // Holds the first search open until finish(), so its answer can be made to arrive after a
    // newer query.
    auto gate = std::make_shared<Completion>();
    ContactsScreen::Sources sources;
    sources.listContacts = [gate](QString query, int) -> QCoro::Task<QList<Conversation>> {
        if (query == "client 0") {
            co_await Completion::wait(gate);
            co_return QList<Conversation>{contactOf("old", "Ancienne réponse")};
        }
        // Any query other than "client 0" fails, which gives the test a slow search followed by a
        // failing one.
        throw UserFacingError("Recherche indisponible");
    };
    ContactsScreen* screen = make(admin(), sources);
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 50; }));

    screen->onSearch("client 0");
    // Called directly, so the test need not advance the clock. The task is kept because it stops
    // at the gate and has to be awaited later.
    QCoro::Task<void> first = screen->runSearch();
    screen->onSearch("client 37");
    test::await(screen->runSearch());
    EXPECT_EQ(test::idsOf(screen->shown()), QStringList{"243810000037"});
    EXPECT_EQ(screen->errorText(), std::nullopt); // the instant filter found something

    // The old answer arrives now, but the query has since become "client 37", so its contact must
    // not replace what is shown.
    gate->finish();
    test::await(std::move(first));
    EXPECT_EQ(test::idsOf(screen->shown()), QStringList{"243810000037"});

    // Nothing loaded matches "zz", so there are no instant results to fall back on and the error
    // text is kept this time.
    screen->onSearch("zz");
    test::await(screen->runSearch());
    EXPECT_EQ(screen->errorText(), std::optional<QString>("Recherche indisponible"));
    EXPECT_EQ(screen->bodyState(), "empty"); // contacts are loaded: no error page
}

TEST_F(ContactsScreenTest, AnEditedContactReplacesItsRowsWithoutReloading)
{
    Conversation updated = contactOf("243810000003", "Client renommé", "Nouvelle SARL");
    updated.stage = "Gagné";
    ContactsScreen::Sources sources;
    sources.edit = [updated](QWidget*, Conversation) -> QCoro::Task<std::optional<Conversation>> { co_return updated; };
    ContactsScreen* screen = make(admin(), sources);
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 50; }));
    // With a query active the contact sits in two lists, the loaded one and the shown one, and the
    // edit must update both. It stays in the results even though its new name no longer matches
    // "client 03".
    screen->onSearch("client 03");
    test::await(screen->edit(screen->loaded()[3]));
    EXPECT_EQ(screen->loaded()[3].contactName, "Client renommé");
    EXPECT_EQ(screen->shown().first().business.entreprise, "Nouvelle SARL");
}

// An administrator gets both rights whatever the flags say. An agent gets each right from its own
// flag, so the two middle-ground cases set one at a time.
TEST_F(ContactsScreenTest, RightsDecideTheMenuTheEditButtonsAndTheAddButton)
{
    struct Case {
        QString role;
        bool edit;
        bool create;
    } cases[] = {{"tenant_admin", true, true}, {"agent", false, false}, {"agent", true, false}, {"agent", false, true}};
    for (const Case& c : cases) {
        models::AppUser u = admin();
        u.role = c.role;
        u.canEditContact = c.edit;
        u.canCreateContact = c.create;
        ContactsScreen* screen = make(u);
        ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 50; }));
        const bool mayEdit = c.role == "tenant_admin" || c.edit;
        const bool mayCreate = c.role == "tenant_admin" || c.create;
        EXPECT_EQ(screen->findChild<QWidget*>("contactsMenu") != nullptr, mayEdit);
        const ContactsListModel* model = screen->listModel();
        // Adds up the true answers over all the contact rows: the edit right holds for the whole
        // list, so the sum is 50 or 0.
        int editable = 0;
        for (int row = 0; row < model->contactCount(); ++row)
            editable += model->index(row, ContactsListModel::EditColumn).data(ContactsListModel::EditableRole).toBool();
        EXPECT_EQ(editable, mayEdit ? 50 : 0);
        EXPECT_EQ(model->index(0, ContactsListModel::EditColumn).data().toString(), mayEdit ? "" : "—");
        EXPECT_EQ(screen->findChild<QWidget*>("contactsAdd") != nullptr, mayCreate);
    }
}

TEST_F(ContactsScreenTest, ScrollingNearTheEndAppendsRowsWithoutRebuildingTheList)
{
    ContactsScreen* screen = make(admin());
    // The list must be shown to be laid out; until then its scroll bar has no range to move in.
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 50; }));
    const ContactsListModel* model = screen->listModel();
    EXPECT_EQ(model->rowCount(), 51); // the progress row
    auto* cards = screen->findChild<QListView*>("contactsCards");
    ASSERT_TRUE(test::waitUntil([&] { return cards->verticalScrollBar()->maximum() > 0; }));
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QScrollBar* scroll = cards->verticalScrollBar();
    // One pixel short of the margin must load nothing; the next step lands exactly on the margin
    // and must load the second page.
    scroll->setValue(scroll->maximum() - ContactsScreen::kPagingMargin - 1);
    test::drainEvents();
    EXPECT_EQ(screen->loaded().size(), 50);
    scroll->setValue(scroll->maximum() - ContactsScreen::kPagingMargin);
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 60; }));
    EXPECT_EQ(resets.size(), 0);
    // The progress row is gone: 51 rows became 60, not 61.
    EXPECT_EQ(model->rowCount(), 60);
    EXPECT_EQ(model->index(59, 0).data().toString(), "Client 59");
}

TEST_F(ContactsScreenTest, ATapOpensTheConversationAndTheEditButtonTheRecord)
{
    QStringList edited;
    ContactsScreen::Sources sources;
    // Returning no conversation means the edit changed nothing. The test only needs to know which
    // contact was asked for.
    sources.edit = [&edited](QWidget*, Conversation c) -> QCoro::Task<std::optional<Conversation>> {
        edited << c.conversationId;
        co_return std::nullopt;
    };
    ContactsScreen* screen = make(admin(), sources);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded().size() == 50; }));
    const ContactsListModel* model = screen->listModel();

    auto* cards = screen->findChild<QListView*>("contactsCards");
    ASSERT_EQ(screen->bodyState(), "cards");
    const QModelIndex second = model->index(2, 0);
    // Clicks 100 pixels left of the card's centre, to land on the card itself and away from its
    // edit button.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(second).center() - QPoint(100, 0));
    // The button is not a widget of its own; the delegate works out its area from the card's
    // rectangle, so the click is aimed at that area in the viewport.
    const QRect edit = ContactCardDelegate::editArea(cards->visualRect(model->index(3, 0)), model->index(3, 0));
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, edit.center());
    test::drainEvents();
    EXPECT_EQ(opened, QStringList{"243810000002"});
    EXPECT_EQ(edited, QStringList{"243810000003"});

    screen->resize(1000, 700);
    ASSERT_EQ(screen->bodyState(), "table");
    auto* table = screen->findChild<QTableView*>("contactsTable");
    ASSERT_TRUE(table->isVisible());
    test::drainEvents();
    // Clicks along the diagonal, column n on row n, so each recorded id tells which column was
    // hit. Columns 0 to 4 open conversations 0 to 4, and column 5, the edit column, opens the
    // record of contact 5.
    for (int column = 0; column < ContactsListModel::ColumnCount; ++column) {
        const QModelIndex cell = model->index(column, column);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    }
    test::drainEvents();
    // The first entry is left from the card click earlier in the test; the five after it come from
    // the table.
    EXPECT_EQ(opened, (QStringList{"243810000002", "243810000000", "243810000001", "243810000002", "243810000003",
                                   "243810000004"}));
    EXPECT_EQ(edited, (QStringList{"243810000003", "243810000005"}));
}

} // namespace
} // namespace zerya::ui
