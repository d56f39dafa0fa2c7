/*
 * Drives the debt list, the debtor screen and the settlement sheet as a user would, by typing,
 * clicking and scrolling, against a fake functions server. Pages that a screen would open (a
 * debtor, a sheet, a mobile payment, a printer) are replaced by coroutines passed in its Deps,
 * which record what they were asked and answer at once or when the test lets them. Loading is
 * asynchronous, so a test waits for a state before it reads widgets by object name. The last tests
 * delete a screen or sheet while a coroutine is suspended, then let that coroutine finish and
 * check what it still did.
 */
#include "debts/ui/debtor_screen.h"
#include "debts/ui/debts_screen.h"
#include "debts/ui/settle_debt_sheet.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "operations/services/mobile_payment_service.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <atomic>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;

namespace {

// The display name matters to the mobile payment tests, where it arrives as the userName argument.
models::AppUser debtScreensUser(const QString& role, bool manage)
{
    models::AppUser user;
    user.uid = "u1";
    user.tenantId = "t1";
    user.role = role;
    user.displayName = "Awa";
    user.canManageDebts = manage;
    return user;
}

// A client with one unpaid invoice made two days ago, recent enough not to be marked old. The id
// also serves as the phone and as the end of the invoice number, so "24381" gives FA-24381 and a
// search can aim at one client.
QVariantMap debtScreensClient(const QString& id, const QString& entreprise, double reste)
{
    return {{"conversationId", id},
            {"entreprise", entreprise},
            {"phone", id},
            {"factures", QVariantList{QVariantMap{{"id", "op-" + id},
                                                  {"invoiceNumber", "FA-" + id},
                                                  {"createdAt", QDateTime::currentMSecsSinceEpoch() - 2 * 86400000LL},
                                                  {"reste", QVariantMap{{"USD", reste}}}}}},
            {"du", QVariantMap{{"USD", reste}}},
            {"reste", QVariantMap{{"USD", reste}}}};
}

class DebtScreensTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The body of the destructor runs before the members are destroyed, so the sheets are closed
    // while the server they may be calling still exists.
    ~DebtScreensTest() override { closeSheets(); }
    data::CallableClient client() const { return data::CallableClient(server.url(), nullptr); }
    // The host answers with these clients, totalling 1 $.
    void serveDebtors(const QVariantList& clients)
    {
        // The clients are captured by value because the handler may run after the caller's list is
        // gone.
        server.on("listDebts", [clients](const auto&) {
            return FakeFunctionsServer::Reply::ok(
                QVariantMap{{"clients", clients}, {"totaux", QVariantMap{{"reste", QVariantMap{{"USD", 1}}}}}});
        });
    }
    // An agent who may manage debts.
    ui::DebtsScreen::Deps agentDeps() const
    {
        ui::DebtsScreen::Deps deps;
        deps.user = debtScreensUser("agent", true);
        deps.client = client();
        return deps;
    }
    FakeFunctionsServer server;
};

} // namespace

// A long list is drawn page by page: each page is the next slice of the
// clients the search keeps, and the totals still count them all.
TEST_F(DebtScreensTest, TheListDrawsPagesInTheOrderOfItsClients)
{
    // Two full pages and a short third one, so the last scroll has fewer clients left than a page
    // holds.
    constexpr int total = 2 * ui::DebtsScreen::kPage + 10;
    QVariantList clients;
    // Ids are padded to three digits, so 7 gives 2438007, and amounts start at 1 so that no client
    // owes nothing.
    for (int i = 0; i < total; ++i)
        clients << debtScreensClient(QStringLiteral("2438%1").arg(i, 3, 10, QLatin1Char('0')),
                                     QStringLiteral("Client %1").arg(i), 1 + i);
    serveDebtors(clients);
    auto* screen = new ui::DebtsScreen(agentDeps(), &host);
    screen->resize(900, 600);
    screen->show();
    // The number of clients is awaited along with the flag: a screen that is idle but still
    // without its report would otherwise pass.
    ASSERT_TRUE(waitUntil([&] { return !screen->loading() && screen->report().clients.size() == total; }));
    test::drainEvents();
    // Reads the cards in child order, which the test takes for the order on screen. isHidden() is
    // true for a card hidden explicitly, not for one merely scrolled out of view.
    const auto drawn = [&] {
        QStringList out;
        for (QPushButton* card : screen->findChildren<QPushButton*>("debtorCard"))
            if (!card->isHidden()) // those of an earlier drawing wait hidden
                out << card->property("conversationId").toString();
        return out;
    };
    // The first n clients kept by the current search, or all of them when there are fewer. The
    // third page asks for three times kPage and gets ten clients less than a full page would need
    // to be exceeded, hence the clamp.
    const auto slice = [&](qsizetype n) {
        QStringList out;
        const QList<models::Debtor> all = screen->filtres();
        for (const models::Debtor& d : all.first(std::min(n, all.size())))
            out << d.conversationId;
        return out;
    };
    // The button counts the whole list although one page of cards is drawn so far.
    EXPECT_EQ(screen->findChild<QPushButton*>("debtsRemindAll")->text(), QStringLiteral("📣 Relancer les %1").arg(total));
    EXPECT_EQ(drawn(), slice(ui::DebtsScreen::kPage));
    QScrollBar* bar = screen->findChild<QScrollArea*>("debtsScroll")->verticalScrollBar();
    // Going to the bottom adds one page. The maximum is read again on each turn because the added
    // cards lengthen the scroll range.
    for (int page = 2; page <= 3; ++page) {
        bar->setValue(bar->maximum());
        test::drainEvents();
        EXPECT_EQ(drawn(), slice(page * ui::DebtsScreen::kPage)) << page;
    }
    EXPECT_EQ(screen->drawnCards(), total);
    // A search starts again from its first page.
    screen->findChild<QLineEdit*>("debtsSearch")->setText("client 1");
    test::drainEvents();
    // filtres() now holds the matches of the new query, so this compares with the first page of
    // those, not with the cards accumulated by scrolling.
    EXPECT_EQ(drawn(), slice(ui::DebtsScreen::kPage));
    delete screen;
}

// A workspace of more debtors than a page: the first page is shown with the
// workspace's count, the next pages come from the server as the list
// scrolls, in order, and a search asks the server for the debtors it holds,
// loaded or not.
TEST_F(DebtScreensTest, ThePagesComeFromTheServerAsTheListScrolls)
{
    // Two full server pages and a third one of 50 clients.
    constexpr int total = 2 * ui::DebtsScreen::kServerPage + 50;
    QVariantList all;
    QStringList order;
    for (int i = 0; i < total; ++i) {
        const QString id = QStringLiteral("2438%1").arg(i, 4, 10, QLatin1Char('0'));
        all << debtScreensClient(id, QStringLiteral("Client %1").arg(i), 1);
        order << id;
    }
    // Shared with the server's thread, which may still answer once the test ends.
    auto searches = std::make_shared<std::atomic<int>>(0);
    // As the server pages: "apres" is here the place of the next client.
    server.on("listDebts", [all, searches, total](const FakeFunctionsServer::Request& r) {
        const QVariantMap args = r.data.toMap();
        const QString query = args.value("recherche").toString();
        // Plain page requests have no query and are not counted, which lets the test tell
        // scrolling from searching.
        if (!query.isEmpty())
            ++*searches;
        QVariantList page;
        int at = args.value("apres").toInt();
        // The names are lowered here but the query is not: a search typed in capitals is found
        // only if the screen lowers it before sending.
        for (; at < all.size() && page.size() < args.value("limite").toInt(); ++at)
            if (all.at(at).toMap().value("entreprise").toString().toLower().contains(query))
                page << all.at(at);
        // The totals describe the whole workspace, whatever page or search was asked for.
        QVariantMap reply{{"clients", page},
                          {"totaux", QVariantMap{{"reste", QVariantMap{{"USD", total}}}, {"clients", total}}}};
        // A reply without "suivant" is the last one. The screen relies on this to know that it
        // holds everything.
        if (at < all.size())
            reply.insert("suivant", QString::number(at));
        return FakeFunctionsServer::Reply::ok(reply);
    });
    // Uses EXPECT, since a fatal assertion returns without a value and cannot stand in a lambda
    // that returns the screen.
    const auto open = [&] {
        auto* screen = new ui::DebtsScreen(agentDeps(), &host);
        screen->resize(900, 600);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }));
        return screen;
    };
    const auto drawn = [](ui::DebtsScreen* screen) {
        QStringList out;
        for (QPushButton* card : screen->findChildren<QPushButton*>("debtorCard"))
            if (!card->isHidden()) // those of an earlier drawing wait hidden
                out << card->property("conversationId").toString();
        return out;
    };

    auto* screen = open();
    // One server page is loaded, yet the button and the label below show the count sent in the
    // totals.
    EXPECT_EQ(screen->report().clients.size(), ui::DebtsScreen::kServerPage);
    EXPECT_EQ(screen->findChild<QPushButton*>("debtsRemindAll")->text(), QStringLiteral("📣 Relancer les %1").arg(total));
    QStringList texts;
    for (QLabel* label : screen->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("%1 client(s) doivent encore").arg(total))) << texts.join('|').toStdString();
    QScrollBar* bar = screen->findChild<QScrollArea*>("debtsScroll")->verticalScrollBar();
    // The limit of 20 steps ends the loop if scrolling stops bringing cards. A step may draw
    // clients already loaded or fetch the next page, so it waits for the count to grow instead of
    // expecting a fixed number.
    for (int step = 0; step < 20 && screen->drawnCards() < total; ++step) {
        test::drainEvents(); // the list laid out: its scroll range is known
        const int before = screen->drawnCards();
        bar->setValue(bar->maximum());
        ASSERT_TRUE(waitUntil([&] { return screen->drawnCards() > before; })) << step;
    }
    // Comparing the full order shows that no client was lost, repeated or moved where two pages
    // meet.
    EXPECT_EQ(drawn(screen), order);
    EXPECT_TRUE(screen->report().complet());
    // Scrolling alone must send no "recherche" argument.
    EXPECT_EQ(*searches, 0);
    delete screen;

    // The last client is on no page loaded yet.
    screen = open();
    // The test expects this query to match the last client alone, which holds with a kServerPage
    // of 100: 2 × 100 + 50 makes 250 clients, numbered 0 to 249. Another page size needs another
    // number here.
    screen->findChild<QLineEdit*>("debtsSearch")->setText("CLIENT 249");
    // A search has its own flag, fetching(), apart from loading(). The cards are awaited too, so
    // that the state before the request starts cannot pass for its result.
    ASSERT_TRUE(waitUntil([&] { return !screen->fetching() && drawn(screen) == QStringList{order.last()}; }));
    EXPECT_EQ(*searches, 1);
    // Narrowing a search the server answered whole stays on the device.
    screen->findChild<QLineEdit*>("debtsSearch")->setText("client 2490");
    // The answer for "client 249" was scanned to the end and had no "suivant", so a longer query
    // can match nobody outside it. The screen can say there is no match without asking, and the
    // counter stays at 1.
    test::drainEvents();
    EXPECT_TRUE(screen->findChild<QLabel*>("debtsNoMatch"));
    EXPECT_EQ(*searches, 1);
    delete screen;
}

TEST_F(DebtScreensTest, ListsFiltersAndReloadsAfterAChange)
{
    server.on("listDebts", [](const auto&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"clients", QVariantList{debtScreensClient("24381", "Acme", 10), debtScreensClient("24399", "Bazar", 5)}},
            {"totaux", QVariantMap{{"reste", QVariantMap{{"USD", 15}}}}}});
    });
    int opened = 0;
    ui::DebtsScreen::Deps deps;
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    // Stands for the debtor's page. Its result tells the list whether something changed: true must
    // cause one reload, false none.
    deps.ouvrirDebiteur = [&](QWidget*, models::Debtor) -> QCoro::Task<std::optional<bool>> {
        ++opened;
        co_return opened == 1; // a change the first time, none after
    };
    auto* screen = new ui::DebtsScreen(deps, &host);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading() && screen->report().clients.size() == 2; }));
    test::shootWidget(screen, QStringLiteral("debts-list"));
    auto* remind = screen->findChild<QPushButton*>("debtsRemindAll");
    EXPECT_TRUE(remind->isVisible());
    EXPECT_EQ(remind->text(), "📣 Relancer les 2");

    // The query is trimmed and lowered before it is compared, so " BAZ " finds Bazar.
    screen->findChild<QLineEdit*>("debtsSearch")->setText(" BAZ ");
    EXPECT_EQ(screen->filtres().size(), 1);
    // Invoice numbers are searched as well as names.
    screen->findChild<QLineEdit*>("debtsSearch")->setText("FA-24381");
    EXPECT_EQ(screen->filtres().size(), 1);
    screen->findChild<QLineEdit*>("debtsSearch")->setText("ZZZ");
    auto* none = screen->findChild<QLabel*>("debtsNoMatch");
    ASSERT_NE(none, nullptr);
    // The message quotes the query as it was searched, in lower case, not as it was typed.
    EXPECT_EQ(none->text(), "Aucun client ne correspond à « zzz ».");
    screen->findChild<QLineEdit*>("debtsSearch")->clear();

    // Counted from here, so the loads made before the click do not matter.
    const int before = server.callCount("listDebts");
    screen->findChild<QPushButton*>("debtorCard")->click();
    ASSERT_TRUE(waitUntil([&] { return server.callCount("listDebts") == before + 1 && !screen->loading(); }));
    // The card is looked up again because the reload may have redrawn the list.
    screen->findChild<QPushButton*>("debtorCard")->click();
    // Gives an unwanted reload the chance to start before the calls are counted.
    test::drainEvents();
    EXPECT_EQ(server.callCount("listDebts"), before + 1);
    // Deleted before the locals go out of scope, since the screen's Deps hold a lambda that refers
    // to the counter above.
    delete screen;
}

// The search texts are read once per report: a reload that brings other
// clients (as many as before) is searched by its own; a query that narrows
// the last one keeps what a search of every client keeps.
TEST_F(DebtScreensTest, TheSearchReadsTheClientsOfTheLatestReport)
{
    // Shared with the server's thread: a search still on its way when the test ends finds it alive.
    auto calls = std::make_shared<std::atomic<int>>(0);
    server.on("listDebts", [calls](const auto&) {
        // The increment returns the value before it, so this is true for the first load alone.
        // Later loads rename Acme to Zenith and leave the number of clients the same, which a
        // stored search checked by size would miss.
        const bool first = (*calls)++ == 0;
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"clients", QVariantList{debtScreensClient("24381", first ? "Acme" : "Zenith", 10),
                                     debtScreensClient("24399", "Bazar", 5)}},
            {"totaux", QVariantMap{{"reste", QVariantMap{{"USD", 15}}}}}});
    });
    ui::DebtsScreen::Deps deps;
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    auto* screen = new ui::DebtsScreen(deps, &host);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading() && screen->report().clients.size() == 2; }));
    auto* search = screen->findChild<QLineEdit*>("debtsSearch");
    // Searching before the reload makes the screen keep a result for "acme" that the reload must
    // drop.
    search->setText("acme");
    EXPECT_EQ(screen->filtres().size(), 1);
    test::drainEvents();

    screen->findChild<QToolButton*>("debtsRefresh")->click();
    // The call count shows that the second request really arrived; right after the click the
    // loading flag alone could still describe the first load.
    ASSERT_TRUE(waitUntil([&] { return *calls >= 2 && !screen->loading(); }));
    test::drainEvents();
    // The order counts, as a query may reuse the result of the one before. "fa-243" fits both
    // invoices and "fa-2438" only FA-24381; "fa-24" then widens again and must bring FA-24399
    // back. "a" fits both clients through their invoice numbers, although Zenith has no a.
    const struct {
        const char* query;
        qsizetype kept;
    } cases[] = {{"acme", 0}, {"zenith", 1}, {"bazar", 1}, {"fa-243", 2}, {"fa-2438", 1}, {"fa-24381", 1},
                 {"fa-24", 2}, {"ba", 1}, {"a", 2}};
    for (const auto& c : cases) {
        search->setText(c.query);
        EXPECT_EQ(screen->filtres().size(), c.kept) << c.query;
    }
    delete screen;
}

// The searches kept while typing (narrowed, taken back, typed again) keep
// what a search of every client keeps, in the report's order.
TEST_F(DebtScreensTest, KeptSearchesKeepWhatAFullSearchKeeps)
{
    QVariantList clients;
    for (int i = 0; i < 60; ++i) {
        // Nord and Sud follow multiples of 3 while the cities alternate, so the groups overlap: 40
        // Nord and 20 Sud, 30 in Goma and 30 in Kinshasa. Narrowing by one leaves a mix of the
        // other.
        QVariantMap c = debtScreensClient(QStringLiteral("2439%1").arg(i, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("Client %1 %2").arg(i).arg(i % 3 ? "Nord" : "Sud"), 1 + i);
        c.insert("city", i % 2 ? "Goma" : "Kinshasa");
        clients << c;
    }
    serveDebtors(clients);
    auto* screen = new ui::DebtsScreen(agentDeps(), &host);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading() && screen->report().clients.size() == 60; }));
    const auto ids = [](const QList<models::Debtor>& debtors) {
        QStringList out;
        for (const models::Debtor& d : debtors)
            out << d.conversationId;
        return out;
    };
    auto* search = screen->findChild<QLineEdit*>("debtsSearch");
    // Past the searches kept, then back over the first ones.
    for (const char* query : {"c", "cl", "client 1", "client 12", "client 1", "client 2", "nord", "nord g", "sud",
                              "goma", "go", "g", "24390", "2439", "client 1", "zzz", "client 12", "c", ""}) {
        SCOPED_TRACE(query);
        search->setText(query);
        // The reference result: all clients are tested afresh against their index, with nothing
        // kept from earlier queries. The comparison is case-sensitive, so the queries above have
        // to be in lower case.
        QList<models::Debtor> all;
        for (const models::Debtor& d : screen->report().clients)
            if (d.searchIndex().contains(QString::fromUtf8(query)))
                all << d;
        EXPECT_EQ(ids(screen->filtres()), ids(all));
        // Read without draining events first, so the first page must already be redrawn when
        // setText returns.
        QStringList drawn;
        for (QPushButton* card : screen->findChildren<QPushButton*>("debtorCard"))
            if (!card->isHidden())
                drawn << card->property("conversationId").toString();
        // mid() clamps, so a result shorter than a page is compared whole and an empty one gives
        // an empty list.
        EXPECT_EQ(drawn, ids(all).mid(0, ui::DebtsScreen::kPage));
    }
    delete screen;
}

// The cards of one drawing are filled again by the next: each shows its
// new debtor's texts and colours, and opens that debtor.
TEST_F(DebtScreensTest, CardsFilledAgainShowAndOpenTheirNewDebtor)
{
    server.on("listDebts", [](const auto&) {
        // The two clients differ in what a reused card must change: Ancien has an invoice 90 days
        // old and no contact, Récent one of 2 days and a contact name.
        QVariantMap old = debtScreensClient("24381", "Ancien", 10);
        old["factures"] = QVariantList{QVariantMap{{"id", "op-1"},
                                                   {"invoiceNumber", "FA-1"},
                                                   {"createdAt", QDateTime::currentMSecsSinceEpoch() - 90 * 86400000LL},
                                                   {"reste", QVariantMap{{"USD", 10}}}}};
        QVariantMap recent = debtScreensClient("24399", "Récent", 5);
        recent.insert("contactName", "Béa");
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"clients", QVariantList{old, recent}}, {"totaux", QVariantMap{{"reste", QVariantMap{{"USD", 15}}}}}});
    });
    QStringList opened;
    ui::DebtsScreen::Deps deps;
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    // Answers that nothing changed, so the clicks below cause no reload that would redraw the
    // cards under test.
    deps.ouvrirDebiteur = [&](QWidget*, models::Debtor d) -> QCoro::Task<std::optional<bool>> {
        opened << d.conversationId;
        co_return false;
    };
    auto* screen = new ui::DebtsScreen(deps, &host);
    auto* search = screen->findChild<QLineEdit*>("debtsSearch");
    // One width on each side of the switch between columns and stacked cards. The same screen is
    // resized, so the second pass starts with what the first one drew.
    for (const int width : {1400, 480}) {
        SCOPED_TRACE(width);
        screen->resize(width, 800);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return !screen->loading() && screen->report().clients.size() == 2; }));
        // The first card goes from Ancien to Récent and back, so a colour left over or not
        // restored shows in either direction. In the wide layout the subtitle is visible for
        // Ancien too; in the narrow one it shows for Récent alone.
        const struct {
            const char* query;
            const char* id;
            const char* name;
            bool vieille;
            bool subtitle;
        } cases[] = {{"", "24381", "Ancien", true, width > 1000}, {"récent", "24399", "Récent", false, true},
                     {"ancien", "24381", "Ancien", true, width > 1000}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.query);
            search->setText(c.query);
            test::drainEvents();
            // Gets the first card in child order, which must be the one filled for the first
            // match.
            auto* card = screen->findChild<QPushButton*>("debtorCard");
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->property("conversationId").toString(), c.id);
            EXPECT_EQ(card->findChild<QLabel*>("debtorName")->text(), c.name);
            auto* amount = card->findChild<QLabel*>("debtorAmount");
            // The property and the style have to agree: a recent debtor's amount must lose the
            // colour set for an old one, not just the mark.
            EXPECT_EQ(amount->property("vieille").toBool(), c.vieille);
            EXPECT_EQ(amount->styleSheet().contains("color"), c.vieille);
            // The age (wide) or the details line (narrow): red when old, else muted grey.
            auto* tone = card->findChild<QLabel*>(width > 1000 ? "debtorAge" : "debtorDetails");
            if (width > 1000) {
                EXPECT_NE(tone->text(), QStringLiteral("—")) << "a debtor with an invoice has an oldest one";
            }
            EXPECT_EQ(tone->styleSheet().contains("color"), c.vieille);
            EXPECT_EQ(tone->property("textRole").toString(), c.vieille ? QString() : QStringLiteral("muted"));
            EXPECT_EQ(card->findChild<QLabel*>("debtorSubtitle")->isVisible(), c.subtitle);
            // As tall as its parts shown now, not as those of its debtor before.
            EXPECT_EQ(card->minimumHeight(), card->layout()->sizeHint().height());
            card->click();
            test::drainEvents();
            // Taking the entry out leaves the list as it was before the click, so the next case
            // checks its own click.
            EXPECT_EQ(opened.takeLast(), c.id);
        }
        // Cards kept for the next drawing are not shown meanwhile, nor the
        // columns' titles over no row.
        const auto shown = [&] {
            QStringList out;
            for (QPushButton* card : screen->findChildren<QPushButton*>("debtorCard"))
                if (card->isVisible())
                    out << card->property("conversationId").toString();
            return out;
        };
        search->setText("zzz");
        test::drainEvents();
        EXPECT_EQ(shown(), QStringList());
        ASSERT_TRUE(screen->findChild<QLabel*>("debtsNoMatch"));
        EXPECT_TRUE(screen->findChild<QLabel*>("debtsNoMatch")->isVisible());
        auto* header = screen->findChild<QWidget*>("debtsHeader");
        // The header may be missing or hidden; both are accepted.
        EXPECT_FALSE(header && header->isVisible());
        search->clear();
        test::drainEvents();
        EXPECT_EQ(shown(), (QStringList{"24381", "24399"}));
        // findChild also finds hidden widgets, so hiding the label would not be enough: no child
        // of that name may remain.
        EXPECT_FALSE(screen->findChild<QLabel*>("debtsNoMatch"));
        // Looked up again, because redrawing may have replaced the header.
        header = screen->findChild<QWidget*>("debtsHeader");
        EXPECT_EQ(header && header->isVisible(), width > 1000);
    }
    test::shootWidget(screen, QStringLiteral("debts-cards-again"));
    delete screen;
}

TEST_F(DebtScreensTest, AWideListShowsTheDebtorsInAlignedColumnsAndANarrowOneStacksThem)
{
    server.on("listDebts", [](const auto&) {
        QVariantMap acme = debtScreensClient("24381", "Acme", 10);
        acme.insert("city", "Goma");
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"clients", QVariantList{acme, debtScreensClient("24399", "Bazar et fils", 12500)}},
            {"totaux", QVariantMap{{"reste", QVariantMap{{"USD", 12510}}}}}});
    });
    ui::DebtsScreen::Deps deps;
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    auto* screen = new ui::DebtsScreen(deps, &host);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading() && screen->report().clients.size() == 2; }));
    // Asks for the cards at each use, since a change of layout may replace them and leave old
    // pointers dangling.
    const auto cards = [&] { return screen->findChildren<QPushButton*>("debtorCard"); };
    // Positions are taken in the screen's coordinates; the labels have different parents, so their
    // own x values could not be compared.
    const auto xOf = [&](QWidget* w) { return w->mapTo(screen, QPoint(0, 0)).x(); };
    struct Case {
        int width;
        bool columns;
    };
    for (const Case& c : {Case{1400, true}, Case{480, false}}) {
        SCOPED_TRACE(c.width);
        screen->resize(c.width, 800);
        // The age label exists in the column layout alone, so its presence on the first card tells
        // when the switch is done.
        ASSERT_TRUE(waitUntil([&] {
            return cards().size() == 2 && (cards().at(0)->findChild<QLabel*>("debtorAge") != nullptr) == c.columns;
        }));
        test::drainEvents();
        auto* header = screen->findChild<QWidget*>("debtsHeader");
        // In the narrow layout no header may exist at all, not even a hidden one.
        EXPECT_EQ(header != nullptr, c.columns);
        const QList<QPushButton*> rows = cards();
        if (c.columns) {
            // Every fact sits under its title, at the same place on both rows.
            const std::initializer_list<std::pair<const char*, const char*>> columns{
                {"debtorName", "debtsColumnClient"},   {"debtorCity", "debtsColumnCity"},
                {"debtorInvoices", "debtsColumnInvoices"}, {"debtorAge", "debtsColumnAge"},
                {"debtorAmount", "debtsColumnAmount"}};
            // Holds the last pixel of the column before, so columns must neither overlap nor
            // change order. A column at x 10 that is 100 wide ends at 109, and the next must start
            // at 110 or later. Starting from -1 lets the first column begin at 0.
            int previous = -1;
            for (const auto& [fact, title] : columns) {
                SCOPED_TRACE(fact);
                auto* first = rows.at(0)->findChild<QLabel*>(fact);
                auto* second = rows.at(1)->findChild<QLabel*>(fact);
                auto* heading = header->findChild<QLabel*>(title);
                ASSERT_TRUE(first && second && heading);
                EXPECT_EQ(xOf(first), xOf(second));
                EXPECT_EQ(xOf(first), xOf(heading));
                EXPECT_EQ(first->width(), heading->width());
                EXPECT_GT(xOf(first), previous);
                previous = xOf(first) + first->width() - 1;
            }
            EXPECT_EQ(rows.at(0)->findChild<QLabel*>("debtorCity")->text(), "Goma");
        } else {
            // The name, then the details under it; the amount beside the name.
            for (QPushButton* row : rows) {
                auto* name = row->findChild<QLabel*>("debtorName");
                auto* details = row->findChild<QLabel*>("debtorDetails");
                ASSERT_TRUE(name && details);
                // The top of the details must be at or below the bottom of the name, both measured
                // within the row.
                EXPECT_GE(details->mapTo(row, QPoint(0, 0)).y(), name->mapTo(row, QPoint(0, name->height())).y());
                EXPECT_GT(xOf(row->findChild<QLabel*>("debtorAmount")), xOf(name));
            }
            EXPECT_TRUE(rows.at(0)->findChild<QLabel*>("debtorDetails")->text().contains("Goma"));
        }
    }
    test::shootWidget(screen, QStringLiteral("debts-columns"));
    delete screen;
}

TEST_F(DebtScreensTest, EmptyWorkspaceAndFailures)
{
    // The server's own message is expected on the screen as it stands, not a general text.
    server.on("listDebts", [](const auto&) {
        return FakeFunctionsServer::Reply::error("UNAVAILABLE", "Serveur occupé.", 503);
    });
    ui::DebtsScreen::Deps deps;
    deps.user = debtScreensUser("agent", false);
    deps.client = client();
    auto* screen = new ui::DebtsScreen(deps, &host);
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->error(), "Serveur occupé.");
    // Replaces the failing handler before the retry, so the same screen recovers without being
    // rebuilt.
    server.on("listDebts", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    screen->findChild<QPushButton*>("debtsRetry")->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading() && screen->error().isEmpty(); }));
    // A reply with neither clients nor totals is a valid empty workspace, not an error.
    EXPECT_NE(screen->findChild<QLabel*>("debtsNoDebt"), nullptr);
    EXPECT_NE(screen->findChild<QLabel*>("debtsAllPaid"), nullptr);
    EXPECT_FALSE(screen->findChild<QPushButton*>("debtsRemindAll")->isVisible());
    delete screen;
}

TEST_F(DebtScreensTest, OnlyDebtManagersMayRemindOrSettle)
{
    struct Case {
        QString role;
        bool manage;
        bool remind, settle, giveUp;
    };
    // The manage flag opens reminders and settlements but not giving up. The administrator has all
    // three rights without the flag.
    const QList<Case> cases{
        {"agent", false, false, false, false},
        {"agent", true, true, true, false},
        {"tenant_admin", false, true, true, true},
    };
    for (const Case& c : cases) {
        ui::DebtorScreen::Deps deps;
        deps.debtor = models::Debtor::fromMap(debtScreensClient("24381", "Acme", 10));
        deps.user = debtScreensUser(c.role, c.manage);
        deps.client = client();
        bool sheetOpened = false;
        deps.encaisser = [&](QWidget*, ui::SettleDebtSheet::Deps) -> QCoro::Task<std::optional<bool>> {
            sheetOpened = true;
            co_return false;
        };
        auto* screen = new ui::DebtorScreen(deps, &host);
        screen->show();
        // isHidden() reads what the screen decided for the button itself, whatever its parents
        // show.
        EXPECT_EQ(!screen->findChild<QToolButton*>("debtorRemind")->isHidden(), c.remind);
        EXPECT_EQ(!screen->findChild<QPushButton*>("debtorSettle")->isHidden(), c.settle);
        EXPECT_EQ(!screen->findChild<QPushButton*>("debtorGiveUp")->isHidden(), c.giveUp);
        // Called directly, past the hidden button: the method must check the right by itself and
        // open no sheet for a user without it.
        test::await(screen->encaisser());
        EXPECT_EQ(sheetOpened, c.settle);
        delete screen;
    }
}

TEST_F(DebtScreensTest, APaymentThatClearsTheDebtClosesTheDebtor)
{
    // After the payment the debtor is asked for again; a reply without clients means that nothing
    // is owed any more.
    server.on("listDebts", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    ui::DebtorScreen::Deps deps;
    deps.debtor = models::Debtor::fromMap(debtScreensClient("24381", "Acme", 10));
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    // Stands for the settlement sheet and reports a recorded payment.
    deps.encaisser = [](QWidget*, ui::SettleDebtSheet::Deps) -> QCoro::Task<std::optional<bool>> { co_return true; };
    auto* screen = new ui::DebtorScreen(deps, &host);
    test::await(screen->encaisser());
    // The result is what the list receives from this page, so true makes it reload.
    EXPECT_EQ(screen->resultat(), std::optional<bool>(true));
    // The reload asks for this debtor alone, not for the whole workspace.
    EXPECT_EQ(server.requests().first().data.toMap().value("conversationId"), "24381");
    delete screen;
}

TEST_F(DebtScreensTest, SettleSheetCashPathAndExcess)
{
    server.on("settleClientDebt", [](const auto&) {
        // Two imputations and one settled invoice, the two counts quoted in the final message.
        return FakeFunctionsServer::Reply::ok(
            QVariantMap{{"imputations", QVariantList{QVariantMap{{"id", "a"}}, QVariantMap{{"id", "b"}}}},
                        {"soldees", QVariantList{"a"}}});
    });
    ui::SettleDebtSheet::Deps deps;
    deps.debtor = models::Debtor::fromMap(debtScreensClient("24381", "Acme", 100.5));
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    ui::SettleDebtSheet sheet(deps, nullptr, &host);
    auto* amount = sheet.findChild<QLineEdit*>("settleAmount");
    // The sheet opens with the whole debt already filled in.
    EXPECT_EQ(amount->text(), "100.50");
    auto* submit = sheet.findChild<QPushButton*>("settleSubmit");
    // 0.02 more than the 100.50 owed: the button is disabled and the sheet says why.
    amount->setText("100.52");
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_NE(sheet.findChild<QLabel*>("settleExcess"), nullptr);
    amount->setText("100.505"); // a third decimal is refused
    EXPECT_FALSE(submit->isEnabled());
    amount->setText("100.50");
    EXPECT_TRUE(submit->isEnabled());
    // A comma is read like a point, and the button repeats the amount as it was understood.
    amount->setText("1,5");
    EXPECT_DOUBLE_EQ(sheet.saisi(), 1.5);
    EXPECT_EQ(submit->text(), "Encaisser 1,50 USD");
    // No mode was chosen, so the sheet uses its initial one, code 1, which settles without opening
    // a payment page.
    test::await(sheet.valider());
    ASSERT_EQ(server.callCount("settleClientDebt"), 1);
    const QVariantMap sent = server.requests().first().data.toMap();
    EXPECT_EQ(sent.value("amount").toDouble(), 1.5);
    EXPECT_EQ(sent.value("mode").toInt(), 1);
    // The message is looked up on the host, not on the sheet, so it can stay after the sheet is
    // gone.
    ui::SnackBar* bar = ui::SnackBar::current(&host);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), "1,50 USD encaissés sur 2 facture(s) — 1 soldée(s) ✅.");
}

// A settlement refused after the mobile money moved must reach the payment
// page, which then warns instead of saying the payment was recorded.
TEST_F(DebtScreensTest, AFailedSettlementAfterAMobilePaymentReachesThePaymentPage)
{
    server.on("settleClientDebt", [](const auto&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Facture déjà soldée.", 400);
    });
    ui::SettleDebtSheet::Deps deps;
    deps.debtor = models::Debtor::fromMap(debtScreensClient("24381", "Acme", 20));
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    // The settings and the branch are answered here without the server, which leaves the
    // settlement as its one expected call.
    deps.lireReglages = [](QString) -> QCoro::Task<models::InvoiceSettings> { co_return models::InvoiceSettings{}; };
    deps.idSuc = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("suc1"); };
    QString stepFailure;
    // Starts at -1 so that a page that was never opened differs from one opened before any
    // settlement, which gives 0.
    int settleCallsBeforeConfirm = -1;
    // Plays the payment page: it confirms the payment through onPaid and awaits the recording. The
    // failure has to come out of that await, or the page would report success.
    deps.ouvrirMobile = [&](QWidget*, session::MobilePaymentArgs args) -> QCoro::Task<std::optional<bool>> {
        EXPECT_EQ(args.amounts.value("USD"), 20);
        settleCallsBeforeConfirm = server.callCount("settleClientDebt");
        try {
            co_await args.onPaid(20, "USD", "tx1");
        } catch (const UserFacingError& e) {
            stepFailure = e.message();
            co_return false; // the page's verdict on a failed recording
        }
        co_return true;
    };
    ui::SettleDebtSheet sheet(deps, nullptr, &host);
    // Code 3 is a mode that goes through the mobile payment page.
    sheet.choisirMode(models::PaymentMode::byCode(3));
    test::await(sheet.valider());
    EXPECT_EQ(settleCallsBeforeConfirm, 0);
    // The refused settlement is sent once and not tried again.
    EXPECT_EQ(server.callCount("settleClientDebt"), 1);
    EXPECT_EQ(stepFailure, "Facture déjà soldée.");
    // The same failure reaches both sides: the page through the exception and the sheet through
    // its own error text.
    EXPECT_EQ(sheet.error(), "Facture déjà soldée.");
    EXPECT_FALSE(sheet.busy());
}

// Without a page of its own, the sheet asks the field operations' payment
// page through the session's handle, every argument in its named place.
TEST_F(DebtScreensTest, TheSessionsPaymentPageGetsTheSettlementsArguments)
{
    std::optional<session::MobilePaymentArgs> asked;
    // The handle is shared by the whole process, and this lambda refers to a local variable, so it
    // must be withdrawn before the test ends.
    session::mobilePayment.provide(
        [&asked](QWidget*, state::AppContext, session::MobilePaymentArgs args) -> QCoro::Task<std::optional<bool>> {
            asked = args;
            co_return false; // closed without paying
        });
    ui::SettleDebtSheet::Deps deps;
    deps.debtor = models::Debtor::fromMap(debtScreensClient("24381", "Acme", 20));
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    deps.lireReglages = [](QString) -> QCoro::Task<models::InvoiceSettings> { co_return models::InvoiceSettings{}; };
    deps.idSuc = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("suc1"); };
    ui::SettleDebtSheet sheet(deps, nullptr, &host);
    const models::PaymentMode mode = models::PaymentMode::byCode(3);
    sheet.choisirMode(mode);
    test::await(sheet.valider());
    // Withdrawn before the assertion below, which would leave the test at once on failure and keep
    // the dangling handler in place.
    session::mobilePayment.provide({});

    ASSERT_TRUE(asked);
    // The settings are empty, so the merchant id is worked out from an empty value and the tenant.
    EXPECT_EQ(asked->merchantId, services::MobilePaymentService::idmPour(QString(), "t1"));
    EXPECT_EQ(asked->gatewayBranch, "suc1");
    EXPECT_EQ(asked->modeLabel, mode.label);
    // A mode without a dosraLabel falls back to its plain label.
    EXPECT_EQ(asked->operatorLabel, mode.dosraLabel.value_or(mode.label));
    EXPECT_EQ(asked->amounts, (QMap<QString, double>{{"USD", 20}}));
    EXPECT_EQ(asked->contactName, "Acme");
    EXPECT_EQ(asked->phone, "24381");
    EXPECT_EQ(asked->userName, "Awa");
    EXPECT_TRUE(bool(asked->onPaid));
    EXPECT_EQ(server.callCount("settleClientDebt"), 0) << "nothing recorded before the operator confirms";
    EXPECT_FALSE(sheet.busy());
}

TEST_F(DebtScreensTest, SettleSheetCurrenciesAndOrder)
{
    ui::SettleDebtSheet::Deps deps;
    // Two invoices owe USD and the newest owes CDF, so changing the currency changes which
    // invoices a payment can reach.
    deps.debtor = models::Debtor::fromMap(
        {{"factures", QVariantList{QVariantMap{{"invoiceNumber", "A"}, {"createdAt", 1000}, {"reste", QVariantMap{{"USD", 40}}}},
                                   QVariantMap{{"invoiceNumber", "B"}, {"createdAt", 2000}, {"reste", QVariantMap{{"USD", 60}}}},
                                   QVariantMap{{"invoiceNumber", "C"}, {"createdAt", 3000}, {"reste", QVariantMap{{"CDF", 300}}}}}},
         {"reste", QVariantMap{{"USD", 100}, {"CDF", 300}}}});
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    ui::SettleDebtSheet sheet(deps, nullptr, &host);
    // The sheet starts on CDF with the amount owed in it, although the first invoices are in USD.
    EXPECT_EQ(sheet.devise(), "CDF");
    EXPECT_EQ(sheet.findChild<QLineEdit*>("settleAmount")->text(), "300");
    ASSERT_NE(sheet.findChild<QPushButton*>("settleCurrency_USD"), nullptr);
    EXPECT_TRUE(sheet.findChild<QPushButton*>("settleMode_1")->isChecked());
    // Choosing another currency replaces the amount by what is owed in that one: 40 + 60 = 100.
    sheet.findChild<QPushButton*>("settleCurrency_USD")->click();
    EXPECT_EQ(sheet.findChild<QLineEdit*>("settleAmount")->text(), "100");
    sheet.findChild<QLineEdit*>("settleAmount")->setText("70");
    // Newest first, 70 pays B's 60 in full and 10 of A's 40, which leaves 30. C is newer still but
    // owes no USD, so it gets no row.
    sheet.findChild<QPushButton*>("settleOrder_recentes")->click();
    QStringList rows;
    // Drops the two characters in front of the invoice number.
    for (QLabel* row : sheet.findChildren<QLabel*>("settleRow"))
        rows.append(row->text().mid(2));
    EXPECT_EQ(rows, (QStringList{"B — soldée", "A — partiel"}));
    EXPECT_EQ(sheet.findChild<QLabel*>("settleRemaining")->text(), "<b>30 USD</b>");
}

// Closed while their settings are read: what the screen or sheet would do
// next reads nothing of theirs, and nothing is printed or asked.
namespace {

// The workspace's settings, given once the test lets them go. Nothing of the
// closure is read after the wait: the screen that holds it may be gone.
std::function<QCoro::Task<models::InvoiceSettings>(QString)> debtHeldSettings(std::shared_ptr<Completion> hold,
                                                                               std::shared_ptr<int> asked)
{
    return [hold, asked](QString) -> QCoro::Task<models::InvoiceSettings> {
        // Counted before the wait, so a test can check that the coroutine has reached it before
        // deleting the owner.
        ++*asked;
        // The copy lives in the coroutine's own frame. The captures belong to the closure, which
        // can be destroyed with its owner during the wait, and the completion has to outlive that.
        const std::shared_ptr<Completion> wait = hold;
        co_await Completion::wait(wait);
        co_return models::InvoiceSettings{};
    };
}

// Takes the task over and runs it to its end. Any exception other than OwnerGone passes through
// and fails the test.
void debtRunToItsEnd(QCoro::Task<void> task)
{
    try {
        test::await(std::move(task));
    } catch (const OwnerGone&) {
        // Ended with its owner: the expected way out.
    }
}

} // namespace

TEST_F(DebtScreensTest, ADebtorClosedWhileItsStatementIsMadePrintsNothing)
{
    // Shared, not local by reference: the coroutines hold their own share, so the counters live as
    // long as either side needs them.
    auto hold = std::make_shared<Completion>();
    auto asked = std::make_shared<int>(0);
    auto printed = std::make_shared<int>(0);
    ui::DebtorScreen::Deps deps;
    deps.debtor = models::Debtor::fromMap(debtScreensClient("24381", "Acme", 10));
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    deps.lireReglages = debtHeldSettings(hold, asked);
    deps.imprimer = [printed](QByteArray, QString) -> QCoro::Task<bool> {
        ++*printed;
        co_return true;
    };
    auto* screen = new ui::DebtorScreen(deps, &host);
    screen->show();
    // A QCoro task starts at once, so this call has already run up to the wait for the settings
    // when it returns.
    QCoro::Task<void> printing = screen->imprimer(QStringLiteral("a4"));
    ASSERT_EQ(*asked, 1);
    // The order is the point of the test: the screen goes while its coroutine is suspended, and
    // the settings arrive afterwards.
    delete screen;
    hold->finish();
    debtRunToItsEnd(std::move(printing));
    // Lets any work queued by the resumed coroutine run before the prints are counted.
    test::drainEvents();
    EXPECT_EQ(*printed, 0);
}

// The money moved: a recording the server accepted is a recorded payment for
// the page, even when the sheet was closed while it was out.
TEST_F(DebtScreensTest, ASettlementRecordedAfterTheSheetClosedStillReachesThePaymentPage)
{
    server.on("settleClientDebt", [](const auto&) {
        return FakeFunctionsServer::Reply::ok(
            QVariantMap{{"imputations", QVariantList{QVariantMap{{"id", "a"}}}}, {"soldees", QVariantList{"a"}}});
    });
    ui::SettleDebtSheet::Deps deps;
    deps.debtor = models::Debtor::fromMap(debtScreensClient("24381", "Acme", 20));
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    deps.lireReglages = [](QString) -> QCoro::Task<models::InvoiceSettings> { co_return models::InvoiceSettings{}; };
    deps.idSuc = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("suc1"); };
    // Three states: no value while the step has not ended, empty text once recorded, the error
    // message on a refusal.
    auto stepEnded = std::make_shared<std::optional<QString>>(); // empty text: recorded
    deps.ouvrirMobile = [stepEnded](QWidget*, session::MobilePaymentArgs args) -> QCoro::Task<std::optional<bool>> {
        // The recording starts with this call, before it is awaited, so the request can be out
        // when the sheet is deleted.
        QCoro::Task<void> recording = args.onPaid(20, "USD", "tx1");
        try {
            co_await std::move(recording);
            *stepEnded = QString();
        } catch (const UserFacingError& e) {
            *stepEnded = e.message();
        }
        co_return true;
    };
    auto* sheet = new ui::SettleDebtSheet(deps, nullptr, &host);
    sheet->choisirMode(models::PaymentMode::byCode(3));
    // The fakes above answer without suspending, so valider() runs on to the recording before it
    // returns.
    QCoro::Task<void> settling = sheet->valider();
    delete sheet; // the recording is out
    debtRunToItsEnd(std::move(settling));
    EXPECT_EQ(server.callCount("settleClientDebt"), 1);
    // An unset value would not equal the empty text, so this also shows that the step did end.
    EXPECT_EQ(*stepEnded, QString());
}

TEST_F(DebtScreensTest, ASettleSheetClosedWhileTheMobilePageIsPreparedAsksNothingMore)
{
    auto hold = std::make_shared<Completion>();
    auto asked = std::make_shared<int>(0);
    // The steps follow one another: settings, branch, payment page. One counter for each shows how
    // far the coroutine went.
    auto branchAsked = std::make_shared<int>(0);
    auto pageOpened = std::make_shared<int>(0);
    ui::SettleDebtSheet::Deps deps;
    deps.debtor = models::Debtor::fromMap(debtScreensClient("24381", "Acme", 20));
    deps.user = debtScreensUser("agent", true);
    deps.client = client();
    deps.lireReglages = debtHeldSettings(hold, asked);
    deps.idSuc = [branchAsked](QString, QString) -> QCoro::Task<QString> {
        ++*branchAsked;
        co_return QStringLiteral("suc1");
    };
    deps.ouvrirMobile = [pageOpened](QWidget*, session::MobilePaymentArgs) -> QCoro::Task<std::optional<bool>> {
        ++*pageOpened;
        co_return true;
    };
    auto* sheet = new ui::SettleDebtSheet(deps, nullptr, &host);
    sheet->choisirMode(models::PaymentMode::byCode(3));
    QCoro::Task<void> settling = sheet->valider();
    // The sheet is now suspended on the first step; without this check the zeros below could mean
    // that nothing had started.
    ASSERT_EQ(*asked, 1);
    delete sheet;
    // The settings arrive for a sheet that is gone, so the coroutine must end here instead of
    // going on to the branch.
    hold->finish();
    debtRunToItsEnd(std::move(settling));
    test::drainEvents();
    EXPECT_EQ(*branchAsked, 0);
    EXPECT_EQ(*pageOpened, 0);
    // With no page opened nothing was paid, and no settlement may be sent either.
    EXPECT_EQ(server.callCount("settleClientDebt"), 0);
}
