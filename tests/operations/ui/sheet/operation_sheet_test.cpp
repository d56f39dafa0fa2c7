/*
 * Tests the operation form from its plain rules up to its launcher. The first tests call the rule
 * functions directly with carts, settings and stock levels. The fixture then puts a real form on a
 * host widget, with a fake functions server and callbacks that record instead of printing,
 * queueing or opening documents. A typical test adjusts the dependencies, opens the form, fills
 * the cart, submits, then compares the server's requests with the message bar and the recorded
 * lists. Those lists are shared by all forms of one test, so loops clear what they count. Two
 * tests go through the launcher, which builds the form from stored documents.
 */
#include "operations/ui/sheet/operation_form.h"

#include "operations/register.h"

#include "operations/ui/sheet/operation_sheet_rules.h"
#include "operations/ui/sheet/product_picker.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using models::CatalogItem;
using models::OperationKind;
using models::StockContext;
using test::FakeFunctionsServer;
using ui::LigneFeuille;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The defaults describe a USD product without a quantity, so a test names only what differs. The
// quantity set here belongs to the item itself and is separate from the levels per product held by
// a StockContext.
CatalogItem sheetItem(const QString& id, const QString& name, double pv, QString devise = QStringLiteral("USD"),
                      QString nature = QStringLiteral("produit"), qint64 qte = 0)
{
    CatalogItem item;
    item.id = id;
    item.name = name;
    item.pv = pv;
    item.devise = std::move(devise);
    item.nature = std::move(nature);
    item.qte = qte;
    return item;
}

// No discount and default invoice settings, so no VAT is added: one unit at 10 USD and two at 5
// CDF give totals of 10 USD and 10 CDF.
models::TotauxParDevise sheetTotals(const QList<LigneFeuille>& cart)
{
    return ui::feuilleTotaux(cart, models::RemiseType::aucune, 0, models::InvoiceSettings{});
}

} // namespace

// Each case breaks at most one rule, so the exact text expected tells which rule answered; no
// value means that the operation may be saved.
TEST(OperationSheetRulesTest, AmountsAndStockAreCheckedInOrder)
{
    const CatalogItem pain = sheetItem("p1", "Pain", 10);
    const CatalogItem tissu = sheetItem("p2", "Tissu", 5, "CDF");
    const CatalogItem pose = sheetItem("s1", "Pose", 20, "USD", "service");
    // The values are, in order: stock tracked, shortage blocking, branch name, level by product
    // id. The second context has both flags on but no branch, which gets a message of its own
    // instead of counting as a level of 0.
    StockContext blocking{true, true, "Centre", {{"p1", 1}}};
    StockContext noBranch{true, true, "", {}};
    const QString shortSale = "Une vente doit être soldée. Il manque %1 — sinon émettez une facture à payer.";
    const QString stockShort = "Stock insuffisant pour « Pain » à Centre : 1 en stock, 2 demandé.";

    struct Case {
        const char* label;
        OperationKind kind;
        QList<LigneFeuille> cart;
        // Keyed by currency, since a surplus in one cannot cover a gap in another. With 10 USD and
        // 4 CDF paid against totals of 10 USD and 10 CDF, the message names the missing 6 CDF.
        QMap<QString, double> paid;
        StockContext stock;
        std::optional<QString> expected;
    };
    // A sale tolerates a gap below one cent: 10 - 9.995 = 0.005 passes, while 10 - 9.99 = 0.01 is
    // refused. A demo needs an amount in just one of its currencies, and an invoice can be saved
    // with nothing paid.
    const Case cases[] = {
        {"empty cart", OperationKind::invoice, {}, {}, {}, QString("Ajoutez au moins un article.")},
        {"sale short by 0.005", OperationKind::sale, {{pain, 1, 10}}, {{"USD", 9.995}}, {}, std::nullopt},
        {"sale short by 0,01", OperationKind::sale, {{pain, 1, 10}}, {{"USD", 9.99}}, {}, shortSale.arg("0,01 USD")},
        {"sale in two currencies names the first short one", OperationKind::sale, {{pain, 1, 10}, {tissu, 2, 5}},
         {{"USD", 10}, {"CDF", 4}}, {}, shortSale.arg("6 CDF")},
        {"overpaid sale", OperationKind::sale, {{pain, 1, 10}}, {{"USD", 50}}, {}, std::nullopt},
        {"demo with nothing", OperationKind::demo, {{pain, 1, 10}}, {}, {}, QString("Indiquez le montant encaissé.")},
        {"demo with one amount", OperationKind::demo, {{pain, 1, 10}, {tissu, 1, 5}}, {{"CDF", 1}}, {}, std::nullopt},
        {"invoice with nothing", OperationKind::invoice, {{pain, 1, 10}}, {}, {}, std::nullopt},
        {"stock short", OperationKind::sale, {{pain, 2, 10}}, {{"USD", 20}}, blocking, stockShort},
        {"missing level counts 0", OperationKind::invoice, {{sheetItem("p9", "Sel", 1), 1, 1}}, {}, blocking,
         QString("Stock insuffisant pour « Sel » à Centre : 0 en stock, 1 demandé.")},
        {"a service is never tested", OperationKind::sale, {{pose, 5, 20}}, {{"USD", 100}}, blocking, std::nullopt},
        {"a demo is never tested", OperationKind::demo, {{pain, 2, 10}}, {{"USD", 1}}, blocking, std::nullopt},
        {"no branch", OperationKind::invoice, {{pain, 1, 10}}, {}, noBranch,
         QString("Gestion de stock : votre compte n'est rattaché à aucune succursale. Votre administrateur doit "
                 "définir votre succursale dans Paramètres → Utilisateurs.")},
        {"stock tracked without blocking", OperationKind::sale, {{pain, 9, 10}}, {{"USD", 90}},
         StockContext{true, false, "Centre", {}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::feuilleValiderMontants(c.kind, c.cart, sheetTotals(c.cart), c.paid, c.stock), c.expected)
            << c.label;

    // Typed amounts, read as in every other field: a comma or a point before
    // the cents, a space between thousands; nothing else is a number.
    EXPECT_EQ(ui::feuilleMontantLu("1500,5"), 1500.5);
    EXPECT_EQ(ui::feuilleMontantLu("1 500"), 1500);
    EXPECT_EQ(ui::feuilleMontantLu("abc"), 0);
    // Three digits after the comma are not cents, so the whole text is refused: the result is 0,
    // neither 2.499 nor 2499.
    EXPECT_EQ(ui::feuilleMontantLu("2,499"), 0);
    EXPECT_EQ(ui::feuilleMontantLu("inf"), 0);
    // This reader gives no value for unreadable text where the amount reader gives 0, so its
    // caller can tell a typing mistake from a real zero. A negative number is refused in the same
    // way.
    EXPECT_EQ(ui::feuilleNombreLu("x"), std::nullopt);
    EXPECT_EQ(ui::feuilleNombreLu("-3"), std::nullopt);

    // Below the tariff: 0.009 of tolerance.
    const QList<LigneFeuille> priced{{pain, 1, 9.995}, {pain, 3, 9.99}};
    // With a tariff of 10, the first line is 0.005 below and passes. The second is 0.01 below per
    // unit, and its three units make a gap of 3 x 0.01 = 0.03. The index reported is the position
    // in the cart, not in the result.
    const QList<ui::EcartTarif> ecarts = ui::feuilleSousTarif(priced);
    ASSERT_EQ(ecarts.size(), 1);
    EXPECT_EQ(ecarts[0].index, 1);
    EXPECT_NEAR(ecarts[0].ecart, 0.03, 1e-9);
}

// One cart is read under three settings. The global mode charges 16 on both lines, even on the
// item with its own 8. The product mode takes the item's 8 and falls back to 16 for the item
// without a rate.
TEST(OperationSheetRulesTest, EveryLineCarriesTheRateCharged)
{
    CatalogItem own = sheetItem("p1", "Pain", 10);
    own.tvaPercent = 8;
    const CatalogItem plain = sheetItem("p2", "Lait", 5);
    models::InvoiceSettings global;
    global.tvaEnabled = true;
    global.tvaPercent = 16;
    // Copied once the global rate is set, so VAT stays enabled and 16 remains available as the
    // fallback.
    models::InvoiceSettings produit = global;
    produit.tvaMode = "produit";
    const models::InvoiceSettings off;
    const QList<LigneFeuille> cart{{own, 1, 10}, {plain, 1, 5}};

    const auto rates = [&](const models::InvoiceSettings& s) {
        QList<std::optional<double>> out;
        for (const models::OperationLine& l : ui::feuilleLignes(cart, s))
            out << l.tvaPercent;
        return out;
    };
    EXPECT_EQ(rates(global), (QList<std::optional<double>>{16.0, 16.0}));
    EXPECT_EQ(rates(produit), (QList<std::optional<double>>{8.0, 16.0}));
    // With VAT off a line carries no rate at all, rather than 0, and the item's own 8 is ignored.
    EXPECT_EQ(rates(off), (QList<std::optional<double>>{std::nullopt, std::nullopt}));
}

// When stock is tracked the figure comes from the branch's levels, not from the item: Coca has a
// quantity of 7 but shows 3,50. Whole levels are written without decimals. Untracked items show
// their own quantity unless it is 0, and a service shows no stock even with a quantity of 9.
TEST(OperationSheetRulesTest, PickerOptionsShowPriceAndStock)
{
    const CatalogItem coca = sheetItem("p1", "Coca", 25, "USD", "produit", 7);
    const CatalogItem vide = sheetItem("p2", "Fanta", 25);
    const CatalogItem pose = sheetItem("s1", "Pose", 25, "USD", "service", 9);
    const StockContext centre{true, false, "Centre", {{"p1", 3.5}, {"p2", 12}}};
    const StockContext noBranch{true, false, "", {{"p1", 3.5}}};
    struct Case {
        const char* label;
        CatalogItem item;
        StockContext stock;
        QString subtitle;
    };
    const Case cases[] = {
        {"tracked, fraction", coca, centre, "25 USD · stock 3,50 (Centre)"},
        {"tracked, whole", vide, centre, "25 USD · stock 12 (Centre)"},
        {"tracked, absent from levels", sheetItem("p3", "Sel", 25), centre, "25 USD · stock 0 (Centre)"},
        {"tracked without branch", coca, noBranch, "25 USD"},
        {"untracked with a quantity", coca, {}, "25 USD · stock 7"},
        {"untracked without quantity", vide, {}, "25 USD"},
        {"service", pose, centre, "25 USD"},
        {"service untracked", pose, {}, "25 USD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::feuilleOptionSubtitle(c.item, c.stock), c.subtitle) << c.label;

    // Forty items against a list limit of 30. The one searched for sits at position 35, so it is
    // found only if the filter runs over the whole catalogue before the limit is applied.
    QList<CatalogItem> catalogue;
    for (int i = 0; i < 40; ++i)
        catalogue << sheetItem(QString::number(i), QStringLiteral("Article %1").arg(i), 1);
    catalogue[35].barcode = "COCA-35";
    EXPECT_EQ(ui::feuilleOptions(catalogue, "").size(), 30);
    // The match is on the barcode, as no name contains the word; it also shows that outer spaces
    // are trimmed and that case is ignored.
    const QList<CatalogItem> found = ui::feuilleOptions(catalogue, "  Coca ");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, "35");
}

namespace {

struct SheetQueued {
    QString kind;
    QVariantMap request;
};

// The recorders are free coroutines that take their arguments by value, because parameters are
// kept in the coroutine frame. Captures of a lambda that is itself a coroutine stay in the lambda
// object and may be gone when it resumes, so the lambdas in deps() merely forward to these
// functions.
QCoro::Task<bool> sheetRecordQueued(std::shared_ptr<QList<SheetQueued>> into, QString kind, QVariantMap request)
{
    into->append({kind, request});
    co_return true;
}

QCoro::Task<void> sheetRecordPrint(std::shared_ptr<QStringList> into, models::FieldOperation op)
{
    into->append(op.invoiceNumber);
    co_return;
}

// The failure flag is read at the time of the call, so a test can switch it between forms. The
// address is returned only for bytes that begin as a PDF; finding it later in the attach request
// therefore also proves that a PDF was produced.
QCoro::Task<QString> sheetUpload(std::shared_ptr<bool> fail, QByteArray bytes, QString)
{
    if (*fail)
        throw std::runtime_error("stockage indisponible");
    co_return bytes.startsWith("%PDF") ? QStringLiteral("https://stockage.test/facture.pdf") : QString();
}

// Answers at once without a dialog, ignoring the widget and the text. No value stands for going
// back to the form, as with the real question.
QCoro::Task<std::optional<bool>> sheetAnswer(std::optional<bool> answer, QWidget*, QString)
{
    co_return answer;
}

QCoro::Task<std::optional<bool>> sheetMobileAnswer(std::optional<bool> answer, QWidget*, models::PaymentMode)
{
    co_return answer;
}

QCoro::Task<void> sheetRecordOpen(std::shared_ptr<QStringList> into, QWidget*, QString path, QString)
{
    into->append(path);
    co_return;
}

// Holds the whole environment of a form for one test. Members are destroyed in reverse order of
// declaration, so the network scope goes before the service it refers to, and that service before
// the connectivity and cloud objects it was built from.
class OperationSheetTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The default replies all succeed, so a test registers a handler only for the function whose
    // behaviour it changes. The cloud app is given the fake server's address before any form can
    // make a call.
    OperationSheetTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        server.on("registerOperation", [](const auto&) { return Reply::ok(QVariantMap{{"id", "op-1"}}); });
        server.on("attachOperationInvoice", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
        server.on("sendOperationReceipt", [](const auto&) { return Reply::ok(QVariantMap{{"channel", "whatsapp"}}); });
    }
    // The form goes first, while the server, network and cloud app it may use are still there;
    // sheets opened by the launcher are closed next, and the cloud app is reset last. Deleting is
    // harmless when a test has already deleted the form, as the tracking pointer is then null.
    ~OperationSheetTest() override
    {
        delete form;
        closeSheets();
        cloud::resetCloudApp();
    }

    // Gives a fresh set of dependencies whose callbacks all write to the fixture's shared records.
    // Tests change the returned copy before passing it to open(), so one case's settings do not
    // carry over to the next.
    ui::OperationFormDeps deps()
    {
        ui::OperationFormDeps d;
        d.tenantId = "t1";
        d.conversation.conversationId = "243810000001";
        d.conversation.phone = "243810000001";
        d.conversation.contactName = "Boulangerie Awa";
        d.catalogue = {sheetItem("p1", "Pain", 10), sheetItem("p2", "Lait", 4), sheetItem("e1", "Beurre", 3, "EUR")};
        d.settings.tvaEnabled = true;
        d.settings.tvaPercent = 16;
        d.user = models::AppUser("u1", "Awa", "awa@exemple.cd", "t1", "tenant_admin");
        d.user->idSuc = "S1";
        d.documents = cloud.documents();
        // Captures a copy of the shared pointer instead of the fixture, so the list lives as long
        // as any callback that still holds it.
        d.file = [q = queued](QString kind, QVariantMap request) {
            return sheetRecordQueued(q, std::move(kind), std::move(request));
        };
        d.host = &host;
        d.imprimerTicket = [p = printed](models::FieldOperation op) { return sheetRecordPrint(p, std::move(op)); };
        d.deposer = [f = uploadFails](QByteArray b, QString n) { return sheetUpload(f, std::move(b), std::move(n)); };
        d.dossierLocal = folder.path() + "/zerya_pj";
        d.ouvrirDocument = [o = opened](QWidget* w, QString p, QString t) {
            return sheetRecordOpen(o, w, std::move(p), std::move(t));
        };
        return d;
    }
    // The fixture tracks a single form. A loop deletes the current one before opening the next,
    // since the pointer is overwritten here and the earlier form would stay alive as a child of
    // the host.
    ui::OperationForm* open(ui::OperationFormDeps d)
    {
        form = new ui::OperationForm(std::move(d), &host);
        QObject::connect(form, &ui::OperationForm::fermer, [this] { ++closed; });
        form->show();
        return form;
    }
    // Changing a line edit from code emits textChanged but not textEdited, which Qt keeps for user
    // input. The signal is therefore emitted by hand, so that the form treats the amount as typed
    // and stops replacing it with the total.
    void setPaid(const QString& devise, const QString& text)
    {
        QLineEdit* field = form->amountField(devise);
        ASSERT_TRUE(field);
        field->setText(text);
        emit field->textEdited(text);
    }
    void toggle(const char* name, bool on) { form->findChild<QAbstractButton*>(name)->setChecked(on); }
    // Waits for the whole save, then checks that the form has left its busy state, whether the
    // operation was saved, queued or refused.
    void submit()
    {
        test::await(form->submit());
        ASSERT_FALSE(form->isBusy());
    }
    // Searches from the newest request back. If the function was never called the map is empty and
    // its values read as null, 0 or an empty string, so tests that expect no call look at
    // callCount() instead.
    QVariantMap lastCall(const QString& function) const
    {
        const QList<FakeFunctionsServer::Request> all = server.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->function == function)
                return it->data.toMap();
        return {};
    }
    // An empty string means that no bar is showing. barKind() has no such answer and needs a bar
    // on the host.
    QString bar() const
    {
        const ui::SnackBar* shown = ui::SnackBar::current(&host);
        return shown ? shown->message() : QString();
    }
    ui::SnackKind barKind() const { return ui::SnackBar::current(&host)->kind(); }
    // The service learns of the change through the connectivity object, so the helper waits until
    // the service itself says it is offline; a submit before that could still take the online
    // path.
    void goOffline()
    {
        connectivity->report({network::LinkKind::None});
        ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    QTemporaryDir folder;
    std::shared_ptr<QList<SheetQueued>> queued = std::make_shared<QList<SheetQueued>>();
    std::shared_ptr<QStringList> printed = std::make_shared<QStringList>();
    std::shared_ptr<QStringList> opened = std::make_shared<QStringList>();
    std::shared_ptr<bool> uploadFails = std::make_shared<bool>(false);
    // Becomes null by itself when the form is deleted, by a test or along with its host.
    QPointer<ui::OperationForm> form;
    // Counts over the whole test and is not reset by open(), so after a loop it tells how many of
    // its forms asked to close.
    int closed = 0;
};

} // namespace

TEST_F(OperationSheetTest, AnOverpaidSaleOwesItsTotalAndEveryLineItsRate)
{
    open(deps());
    // Adding the same item twice raises the quantity of one line. The sale's amount follows: 2 x
    // 10 = 20, plus 16 % VAT, gives 23,20.
    form->addToCart(sheetItem("p1", "Pain", 10));
    form->addToCart(sheetItem("p1", "Pain", 10));
    EXPECT_EQ(form->cart().size(), 1);
    EXPECT_EQ(form->cart()[0].qty, 2);
    EXPECT_EQ(form->amountField("USD")->text(), "23,20") << "prefilled with the total, VAT of 16 % added";

    // A second currency is refused.
    form->addToCart(sheetItem("e1", "Beurre", 3, "EUR"));
    EXPECT_EQ(form->cart().size(), 1);
    EXPECT_TRUE(form->errorMessage().contains("une seule devise")) << form->errorMessage().toStdString();

    // More is handed over than owed, so the request must keep the two apart: 23.2 due and 50 paid,
    // with the payment entry also at 50.
    setPaid("USD", "50,00");
    submit();
    const QVariantMap sent = lastCall("registerOperation");
    EXPECT_EQ(sent.value("kind"), "sale");
    EXPECT_EQ(sent.value("due").toDouble(), 23.2) << "the total, not what was handed over";
    EXPECT_EQ(sent.value("paid").toDouble(), 50) << "what was handed over";
    EXPECT_EQ(sent.value("devise"), "USD");
    const QVariantList lines = sent.value("lines").toList();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toMap().value("tvaPercent").toDouble(), 16) << "the rate charged, in global mode too";
    EXPECT_EQ(lines[0].toMap().value("qte").toInt(), 2);
    EXPECT_EQ(sent.value("payments").toList().value(0).toMap().value("amount").toDouble(), 50);
    EXPECT_TRUE(sent.value("dueDate").isNull()) << "a sale has no due date";
    EXPECT_EQ(closed, 1);
}

// With demo fees enabled the form starts as a demo. Until the user types, the amount follows the
// cart; once 3 is typed, adding an item or changing a price leaves it alone. Changing the kind
// drops the typed amount.
TEST_F(OperationSheetTest, TypedAmountsFollowTheCartUntilTheKindChanges)
{
    ui::OperationFormDeps d = deps();
    d.settings.tvaEnabled = false;
    d.settings.demoFeesEnabled = true;
    open(d);
    EXPECT_EQ(form->kind(), OperationKind::demo);
    auto* button = form->findChild<QPushButton*>("operationSubmit");
    EXPECT_FALSE(button->isEnabled()) << "an empty cart cannot be saved";

    form->addToCart(sheetItem("p1", "Pain", 10));
    EXPECT_EQ(form->amountField("USD")->text(), "10");
    setPaid("USD", "3");
    form->addToCart(sheetItem("p2", "Lait", 4));
    // The first field found belongs to the first line, which is why the checks read cart()[0].
    auto* price = form->findChild<QLineEdit*>("operationLinePrice");
    price->setText("12,5");
    emit price->textEdited("12,5");
    EXPECT_EQ(form->cart()[0].price, 12.5);
    price->setText("douze");
    emit price->textEdited("douze");
    EXPECT_EQ(form->cart()[0].price, 12.5) << "a text that is not a number leaves the price";
    EXPECT_EQ(form->amountField("USD")->text(), "3") << "a typed amount survives cart changes";

    form->setKind(OperationKind::invoice);
    EXPECT_EQ(form->amountField("USD")->text(), "");
    // Back on a sale the amount is computed again from the cart: 12.5 + 4 = 16.5, shown with two
    // decimals, where the whole 10 above had none.
    form->setKind(OperationKind::sale);
    EXPECT_EQ(form->amountField("USD")->text(), "16,50");

    toggle("operationSendWhatsapp", false);
    EXPECT_EQ(button->text(), "Émettre la facture (PDF)");
    // isHidden() tells whether the label itself was hidden, whatever the state of its parents, so
    // the check does not depend on the window being on screen.
    EXPECT_FALSE(form->findChild<QLabel*>("operationNothingSent")->isHidden());

    // The higher index goes first so that the other line keeps index 0. Once both are gone no
    // total is left in USD, and the field is removed rather than emptied.
    form->removeLine(1);
    form->removeLine(0);
    EXPECT_EQ(form->amountField("USD"), nullptr) << "the last line of a currency takes its field away";
}

// The tariff is 10 and the price typed is 8. Going back makes no call and keeps the 8. A discount
// saves a sale at 8. A debt saves an invoice at the tariff, with 10 due and 8 paid, so 2 remain
// owed.
TEST_F(OperationSheetTest, BelowTariffAnswersDecideKindAndPrices)
{
    struct Case {
        const char* label;
        std::optional<bool> answer;
        int calls;
        QString kind;
        double pv;
    };
    const Case cases[] = {
        {"Corriger le prix", std::nullopt, 0, "", 0},
        {"Remise accordée", false, 1, "sale", 8},
        {"Le client doit", true, 1, "invoice", 10},
    };
    for (const Case& c : cases) {
        server.clear();
        ui::OperationFormDeps d = deps();
        d.settings.tvaEnabled = false;
        d.demanderEcart = [a = c.answer](QWidget* w, QString t) { return sheetAnswer(a, w, std::move(t)); };
        open(d);
        form->addToCart(sheetItem("p1", "Pain", 10));
        auto* price = form->findChild<QLineEdit*>("operationLinePrice");
        // No amount is typed, so the paid field follows the new price down to 8. That is where the
        // 8 expected as paid comes from in both saved cases.
        price->setText("8");
        emit price->textEdited("8");
        submit();
        EXPECT_EQ(server.callCount("registerOperation"), c.calls) << c.label;
        if (c.calls) {
            const QVariantMap sent = lastCall("registerOperation");
            EXPECT_EQ(sent.value("kind"), c.kind) << c.label;
            EXPECT_EQ(sent.value("lines").toList().value(0).toMap().value("pv").toDouble(), c.pv) << c.label;
            EXPECT_EQ(sent.value("due").toDouble(), c.pv) << c.label;
            EXPECT_EQ(sent.value("paid").toDouble(), 8) << c.label;
        } else {
            EXPECT_EQ(form->cart()[0].price, 8) << "the form is left as it was";
        }
        delete form;
    }
}

TEST_F(OperationSheetTest, BlockedStockAndShortSalesStopBeforeAnyCall)
{
    ui::OperationFormDeps d = deps();
    d.stock = StockContext{true, true, "Centre", {{"p1", 1}}};
    open(d);
    form->picker()->search("pai");
    ASSERT_EQ(form->picker()->list()->count(), 1);
    EXPECT_EQ(form->picker()->list()->item(0)->text(), "Pain\n10 USD · stock 1 (Centre)");
    // Choosing an item writes its name into the search field, so the search is repeated before the
    // second choice. The two choices make a quantity of 2 against a level of 1.
    form->picker()->choose(0);
    form->picker()->search("pai");
    form->picker()->choose(0);
    EXPECT_EQ(form->picker()->field()->text(), "Pain");
    submit();
    EXPECT_EQ(form->errorMessage(), "Stock insuffisant pour « Pain » à Centre : 1 en stock, 2 demandé.");
    EXPECT_EQ(form->findChild<QLabel*>("operationError")->text(), form->errorMessage());

    // Back to one unit, the stock suffices and the amount rule answers instead: 10 plus 16 % is
    // 11.60, less the 11 typed leaves 0,60. The call count at the end covers both refusals.
    form->findChild<QPushButton*>("operationLineMinus")->click();
    setPaid("USD", "11");
    submit();
    EXPECT_EQ(form->errorMessage(), "Une vente doit être soldée. Il manque 0,60 USD — sinon émettez une facture à payer.");
    EXPECT_EQ(server.callCount("registerOperation"), 0);
}

// The network is down before the form opens, so the operation goes straight to the queue callback
// without trying the server. The amount due still includes VAT: 4 x 1.16 = 4.64.
TEST_F(OperationSheetTest, OutcomeAQueuedOfflineTellsTheUserAndPrintsWhenAsked)
{
    goOffline();
    for (const bool ticket : {false, true}) {
        // Both lists are shared by the two rounds, so they are cleared for the counts to concern
        // this form alone.
        queued->clear();
        printed->clear();
        open(deps());
        form->setKind(OperationKind::invoice);
        form->addToCart(sheetItem("p2", "Lait", 4));
        EXPECT_EQ(form->amountField("USD")->text(), "") << "an invoice's amount starts empty";
        toggle("operationPrintTicket", ticket);
        submit();
        ASSERT_EQ(queued->size(), 1);
        EXPECT_EQ(queued->at(0).kind, "register_operation");
        EXPECT_EQ(queued->at(0).request.value("due").toDouble(), 4.64);
        EXPECT_EQ(server.callCount("registerOperation"), 0);
        EXPECT_EQ(printed->size(), ticket ? 1 : 0);
        const QString expected = "Facture émise SANS RÉSEAU — elle partira toute seule dès le retour de la connexion. "
                                 "Le reçu au client suivra.";
        EXPECT_EQ(bar(), ticket ? expected : expected + " Imprimez le ticket en attendant.");
        EXPECT_EQ(barKind(), ui::SnackKind::Partial);
        auto* action = ui::SnackBar::current(&host)->findChild<QPushButton*>("operationPrintAction");
        EXPECT_EQ(action != nullptr, !ticket) << "the bar offers to print only when nothing was printed";
        if (action) {
            // Printing from the bar is asynchronous, hence the wait. The ticket must bear the
            // number already queued, because a new one would not match the invoice the server
            // receives later.
            action->click();
            EXPECT_TRUE(test::waitUntil([this] { return printed->size() == 1; }));
            EXPECT_EQ(printed->value(0), queued->at(0).request.value("invoiceNumber").toString());
        }
        delete form;
    }
    EXPECT_EQ(closed, 2);
}

// Sets up a call that the server accepts but answers only once the device is offline. The
// operation counts as saved, yet attaching the invoice and printing the ticket are skipped
// although the ticket was asked for.
TEST_F(OperationSheetTest, OutcomeBRegisteredAsTheNetworkWentDown)
{
    auto release = std::make_shared<std::promise<void>>();
    // A shared future can be copied along with the handler that captures it, which a plain future
    // cannot. If an assertion leaves the test early, destroying the promise also ends the
    // handler's wait.
    std::shared_future<void> released = release->get_future().share();
    server.on("registerOperation", [released](const auto&) {
        released.wait();
        return Reply::ok(QVariantMap{{"id", "op-9"}});
    });
    open(deps());
    form->addToCart(sheetItem("p2", "Lait", 4));
    toggle("operationPrintTicket", true);
    QCoro::Task<void> saving = form->submit();
    // The order matters: the request must have reached the server before the network drops, and
    // the reply is released only afterwards. Going offline sooner could send the operation to the
    // queue instead.
    ASSERT_TRUE(test::waitUntil([this] { return server.callCount("registerOperation") == 1; }));
    goOffline();
    release->set_value();
    test::await(std::move(saving));
    EXPECT_EQ(bar(), "Opération enregistrée SUR CET APPAREIL. Le reçu partira au client dès le retour du réseau.");
    EXPECT_EQ(barKind(), ui::SnackKind::Partial);
    EXPECT_EQ(server.callCount("attachOperationInvoice"), 0);
    EXPECT_TRUE(printed->isEmpty());
    EXPECT_EQ(closed, 1);
}

namespace {

// The device's queue as the sheet sees it before a call: what was written,
// with the number of calls the server had then, and what was struck or left.
struct SheetAvantAppel {
    struct Ecrit {
        QString kind;
        QVariantMap request;
        int callsThen = 0;
    };
    QList<Ecrit> ecrits;
    QStringList rayes;
    QStringList laches;
};

// Notes how many calls the server had at the time of writing; 0 proves that the row came before
// the request. The id follows the list's size after the append, so the first row is row-1.
QCoro::Task<std::optional<QString>> sheetEcrire(std::shared_ptr<SheetAvantAppel> into, const FakeFunctionsServer* server,
                                                QString kind, QVariantMap request)
{
    into->ecrits.append({kind, request, server->callCount("registerOperation")});
    co_return QStringLiteral("row-%1").arg(into->ecrits.size());
}

QCoro::Task<void> sheetRayer(std::shared_ptr<SheetAvantAppel> into, QString localId)
{
    into->rayes.append(localId);
    co_return;
}

// The server is held by plain pointer because the fixture owns it and deletes the form first.
// Writing and striking are coroutines, while letting a row go is an ordinary call.
data::FileAvantAppel sheetAvantAppel(const std::shared_ptr<SheetAvantAppel>& into, const FakeFunctionsServer* server)
{
    data::FileAvantAppel file;
    file.ecrire = [into, server](QString kind, QVariantMap request) {
        return sheetEcrire(into, server, std::move(kind), std::move(request));
    };
    file.rayer = [into](QString localId) { return sheetRayer(into, std::move(localId)); };
    file.lacher = [into](QString localId) { into->laches.append(localId); };
    return file;
}

} // namespace

TEST_F(OperationSheetTest, ASaleIsOnTheDeviceBeforeItsCallAndStruckOnceAnswered)
{
    // Answered: written first, with the key the server then receives, and struck.
    auto avant = std::make_shared<SheetAvantAppel>();
    ui::OperationFormDeps d = deps();
    d.avantAppel = sheetAvantAppel(avant, &server);
    open(d);
    form->addToCart(sheetItem("p2", "Lait", 4));
    submit();
    ASSERT_EQ(avant->ecrits.size(), 1);
    EXPECT_EQ(avant->ecrits[0].kind, "register_operation");
    EXPECT_EQ(avant->ecrits[0].callsThen, 0);
    EXPECT_FALSE(avant->ecrits[0].request.value("iu").toString().isEmpty());
    // The same key in the row and in the request lets the two be recognised as one operation if
    // the row is ever sent as well.
    EXPECT_EQ(avant->ecrits[0].request.value("iu"), lastCall("registerOperation").value("iu"));
    EXPECT_EQ(avant->rayes, QStringList{"row-1"});
    EXPECT_TRUE(avant->laches.isEmpty());
    EXPECT_TRUE(queued->isEmpty());
    delete form;

    // The call lost to the network: the written row is left to the queue's
    // sender, never written a second time.
    avant = std::make_shared<SheetAvantAppel>();
    server.on("registerOperation",
              [](const auto&) { return Reply::error("UNAVAILABLE", "service indisponible", 503); });
    d = deps();
    d.avantAppel = sheetAvantAppel(avant, &server);
    open(d);
    form->addToCart(sheetItem("p2", "Lait", 4));
    submit();
    ASSERT_EQ(avant->ecrits.size(), 1);
    EXPECT_EQ(avant->laches, QStringList{"row-1"});
    EXPECT_TRUE(avant->rayes.isEmpty());
    // The ordinary queue callback stays unused: the row written before the call already holds the
    // operation, and queueing it again would make two entries for one sale.
    EXPECT_TRUE(queued->isEmpty());
}

// Attaching the invoice and sending a bare receipt exclude each other: one attach call suffices
// when the upload works, and the receipt is sent separately only when it fails. With sending
// switched off neither call is made, and the PDF is kept on the device.
TEST_F(OperationSheetTest, OutcomeCSendsTheInvoiceOrKeepsItOnTheDevice)
{
    struct Case {
        const char* label;
        bool whatsapp, a4, uploadFails;
        QString channel;
        int attached, receipts;
        bool localFile;
        QString bar;
        ui::SnackKind kind;
    };
    const Case cases[] = {
        {"sent", true, false, false, "auto", 1, 0, false, "Vente enregistrée, reçu et facture envoyés ✅",
         ui::SnackKind::Success},
        {"sent and opened here", true, true, false, "auto", 1, 0, true, "Vente enregistrée, reçu et facture envoyés ✅",
         ui::SnackKind::Success},
        {"nothing to send", false, false, false, "email", 0, 0, true, "Facture %1 émise — rien n'a été envoyé au client.",
         ui::SnackKind::Success},
        {"upload failed", true, false, true, "auto", 0, 1, false,
         "Vente enregistrée — reçu envoyé, mais la facture n'a pas pu être jointe. Renvoyez-la depuis Encaissements.",
         ui::SnackKind::Partial},
    };
    for (const Case& c : cases) {
        server.clear();
        opened->clear();
        *uploadFails = c.uploadFails;
        // Removes the files of the previous case so that they cannot satisfy this one. The form
        // creates the folder again when it has a PDF to keep.
        QDir(folder.path() + "/zerya_pj").removeRecursively();
        open(deps());
        form->addToCart(sheetItem("p2", "Lait", 4));
        toggle("operationSendWhatsapp", c.whatsapp);
        toggle("operationPrintA4", c.a4);
        submit();
        const QVariantMap sent = lastCall("registerOperation");
        const QString number = sent.value("invoiceNumber").toString();
        EXPECT_EQ(sent.value("receiptChannel"), c.channel) << c.label;
        EXPECT_EQ(server.callCount("attachOperationInvoice"), c.attached) << c.label;
        if (c.attached) {
            EXPECT_EQ(lastCall("attachOperationInvoice").value("invoiceUrl"), "https://stockage.test/facture.pdf");
        }
        EXPECT_EQ(server.callCount("sendOperationReceipt"), c.receipts) << c.label;
        if (c.receipts) {
            EXPECT_EQ(lastCall("sendOperationReceipt").value("channel"), "auto") << c.label;
        }
        const QString path = folder.path() + "/zerya_pj/" + number + ".pdf";
        EXPECT_EQ(QFile::exists(path), c.localFile) << c.label;
        // A kept file is not always opened: the case with nothing to send leaves a PDF in the
        // folder but opens none, as only the A4 option does that.
        EXPECT_EQ(*opened, c.a4 ? QStringList{path} : QStringList{}) << c.label;
        // The number is filled in only where the text has a place for it, since Qt warns when
        // arg() finds no marker.
        EXPECT_EQ(bar(), c.bar.contains("%1") ? c.bar.arg(number) : c.bar) << c.label;
        EXPECT_EQ(barKind(), c.kind) << c.label;
        delete form;
    }
    EXPECT_EQ(closed, 4);
}

TEST_F(OperationSheetTest, TheLauncherRefusesAnEmptyCatalogueAndFindsTheBranchByTheConversationsCity)
{
    models::Conversation conversation;
    conversation.conversationId = "243810000001";
    conversation.city = "Centre";
    const models::AppUser user("u1", "Awa", "awa@exemple.cd", "t1", "tenant_admin"); // no branch of its own

    // Nothing is stored yet, so the launcher shows its message and the task ends without a sheet
    // to close.
    test::await(ui::OperationSheet::show(&host, conversation, "t1", user, {}, {}, cloud.documents()));
    EXPECT_EQ(bar(), "Aucun produit au catalogue. Un administrateur doit d'abord en ajouter dans Paramètres → "
                     "Produits & services.");

    const auto put = [this](const QString& path, const QVariantMap& data) {
        test::await(cloud.documents()->doc(path).set(data));
    };
    put("tenants/t1/catalog/p1", {{"name", "Coca"}, {"pv", 25}, {"devise", "USD"}, {"nature", "produit"}, {"active", true}});
    put("tenants/t1/automations/stock", {{"enabled", true}});
    // A city with an empty name is stored beside the right one. The user has no branch, so the
    // conversation's city, Centre, must lead to c1, whose level of 3.5 then appears in the picker.
    put("tenants/t1/cities/c0", {{"name", ""}});
    put("tenants/t1/cities/c1", {{"name", "Centre"}});
    put("tenants/t1/stockLevels/l1", {{"cityId", "c1"}, {"productId", "p1"}, {"qte", 3.5}});

    QCoro::Task<void> showing = ui::OperationSheet::show(&host, conversation, "t1", user, {}, {}, cloud.documents());
    ui::OperationForm* opened = openedSheet<ui::OperationForm>();
    ASSERT_TRUE(opened);
    opened->picker()->search("coca");
    ASSERT_EQ(opened->picker()->list()->count(), 1);
    EXPECT_EQ(opened->picker()->list()->item(0)->text(), "Coca\n25 USD · stock 3,50 (Centre)");
    EXPECT_EQ(opened->kind(), OperationKind::sale);
    // The task is held while its form is in use; the sheet is closed first so that the wait for
    // the task can end.
    closeSheets();
    test::await(std::move(showing));
}

TEST_F(OperationSheetTest, MobileMoneyAlreadyPaidSavesAtOnceWithTheChosenMode)
{
    // The first round goes back and must neither call the server nor close the form. The second
    // says the money is already received, so the sale is saved at once. A count of 1 at the end
    // also shows that the first form never asked to close.
    for (const std::optional<bool> answer : {std::optional<bool>(), std::optional<bool>(false)}) {
        server.clear();
        ui::OperationFormDeps d = deps();
        d.commentEncaisser = [answer](QWidget* w, models::PaymentMode m) { return sheetMobileAnswer(answer, w, m); };
        open(d);
        form->addToCart(sheetItem("p2", "Lait", 4));
        form->findChild<QPushButton*>("operationMode3")->click();
        submit();
        EXPECT_EQ(server.callCount("registerOperation"), answer ? 1 : 0);
        if (answer) {
            EXPECT_EQ(lastCall("registerOperation").value("paymentMode").toInt(), 3);
            EXPECT_EQ(closed, 1);
        }
        delete form;
    }
}

// Opens the sheet as other screens do, by its registered name and with identifiers alone. The
// client name can therefore come only from the stored conversation.
TEST_F(OperationSheetTest, OpenedByNameForTheStoredConversation)
{
    registerOperations();
    const auto put = [this](const QString& path, const QVariantMap& data) {
        test::await(cloud.documents()->doc(path).set(data));
    };
    put("tenants/t1/catalog/p1", {{"name", "Coca"}, {"pv", 25}, {"active", true}});
    put("tenants/t1/conversations/243810000001", {{"contactName", "Awa"}, {"phone", "243810000001"}});
    state::AuthController::Deps authDeps;
    authDeps.auth = cloud.auth();
    authDeps.documents = cloud.documents();
    auto documents = cloud.documents();
    authDeps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
    state::AuthController auth(authDeps);
    // The sheet takes its user from the controller, which loads it asynchronously, so the test
    // waits for it before opening.
    ASSERT_TRUE(test::waitUntil([&] { return auth.user().has_value(); }));

    ui::ScreenArgs args;
    args.context.auth = &auth;
    args.params = {{"conversationId", "243810000001"}, {"tenantId", "t1"}};
    const ui::SheetOpener opener = ui::sheetOpener(QStringLiteral("OperationSheet"));
    ASSERT_TRUE(opener);
    QCoro::Task<QVariant> running = opener(&host, args);
    ui::OperationForm* shown = openedSheet<ui::OperationForm>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->findChild<QLabel*>("operationClient")->text(), "Awa");
    closeSheets();
    test::await(std::move(running));

    // A path-like identifier never reaches the store.
    args.params.insert("conversationId", "a/b");
    test::await(opener(&host, args));
    // Lets the first sheet's deferred deletion finish, so the search through the windows cannot
    // meet its form. The host is left out because it is the test's own window.
    test::drainEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top != &host && top->isVisible() && top->findChild<ui::OperationForm*>());
}
