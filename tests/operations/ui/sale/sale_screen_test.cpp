/*
 * Checks the sale cart's arithmetic on its own, then the whole sale screen against a fake cloud, a
 * fake functions server and a network the test can cut. Screen tests share one fixture: a test
 * first writes the documents it needs, then open() signs a user in, builds the screen and waits
 * for loading to end. Helpers then act on widgets found by object name, and what the screen does
 * is read from the server's requests, the printed tickets and the snack bar. Printing, the keypad
 * and the client search are callbacks that record or answer from fixture fields, so those fields
 * must be set before the action that reads them.
 */
#include "operations/ui/sale/sale_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "store/app_database.h"
#include "sync/argent_en_file.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/sync_coordinator.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>

using namespace zerya;
using models::OperationKind;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::SaleCart;
using ui::SaleScreen;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

// An absent tva means the article has no rate of its own, which is not the same as a rate of 0: in
// "produit" mode the first falls back to the workspace rate and the second charges nothing.
models::CatalogItem saleArticle(const QString& id, double pv, const QString& devise = "USD",
                                std::optional<double> tva = std::nullopt, const QString& nature = "produit")
{
    models::CatalogItem item;
    item.id = id;
    item.name = "Article " + id;
    item.pv = pv;
    item.devise = devise;
    item.tvaPercent = tva;
    item.nature = nature;
    return item;
}

// The mode decides whose rate counts: "global" applies the workspace rate to everything, "produit"
// lets the article's own rate win. With incluse the price already contains the VAT, so the total
// does not grow.
models::InvoiceSettings saleVat(bool enabled, double rate, const QString& mode = "global", bool incluse = false)
{
    models::InvoiceSettings s;
    s.tvaEnabled = enabled;
    s.tvaPercent = rate;
    s.tvaMode = mode;
    s.tvaIncluse = incluse;
    return s;
}

// ajouter() returns an empty string when the article is taken and the refusal message otherwise.
// The first article fixes the cart's currency. The expected total is 2 x 1500 + 200 = 3200.
TEST(SaleCartTest, OneLinePerArticleAndOneCurrencyPerCart)
{
    SaleCart cart;
    // USD is only what an empty cart reports; it does not bind the first article, which is
    // accepted in CDF just below.
    EXPECT_EQ(cart.devise(), "USD");
    EXPECT_EQ(cart.ajouter(saleArticle("a", 1500, "CDF")), "");
    EXPECT_EQ(cart.ajouter(saleArticle("b", 200, "CDF")), "");
    EXPECT_EQ(cart.ajouter(saleArticle("a", 1500, "CDF")), "");
    ASSERT_EQ(cart.lignes().size(), 2) << "the same article twice is one line";
    EXPECT_EQ(cart.lignes()[0].qte, 2);
    EXPECT_EQ(cart.lignes()[1].article.id, "b");
    EXPECT_EQ(cart.devise(), "CDF");

    // A second currency is refused, naming both; the cart is unchanged.
    const QString refus = cart.ajouter(saleArticle("c", 10, "USD"));
    EXPECT_TRUE(refus.contains("CDF") && refus.contains("USD")) << refus.toStdString();
    EXPECT_EQ(cart.lignes().size(), 2);
    EXPECT_EQ(cart.totaux(saleVat(false, 0)).size(), 1);
    EXPECT_EQ(cart.total(saleVat(false, 0)), 3200);
}

// Every case adds the same article at 100 twice, so the base is 200: 16 % added gives 232, and 16
// % included leaves 200 with 200 - 200 / 1.16 = 27.59 of VAT.
TEST(SaleCartTest, TotalsAndRecordedRatesFollowTheVatSettings)
{
    struct Case {
        const char* name;
        models::InvoiceSettings settings;
        std::optional<double> own; // the article's own rate
        double ttc;
        double tva;
        // Absent means no VAT applied at all, while 0 is a real rate that is kept. A workspace
        // rate of 0 switches VAT off even for an article with its own 18, so nothing is recorded
        // there.
        std::optional<double> recorded; // rate kept on the line
    };
    const QList<Case> cases{
        {"VAT off", saleVat(false, 16), 10, 200, 0, std::nullopt},
        {"global, added", saleVat(true, 16), std::nullopt, 232, 32, 16},
        {"global ignores the article's rate", saleVat(true, 16), 5, 232, 32, 16},
        {"global, included", saleVat(true, 16, "global", true), std::nullopt, 200, 27.59, 16},
        {"product rate", saleVat(true, 16, "produit"), 5, 210, 10, 5},
        {"product rate 0", saleVat(true, 16, "produit"), 0, 200, 0, 0},
        {"product mode, no own rate", saleVat(true, 16, "produit"), std::nullopt, 232, 32, 16},
        {"workspace rate 0", saleVat(true, 0, "produit"), 18, 200, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SaleCart cart;
        cart.ajouter(saleArticle("a", 100, "USD", c.own));
        cart.ajouter(saleArticle("a", 100, "USD", c.own));
        // EXPECT_DOUBLE_EQ tolerates only a few units in the last place, so the cart has to return
        // amounts already rounded to cents: an unrounded 27.586... would fail against 27.59.
        EXPECT_DOUBLE_EQ(cart.total(c.settings), c.ttc) << c.name;
        EXPECT_DOUBLE_EQ(cart.tva(c.settings), c.tva) << c.name;
        const QList<models::OperationLine> lines = cart.lignesEnregistrees(c.settings);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].tvaPercent, c.recorded) << c.name;
        EXPECT_EQ(lines[0].qte, 2);
    }
}

// The amount due must equal the sum rebuilt from the recorded lines. That is why the cart rounds
// what is entered, and not only what is displayed.
TEST(SaleCartTest, EntriesAreRoundedSoTheLinesAddUpToWhatIsDue)
{
    SaleCart cart;
    cart.ajouter(saleArticle("a", 10));
    // Quantities become whole numbers, 2.5 giving 3 and 2.4 giving 2, and a negative one becomes
    // 0. Unit prices keep four decimals, 0.123456 giving 0.1235. The line is then rounded to
    // cents: 3 x 3.333 = 9.999 is due as 10, and 2 x 1.006 = 2.012 as 2.01.
    struct Case {
        double qte;
        double prix;
        double shownQte;
        double shownPrix;
        double due;
    };
    // A unit price keeps its digits; only the line's total is rounded to cents.
    for (const Case& c : QList<Case>{{2.5, 3.333, 3, 3.333, 10}, {2.4, 1.006, 2, 1.006, 2.01}, {-1, 4, 0, 4, 0},
                                     {1000, 0.125, 1000, 0.125, 125}, {1, 0.123456, 1, 0.1235, 0.12}}) {
        // The same line is rewritten in each case. A quantity of 0 does not remove it, otherwise
        // index 0 would be out of range here and in the recorded lines below.
        cart.setQte(0, c.qte);
        cart.setPrix(0, c.prix);
        EXPECT_EQ(cart.lignes()[0].qte, c.shownQte) << c.qte;
        EXPECT_NEAR(cart.lignes()[0].prix, c.shownPrix, 1e-9) << c.prix;
        EXPECT_NEAR(cart.total(saleVat(false, 0)), c.due, 1e-9) << c.prix;
        const models::OperationLine line = cart.lignesEnregistrees(saleVat(false, 0))[0];
        EXPECT_NEAR(models::arrondiCentimes(line.pv * double(line.qte)), cart.total(saleVat(false, 0)), 1e-9)
            << "due = lines";
    }
    struct Text {
        double total;
        const char* shown;
    };
    // Whole amounts are shown without decimals, others with exactly two after a comma. A total of
    // 0 gives an empty field rather than a "0".
    for (const Text& t : QList<Text>{{1500, "1 500"}, {12.5, "12,50"}, {0, ""}, {0.1, "0,10"}})
        EXPECT_EQ(ui::saleMontantRecu(t.total), t.shown);
    for (const auto& [typed, value] : QList<std::pair<QString, double>>{{"12,5", 12.5}, {"1 500", 1500}, {"abc", 0}, {"", 0}, {"7.456", 0}, {"inf", 0}, {"1e3", 0}, {"-5", 0}})
        EXPECT_DOUBLE_EQ(ui::saleLireMontant(typed), value) << typed.toStdString();
}

// A shortage is the quantity asked less the quantity available, here 5 - 3 = 2. Services are left
// out of it, even with 9 sold and no entry in dispo.
TEST(SaleCartTest, ShortagesBlockOnlyWhenTheWorkspaceSaysSo)
{
    SaleCart cart;
    cart.ajouter(saleArticle("p", 1));
    cart.setQte(0, 5);
    cart.ajouter(saleArticle("s", 1, "USD", std::nullopt, "service"));
    cart.setQte(1, 9);
    const QMap<QString, double> dispo{{"p", 3}};
    struct Case {
        // The first flag turns stock tracking on and the second makes a shortage blocking.
        // Blocking has no effect while tracking is off, as the first case shows.
        models::StockContext stock;
        double manque;
        bool bloque;
    };
    const QList<Case> cases{
        {{false, true, {}, {}}, 0, false},        // stock untracked
        {{true, false, "Gombe", {}}, 2, false},   // warning only
        {{true, true, "Gombe", {}}, 2, true},     // blocking
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaleCart::manque(cart.lignes()[0], c.stock, dispo), c.manque);
        EXPECT_EQ(SaleCart::manque(cart.lignes()[1], c.stock, dispo), 0) << "a service is never short";
        EXPECT_EQ(cart.bloque(c.stock, dispo), c.bloque);
    }
    // Without a branch every product has 0 available.
    EXPECT_EQ(SaleCart::manque(cart.lignes()[0], {true, true, {}, {}}, {}), 5);
}

// Holds everything a screen test needs. It does not open the screen itself, because the seller's
// branch, the catalog and the settings have to be in place before the screen loads.
class SaleScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    SaleScreenTest()
    {
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        // This replaces the application-wide cloud configuration, so the destructor has to reset
        // it or the next test would inherit this fixture's server address.
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        // Default answer for tests that record a sale online. The id comes back on the printed
        // ticket, which tells an online sale from a queued one, whose id stays empty.
        server.on("registerOperation", [](const auto&) { return Reply::ok(QVariantMap{{"id", "op-1"}}); });
    }
    ~SaleScreenTest() override
    {
        // The screen goes first because it was given a raw pointer to the auth controller. A test
        // may already have deleted it; the QPointer is then null and deleting null does nothing.
        delete screen.data();
        closeSheets();
        auth.reset();
        cloud::resetCloudApp();
    }

    // Paths are relative to the workspace t1, the same id the requests are expected to carry as
    // tenantId. The write is awaited, so a later open() finds the document.
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data, true));
    }
    void product(const QString& id, const QString& name, double pv, const QString& devise = "USD")
    {
        put("catalog/" + id, {{"name", name}, {"nature", "produit"}, {"active", true}, {"pv", pv}, {"devise", devise}});
    }
    // Sets up the three documents stock control depends on: the rule, the branch and the level. A
    // level's id joins branch and product, so c1_p1 only concerns an article seeded with the id
    // "p1".
    void stock(bool block, double level)
    {
        put("automations/stock", {{"enabled", true}, {"blockSaleWithoutStock", block}});
        put("cities/c1", {{"name", "Gombe"}});
        put("stockLevels/c1_p1", {{"cityId", "c1"}, {"productId", "p1"}, {"productName", "Pagne"}, {"qte", level}});
    }

    // The profile is written before the device signs in. idSuc comes from that document, so
    // waiting for "S1" proves the profile has been read and not merely that an account is
    // connected.
    void signIn()
    {
        const test::TestUser user = cloud.createUser("tenant_admin");
        put("users/" + user.uid, {{"displayName", "Awa"}, {"cityId", userCity}, {"idSuc", "S1"}});
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        // The callback keeps its own copy of this handle, since the controller can call it long
        // after this function's locals are gone.
        auto documents = cloud.documents();
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        ASSERT_TRUE(waitUntil([&] { return auth->user() && auth->user()->idSuc == "S1"; }));
        ASSERT_EQ(auth->user()->cityId, userCity);
    }

    // Pass a file callback only to test the offline path; it stands for the writer that puts a
    // sale in the device's queue. Can be called again in one test once the previous screen and
    // auth controller have been destroyed, in that order.
    SaleScreen* open(data::MiseEnFileArgent file = {})
    {
        signIn();
        SaleScreen::Deps deps;
        deps.context.auth = auth.get();
        deps.documents = cloud.documents();
        // Lets a test push queued entries into the screen through the queue field, without a
        // database.
        deps.queue = [this] { return queue.stream(); };
        deps.file = std::move(file);
        // Keeps the operation instead of printing it, so tests can check both that a ticket came
        // out and what it carried. The co_return makes this lambda a coroutine, as the return type
        // requires.
        deps.imprimer = [this](models::FieldOperation op, models::InvoiceSettings, QString) -> QCoro::Task<void> {
            printed << op;
            co_return;
        };
        // Answers at once with the value held in keyed, so changing a quantity needs no dialog.
        deps.pave = [this](QWidget*, QString, QString, double, ui::PaveOptions) -> QCoro::Task<std::optional<double>> {
            const auto copy = keyed;
            co_return copy;
        };
        deps.chercherClients = [this](QString text, int limit) -> QCoro::Task<QList<models::Conversation>> {
            searches << text;
            // The screen is expected to ask for at most 8 proposals at each search.
            EXPECT_EQ(limit, 8);
            const auto copy = proposals;
            co_return copy;
        };
        screen = new SaleScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        drainEvents();
        return screen;
    }

    template<class W>
    W* find(const QString& name) const
    {
        return screen->findChild<W*>(name);
    }
    // A label that does not exist and one that is hidden both read as "<hidden>". isVisibleTo()
    // looks only at hiding between the label and the screen, so the result does not depend on the
    // window being on display.
    QString text(const QString& name) const
    {
        auto* label = find<QLabel>(name);
        return label && label->isVisibleTo(screen) ? label->text() : QStringLiteral("<hidden>");
    }
    void search(const QString& value)
    {
        auto* edit = find<ui::ZeryaSearchField>("saleSearch")->lineEdit();
        edit->setText(value);
        // setText() does not emit textEdited, which Qt reserves for typing, so the signal is sent
        // by hand to make the screen react as it does to a user.
        emit edit->textEdited(value);
        drainEvents();
    }
    // Clicks the first result found for the query, adding one unit. Calling it twice for one
    // article raises that line's quantity to 2. Queries should match a single article, as the
    // order of results is not checked.
    void pick(const QString& query)
    {
        search(query);
        auto* result = find<QPushButton>("saleResult");
        ASSERT_TRUE(result) << query.toStdString();
        result->click();
        drainEvents();
    }
    void type(const QString& name, const QString& value)
    {
        auto* edit = find<QLineEdit>(name);
        edit->setText(value);
        emit edit->textEdited(value);
        drainEvents();
    }
    // Goes through the same path as a tap on the quantity, with keyed as the number entered. It
    // acts on the first cart line only.
    void setQte(double qte)
    {
        keyed = qte;
        await(screen->modifierQte(0));
        drainEvents();
    }
    QString amount() const { return find<QLineEdit>("saleAmount")->text(); }
    QString snack() const
    {
        ui::SnackBar* bar = ui::SnackBar::current(screen);
        return bar ? bar->message() : QString();
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    // Shared with the network service: a test reports a link state here and the service picks it
    // up, so wait on network.online() before relying on the change.
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    // Declared after cloud and connectivity because it is built from both; members are destroyed
    // in reverse order, so it also goes before them.
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    StreamController<QList<models::ArgentEnFile>> queue;
    // signIn() copies this into the profile, so a test that changes it must do so before open().
    QString userCity = QStringLiteral("c1"); // the seller's branch of attachment
    std::unique_ptr<state::AuthController> auth;
    // Becomes null by itself when the screen is destroyed, whoever deletes it. The closing test
    // and the destructor both rely on that.
    QPointer<SaleScreen> screen;
    QList<models::FieldOperation> printed;
    std::optional<double> keyed;
    QStringList searches;
    QList<models::Conversation> proposals;
};

// While untouched, the amount received is refilled from the total at each change of the cart.
// Typing marks it as the seller's own. The difference with the total of 1500 is then shown as 500
// still to pay or 500 to give back.
TEST_F(SaleScreenTest, TheReceivedAmountFollowsTheTotalUntilTyped)
{
    product("p1", "Pagne wax", 1500);
    product("p2", "Fil", 12.5);
    open();
    pick("pagne");
    EXPECT_EQ(amount(), "1 500");
    EXPECT_EQ(text("saleTotal"), "1 500 USD");
    EXPECT_EQ(text("saleLineCount"), "1 ligne");
    EXPECT_EQ(text("saleChange"), "<hidden>");

    type("saleAmount", "1000");
    EXPECT_EQ(text("saleChange"), "Reste à payer 500 USD");
    type("saleAmount", "2000");
    EXPECT_EQ(text("saleChange"), "À rendre 500 USD");
    pick("fil");
    EXPECT_EQ(amount(), "2000") << "typed by hand: left alone";

    // Switching nature clears the mark: invoice empties, sale refills.
    find<QPushButton>("saleNatureInvoice")->click();
    EXPECT_EQ(amount(), "");
    EXPECT_EQ(find<QPushButton>("saleSubmit")->text(), "Émettre la facture");
    find<QPushButton>("saleNatureSale")->click();
    // Both articles are counted again, 1500 + 12.50, although the field had been left at 2000
    // before the switch.
    EXPECT_EQ(amount(), "1 512,50");
    EXPECT_EQ(text("saleLineCount"), "2 lignes");
}

TEST_F(SaleScreenTest, TheClientOptionsNeedAPhoneOfEightDigits)
{
    open();
    EXPECT_EQ(text("saleOptionsSummary"), "ticket");
    find<QToolButton>("saleOptionsHeader")->click();
    struct Case {
        const char* phone;
        bool shown;
        const char* summary;
    };
    // Only digits count, not the plus sign or spaces: the first number has 10 and passes, while
    // "81 000 01" has 7 and hides both options.
    for (const Case& c : QList<Case>{{"+243 81 000 00", true, "ticket · client enregistré"},
                                     {"81 000 01", false, "ticket"},
                                     {"0810000001", true, "ticket · client enregistré"}}) {
        type("saleClientWhatsapp", c.phone);
        // Visibility is asked relative to the options panel, so the answer concerns this option
        // alone and not whether the panel is unfolded.
        EXPECT_EQ(find<QWidget>("saleOptSave")->isVisibleTo(find<QWidget>("saleOptions")), c.shown) << c.phone;
        EXPECT_EQ(find<QWidget>("saleOptWhatsapp")->isVisibleTo(find<QWidget>("saleOptions")), c.shown) << c.phone;
        EXPECT_EQ(text("saleOptionsSummary"), QString::fromUtf8(c.summary)) << c.phone;
    }
    // The ticket is ticked by default, so this click removes it. With the phone cleared as well,
    // no option is left to summarise.
    find<QCheckBox>("saleOptPrint")->click();
    type("saleClientWhatsapp", "");
    EXPECT_EQ(text("saleOptionsSummary"), "Aucune");
}

// Picking a proposal fills the phone and gives the screen a client id, but the sale is attached to
// that client only if the save option stays ticked. The name is sent either way.
TEST_F(SaleScreenTest, AChosenClientIsLinkedOnlyWhenSaved)
{
    product("p1", "Pagne", 10);
    models::Conversation known;
    known.conversationId = "243810000009";
    known.contactName = "Maman Awa";
    proposals = {known};
    open();
    pick("pagne");
    // Three quick edits stand for typing. The screen waits for a pause before searching, hence the
    // wait below and the single recorded search.
    type("saleClientName", "Ma");
    type("saleClientName", "Mam");
    type("saleClientName", "Maman");
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QPushButton*>("saleProposal") != nullptr; }));
    EXPECT_EQ(searches, QStringList{"Maman"}) << "one search, after the last keystroke";
    find<QPushButton>("saleProposal")->click();
    drainEvents();
    EXPECT_EQ(find<QLineEdit>("saleClientWhatsapp")->text(), "243810000009");
    EXPECT_EQ(text("saleClientChosen"), "Client existant : son historique recevra cette vente.");
    EXPECT_EQ(screen->idClient(), "243810000009");

    find<QToolButton>("saleOptionsHeader")->click();
    // The option starts ticked, so this click turns it off.
    find<QCheckBox>("saleOptSave")->click();
    await(screen->encaisser());
    ASSERT_EQ(server.callCount("registerOperation"), 1);
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("conversationId"), "");
    EXPECT_EQ(sent.value("creerFiche"), false);
    EXPECT_EQ(sent.value("client").toMap().value("entreprise"), "Maman Awa");
    EXPECT_EQ(screen->findChild<QLabel*>("saleClientChosen"), nullptr) << "forgotten for the next sale";
}

// Both settings run in one fixture with 3 units in stock and 5 asked for. Without blocking the
// seller is told 2 are missing and can go on; with blocking the button is disabled.
TEST_F(SaleScreenTest, StockShortagesWarnOrBlock)
{
    for (const bool block : {false, true}) {
        SCOPED_TRACE(block);
        stock(block, 3);
        product("p1", "Pagne", 10);
        // The previous turn's screen and session are dropped, screen first, so that open() starts
        // again under the new rule. On the first turn both are null.
        delete screen.data();
        auth.reset();
        open();
        // The stock rule arrives from its own document and may come after loading ends; checking
        // earlier could see stock as untracked.
        ASSERT_TRUE(waitUntil([&] { return screen->stockContext().enabled; }));
        pick("pagne");
        setQte(5);
        auto* submit = find<QPushButton>("saleSubmit");
        if (block) {
            EXPECT_EQ(text("saleLineWarning"),
                      "Stock insuffisant : 3 disponibles. La vente sera refusée — faites une entrée de stock.");
            EXPECT_EQ(submit->text(), "Stock insuffisant");
            EXPECT_FALSE(submit->isEnabled());
            // A queued entry of 2 units, not yet in the cloud, lifts the block;
            // another workspace's, for a branch of the same id, does not.
            models::ArgentEnFile entry;
            entry.kind = "register_stock_moves";
            entry.tenantId = "t2";
            entry.stockType = "entree";
            entry.cityId = "c1";
            entry.status = "pending";
            // The 2 queued units add to the 3 in the cloud and just cover the 5 asked for.
            entry.quantities.insert("p1", 2);
            queue.add({entry});
            drainEvents();
            EXPECT_FALSE(submit->isEnabled()) << "another workspace's entry";
            entry.tenantId = "t1";
            queue.add({entry});
            drainEvents();
            EXPECT_EQ(text("saleLineWarning"), "<hidden>");
            EXPECT_TRUE(submit->isEnabled());
        } else {
            EXPECT_EQ(text("saleLineWarning"),
                      "Il manque 2 en stock. La vente passera, le stock deviendra négatif.");
            EXPECT_EQ(submit->text(), "Encaisser");
            EXPECT_TRUE(submit->isEnabled());
        }
    }
}

// A seller attached to no branch does not find 0 in stock: the sale takes
// the only branch, or the one picked, and tells the server which.
TEST_F(SaleScreenTest, ASellerWithoutBranchSellsFromTheBranchTheSaleChooses)
{
    // Must come before open(), since signing in writes this value into the seller's profile.
    userCity.clear();
    stock(true, 3);
    product("p1", "Pagne", 10);
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->succursale() == "c1"; })) << "the only branch";
    EXPECT_TRUE(screen->choisitSuccursale());
    EXPECT_FALSE(find<QWidget>("saleBranchBox")->isVisibleTo(screen)) << "nothing to choose";
    EXPECT_EQ(screen->dispo().value("p1"), 3);
    EXPECT_EQ(screen->stockContext().cityName, "Gombe");

    put("cities/c2", {{"name", "Limete"}});
    put("stockLevels/c2_p1", {{"cityId", "c2"}, {"productId", "p1"}, {"productName", "Pagne"}, {"qte", 7.0}});
    // The screen is rebuilt to see how it starts when there are two branches: it then picks none
    // by itself.
    delete screen.data();
    auth.reset();
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->choisitSuccursale(); }));
    auto* branch = find<QComboBox>("saleBranch");
    ASSERT_TRUE(branch);
    EXPECT_TRUE(find<QWidget>("saleBranchBox")->isVisibleTo(screen));
    EXPECT_EQ(branch->count(), 2);
    EXPECT_EQ(branch->currentIndex(), -1) << "no branch before one is picked";
    pick("pagne");
    setQte(5);
    // With no branch picked nothing counts as available, so the 5 units are short although c2
    // holds 7.
    EXPECT_TRUE(screen->bloque());
    test::shootWidget(screen, "sale_branch_choice");
    branch->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, which Qt keeps for the user's choice, so it is
    // emitted here to make the screen switch branch.
    emit branch->activated(1);
    ASSERT_TRUE(waitUntil([&] { return screen->succursale() == "c2"; }));
    EXPECT_EQ(screen->dispo().value("p1"), 7);
    EXPECT_FALSE(screen->bloque());
    EXPECT_EQ(screen->stockContext().cityName, "Limete");
    await(screen->encaisser());
    ASSERT_EQ(server.callCount("registerOperation"), 1);
    EXPECT_EQ(server.requests().last().data.toMap().value("stockCityId"), "c2");
}

// Both refusals leave the cart as it was. A plain sale must be paid in full: 1000 for 1500 never
// reaches the server, and the error points to the invoice, which accepts a part payment.
TEST_F(SaleScreenTest, AnUnderpaidSaleAndASecondCurrencyAreRefused)
{
    product("p1", "Pagne", 1500);
    product("p2", "Savon", 2000, "CDF");
    open();
    pick("pagne");
    pick("savon");
    EXPECT_EQ(screen->panier().lignes().size(), 1);
    EXPECT_TRUE(snack().contains("USD") && snack().contains("CDF")) << snack().toStdString();

    type("saleAmount", "1000");
    await(screen->encaisser());
    drainEvents();
    EXPECT_TRUE(screen->errorText().contains("Facture à payer")) << screen->errorText().toStdString();
    EXPECT_EQ(text("saleError"), screen->errorText());
    EXPECT_EQ(server.callCount("registerOperation"), 0);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(screen->panier().lignes().size(), 1) << "the cart is kept";

    // The same amount as an invoice's advance goes through.
    find<QPushButton>("saleNatureInvoice")->click();
    // Typed again because switching to an invoice empties the field.
    type("saleAmount", "1000");
    await(screen->encaisser());
    ASSERT_EQ(server.callCount("registerOperation"), 1);
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("kind"), "invoice");
    EXPECT_EQ(sent.value("paid").toDouble(), 1000);
    EXPECT_EQ(sent.value("due").toDouble(), 1500);
    // An invoice leaves with a due date; a plain sale sends none, as the recorded sale test
    // checks.
    EXPECT_FALSE(sent.value("dueDate").isNull());
}

// The amount is checked before anything is sent, for sales and invoice advances alike. "1,000" has
// its own message because it can be read as 1 or as 1000, and the screen refuses to choose.
TEST_F(SaleScreenTest, ARefusedAmountSaysWhyAndRecordsNothing)
{
    product("p1", "Pagne", 1500);
    open();
    pick("pagne");
    const QString invalide = "Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.";
    const struct {
        bool invoice;
        QString typed;
        QString error;
    } cases[] = {
        {false, "1e5", invalide},
        {false, "1.2.3", invalide},
        {true, "1,000",
         "Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou 1 000 ; pour des décimales, pas plus de "
         "2 chiffres après la virgule."},
        {true, "inf", invalide},
    };
    for (const auto& c : cases) {
        // The nature is chosen before typing, because changing it resets the amount. The last case
        // leaves the screen on an invoice, which is why 1 250,5 is then accepted as an advance on
        // 1500.
        find<QPushButton>(c.invoice ? "saleNatureInvoice" : "saleNatureSale")->click();
        type("saleAmount", c.typed);
        await(screen->encaisser());
        drainEvents();
        EXPECT_EQ(screen->errorText(), c.error) << c.typed.toStdString();
        EXPECT_EQ(text("saleError"), c.error) << c.typed.toStdString();
        EXPECT_EQ(server.callCount("registerOperation"), 0) << c.typed.toStdString();
    }
    // Read the French way, the advance goes through.
    type("saleAmount", "1 250,5");
    await(screen->encaisser());
    ASSERT_EQ(server.callCount("registerOperation"), 1);
    EXPECT_EQ(server.requests().last().data.toMap().value("paid").toDouble(), 1250.5);
}

// Follows one paid sale from the cart to the request, the ticket and the emptied form. Two units
// at 100 with 16 % added give 232, of which 32 is VAT.
TEST_F(SaleScreenTest, ARecordedSaleCarriesItsLinesRatesAndPayment)
{
    put("automations/invoice", {{"tvaEnabled", true}, {"tvaPercent", 16.0}, {"tvaMode", "global"}});
    product("p1", "Pagne", 100);
    open();
    pick("pagne");
    pick("pagne");
    type("saleClientWhatsapp", "0810 000 001");
    // The client id is the phone in international form: spaces dropped and the leading 0 replaced
    // by 243.
    EXPECT_EQ(screen->idClient(), "243810000001");
    EXPECT_EQ(text("saleVat"), "dont TVA 32 USD");
    EXPECT_EQ(amount(), "232");
    type("saleAmount", "250");
    find<QPushButton>("saleSubmit")->click();
    // The button starts the sale without giving the test a task to await, so the end is recognised
    // by the screen no longer being busy and one ticket printed.
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy() && printed.size() == 1; }));
    drainEvents();

    ASSERT_EQ(server.callCount("registerOperation"), 1);
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("tenantId"), "t1");
    EXPECT_EQ(sent.value("kind"), "sale");
    EXPECT_EQ(sent.value("conversationId"), "243810000001");
    EXPECT_EQ(sent.value("creerFiche"), true);
    // The seller typed 250, but only the 232 due is recorded as paid; the other 18 is change.
    EXPECT_EQ(sent.value("paid").toDouble(), 232);
    EXPECT_EQ(sent.value("due").toDouble(), 232);
    EXPECT_EQ(sent.value("withInvoice"), false);
    EXPECT_TRUE(sent.value("dueDate").isNull());
    const QVariantList payments = sent.value("payments").toList();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].toMap().value("amount").toDouble(), 232);
    const QVariantList lines = sent.value("lines").toList();
    ASSERT_EQ(lines.size(), 1);
    const QVariantMap line = lines[0].toMap();
    EXPECT_EQ(line.value("productId"), "p1");
    EXPECT_EQ(line.value("qte").toDouble(), 2);
    EXPECT_EQ(line.value("pv").toDouble(), 100);
    EXPECT_EQ(line.value("tvaPercent").toDouble(), 16) << "the rate charged, in global mode too";

    EXPECT_EQ(printed[0].id, "op-1");
    // The ticket and the request carry the same iu, so the paper can be matched with the recorded
    // operation.
    EXPECT_EQ(printed[0].iu, sent.value("iu"));
    EXPECT_EQ(snack(), "Vente enregistrée.");
    EXPECT_TRUE(screen->panier().isEmpty());
    EXPECT_EQ(amount(), "");
    EXPECT_EQ(find<QLineEdit>("saleClientWhatsapp")->text(), "");
}

// The seller may be told the sale is kept only once its row is written. The file callback
// therefore notes the snack bar's message after the write and before the screen learns the result.
TEST_F(SaleScreenTest, AnOfflineSaleIsInTheQueueBeforeTheScreenSaysSo)
{
    product("p1", "Pagne", 1500);
    // Declared before the database so that the folder is removed only after the database handle is
    // gone.
    QTemporaryDir dir;
    auto database = db::AppDatabase::open(dir.filePath("zerya.sqlite"));
    await(database->ready());
    sync::SyncCoordinator coordinator(database, cloud.documents());
    coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
    coordinator.start("t1", "u1");
    std::optional<QString> messageAtCommit;
    // The callback refers to locals of this test, which holds because the sale is awaited to its
    // end before they go out of scope.
    open([&](QString kind, QVariantMap request) -> QCoro::Task<bool> {
        const bool ok = co_await coordinator.enqueueArgent(std::move(kind), std::move(request));
        messageAtCommit = snack();
        co_return ok;
    });
    pick("pagne");
    // The queue's own sender finds no server either, so the row stays.
    {
        // This server is destroyed at the end of the block, so the app is left pointing at an
        // address where it no longer answers.
        test::FakeFunctionsServer gone;
        settings::AppSettings unreachable;
        unreachable.functionsHost = gone.url();
        cloud::installCloudApp(cloud.services(), unreachable);
    }
    connectivity->report({network::LinkKind::None});
    ASSERT_TRUE(waitUntil([&] { return !network.online(); }));

    await(screen->encaisser());
    drainEvents();
    ASSERT_TRUE(messageAtCommit.has_value());
    EXPECT_EQ(*messageAtCommit, "") << "nothing said before the row was written";
    EXPECT_EQ(snack(), "Vente enregistrée SUR CET APPAREIL — elle partira toute seule dès le retour du réseau. "
                       "Ne la ressaisissez pas.");
    QList<models::ArgentEnFile> rows;
    Subscription sub = sync::argentEnFile(*database).listen([&](const QList<models::ArgentEnFile>& r) { rows = r; },
                                                            [](std::exception_ptr) {});
    ASSERT_TRUE(waitUntil([&] { return rows.size() == 1; }));
    EXPECT_EQ(rows[0].kind, "register_operation");
    EXPECT_EQ(rows[0].amount, 1500);
    ASSERT_EQ(printed.size(), 1) << "the ticket prints offline";
    // The queued row keeps the key printed on the ticket, which ties the two together before the
    // server has given any id.
    EXPECT_EQ(rows[0].uniqueKey, printed[0].iu);
    EXPECT_EQ(printed[0].id, "");
    EXPECT_EQ(server.callCount("registerOperation"), 0);
    // The listener writes into rows, so it is cancelled before that list is destroyed.
    sub.cancel();
    coordinator.stop();
}

// Closed while its sale is out, the screen is left alone; the ticket of the
// sale taken prints all the same.
TEST_F(SaleScreenTest, ClosedMidCallTheSaleStillPrints)
{
    product("p1", "Pagne", 1500);
    open([this](QString, QVariantMap) -> QCoro::Task<bool> {
        // Destroys the screen from inside the call it is waiting on, so encaisser() resumes with
        // its widget gone. What it still needs for the ticket must not be read from the screen
        // after that.
        delete screen.data();
        co_return true;
    });
    pick("pagne");
    connectivity->report({network::LinkKind::None});
    ASSERT_TRUE(waitUntil([&] { return !network.online(); }));
    bool ended = false;
    // The flag tells when the sale has finished, since the screen can no longer be asked. The task
    // is kept in a local so it lives while the event loop runs.
    QCoro::Task<void> sale = test::awaitToTheEnd(screen->encaisser(), &ended);
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    drainEvents();
    EXPECT_TRUE(screen.isNull());
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].id, "");
    // Looked up from the host because the screen no longer exists; the sale must not announce
    // itself over whatever replaced it.
    EXPECT_EQ(ui::SnackBar::current(&host), nullptr);
}

} // namespace
