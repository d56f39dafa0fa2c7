/*
 * Drives the client directory through its repository, which talks to a fake functions server and
 * an in-process inbox store, so a request made by the screen travels the real path down to the
 * reply and back. A role and a list of rights become a user, and the screen built for that user
 * reports its effects into plain string lists that the tests read. Paging, errors, searching,
 * opening and row layout are each checked on a fresh fixture. Replies arrive asynchronously, so a
 * test waits for a visible state before it asserts, and time-based steps run on a virtual clock.
 */
#include "base/clock.h"
#include "common/cloud/callable_client.h"
#include "contacts/directory_repository.h"
#include "contacts/ui/clients_directory_screen.h"
#include "contacts/ui/contacts_list_delegates.h"
#include "contacts/ui/contacts_list_model.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QLabel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace zerya::ui {
namespace {

using data::DirectoryContact;
using test::FakeFunctionsServer;

// Zero padding makes the name order match the numeric order, which a cursor built on names depends
// on. For i = 1 this gives id "c1", name "Client 001" and phone "243810000001". There is no
// assignee key, so such a client counts as unassigned.
QVariantMap clientMap(int i)
{
    return {{"id", QStringLiteral("c%1").arg(i)}, {"contactName", QStringLiteral("Client %1").arg(i, 3, 10, QLatin1Char('0'))},
            {"phone", QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'))}};
}

// Turns the listed rights into the four flags the screens read; a right that is not listed is
// false. The uid "me" and the name "Moi" come back in the expected claims, as in "c1 me Moi", and
// "me" is also the assignee used in the local search rows.
models::AppUser userOf(const QString& role, const QStringList& rights = {})
{
    models::AppUser u;
    u.uid = "me";
    u.displayName = "Moi";
    u.tenantId = "t1";
    u.role = role;
    u.canRegisterSale = rights.contains("sale");
    u.canViewOperations = rights.contains("operations");
    u.canContracts = rights.contains("contracts");
    u.canProforma = rights.contains("proforma");
    return u;
}

TEST(DirectoryFieldActions, FollowTheUsersRights)
{
    // Keys are compared as a list, so the order of the actions counts as much as their presence.
    // The first row shows an admin getting everything with no flag set, and the later ones show a
    // commercial gaining one action at a time, except for "operations", which adds none here.
    struct Case {
        QString role;
        QStringList rights;
        QString phone;
        QStringList keys;
    } cases[] = {
        {"tenant_admin", {}, "243810000001", {"encaisser", "contrat", "intervention", "proforma", "whatsapp"}},
        {"commercial", {}, "243810000001", {"intervention", "whatsapp"}},
        {"commercial", {"operations"}, "243810000001", {"intervention", "whatsapp"}},
        {"commercial", {"sale"}, "243810000001", {"encaisser", "intervention", "whatsapp"}},
        {"commercial", {"contracts"}, "243810000001", {"contrat", "intervention", "whatsapp"}},
        {"commercial", {"proforma"}, "243810000001", {"intervention", "proforma", "whatsapp"}},
        {"commercial", {}, "+243 81-00", {"intervention"}}, // fewer than 8 digits
    };
    // The last case leaves only "intervention": "+243 81-00" holds seven digits once the signs are
    // ignored, one short of the eight that "whatsapp" needs.
    for (const Case& c : cases) {
        const models::AppUser u = userOf(c.role, c.rights);
        QStringList keys;
        for (const FieldAction& a : fieldActionsFor(&u, c.phone))
            keys << a.key;
        EXPECT_EQ(keys, c.keys) << c.role.toStdString() << " " << c.rights.join(',').toStdString();
    }
    // Without a user there are no rights to go by, so the result is an empty list even for a
    // usable number.
    EXPECT_TRUE(fieldActionsFor(nullptr, "243810000001").isEmpty());
}

TEST(DirectoryContactModel, ReadsTheReplyStrictlyAndTolerantly)
{
    // Names and phones are treated differently: the name loses its outer blanks but keeps the
    // double space inside, while the phone keeps even its outer blanks.
    const DirectoryContact c = DirectoryContact::fromMap(
        {{"id", "x"}, {"contactName", "  jean  de la fontaine "}, {"phone", " 243 "}, {"entreprise", " SARL "}});
    EXPECT_EQ(c.contactName, "jean  de la fontaine");
    EXPECT_EQ(c.contactNameLower, "jean  de la fontaine");
    EXPECT_EQ(c.phone, " 243 ");
    // The double space yields no empty word, and "de" and "la" add no letter: J comes from "jean"
    // and F from "fontaine".
    EXPECT_EQ(c.initials(), "JF");
    EXPECT_EQ(DirectoryContact{}.initials(), "?");
    // A value of the wrong type inside one record is an error for that record, unlike the wrong
    // shapes below, which the page reader tolerates.
    EXPECT_THROW(DirectoryContact::fromMap({{"contactName", QVariantList{1}}}), std::exception);

    // The string between the two maps is skipped instead of failing the page, so three entries
    // give two contacts. A "contacts" value that is not a list at all gives an empty page.
    const data::DirectoryPage page = data::DirectoryRepository::pageOf(
        {{"contacts", QVariantList{clientMap(1), "pas une fiche", clientMap(2)}}, {"scoped", "true"}});
    EXPECT_EQ(page.contacts.size(), 2);
    EXPECT_FALSE(page.scoped); // only the boolean true
    EXPECT_TRUE(data::DirectoryRepository::pageOf({{"contacts", "x"}}).contacts.isEmpty());
}

// Shared setup for the screen tests. Members are built from top to bottom: the clock comes before
// the scope made from it, and the server and the store exist before SetUp wires them into the
// repository.
class ClientsDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name and the arguments are taken by value because this is a coroutine: they must
        // live in its frame while it is suspended on the network call.
        repository = std::make_shared<data::DirectoryRepository>(
            "t1",
            [this](QString name, QVariantMap args) -> QCoro::Task<QVariantMap> {
                // The client is a local of the coroutine, so it stays alive until the awaited call
                // has answered.
                const data::CallableClient client(server.url(), nullptr);
                co_return co_await client.call(std::move(name), std::move(args));
            },
            world.db);
    }

    // Builds the screen under test with its collaborators replaced by recorders. The fixture keeps
    // ownership, and calling this again destroys the earlier screen, so a pointer from a previous
    // call must not be used afterwards.
    ClientsDirectoryScreen* make(const models::AppUser& user)
    {
        ClientsDirectoryScreen::Options o;
        o.tenantId = "t1";
        o.open = [this](const QString& id) { opened << id; };
        // The user is copied into the callback, since callers pass a temporary that is gone once
        // make() returns.
        o.user = [user]() -> std::optional<models::AppUser> { return user; };
        auto repo = repository;
        // Holding the shared pointer, and not the fixture's member, keeps the repository alive for
        // as long as the screen can still call it.
        o.fetch = [repo](int limit, QString after, QString query) { return repo->fetch(limit, after, query); };
        o.searchLocal = [repo](QString query, QString uid, bool agent) { return repo->searchLocal(query, uid, agent); };
        // Records "id uid name" and finishes without ever suspending, so a claim cannot delay the
        // opening that follows it.
        o.claim = [this](QString id, QString uid, QString name) -> QCoro::Task<void> {
            claims << id + " " + uid + " " + name;
            co_return;
        };
        o.showFiche = [this](const DirectoryContact& c) { fiches << c.id; };
        screen = std::make_unique<ClientsDirectoryScreen>(std::move(o));
        return screen.get();
    }

    static QVariantMap args(const FakeFunctionsServer::Request& r) { return r.data.toMap(); }

    VirtualClock clock;
    ScopedClock scope{clock};
    test::LocalInboxWorld world;
    FakeFunctionsServer server;
    std::shared_ptr<data::DirectoryRepository> repository;
    std::unique_ptr<ClientsDirectoryScreen> screen;
    QStringList opened, claims, fiches;
};

TEST_F(ClientsDirectoryTest, PagesByCursorUntilAShortPage)
{
    server.on("listDirectoryContacts", [](const FakeFunctionsServer::Request& r) {
        // Any cursor at all is answered with the second page. Of 70 clients the first reply holds
        // 0 to 49 and the second 50 to 69, which is 20 and therefore a short page.
        const int from = r.data.toMap().value("afterNameLower").toString().isEmpty() ? 0 : 50;
        QVariantList list;
        for (int i = from; i < std::min(from + 50, 70); ++i)
            list << clientMap(i);
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"contacts", list}});
    });
    auto* s = make(userOf("agent"));
    ASSERT_TRUE(test::waitUntil([&] { return s->loaded().size() == 50; })) << s->errorText().value_or("").toStdString();
    EXPECT_EQ(s->statusText(), "50 contact(s) chargé(s) — faites défiler pour la suite");
    EXPECT_EQ(s->listModel()->rowCount(), 51); // the progress row
    // At 599 of 1000 there are 401 pixels left and nothing is asked; at 600 there are 400 left and
    // the next page is requested. The two calls pin the margin from both sides.
    s->onScroll(599, 1000); // just short of the margin
    // Events are drained first so that a request wrongly started by the scroll would have the
    // chance to show up in the count.
    test::drainEvents();
    EXPECT_EQ(server.callCount("listDirectoryContacts"), 1);
    s->onScroll(600, 1000);
    ASSERT_TRUE(test::waitUntil([&] { return s->loaded().size() == 70; }));
    EXPECT_FALSE(s->hasMore());
    // The extra progress row disappears with the last page, so the row count equals the number of
    // clients again.
    EXPECT_EQ(s->listModel()->rowCount(), 70);
    EXPECT_EQ(s->listModel()->index(69, 0).data().toString(), "Client 069");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    // The whole map is compared, which also proves that the first request carries neither a cursor
    // nor a query.
    EXPECT_EQ(args(requests[0]), (QVariantMap{{"tenantId", "t1"}, {"limit", 50}}));
    // The cursor is the lower-cased name of the last client loaded: "Client 049" becomes "client
    // 049".
    EXPECT_EQ(args(requests[1]).value("afterNameLower"), "client 049");
    // Even at the very bottom the finished list asks for nothing, so the count stays at two.
    s->onScroll(1000, 1000);
    test::drainEvents();
    EXPECT_EQ(server.callCount("listDirectoryContacts"), 2);
}

TEST_F(ClientsDirectoryTest, AScopedReplyEndsPagingEvenWhenFull)
{
    // Fifty clients is a full page and would normally mean that more follow. The boolean "scoped"
    // overrides that, because the reply is already the agent's whole portfolio.
    server.on("listDirectoryContacts", [](const FakeFunctionsServer::Request&) {
        QVariantList list;
        for (int i = 0; i < 50; ++i)
            list << clientMap(i);
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"contacts", list}, {"scoped", true}});
    });
    auto* s = make(userOf("commercial"));
    ASSERT_TRUE(test::waitUntil([&] { return s->loaded().size() == 50; }));
    EXPECT_FALSE(s->hasMore());
    EXPECT_EQ(s->statusText(), "50 client(s) de votre portefeuille");
}

TEST_F(ClientsDirectoryTest, AFailedPageShowsTheErrorUntilARetrySucceeds)
{
    server.on("listDirectoryContacts", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("UNAVAILABLE", "Serveur en pause", 503);
    });
    auto* s = make(userOf("agent"));
    ASSERT_TRUE(test::waitUntil([&] { return s->errorText().has_value(); }));
    EXPECT_EQ(s->bodyState(), "error");
    EXPECT_EQ(*s->errorText(), "Serveur en pause");
    // A failure must not look like the end of the list: if this turned false, the retry below
    // would have nothing left to load.
    EXPECT_TRUE(s->hasMore());
    // Registering the same function name again replaces the failing handler, so the next call
    // succeeds.
    server.on("listDirectoryContacts", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"contacts", QVariantList{clientMap(1)}}});
    });
    test::await(s->loadNextPage());
    EXPECT_EQ(s->bodyState(), "list");
}

TEST_F(ClientsDirectoryTest, SearchesLocallyFirstAndDropsLateServerAnswers)
{
    // Both names contain "nzuzi", but only the second row belongs to "me". This separates matching
    // by name from filtering by owner.
    test::storeInboxRows(*world.db, {{.id = "243810000001", .time = 1, .name = "Mamie Nzuzi", .assignee = "other"},
                                     {.id = "243810000002", .time = 2, .name = "Papa Nzuzi", .assignee = "me"}});
    // The promise holds back the reply to "lent" until the test decides. The handler receives a
    // shared_future because it has to be copyable, which a plain future is not. The other queries
    // do not wait, so "vite" can be answered while "lent" is still blocked.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    server.on("listDirectoryContacts", [released](const FakeFunctionsServer::Request& r) {
        const QString query = r.data.toMap().value("query").toString();
        if (query == "lent")
            released.wait();
        return FakeFunctionsServer::Reply::ok(
            QVariantMap{{"contacts", QVariantList{QVariantMap{{"id", "srv-" + query}, {"contactName", query}}}}});
    });
    auto* s = make(userOf("commercial"));
    // The first page load also uses this function. Waiting for its status and then clearing the
    // server makes the later counts cover searches only.
    ASSERT_TRUE(test::waitUntil([&] { return !s->statusText().isEmpty(); }));
    server.clear();

    // The local index answers: the server is not asked; a sales agent keeps their own.
    s->onSearch("nzuzi");
    EXPECT_EQ(s->statusText(), "Recherche…");
    // Typing only announces the search; the lookup starts once the typing delay has run out on the
    // virtual clock.
    clock.advance(350);
    ASSERT_TRUE(test::waitUntil([&] { return !s->searching(); }));
    ASSERT_EQ(s->shown().size(), 1);
    EXPECT_EQ(s->shown().first().id, "243810000002");
    EXPECT_EQ(server.callCount("listDirectoryContacts"), 0);

    // Only other agents' clients match locally: the server answers.
    s->onSearch("mamie");
    // Calling runSearch() directly starts the search at once, without moving the clock through the
    // typing delay.
    test::await(s->runSearch());
    EXPECT_EQ(s->shown().first().id, "srv-mamie");
    // A search sends its own limit of 80 and no cursor: its result is one batch and not a page.
    EXPECT_EQ(args(server.requests().last()), (QVariantMap{{"tenantId", "t1"}, {"query", "mamie"}, {"limit", 80}}));

    // A slow answer to an older search never replaces the newer one.
    s->onSearch("lent");
    // The task starts running when it is called, so the request for "lent" is under way before the
    // text changes to "vite". Keeping the task lets the test await its end later.
    QCoro::Task<void> slow = s->runSearch();
    s->onSearch("vite");
    test::await(s->runSearch());
    EXPECT_EQ(s->shown().first().id, "srv-vite");
    // Only now does the older reply arrive. Awaiting the slow task before the last checks ensures
    // that its answer was really handled and dropped, and not merely still on its way.
    release->set_value();
    test::await(std::move(slow));
    EXPECT_EQ(s->shown().first().id, "srv-vite");
    EXPECT_EQ(s->statusText(), "1 résultat(s)");
}

TEST_F(ClientsDirectoryTest, ATapOnARowOpensThatClient)
{
    server.on("listDirectoryContacts", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"contacts", QVariantList{clientMap(0), clientMap(1), clientMap(2)}}});
    });
    auto* s = make(userOf("agent"));
    s->resize(400, 700);
    s->show();
    ASSERT_TRUE(test::waitUntil([&] { return s->loaded().size() == 3; }));
    auto* list = s->findChild<QListView*>("directoryList");
    ASSERT_TRUE(list->isVisible());
    // The rows must be laid out before visualRect() is asked for a position, or the click could
    // land on nothing.
    test::drainEvents();
    // The click goes to the viewport because visualRect() is expressed in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(s->listModel()->index(1, 0)).center());
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    // The client has no assignee, so the tap claims it for the current user as well as opening it.
    EXPECT_EQ(claims, QStringList{"c1 me Moi"});
    EXPECT_EQ(opened, QStringList{"c1"});
}

TEST_F(ClientsDirectoryTest, OpeningClaimsUnassignedClientsAndShowsOthersRecordToSalesAgents)
{
    server.on("listDirectoryContacts", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    DirectoryContact free;
    free.id = "free";
    DirectoryContact theirs;
    theirs.id = "theirs";
    theirs.assignedTo = "other";
    // Each row gives a role, a contact and what must land in the three lists. A commercial sees
    // only the record of someone else's client but claims a free one and opens it; an agent opens
    // someone else's client without claiming it; an admin opens a free one without claiming it.
    struct Case {
        QString role;
        DirectoryContact contact;
        QStringList opened, claims, fiches;
    } cases[] = {
        {"commercial", theirs, {}, {}, {"theirs"}},
        {"commercial", free, {"free"}, {"free me Moi"}, {}},
        {"agent", theirs, {"theirs"}, {}, {}},
        {"tenant_admin", free, {"free"}, {}, {}},
    };
    for (const Case& c : cases) {
        // The recorders belong to the fixture and outlive each screen, so what one case left
        // behind would otherwise count in the next.
        opened.clear();
        claims.clear();
        fiches.clear();
        auto* s = make(userOf(c.role));
        test::await(s->ouvrir(c.contact));
        EXPECT_EQ(opened, c.opened) << c.role.toStdString();
        EXPECT_EQ(claims, c.claims) << c.role.toStdString();
        EXPECT_EQ(fiches, c.fiches) << c.role.toStdString();
    }
    // With a name the note quotes it; without one it falls back to "un autre agent", as the second
    // check shows.
    theirs.assignedToName = "Paul";
    EXPECT_TRUE(ClientsDirectoryScreen::followedNote(theirs).startsWith("Ce client est suivi par Paul. Sa DISCUSSION"));
    EXPECT_TRUE(ClientsDirectoryScreen::followedNote(free).startsWith("Ce client est suivi par un autre agent."));
}

// On a wide window each client's name, company, number and e-mail stand in
// columns, at the same places on every row and under their titles; on a
// narrow one they stack beside the avatar.
TEST_F(ClientsDirectoryTest, AWideDirectoryShowsItsFactsInAlignedColumnsAndANarrowOneStacksThem)
{
    // The two clients differ on purpose: the first has a company and an e-mail, the second has
    // neither and a much longer name. Columns sized from their content would therefore not line
    // up.
    server.on("listDirectoryContacts", [](const FakeFunctionsServer::Request&) {
        QVariantMap first = clientMap(1);
        first.insert("entreprise", "Savonnerie du Katanga");
        first.insert("email", "achats@savonnerie.cd");
        QVariantMap second = clientMap(2);
        second.insert("contactName", "Jean-Baptiste Mukendi wa Kalala");
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"contacts", QVariantList{first, second}}});
    });
    auto* s = make(userOf("agent"));
    s->resize(700, 700);
    s->show();
    ASSERT_TRUE(test::waitUntil([&] { return s->loaded().size() == 2; }));
    auto* list = s->findChild<QListView*>("directoryList");
    auto* header = s->findChild<QWidget*>("directoryListHeader");
    ASSERT_NE(header, nullptr);
    const QModelIndex first = s->listModel()->index(0, 0);
    EXPECT_EQ(first.data(DirectoryListModel::CompanyRole).toString(), "Savonnerie du Katanga");
    EXPECT_EQ(first.data(DirectoryListModel::PhoneRole).toString(), "+243810000001");
    EXPECT_EQ(first.data(DirectoryListModel::EmailRole).toString(), "achats@savonnerie.cd");

    struct Case {
        int width;
        bool columns;
    };
    // Going from wide to narrow on the same screen checks that the titles appear and are then
    // hidden again.
    for (const Case& c : {Case{1400, true}, Case{700, false}}) {
        SCOPED_TRACE(c.width);
        s->resize(c.width, 700);
        ASSERT_TRUE(test::waitUntil([&] { return list->viewport()->width() > c.width - 80; }));
        const DirectoryRowLayout one = directoryRowLayout(list->visualRect(first));
        const DirectoryRowLayout two = directoryRowLayout(list->visualRect(s->listModel()->index(1, 0)));
        EXPECT_EQ(one.columns, c.columns);
        EXPECT_EQ(two.columns, c.columns);
        EXPECT_TRUE(test::waitUntil([&] { return header->isVisible() == c.columns; }));
        if (!c.columns) {
            // Stacked: the title and subtitle share the width beside the avatar.
            EXPECT_EQ(one.text.left(), two.text.left());
            EXPECT_GT(one.text.width(), list->viewport()->width() / 2);
            continue;
        }
        // Each entry ties a title's object name and text to the member of the row layout that it
        // must stand above, so one loop can check all the columns.
        const std::initializer_list<std::tuple<const char*, const char*, QRect DirectoryRowLayout::*>> columns{
            {"directoryColumnName", "Nom", &DirectoryRowLayout::text},
            {"directoryColumnCompany", "Entreprise", &DirectoryRowLayout::company},
            {"directoryColumnPhone", "Téléphone", &DirectoryRowLayout::phone},
            {"directoryColumnEmail", "E-mail", &DirectoryRowLayout::email}};
        // Starting from the avatar's right edge makes the name column prove that it begins after
        // the avatar; each later column is then measured against the one before it.
        int before = one.avatar.right();
        for (const auto& [name, text, part] : columns) {
            SCOPED_TRACE(name);
            const QRect column = one.*part;
            EXPECT_EQ(column.left(), (two.*part).left()) << "the same place on every row";
            EXPECT_GT(column.left(), before) << "left to right";
            EXPECT_GT(column.width(), 0);
            before = column.right();
            auto* title = header->findChild<QLabel*>(name);
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), QString::fromUtf8(text));
            // The title and the column live in different widgets, so both are mapped to the screen
            // before their left edges are compared.
            EXPECT_EQ(title->mapTo(s, QPoint(0, 0)).x(), list->viewport()->mapTo(s, column.topLeft()).x());
        }
        EXPECT_LE(header->geometry().bottom(), list->geometry().top()) << "above the rows";
    }
    // The narrow case ran last, so the picture shows the stacked layout at 700 by 700.
    test::shootWidget(s, QStringLiteral("clients_directory"));
}

} // namespace
} // namespace zerya::ui
