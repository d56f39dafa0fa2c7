/*
 * Drives the stock screen from stored documents to the texts its widgets show. A test writes
 * branches, products and levels under tenant "t1", signs a user in, opens the screen and waits
 * until its streams have brought it to the expected state; some go on writing while it is open to
 * see it follow. The move and settings sheets are replaced by coroutines that just record the
 * call, and the queue of unsent moves by a stream the test feeds. signIn() must come before
 * open(), which hands the screen a pointer to the auth controller.
 */
#include "stock/ui/stock_screen.h"

#include "base/stream.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "stock/ui/stock_moves_tab.h"
#include "stock/ui/stock_allocations_tab.h"
#include "stock/ui/stock_levels_tab.h"
#include "stock/ui/stock_tabs_parts.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QWidgetAction>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::StockScreen;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

class StockScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    // Nobody is signed in yet, as the role and profile differ from test to test. The server starts
    // without handlers: a test that leads to a request registers the reply first.
    StockScreenTest()
    {
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    // The screen goes before the auth controller, to which it holds a raw pointer, and the cloud
    // app goes last.
    ~StockScreenTest() override
    {
        delete screen.data();
        closeSheets();
        // The page opener is global, and one test installs a lambda that refers to its own local
        // variables, so it must not outlast that test.
        ui::setPageOpener({});
        auth.reset();
        cloud::resetCloudApp();
    }

    // Paths are relative to the tenant. The write is awaited, so a document is in the store when
    // the next line runs.
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data, true));
    }
    void branch(const QString& id, const QString& name) { put("cities/" + id, {{"name", name}}); }
    // May also be called with the screen open: it watches this document and changes state when the
    // module is turned on.
    void stockOn(bool approval = false)
    {
        put("automations/stock", {{"enabled", true}, {"entryNeedsApproval", approval}});
    }
    void product(const QString& id, const QString& name, const QVariantMap& more = {})
    {
        QVariantMap d{{"name", name}, {"nature", "produit"}, {"active", true}};
        // Values in `more` win over the defaults, which is how a test makes an inactive product or
        // a service.
        d.insert(more);
        put("catalog/" + id, d);
    }
    // The id joins city and product, so there is one level per pair. The figures agree with each
    // other whatever the quantity: 1 at first, plus `qte` entries, less 1 exit, gives `qte`; a
    // quantity of 5 shows "Initial 1 · Entrées 5 · Sorties 1".
    void level(const QString& city, const QString& productId, const QString& name, double qte)
    {
        put("stockLevels/" + city + "_" + productId,
            {{"cityId", city}, {"productId", productId}, {"productName", name}, {"qte", qte}, {"qteInit", 1},
             {"entrees", qte}, {"sorties", 1}});
    }

    // Writes the profile before the device signs in, so that the controller finds it. It also sets
    // `uid`, which a test needs to write entries belonging to this user, so such documents come
    // after this call.
    void signIn(const QString& role, const QVariantMap& profile = {})
    {
        const test::TestUser user = cloud.createUser(role);
        uid = user.uid;
        QVariantMap doc = profile;
        doc.insert("displayName", "Awa");
        put("users/" + user.uid, doc);
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        // The name is written by this method, so seeing it proves that the profile document was
        // read and not merely that the account signed in.
        ASSERT_TRUE(waitUntil([&] { return auth->user() && auth->user()->displayName == "Awa"; }));
        // A profile without a city gives an empty string here, which is then the value waited for.
        ASSERT_TRUE(waitUntil([&] { return auth->user()->cityId == profile.value("cityId").toString(); }));
    }

    // Needs signIn() first. The host owns the screen, and the wait for the end of loading lets a
    // test check the state at once afterwards.
    StockScreen* open()
    {
        StockScreen::Deps deps;
        deps.context.auth = auth.get();
        deps.documents = cloud.documents();
        deps.queue = [this] { return queue.stream(); };
        // Stands in for the real sheet: it keeps the arguments and finishes straight away, so a
        // tap can be checked by what it would have opened.
        deps.moveSheet = [this](QWidget*, ui::StockMoveSheetArgs args) -> QCoro::Task<void> {
            moves.push_back(args);
            co_return;
        };
        deps.settingsSheet = [this](QWidget*, ui::StockSettingsSheetArgs) -> QCoro::Task<void> {
            ++settingsOpened;
            co_return;
        };
        screen = new StockScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        // An expectation, since the ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        drainEvents();
        return screen;
    }

    template<class W>
    W* find(const QString& name) const
    {
        return screen->findChild<W*>(name);
    }
    QString text(const QString& name) const
    {
        auto* label = find<QLabel>(name);
        // A missing label gives a text of its own, so that it can't pass for a label that is there
        // but empty.
        return label ? label->text() : QStringLiteral("<absent>");
    }
    // The options offered, "key" or "key (off)".
    QStringList menu() const
    {
        // Stands for opening the menu: QMenu emits this signal just before it shows, and here
        // nothing pops up.
        emit screen->optionsMenu()->aboutToShow();
        QStringList out;
        for (QAction* a : screen->optionsMenu()->actions())
            out << a->objectName() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return out;
    }
    void search(const QString& value)
    {
        auto* edit = find<ui::ZeryaSearchField>("stockSearch")->lineEdit();
        edit->setText(value);
        // QLineEdit keeps textEdited() for what the user types; setText() does not emit it, so it
        // is emitted by hand.
        emit edit->textEdited(value);
        drainEvents();
    }
    // "name=qte/note" per row of the stock tab.
    QStringList levelRows() const
    {
        QStringList out;
        // findChildren() follows the object tree, and the tests compare whole lists, so the order
        // of the rows is checked along with their texts.
        for (auto* row : screen->levelsTab()->findChildren<QWidget*>("stockRow"))
            out << row->findChild<QLabel*>("stockRowTitle")->text() + "="
                       + row->findChild<QLabel*>("stockRowQte")->text() + "/"
                       + row->findChild<QLabel*>("stockRowNote")->text();
        return out;
    }
    // One waiting move of one product. It bears on a level when tenant and city match and it has
    // not failed; the defaults are tenant "t1" and "pending", and a test changes what it wants
    // ignored.
    static models::ArgentEnFile queued(const QString& type, const QString& city, const QString& productId,
                                       double qte, const QString& status = "pending")
    {
        models::ArgentEnFile row;
        row.tenantId = QStringLiteral("t1");
        row.kind = QStringLiteral("register_stock_moves");
        row.stockType = type;
        row.cityId = city;
        row.status = status;
        row.quantities.insert(productId, qte);
        return row;
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    StreamController<QList<models::ArgentEnFile>> queue;
    std::unique_ptr<state::AuthController> auth;
    // Clears itself if the host deletes the screen first, so the destructor never deletes it
    // twice.
    QPointer<StockScreen> screen;
    QString uid;
    std::vector<ui::StockMoveSheetArgs> moves;
    int settingsOpened = 0;
};

TEST_F(StockScreenTest, AStockManagerIsHeldToHisOwnBranch)
{
    branch("c1", "Goma");
    branch("c2", "Kin");
    // Approval is on here, yet the menu checked below has no "attente": that option is the
    // administrator's.
    stockOn(true);
    signIn("agent", {{"canManageStock", true}, {"cityId", "c2"}});
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->etat() == StockScreen::Etat::onglets; }));
    auto* picker = find<ui::DropDown>("stockCityPicker");
    EXPECT_EQ(picker->currentData().toString(), "c2");
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_TRUE(find<QLabel>("stockCityLockedNote")->isVisibleTo(screen));
    // Goes round the disabled picker: the method itself must refuse a branch that isn't his,
    // whatever the widget allows.
    screen->choisirSuccursale("c1");
    EXPECT_EQ(screen->selectedBranch(), "c2");
    EXPECT_EQ(menu(), (QStringList{"rapport", "agents"}));
}

TEST_F(StockScreenTest, AManagerWithoutAKnownBranchGetsTheNoBranchMessage)
{
    branch("c1", "Goma");
    stockOn();
    // The profile names a branch that has no document. He gets the same message as a user with no
    // branch, and is not moved to "c1", although it exists.
    signIn("agent", {{"canManageStock", true}, {"cityId", "gone"}});
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->etat() == StockScreen::Etat::sansRattachement; }));
    EXPECT_EQ(text("stockNoManagerCityText1"), "Votre compte n'est rattaché à aucune succursale.");
}

TEST_F(StockScreenTest, AnAllBranchesManagerPicksFreelyAndTheTabsFollow)
{
    branch("c1", "Goma");
    branch("c2", "Kin");
    stockOn();
    product("p1", "Savon");
    level("c2", "p1", "Savon", 4);
    // This right needs no branch in the profile, so the screen starts on the first of the list,
    // Goma before Kin.
    signIn("agent", {{"canManageStockAll", true}});
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->etat() == StockScreen::Etat::onglets; }));
    EXPECT_EQ(screen->selectedBranch(), "c1");
    EXPECT_TRUE(find<ui::DropDown>("stockCityPicker")->isEnabled());
    EXPECT_FALSE(find<QLabel>("stockCityLockedNote")->isVisibleTo(screen));
    EXPECT_EQ(menu(), (QStringList{"rapport", "agents", "inventaire"}));
    // Savon has a level in "c2" alone. In "c1" the product is still listed, at 0, because the rows
    // come from the catalogue and not just from the levels.
    ASSERT_TRUE(waitUntil([&] { return levelRows() == QStringList{"Savon=0/en stock"}; })) << qPrintable(levelRows().join('|'));

    auto* picker = find<ui::DropDown>("stockCityPicker");
    picker->setCurrentIndex(1);
    // Emitted by hand as a user's choice would be. The journal test emits it without moving the
    // index and the branch still changes, so the screen goes by the signal.
    emit picker->activated(1);
    EXPECT_EQ(screen->selectedBranch(), "c2");
    ASSERT_TRUE(waitUntil([&] { return levelRows() == QStringList{"Savon=4/en stock"}; })) << qPrintable(levelRows().join('|'));

    auto* row = screen->levelsTab()->findChild<ui::TapFrame*>("stockRow");
    // Calls the row's handler directly, without a mouse event. The sheet must receive the branch
    // now selected and its level, not those the screen opened with.
    row->onTap();
    ASSERT_TRUE(waitUntil([&] { return moves.size() == 1; }));
    EXPECT_EQ(moves.front().product.id, "p1");
    EXPECT_EQ(moves.front().city.id, "c2");
    ASSERT_TRUE(moves.front().level.has_value());
    EXPECT_EQ(moves.front().level->qte, 4);
}

// One screen is taken through the module's states in turn: off, on without branches, then on with
// entries to approve. Nothing is reopened, so the changes must arrive through the watched
// documents.
TEST_F(StockScreenTest, TheAdministratorSeesWhatTheModuleStateAllows)
{
    signIn("tenant_admin");
    open();
    // Stock off: no tabs, the activation button, and the options that need stock disabled.
    EXPECT_EQ(screen->etat(), StockScreen::Etat::inactif);
    EXPECT_EQ(find<QWidget>("stockTabs"), nullptr);
    auto* activate = find<QPushButton>("stockActivate");
    ASSERT_TRUE(activate && activate->isVisibleTo(screen));
    activate->click();
    ASSERT_TRUE(waitUntil([&] { return settingsOpened == 1; }));
    // With stock off, "attente" is left out altogether, while the options that need stock stay
    // visible but disabled. "controle" and "reglages" remain usable.
    EXPECT_EQ(menu(), (QStringList{"rapport (off)", "agents (off)", "controle", "inventaire (off)", "reglages"}));

    // On, without branches: only the message asking for them.
    stockOn(true);
    ASSERT_TRUE(waitUntil([&] { return screen->etat() == StockScreen::Etat::sansSuccursale; }));
    EXPECT_NE(find<QWidget>("stockTabs"), nullptr);
    EXPECT_EQ(text("stockNoCitiesText1"), "Le stock se tient succursale par succursale : créez d'abord vos "
                                          "succursales dans Paramètres → Succursales.");

    // Approval on: the pending entry counts what waits.
    EXPECT_EQ(menu(), (QStringList{"rapport", "agents", "attente", "controle", "inventaire", "reglages"}));
    EXPECT_EQ(screen->optionsMenu()->findChild<QLabel*>("attenteSubtitle")->text(), "Rien en attente");
    for (const char* id : {"e1", "e2", "e3"})
        put(QStringLiteral("stockPendingEntries/") + id,
            {{"status", "pending"}, {"byUid", "x"}, {"at", QDateTime::currentDateTimeUtc()}});
    // The label is found once and kept across the wait, so the count has to change in place, in a
    // menu that is already built.
    auto* subtitle = screen->optionsMenu()->findChild<QLabel*>("attenteSubtitle");
    ASSERT_TRUE(waitUntil([&] { return subtitle->text() == "3 réception(s) en attente"; })) << qPrintable(subtitle->text());
    EXPECT_EQ(screen->optionsMenu()->findChild<QLabel*>("attenteBadge")->text(), "3");
}

TEST_F(StockScreenTest, TheUsersOwnEntriesShowTheirLinesAndRefusals)
{
    branch("c1", "Goma");
    stockOn();
    signIn("agent", {{"canManageStock", true}, {"cityId", "c1"}});
    QVariantList six;
    // Six lines are more than a card spells out: it shows the first four, then "…".
    for (int i = 1; i <= 6; ++i)
        six << QVariantMap{{"name", QStringLiteral("P%1").arg(i)}, {"qte", 1}};
    // The reason has spaces around it to show that it is trimmed before being quoted with the
    // reviewer's name.
    put("stockPendingEntries/r", {{"byUid", uid},
                                  {"status", "rejected"},
                                  {"lines", six},
                                  {"reviewReason", " Mauvais prix "},
                                  {"reviewedByName", "Chef"},
                                  {"at", QDateTime::currentDateTimeUtc()}});
    // Traced to its summary: two lines make 2 articles, 1.5 + 2 makes "3,50" units, and the date
    // gives "02/06 à 09:05".
    put("stockPendingEntries/p", {{"byUid", uid},
                                  {"status", "pending"},
                                  {"cityName", "Goma"},
                                  {"at", QDateTime(QDate(2025, 6, 2), QTime(9, 5))},
                                  {"lines", QVariantList{QVariantMap{{"name", "Riz"}, {"qte", 1.5}},
                                                         QVariantMap{{"name", "Sel"}, {"qte", 2}}}}});
    open();
    // Both entries carry the user's own uid; the wait is for their two cards. The checks on lines
    // and summaries use contains(), so they don't depend on which card comes first.
    ASSERT_TRUE(waitUntil([&] { return screen->findChildren<QWidget*>("stockMyEntry").size() == 2; }));
    QStringList lines, summaries, reasons;
    for (auto* card : screen->findChildren<QWidget*>("stockMyEntry")) {
        lines << card->findChild<QLabel*>("stockMyEntryLines")->text();
        summaries << card->findChild<QLabel*>("stockMyEntrySummary")->property("fullText").toString();
        if (auto* reason = card->findChild<QLabel*>("stockMyEntryReason"))
            reasons << reason->text();
    }
    EXPECT_TRUE(lines.contains("P1 × 1, P2 × 1, P3 × 1, P4 × 1…")) << qPrintable(lines.join('|'));
    EXPECT_TRUE(lines.contains("Riz × 1,50, Sel × 2")) << qPrintable(lines.join('|'));
    EXPECT_TRUE(summaries.contains("2 article(s) · 3,50 unité(s) · Goma · 02/06 à 09:05"))
        << qPrintable(summaries.join('|'));
    EXPECT_EQ(reasons, QStringList{"« Mauvais prix » — Chef"});

    // A refused withdrawal keeps the card and says why in red.
    server.on("dismissStockEntryRequest",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Demande introuvable.", 400); });
    // The first such button belongs to the refused entry, as the "pendingId" checked below shows.
    find<QToolButton>("stockMyEntryDismiss")->click();
    QPushButton* confirm = nullptr;
    // The confirmation opens in a window of its own, some time after the click, so the visible
    // top-level windows are searched until the button turns up. The first one found is kept.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!confirm && top->isVisible())
                confirm = top->findChild<QPushButton*>("stockDismissEntryConfirm");
        return confirm != nullptr;
    }));
    EXPECT_EQ(confirm->text(), "Retirer");
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return ui::SnackBar::current(screen) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), "Demande introuvable.");
    EXPECT_EQ(ui::SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    // The withdrawal was really asked of the server, for entry "r"; both cards stay because it was
    // refused.
    EXPECT_EQ(server.requests().first().data.toMap().value("pendingId").toString(), "r");
    EXPECT_EQ(screen->findChildren<QWidget*>("stockMyEntry").size(), 2);
}

TEST_F(StockScreenTest, SearchTrimsLowersAndMatchesBarcodes)
{
    branch("c1", "Goma");
    stockOn();
    product("p1", "Savon Or");
    product("p2", "Huile", {{"barcode", "XAB12Y"}});
    // The inactive product and the service are in the catalogue but must not be listed, which
    // leaves two rows out of four products. They come by name, Huile before Savon Or, although
    // their ids run the other way.
    product("p3", "Riz", {{"active", false}});
    product("s1", "Lavage", {{"nature", "service"}});
    signIn("tenant_admin");
    open();
    ASSERT_TRUE(waitUntil([&] { return levelRows().size() == 2; })) << qPrintable(levelRows().join('|'));
    EXPECT_EQ(levelRows(), (QStringList{"Huile=0/en stock", "Savon Or=0/en stock"}));

    search("  Savon ");
    EXPECT_EQ(screen->query(), "savon");
    EXPECT_EQ(levelRows(), QStringList{"Savon Or=0/en stock"});
    // Found in the middle of "XAB12Y" and whatever the case, so a part of a barcode is enough.
    search("ab12");
    EXPECT_EQ(levelRows(), QStringList{"Huile=0/en stock"});
    search("zzz");
    // No row is left, and the empty text quotes the search so the user can see what was looked
    // for.
    EXPECT_TRUE(levelRows().isEmpty());
    EXPECT_EQ(screen->levelsTab()->findChild<QLabel*>("stockEmptyText1")->text(),
              "Aucun produit ne correspond à « zzz ».");
}

// A long catalogue reaches the tab sorted off the UI thread: its active
// products only, by lower-cased name, equal names in the order read.
TEST_F(StockScreenTest, ALongCatalogueReachesTheTabByName)
{
    branch("c1", "Goma");
    stockOn();
    QList<cloud::Write> writes;
    for (int i = 0; i < 2600; ++i) {
        // Names run against ids: i = 2599 is named "Article 0001" and i = 0 "article 2600". The
        // first letter changes case from one product to the next, so a sort that minds case would
        // put the capitals together and fail. Padding to four digits makes the order of the texts
        // that of the numbers.
        QVariantMap d{{"name", QStringLiteral("%1rticle %2").arg(i % 2 ? "A" : "a").arg(2600 - i, 4, 10, QLatin1Char('0'))},
                      {"nature", i % 13 == 0 ? "service" : "produit"},
                      {"active", i % 11 != 0}};
        writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/catalog/p%1").arg(i, 4, 10, QLatin1Char('0')), d};
    }
    // One commit for the 2600 documents, instead of as many awaited writes.
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    signIn("tenant_admin");
    open();
    // The sorted list may arrive after loading has ended, so an empty one is waited out.
    ASSERT_TRUE(waitUntil([&] { return !screen->products().isEmpty(); }));
    QStringList expected;
    // Rebuilds the expected ids from the rules above: descending i is ascending name, multiples of
    // 13 are services and multiples of 11 are inactive. The first left is p2599, hence "Article
    // 0001" on the top row.
    for (int i = 2599; i >= 0; --i)
        if (i % 13 != 0 && i % 11 != 0)
            expected << QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
    QStringList got;
    for (const models::CatalogItem& p : screen->products())
        got << p.id;
    EXPECT_EQ(got, expected);
    ASSERT_TRUE(waitUntil([&] { return !levelRows().isEmpty(); }));
    EXPECT_EQ(levelRows().first(), "Article 0001=0/en stock");
}

TEST_F(StockScreenTest, LevelsIncludeThisBranchsQueuedMoves)
{
    branch("c1", "Goma");
    stockOn();
    product("p1", "Savon");
    product("p2", "Sucre");
    level("c1", "p1", "Savon", 5);
    // This level has no product in the catalogue. Its row comes after the others, named from the
    // level itself, and keeps its negative quantity.
    level("c1", "old", "Vieux savon", -1);
    signIn("tenant_admin");
    open();
    ASSERT_TRUE(waitUntil([&] { return levelRows().size() == 3 && levelRows().first() == "Savon=5/en stock"; }))
        << qPrintable(levelRows().join('|'));

    struct Case {
        const char* name;
        QList<models::ArgentEnFile> rows;
        QStringList expected;
    };
    // Same city and product ids as the first case, in another tenant: the ids alone must not be
    // enough to count a move.
    models::ArgentEnFile elsewhere = queued("entree", "c1", "p1", 2);
    elsewhere.tenantId = QStringLiteral("t2");
    // Traced from the stored level of 5: an entry of 2 gives 7, marked "local". A count replaces
    // what comes before it, so entry 2 then count 3 gives 3, not 10. A failed row or one of "c2"
    // changes nothing. Without a stored level the move starts from 0, so 2.5 shows as "2,50".
    const QList<Case> cases = {
        {"entry", {queued("entree", "c1", "p1", 2)}, {"Savon=7/en stock · local", "Sucre=0/en stock"}},
        {"another workspace's branch of the same id", {elsewhere}, {"Savon=5/en stock", "Sucre=0/en stock"}},
        {"count", {queued("entree", "c1", "p1", 2), queued("inventaire", "c1", "p1", 3)},
         {"Savon=3/en stock · local", "Sucre=0/en stock"}},
        {"refused", {queued("entree", "c1", "p1", 2, "failed")}, {"Savon=5/en stock", "Sucre=0/en stock"}},
        {"other branch", {queued("sortie", "c2", "p1", 2)}, {"Savon=5/en stock", "Sucre=0/en stock"}},
        {"no level yet", {queued("entree", "c1", "p2", 2.5)}, {"Savon=5/en stock", "Sucre=2,50/en stock · local"}},
    };
    for (const Case& c : cases) {
        // A value of this stream is the whole queue and replaces the former one, which is why the
        // cases don't add up: the second shows 5 again after the first showed 7.
        queue.add(c.rows);
        drainEvents();
        const QStringList rows = levelRows();
        EXPECT_EQ(rows.mid(0, 2), c.expected) << c.name;
        // A level of a product gone from the catalogue follows, under its own name.
        EXPECT_EQ(rows.value(2), "Vieux savon=-1/en stock") << c.name;
    }
    // The last case is still in force here: Sucre shows 2,50 through its queued entry, yet its
    // subtitle says no movement. Queued moves change the quantity, not the recorded figures.
    QStringList subtitles, colours;
    for (auto* row : screen->levelsTab()->findChildren<QWidget*>("stockRow")) {
        subtitles << row->findChild<QLabel*>("stockRowSubtitle")->text();
        colours << row->findChild<QLabel*>("stockRowQte")->property("couleur").toString();
    }
    EXPECT_EQ(subtitles, (QStringList{"Initial 1 · Entrées 5 · Sorties 1", "Aucun mouvement dans cette succursale",
                                      "Initial 1 · Entrées -1 · Sorties 1"}));
    // The third row is the one at -1: a negative quantity is drawn in red.
    EXPECT_EQ(colours.at(2), theme::brandRed().name());
}

// A change of look made while the list is open reaches its texts and
// figures, not only the new ones.
TEST_F(StockScreenTest, AThemeChangeReachesTheOpenScreen)
{
    branch("c1", "Goma");
    stockOn();
    product("p1", "Savon");
    product("p2", "Sucre");
    level("c1", "p1", "Savon", 5);
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // If the two greys were equal, the check after the change would pass without anything having
    // been redrawn.
    ASSERT_NE(light.hint, dark.hint);
    // The theme is global, so the starting look is set here rather than taken from whatever ran
    // before.
    theme::ZeryaTheme::apply(light, false);
    signIn("tenant_admin");
    open();
    ASSERT_TRUE(waitUntil([&] { return levelRows() == QStringList{"Savon=5/en stock", "Sucre=0/en stock"}; }))
        << qPrintable(levelRows().join('|'));

    // The row at index 1 is Sucre, which has no level. The colour is read where each label holds
    // it: in the style sheet for the quantity, in the palette for the note.
    const auto looks = [&](const theme::ThemeData& t) {
        const QList<QWidget*> rows = screen->levelsTab()->findChildren<QWidget*>("stockRow");
        ASSERT_EQ(rows.size(), 2);
        // The empty product's quantity and note are in the theme's grey.
        auto* qte = rows.at(1)->findChild<QLabel*>("stockRowQte");
        auto* note = rows.at(1)->findChild<QLabel*>("stockRowNote");
        EXPECT_TRUE(qte->styleSheet().contains(theme::css(t.hint))) << qte->styleSheet().toStdString();
        EXPECT_EQ(note->palette().color(QPalette::WindowText), t.hint);
        EXPECT_EQ(note->font().pixelSize(), theme::text::hint);
    };
    looks(light);
    test::shootWidget(screen.data(), QStringLiteral("stock_screen_light"));
    theme::ZeryaTheme::apply(dark, false);
    // Just the pending events are run, with no waiting: the new look must reach the open list
    // without fresh data.
    drainEvents();
    looks(dark);
    test::shootWidget(screen.data(), QStringLiteral("stock_screen_dark"));
    // Puts the light theme back for the tests that follow.
    theme::ZeryaTheme::apply(light, false);
}

// On a wide list a product's figures stand in columns under their titles,
// at the same places on every row; on a narrow one they stay in the line
// under its name.
TEST_F(StockScreenTest, AWideListShowsTheFiguresInColumnsAndANarrowOneStacksThem)
{
    branch("c1", "Goma");
    stockOn();
    product("p1", "Savon");
    // A short and a very long name side by side: the columns must not shift with the width of the
    // name.
    product("p2", "Sucre de canne en poudre, sac de cinquante kilos");
    level("c1", "p1", "Savon", 5);
    level("c1", "p2", "Sucre de canne en poudre, sac de cinquante kilos", 1250);
    signIn("tenant_admin");
    open();
    ASSERT_TRUE(waitUntil([&] { return levelRows().size() == 2; }));
    // Both wide cases have columns and 500 has none, so the change falls somewhere between 500 and
    // 700. The same screen is narrowed step by step, not reopened.
    const struct {
        int width;
        bool columns;
    } cases[] = {{1400, true}, {700, true}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        screen->resize(c.width, 800);
        // Found again after each wait: a snapshot redraws the list.
        // The header and each row follow the new width on their own resize.
        const auto laidOut = [&] {
            auto* header = screen->levelsTab()->findChild<QWidget*>("stockLevelsHeader");
            // A missing header counts as not ready even on a narrow list, where it must exist but
            // be hidden.
            if (!header || header->isVisible() != c.columns)
                return false;
            for (QWidget* row : screen->levelsTab()->findChildren<QWidget*>("stockRow"))
                if (row->findChild<QWidget*>("stockRowFacts")->isVisible() != c.columns)
                    return false;
            return true;
        };
        ASSERT_TRUE(waitUntil(laidOut));
        drainEvents();
        auto* header = screen->levelsTab()->findChild<QWidget*>("stockLevelsHeader");
        const QList<QWidget*> rows = screen->levelsTab()->findChildren<QWidget*>("stockRow");
        ASSERT_EQ(rows.size(), 2);
        for (QWidget* row : rows) {
            EXPECT_EQ(row->findChild<QWidget*>("stockRowFacts")->isVisible(), c.columns);
            // Subtitle and columns carry the same figures, so exactly one of the two is visible at
            // a given width.
            EXPECT_EQ(row->findChild<QLabel*>("stockRowSubtitle")->isVisible(), !c.columns);
        }
        if (!c.columns)
            continue;
        // The three tabs keep a readable measure rather than spanning a wide window.
        EXPECT_LE(find<QTabBar>("stockTabs")->width(), theme::kReadableWidth);
        // Positions are brought to the screen's coordinates, because the header and the rows have
        // different parents and their own x() values can't be compared.
        const auto left = [&](const QWidget* w) { return w->mapTo(screen.data(), QPoint(0, 0)).x(); };
        const std::initializer_list<std::pair<const char*, const char*>> columns{
            {"stockColumnInitial", "stockRowInitial"},
            {"stockColumnEntrees", "stockRowEntrees"},
            {"stockColumnSorties", "stockRowSorties"},
            {"stockColumnQte", "stockRowTrailing"}};
        for (const auto& [title, fact] : columns) {
            SCOPED_TRACE(fact);
            const QWidget* first = rows.at(0)->findChild<QWidget*>(fact);
            const QWidget* second = rows.at(1)->findChild<QWidget*>(fact);
            EXPECT_EQ(left(first), left(second));
            EXPECT_EQ(left(header->findChild<QWidget*>(title)), left(first)) << "under its title";
            // With equal left edges, equal widths make the title cover exactly its column.
            EXPECT_EQ(header->findChild<QWidget*>(title)->width(), first->width());
        }
        EXPECT_EQ(rows.at(1)->findChild<QLabel*>("stockRowEntrees")->text(), ui::stockQte(1250));
    }
    test::shootWidget(screen.data(), QStringLiteral("stock_levels"));
}

TEST_F(StockScreenTest, AllocationsShowPendingHandOversAndAgentsShares)
{
    branch("c1", "Goma");
    stockOn();
    // The server dates every hand-over.
    const QDateTime at(QDate(2025, 6, 2), QTime(9, 5));
    put("stockHandovers/h1", {{"status", "pending"}, {"cityId", "c1"}, {"productName", "Savon"}, {"qte", 2.5},
                              {"agentName", "Jean"}, {"byName", "Awa"}, {"at", at}});
    // A hand-over of the other branch, which must be left out of both the list and the count in
    // the heading.
    put("stockHandovers/h2", {{"status", "pending"}, {"cityId", "c2"}, {"productName", "Riz"}, {"qte", 1},
                              {"agentName", "Paul"}, {"at", at}});
    put("stockAgents/a1", {{"cityId", "c1"}, {"uid", "u9"}, {"userName", "Jean"}, {"productName", "Savon"},
                           {"qte", 3}});
    put("stockAgents/a2", {{"cityId", "c1"}, {"uid", "u9"}, {"userName", "Jean"}, {"productName", "Sel"},
                           {"qte", 1.5}});
    // A share of 0 is not shown, so Marc gets no heading. Jean's two shares stand under a single
    // one.
    put("stockAgents/a3", {{"cityId", "c1"}, {"uid", "u8"}, {"userName", "Marc"}, {"productName", "Sel"},
                           {"qte", 0}});
    signIn("tenant_admin");
    open();
    auto* tab = screen->allocationsTab();
    ASSERT_TRUE(waitUntil([&] { return tab->handovers().size() == 1 && tab->shares().size() == 2; }));
    EXPECT_EQ(tab->findChild<QLabel*>("stockHandoversHeading")->text(), "📤 En attente de confirmation (1)");
    EXPECT_EQ(tab->findChild<QLabel*>("stockHandoverTitle")->text(), "2,50 × Savon → Jean");
    EXPECT_EQ(tab->findChild<QLabel*>("stockHandoverSubtitle")->text(), "par Awa · affecté le 02/06 09:05");
    EXPECT_EQ(tab->findChildren<QLabel*>("stockAgentHeading").size(), 1);
    QStringList held;
    for (auto* q : tab->findChildren<QLabel*>("stockShareQte"))
        held << q->text();
    EXPECT_EQ(held, (QStringList{"3 en main", "1,50 en main"}));

    // A share leads to the agent's statement.
    QString openedScreen;
    QVariantMap openedParams;
    // Records the page asked for and opens nothing. It refers to the local variables above; the
    // fixture's destructor takes it away.
    ui::setPageOpener([&](const QString& name, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
        openedScreen = name;
        openedParams = args.params;
        return nullptr;
    });
    tab->findChild<ui::TapFrame*>("stockShare")->onTap();
    EXPECT_EQ(openedScreen, "AgentStatementScreen");
    EXPECT_EQ(openedParams.value("uid").toString(), "u9");

    // Searching an agent nobody matches leaves the plain empty text.
    search("personne");
    // Unlike the stock tab, this one does not quote the search in its empty text.
    EXPECT_EQ(tab->findChild<QLabel*>("stockEmptyText1")->text(),
              "Aucune part de stock confiée à un agent dans cette succursale.");
    // The search is emptied before the hand-over's button is looked for, so that no filter is left
    // on the tab.
    search("");

    // Cancelling asks first, then sends the verdict.
    server.on("stockConfirmHandover", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    tab->findChild<QPushButton*>("stockHandoverCancel")->click();
    // Waits for the question in whichever visible window it opens, and gives null if it never
    // comes; the assertion below then stops the test before the label is used.
    auto* text = [&] {
        QLabel* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top->isVisible())
                    found = top->findChild<QLabel*>("stockCancelHandoverText");
            return found != nullptr;
        });
        return found;
    }();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "2,50 × Savon destinés à Jean. La quantité redevient disponible dans la succursale, "
                            "et l'agent ne verra plus rien à confirmer.");
    // window() leads from the text to the dialog holding it, so the button pressed belongs to that
    // same dialog.
    text->window()->findChild<QPushButton*>("stockCancelHandoverConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    const QVariantMap sent = server.requests().first().data.toMap();
    EXPECT_EQ(sent.value("handoverId").toString(), "h1");
    EXPECT_EQ(sent.value("verdict").toString(), "cancel");
    ASSERT_TRUE(waitUntil([&] { return ui::SnackBar::current(screen) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), "Remise annulée.");
    // A cancelled hand-over is reported as Partial, not Success, though the server accepted it.
    EXPECT_EQ(ui::SnackBar::current(screen)->kind(), ui::SnackKind::Partial);
}

} // namespace

TEST_F(StockScreenTest, AUserWithoutTheStockRightIsRefusedWhateverLedHim)
{
    branch("c1", "Goma");
    stockOn();
    // The branch exists, is his, and stock is on: the missing right alone must lead to the
    // refusal.
    signIn("agent", {{"cityId", "c1"}});
    open();
    EXPECT_EQ(screen->etat(), StockScreen::Etat::refuse);
    EXPECT_EQ(text("stockRefusedText1"), "Accès refusé : il faut le droit « Gérer le stock ».");
}

TEST_F(StockScreenTest, TheJournalFollowsTheBranchAndTheSearchAndStartsAfreshWhenShownAgain)
{
    branch("c1", "Goma");
    branch("c2", "Kin");
    stockOn();
    // Dated a minute ago instead of on a fixed day, because the journal opens on the period
    // "month" and an old date would fall outside it.
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    put("stockMoves/m1", {{"type", "entree"}, {"cityId", "c1"}, {"productName", "Savon"}, {"at", at}});
    put("stockMoves/m2", {{"type", "sortie"}, {"cityId", "c2"}, {"productName", "Riz"}, {"at", at}});
    // Two moves in "c2" give the search below something to tell apart.
    put("stockMoves/m3", {{"type", "sortie"}, {"cityId", "c2"}, {"productName", "Sel"}, {"at", at}});
    signIn("agent", {{"canManageStockAll", true}});
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->etat() == StockScreen::Etat::onglets; }));
    auto* tabs = find<QTabBar>("stockTabs");
    tabs->setCurrentIndex(2);
    auto* journal = screen->movesTab();
    ASSERT_TRUE(waitUntil([&] { return journal->moves().size() == 1; }));
    EXPECT_EQ(journal->moves().first().id, "m1");
    // An all-branches manager may cancel.
    ASSERT_TRUE(waitUntil([&] { return journal->findChild<QToolButton*>("stockMoveDelete") != nullptr; }));

    auto* picker = find<ui::DropDown>("stockCityPicker");
    // Index 1 is Kin. The journal is already open and must load the moves of the new branch by
    // itself.
    emit picker->activated(1);
    ASSERT_TRUE(waitUntil([&] { return journal->moves().size() == 2; }));
    search("  SEL ");
    // Checked without waiting: the search filters the moves already loaded, once trimmed and
    // whatever the case, so "  SEL " finds "Sel".
    ASSERT_EQ(journal->moves().size(), 1);
    EXPECT_EQ(journal->moves().first().id, "m3");

    // The period is widened, then the tab is left and shown again. It must come back on "month":
    // the choice does not survive leaving the journal.
    journal->choisirPeriode("all");
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(journal->period(), "month");
}
