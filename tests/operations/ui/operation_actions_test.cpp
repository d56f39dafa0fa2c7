/*
 * Tests the actions offered on a recorded operation: first the texts and menus computed from its
 * fields, then the dialogs that delete, deliver, move, cash, validate or withdraw it. An action
 * test starts the coroutine, finds the dialog by object name, clicks, and only then awaits the
 * task, because the task cannot end while its dialog waits for an answer. The outcome is read from
 * the requests kept by the fake server, the documents in the store, the snack bar and the busy
 * changes logged by the fixture. The payment form is also tested alone, without a server.
 */
#include "operations/ui/operation_actions.h"

#include "base/errors.h"
#include "operations/data/operation_repository.h"
#include "operations/register.h"
#include "operations/services/mobile_payment_service.h"
#include "operations/ui/collections_actions/operation_texts.h"
#include "operations/ui/collections_actions/operation_validation.h"
#include "operations/ui/collections_actions/payment_collection.h"
#include "operations/ui/payments/mobile_payment_screen.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

using namespace zerya;
using models::FieldOperation;
using models::OperationKind;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;
using Quick = ui::OperationQuickAction::Kind;

namespace {

// The nature defaults to "produit"; passing "service" gives a line that is left out of deliveries.
// The name is read as UTF-8 so that accents survive, as in "Câble".
models::OperationLine opActLine(const char* name, qint64 qte, double pv, const char* nature = "produit")
{
    models::OperationLine line;
    line.name = QString::fromUtf8(name);
    line.qte = qte;
    line.pv = pv;
    line.nature = QString::fromLatin1(nature);
    return line;
}

// The single line holds two pumps at half the amount due, so that the line and the total agree:
// opActInvoice(150, 50) gives 2 × 75 = 150, with 100 still to pay. Delivery, CRM and cash fields
// keep their defaults, and tests set the ones they depend on.
FieldOperation opActInvoice(double due, double paid)
{
    FieldOperation op;
    op.id = QStringLiteral("op-1");
    op.kind = OperationKind::invoice;
    op.invoiceNumber = QStringLiteral("F100");
    op.iu = QStringLiteral("IU1");
    op.devise = QStringLiteral("USD");
    op.lines = {opActLine("Pompe", 2, due / 2)};
    op.due = due;
    op.paid = paid;
    op.userName = QStringLiteral("Awa");
    op.contactName = QStringLiteral("Kito");
    op.city = QStringLiteral("Goma");
    op.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 5));
    return op;
}

models::AppUser opActUser(const char* role)
{
    return models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@x.cd"),
                           QStringLiteral("t1"), QString::fromLatin1(role));
}

// The widget named so, once shown in any window.
template<class T>
T* opActOver(const QString& name)
{
    T* found = nullptr;
    // A dialog may appear only after the event loop has turned, so the windows are searched again
    // until one matches. The result stays null if the wait ends first.
    test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            // findChildren looks below a widget and not at the widget itself, so a window that
            // carries the name is tested separately.
            if (auto* self = qobject_cast<T*>(top); self && top->objectName() == name)
                found = self;
            // A closed dialog may linger, hidden, until it is deleted.
            for (T* child : top->findChildren<T*>(name))
                if (!found && child->isVisible())
                    found = child;
            if (found)
                return true;
        }
        return false;
    });
    return found;
}

// For buttons that share one object name, such as the branch choices, where only the text tells
// them apart. The comparison is exact, spaces included: " Goma " is not found as "Goma". If
// several visible buttons match, the last one is returned.
QPushButton* opActButton(const QString& name, const QString& text)
{
    QPushButton* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (QPushButton* b : top->findChildren<QPushButton*>(name))
                    if (b->text() == text && b->isVisible())
                        found = b;
        return found != nullptr;
    });
    return found;
}

// What the slow queue observed, shared between the test and the coroutine through a shared_ptr so
// that either may finish first.
struct OpActSeen {
    QString kind;
    QVariantMap request;
    bool snackBeforeCommit = false;
};

// A device queue that takes a moment to commit, as a database write does.
QCoro::Task<bool> opActSlowEnqueue(std::shared_ptr<OpActSeen> seen, QPointer<QWidget> host, QString kind,
                                   QVariantMap request)
{
    // The timer lives in the coroutine frame and so survives the suspension. The 200 ms leave a
    // real gap in which a success message shown too early would be on screen.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(200);
    co_await timer;
    // Must be read before the co_return: until then the caller has not been told that the request
    // is queued, so a snack bar found here was shown too soon. The QPointer turns null if the host
    // is destroyed during the delay.
    seen->snackBeforeCommit = host && ui::SnackBar::current(host) != nullptr;
    seen->kind = kind;
    seen->request = request;
    co_return true;
}

} // namespace

// --- What a row offers -----------------------------------------------------------------

TEST(OperationRowTexts, QuickActionIsTheFirstMatchingCase)
{
    // One invoice with 60 left and one fully paid. The others are copies with a field or two
    // changed, so that a row of the table shows the effect of that change.
    FieldOperation owed = opActInvoice(100, 40);
    FieldOperation settled = opActInvoice(100, 100);
    FieldOperation imported = settled;
    imported.crmSynced = true;
    // Also marked as synced, so the source has to be looked at before the sync flag: the same
    // administrator gets annulerEnvoi on a plain synced operation but an unpressable
    // historiqueDosra here.
    imported.source = QStringLiteral("import_dosra");
    FieldOperation synced = settled;
    synced.crmSynced = true;
    FieldOperation cashNamed = settled;
    cashNamed.cashEnteredAt = QDateTime::currentDateTime();
    cashNamed.cashEnteredByName = QStringLiteral("Nadia");
    FieldOperation cashAnonymous = cashNamed;
    // The date is kept and only the name goes. The operation still counts as entered in cash, and
    // the hint must drop "par" along with the name.
    cashAnonymous.cashEnteredByName.clear();
    // Synced and still owed: the remaining debt comes first, so even an administrator is offered
    // encaisser and not annulerEnvoi.
    FieldOperation owedSynced = owed;
    owedSynced.crmSynced = true;

    const struct {
        const char* name;
        FieldOperation op;
        bool admin;
        Quick kind;
        bool pressable;
        QString hint;
    } cases[] = {
        {"owed invoice", owedSynced, true, Quick::encaisser, true, "Encaisser"},
        {"imported, admin", imported, true, Quick::historiqueDosra, false, "Reprise de l'historique Dosra — définitive"},
        {"synced, admin", synced, true, Quick::annulerEnvoi, true, "Envoyé à Dosra — annuler l'envoi"},
        {"synced, agent", synced, false, Quick::envoyeDosra, false, "Envoyé à Dosra"},
        {"settled, not in cash", settled, false, Quick::valider, true, "Valider et envoyer à Dosra"},
        {"in cash, named", cashNamed, false, Quick::valider, true, "Entrée en caisse par Nadia — envoyer à Dosra"},
        {"in cash, no name", cashAnonymous, true, Quick::valider, true, "Entrée en caisse — envoyer à Dosra"},
    };
    for (const auto& c : cases) {
        const ui::OperationQuickAction action = ui::quickActionOf(c.op, c.admin);
        EXPECT_EQ(action.kind, c.kind) << c.name;
        EXPECT_EQ(action.pressable, c.pressable) << c.name;
        EXPECT_EQ(action.hint, c.hint) << c.name;
        // The label is empty exactly when the action cannot be pressed; such a row still explains
        // itself through its hint.
        EXPECT_EQ(action.label.isEmpty(), !c.pressable) << c.name;
    }
}

TEST(OperationRowTexts, MenuEntriesFollowDeliveryRightsAndSource)
{
    FieldOperation awaiting = opActInvoice(100, 100);
    awaiting.delivered = false;
    FieldOperation services = awaiting;
    // Only a service line, hence nothing to hand over: "livrer" disappears although delivered is
    // false.
    services.lines = {opActLine("Installation", 1, 100, "service")};
    FieldOperation importedAwaiting = awaiting;
    // The import source removes "supprimer" even for an administrator, while "livrer" stays
    // because goods are still awaited.
    importedAwaiting.source = QStringLiteral("import_dosra");
    const FieldOperation delivered = opActInvoice(100, 100); // a missing field counts as delivered

    // The lists are compared as a whole, so the order of the entries counts too: "livrer" first,
    // then these two, then "supprimer".
    const QStringList common{"remettre", "ecrire"};
    EXPECT_EQ(ui::encaissements::entreesMenu(awaiting, true), QStringList{"livrer"} + common + QStringList{"supprimer"});
    EXPECT_EQ(ui::encaissements::entreesMenu(awaiting, false), QStringList{"livrer"} + common);
    EXPECT_EQ(ui::encaissements::entreesMenu(services, true), common + QStringList{"supprimer"});
    EXPECT_EQ(ui::encaissements::entreesMenu(importedAwaiting, true), QStringList{"livrer"} + common);
    EXPECT_EQ(ui::encaissements::entreesMenu(delivered, false), common);
}

TEST(OperationRowTexts, DetailBreaksDownOnlyCurrenciesWithDiscountOrVat)
{
    FieldOperation op = opActInvoice(150, 50);
    op.remiseType = models::RemiseType::pourcentage;
    op.remiseValeur = 10;
    // One currency per case: USD has a discount and no VAT, CDF has neither, EUR has VAT and no
    // discount. These totals deliberately differ from the line, 100 USD against 2 × 75 = 150,
    // which shows that the breakdown is read from totalsDetail and not recomputed from the lines.
    op.totalsDetail.insert(QStringLiteral("USD"), models::TotauxDevise{100, 10, 90, 0, 90});
    op.totalsDetail.insert(QStringLiteral("CDF"), models::TotauxDevise{5000, 0, 5000, 0, 5000});
    op.totalsDetail.insert(QStringLiteral("EUR"), models::TotauxDevise{20, 0, 20, 3.2, 23.2});
    op.dueDate = QDateTime(QDate(2026, 4, 1), QTime(12, 0));

    QStringList labels;
    QStringList shown;
    // Label and value are joined so that one contains() checks that the right amount stands beside
    // the right label.
    for (const auto& line : ui::encaissements::lignesDetail(op)) {
        labels << line.libelle;
        shown << line.libelle + QStringLiteral("=") + line.valeur;
    }
    EXPECT_EQ(labels.first(), "Facture à payer");
    EXPECT_EQ(labels.at(1), "N° F100 · IU1");
    EXPECT_TRUE(shown.contains("Pompe × 2=150 USD"));
    EXPECT_TRUE(shown.contains("Sous-total USD=100 USD"));
    EXPECT_TRUE(shown.contains("Remise 10 %=-10 USD"));
    EXPECT_TRUE(shown.contains("Total USD=90 USD"));
    // Without VAT there is no net line and the sum is called "Total"; with VAT, as for EUR, it
    // becomes "Total TTC" and 20 + 3,20 = 23,20.
    EXPECT_FALSE(labels.contains("Hors taxes USD"));
    EXPECT_TRUE(shown.contains("Hors taxes EUR=20 EUR"));
    EXPECT_TRUE(shown.contains("TVA EUR=3,20 EUR"));
    EXPECT_TRUE(shown.contains("Total TTC EUR=23,20 EUR"));
    EXPECT_FALSE(labels.contains("Sous-total CDF")) << "neither discount nor VAT";
    EXPECT_FALSE(labels.contains("Total CDF"));
    // 150 due less 50 paid. Both figures come from the operation itself, not from the per-currency
    // totals above.
    EXPECT_TRUE(shown.contains("Reste à payer=100 USD"));
    EXPECT_TRUE(shown.contains("Prix total=150 USD"));
    EXPECT_TRUE(shown.contains("Client=—"));
    EXPECT_TRUE(shown.contains("Succursale=Goma"));

    // A sale paid in full shows neither the price nor a remainder, and an empty city is put into
    // words instead of leaving a blank value.
    FieldOperation sale = opActInvoice(10, 10);
    sale.kind = OperationKind::sale;
    sale.city.clear();
    QStringList saleShown;
    for (const auto& line : ui::encaissements::lignesDetail(sale))
        saleShown << line.libelle + QStringLiteral("=") + line.valeur;
    EXPECT_FALSE(saleShown.join('|').contains("Prix total"));
    EXPECT_FALSE(saleShown.join('|').contains("Reste à payer"));
    EXPECT_TRUE(saleShown.contains("Succursale=Non affectée"));
}

TEST(OperationRowTexts, DeliveryAndDeletionQuestions)
{
    FieldOperation op = opActInvoice(100, 12.5);
    // The service "Pose" must be absent from the delivery question, which lists only what leaves
    // the stock: two pumps and three pipes.
    op.lines << opActLine("Pose", 1, 0, "service") << opActLine("Tuyau", 3, 1);
    op.city.clear();
    EXPECT_EQ(ui::encaissements::texteLivraison(op),
              "Pompe × 2\nTuyau × 3\n\nLe stock de la ville sera décompté maintenant. À ne confirmer que si le "
              "client est bien reparti avec.");
    op.crmSynced = true;
    // The amount quoted is what was paid, 12.5 written as "12,50", and not the 100 due. With
    // crmSynced set, the question must also announce the cancellation at the CRM.
    EXPECT_EQ(ui::encaissements::texteSuppression(op),
              "Supprimer facture à payer de 12,50 USD (F100) encaissé par Awa ?\n\nLa vente sera annulée au CRM et le "
              "stock rendu. Le client garde le reçu déjà reçu sur WhatsApp — pensez à le prévenir.");
}

// --- Actions against the functions host and the store -------------------------------------

class OperationActionsTest : public ::testing::Test {
protected:
    // Points the application at the fake server. The app has to be installed before context()
    // builds its CallableClient, which is given no host of its own.
    void SetUp() override
    {
        // The store session is an administrator's in all the tests of this fixture. The role under
        // test is the one passed to context(), so a refusal seen with "agent" comes from the
        // actions and not from the session.
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        // These three answer with an empty success by default; registerPayment and
        // syncOperationToCrm are set by the tests that use them, as their replies matter.
        for (const char* name : {"deleteOperation", "markOperationDelivered", "unsyncOperationFromCrm"})
            server.on(name, [](const auto&) { return Reply::ok(QVariantMap{}); });
    }
    void TearDown() override
    {
        // Open sheets are closed while the cloud app is still installed, since they may depend on
        // it.
        sheets.closeSheets();
        cloud::resetCloudApp();
    }

    // Builds what an action needs for a given role. The optional queue receives payments that
    // cannot reach the server. A new context means a new repository, so administrator rights
    // gained in one action do not carry over to the next.
    ui::OperationActionsContext context(const char* role, data::MiseEnFileArgent file = {})
    {
        ui::OperationActionsContext c;
        // setAdministrateur is not called here. A repository starts without these rights, so a
        // tenant_admin's deletion succeeds only if the action raises them from the context.
        c.repository = std::make_shared<data::OperationRepository>(QStringLiteral("t1"), cloud.documents(),
                                                                   data::CallableClient(), std::move(file));
        c.seesAll = QString::fromLatin1(role) == "tenant_admin";
        // Keeps the order of the changes; a finished action must leave exactly {true, false},
        // otherwise the page would stay busy.
        c.setBusy = [this](bool on) { busyChanges << on; };
        const models::AppUser user = opActUser(role);
        c.user = [user] { return std::optional(user); };
        c.documents = cloud.documents();
        return c;
    }

    // The message shown, which is then dismissed so that the next one is read afresh.
    QString snack()
    {
        test::waitUntil([&] { return ui::SnackBar::current(&sheets.host) != nullptr; });
        ui::SnackBar* bar = ui::SnackBar::current(&sheets.host);
        // An empty string makes the comparison in the test fail with a readable message when no
        // snack bar came.
        if (!bar)
            return QString();
        const QString message = bar->message();
        bar->dismiss();
        // Without this wait, the next call could find the old bar still up and return its message
        // again.
        test::waitUntil([&] { return ui::SnackBar::current(&sheets.host) == nullptr; });
        return message;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::SheetHost sheets;
    QList<bool> busyChanges;
};

TEST_F(OperationActionsTest, RepositoryRefusesAdministratorCallsFromOthers)
{
    data::OperationRepository repo(QStringLiteral("t1"), cloud.documents());
    // The lambdas only create the tasks. An exception thrown inside a coroutine is rethrown when
    // the task is awaited, so await() has to stand inside the try below.
    const std::function<QCoro::Task<void>()> calls[] = {
        [&] { return repo.deleteOperation(QStringLiteral("op-1")); },
        [&] { return repo.updateCity(QStringLiteral("op-1"), QStringLiteral("Goma")); },
        [&] { return repo.unsyncFromCrm(QStringLiteral("op-1")); },
    };
    for (const auto& call : calls) {
        try {
            await(call());
            ADD_FAILURE() << "not refused";
        } catch (const UserFacingError& e) {
            EXPECT_EQ(e.message(), "Action réservée aux administrateurs.");
        }
    }
    // The refusal must come before any effect: no function was called, and updateCity did not
    // create the document it would have written.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(await(cloud.documents()->doc("tenants/t1/operations/op-1").get()).exists);

    repo.setAdministrateur(true);
    // With the right granted the write goes through, and the branch name is trimmed: "  Goma " is
    // stored as "Goma".
    await(repo.updateCity(QStringLiteral("op-1"), QStringLiteral("  Goma ")));
    EXPECT_EQ(await(cloud.documents()->doc("tenants/t1/operations/op-1").get()).get("city"), "Goma");
}

TEST_F(OperationActionsTest, DeleteAsksThenCallsOnlyForAnAdministrator)
{
    FieldOperation op = opActInvoice(100, 100);
    auto task = ui::confirmDelete(&sheets.host, op, context("tenant_admin"));
    opActOver<QPushButton>("operationDeleteConfirm")->click();
    await(std::move(task));
    EXPECT_EQ(server.callCount("deleteOperation"), 1);
    // The whole map is compared, so an extra key in the request would fail as well as a wrong one.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"operationId", "op-1"}}));
    EXPECT_EQ(snack(), "Encaissement F100 supprimé.");
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));

    // Someone else reaching the action is stopped before the server.
    auto refused = ui::confirmDelete(&sheets.host, op, context("agent"));
    opActOver<QPushButton>("operationDeleteConfirm")->click();
    await(std::move(refused));
    // The agent did get the question and confirmed it; the count staying at 1 shows that the
    // refusal falls between the click and the call.
    EXPECT_EQ(server.callCount("deleteOperation"), 1);
    EXPECT_EQ(snack(), "Action réservée aux administrateurs.");
}

TEST_F(OperationActionsTest, DeliverCallsTheServerOnceConfirmed)
{
    FieldOperation op = opActInvoice(100, 100);
    op.delivered = false;
    auto cancelled = ui::deliver(&sheets.host, op, context("agent"));
    opActOver<QPushButton>("operationDeliverCancel")->click();
    // A cancelled dialog still ends the task normally, without an exception and without a call.
    await(std::move(cancelled));
    EXPECT_EQ(server.callCount("markOperationDelivered"), 0);

    auto task = ui::deliver(&sheets.host, op, context("agent"));
    opActOver<QPushButton>("operationDeliverConfirm")->click();
    await(std::move(task));
    EXPECT_EQ(server.callCount("markOperationDelivered"), 1);
    EXPECT_EQ(snack(), "Marchandise remise — stock décompté (F100).");

    // Replaces the successful reply for the rest of the test. The text sent by the server is
    // expected in the snack bar as it is, not behind a general failure message.
    server.on("markOperationDelivered",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Stock insuffisant.", 400); });
    auto failing = ui::deliver(&sheets.host, op, context("agent"));
    opActOver<QPushButton>("operationDeliverConfirm")->click();
    await(std::move(failing));
    EXPECT_EQ(snack(), "Stock insuffisant.");
}

TEST_F(OperationActionsTest, ChangeOfBranchWritesOnlyADifferentBranch)
{
    const auto docs = cloud.documents();
    // The name is stored with spaces around it, while the operation says "Goma": the two must be
    // treated as the same branch.
    await(docs->doc("tenants/t1/cities/goma").set(QVariantMap{{"name", " Goma "}}));
    await(docs->doc("tenants/t1/cities/uvira").set(QVariantMap{{"name", "Uvira"}}));
    await(docs->doc("tenants/t1/operations/op-1").set(QVariantMap{{"city", "Goma"}}));
    const FieldOperation op = opActInvoice(100, 100);

    auto same = ui::changerSuccursale(&sheets.host, op, context("tenant_admin"));
    opActButton("operationBranchChoice", " Goma ")->click();
    await(std::move(same));
    EXPECT_EQ(await(docs->doc("tenants/t1/operations/op-1").get()).get("city"), "Goma");
    // Looked at directly, because snack() would wait for a message that must not come. Choosing
    // the current branch ends silently.
    EXPECT_EQ(ui::SnackBar::current(&sheets.host), nullptr);

    auto other = ui::changerSuccursale(&sheets.host, op, context("tenant_admin"));
    opActButton("operationBranchChoice", "Uvira")->click();
    await(std::move(other));
    EXPECT_EQ(await(docs->doc("tenants/t1/operations/op-1").get()).get("city"), "Uvira");
    EXPECT_EQ(snack(), "Encaissement rattaché à « Uvira ».");
}

// --- Payment collection --------------------------------------------------------------------

TEST(PaymentFormTest, CurrenciesAmountsAndNotice)
{
    test::SheetHost sheets;
    FieldOperation op = opActInvoice(100, 0);
    op.lines = {opActLine("Pompe", 1, 100)};
    // A line may carry its own currency, here CDF, while the pump falls back on the operation's
    // USD. The form therefore offers two currencies, each with its own remainder: 100 USD and 5
    // 000 CDF.
    models::OperationLine cdf = opActLine("Câble", 1, 5000);
    cdf.devise = QStringLiteral("CDF");
    op.lines << cdf;
    ui::encaissements::PaymentForm form(op, &sheets.host);
    auto* amount = form.findChild<QLineEdit*>("paymentFormAmount");
    auto* submit = form.findChild<QPushButton*>("paymentFormSubmit");
    ASSERT_EQ(form.findChildren<QPushButton*>("paymentFormCurrency").size(), 2);
    EXPECT_EQ(form.devise(), "USD");
    // The field is prefilled with what is left in the current currency, and choosing the other
    // currency replaces it.
    EXPECT_EQ(amount->text(), "100");
    EXPECT_TRUE(form.solde());
    EXPECT_EQ(form.mode().code, 1);
    EXPECT_EQ(form.mode().label, "Cash");

    form.findChildren<QPushButton*>("paymentFormCurrency").at(1)->click();
    EXPECT_EQ(form.devise(), "CDF");
    EXPECT_EQ(amount->text(), "5 000");

    // The comma is read as a decimal separator: 5 000 − 12,50 leaves 4 987,50.
    amount->setText("12,5");
    EXPECT_DOUBLE_EQ(form.valeur(), 12.5);
    EXPECT_EQ(form.avis(), "Après ce versement, il restera 4 987,50 CDF à percevoir.");
    // An empty field counts as zero: the remainder is shown untouched and nothing can be
    // submitted.
    amount->setText("");
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(form.avis(), "Après ce versement, il restera 5 000 CDF à percevoir.");
    // More than the remainder may be typed: 5 000 is booked and 6 000 − 5 000 = 1 000 goes back to
    // the client.
    amount->setText("6000");
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(form.avis(), "✅ Ce versement solde la facture. Le contact passera en « Client ». 5 000 CDF imputés, à "
                           "rendre au client : 1 000 CDF.");

    // What cannot be an amount is never cashed, and the notice says why.
    for (const char* hostile : {"inf", "-inf", "nan", "1e308", "-5", "0x10", "1.000", "3,141592653589793"}) {
        // Several of these, such as "inf", "nan" and "1e308", are accepted by an ordinary
        // conversion to double, so the form needs stricter rules. The value must fall back to 0,
        // so that no later computation sees the bad figure.
        amount->setText(QString::fromUtf8(hostile));
        EXPECT_FALSE(submit->isEnabled()) << hostile;
        EXPECT_EQ(form.valeur(), 0) << hostile;
        EXPECT_FALSE(form.avis().startsWith(QStringLiteral("✅"))) << hostile;
    }
    amount->setText("inf");
    EXPECT_EQ(form.avis(), "Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
}

TEST_F(OperationActionsTest, PaymentIsSentOnlineAndReportsTheSettlement)
{
    // The "soldée" message depends on this flag in the reply.
    server.on("registerPayment", [](const auto&) { return Reply::ok(QVariantMap{{"settled", true}}); });
    auto task = ui::encaissements::collect(&sheets.host, opActInvoice(100, 40), context("agent"));
    auto* amount = opActOver<QLineEdit>("paymentFormAmount");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), "60");
    amount->setText("60");
    opActOver<QPushButton>("paymentFormSubmit")->click();
    await(std::move(task));
    ASSERT_EQ(server.callCount("registerPayment"), 1);
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("amount").toDouble(), 60);
    EXPECT_EQ(sent.value("devise"), "USD");
    EXPECT_EQ(sent.value("mode"), 1);
    EXPECT_EQ(sent.value("modeLabel"), "Cash");
    EXPECT_EQ(snack(), "Facture F100 soldée ✅");
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
}

TEST(PaymentFormTest, MoreThanTheRemainderIsCappedAndTheChangeShown)
{
    test::SheetHost sheets;
    // 9.05 has no exact binary form, so 10 − 9.05 is not quite 0.95. The comparisons below
    // tolerate only a few units in the last place, hence the need for rounding to cents.
    ui::encaissements::PaymentForm form(opActInvoice(10, 9.05), &sheets.host);
    auto* amount = form.findChild<QLineEdit*>("paymentFormAmount");
    // The booked part is the smaller of the typed amount and the remainder: 5 gives 0.95 booked
    // and 4.05 returned, 0,95 settles exactly, and 0.5 leaves 0.45. Both the comma and the dot are
    // accepted.
    const struct {
        const char* typed;
        double impute;
        double rendu;
        const char* notice;
    } cases[] = {
        {"5", 0.95, 4.05,
         "✅ Ce versement solde la facture. Le contact passera en « Client ». 0,95 USD imputés, à rendre au client : "
         "4,05 USD."},
        {"0,95", 0.95, 0, "✅ Ce versement solde la facture. Le contact passera en « Client »."},
        {"0.5", 0.5, 0, "Après ce versement, il restera 0,45 USD à percevoir."},
    };
    for (const auto& c : cases) {
        amount->setText(QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(form.impute(), c.impute) << c.typed;
        EXPECT_DOUBLE_EQ(form.aRendre(), c.rendu) << c.typed;
        EXPECT_EQ(form.avis(), QString::fromUtf8(c.notice)) << c.typed;
    }
    // Mobile money debits the client's phone: only what is due is asked.
    amount->setText("5");
    form.choisirMode(models::PaymentMode::byCode(3));
    EXPECT_EQ(form.avis(), "✅ Ce versement solde la facture. Le contact passera en « Client ». Seuls 0,95 USD "
                           "seront demandés au client.");
    // Back to cash, so that the picture shows the notice about the change.
    form.choisirMode(models::PaymentMode::byCode(1));
    test::shootWidget(&form, QStringLiteral("payment-form-change"));
}

TEST_F(OperationActionsTest, OverpaymentRecordsWhatIsDueAndTellsTheChange)
{
    server.on("registerPayment", [](const auto&) { return Reply::ok(QVariantMap{{"settled", true}}); });
    auto task = ui::encaissements::collect(&sheets.host, opActInvoice(10, 9.05), context("agent"));
    auto* amount = opActOver<QLineEdit>("paymentFormAmount");
    ASSERT_NE(amount, nullptr);
    amount->setText("5");
    opActOver<QPushButton>("paymentFormSubmit")->click();
    await(std::move(task));
    ASSERT_EQ(server.callCount("registerPayment"), 1);
    // The server gets the 0.95 due and not the 5 handed over; the difference appears only in the
    // message to the user.
    EXPECT_DOUBLE_EQ(server.requests().last().data.toMap().value("amount").toDouble(), 0.95);
    EXPECT_EQ(snack(), "Facture F100 soldée ✅ À rendre : 4,05 USD.");
}

TEST_F(OperationActionsTest, OfflinePaymentIsInTheQueueBeforeItIsReportedRecorded)
{
    {
        // Only its address is wanted. The server is destroyed at the end of this block, so nothing
        // answers there any more and the call fails as it would offline. Installing the app again
        // replaces the host chosen in SetUp.
        FakeFunctionsServer gone;
        settings::AppSettings settings;
        settings.functionsHost = gone.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    auto seen = std::make_shared<OpActSeen>();
    QWidget* host = &sheets.host;
    data::MiseEnFileArgent slowQueue = [seen, host](QString kind, QVariantMap request) {
        // This lambda is not itself a coroutine: it copies its captures into the arguments of one,
        // so the pending task does not depend on the lambda staying alive.
        return opActSlowEnqueue(seen, host, std::move(kind), std::move(request));
    };
    auto task = ui::encaissements::collect(&sheets.host, opActInvoice(100, 40), context("agent", slowQueue));
    opActOver<QPushButton>("paymentFormSubmit")->click();
    await(std::move(task));
    EXPECT_EQ(snack(), "Versement enregistré, reçu envoyé ✅");
    // The point of the test: the success message has to wait for the commit, or a payment could be
    // reported and then lost.
    EXPECT_FALSE(seen->snackBeforeCommit);
    EXPECT_EQ(seen->kind, "register_payment");
    // 36 characters is the length of a UUID written without braces. The identifier is already in
    // the queued request.
    EXPECT_EQ(seen->request.value("payId").toString().size(), 36);
    EXPECT_EQ(seen->request.value("amount").toDouble(), 60);
}

// --- Validation ----------------------------------------------------------------------------

TEST_F(OperationActionsTest, ValidationSendsTheDrawerAndReadsTheReplyStrictly)
{
    const FieldOperation op = opActInvoice(100, 100);
    // The expected cashCity follows from the role and the branches: none for an agent, the only
    // branch for an administrator who has one, and the operation's own "Goma" when several are
    // listed, although "Bukavu" comes first. An absent "crm" key gives the same message as false,
    // and an empty reply confirms nothing.
    const struct {
        const char* name;
        const char* role;
        QStringList drawers;
        QVariantMap reply;
        QVariant cashCity; // invalid: absent
        QString message;
    } cases[] = {
        {"agent", "agent", {"Bukavu", "Goma"}, {{"cash", true}, {"crm", true}}, {},
         "Opération F100 validée en Cash et envoyée à Dosra ✅"},
        {"admin, one branch", "tenant_admin", {"Uvira"}, {{"cash", true}, {"crm", false}}, "Uvira",
         "Opération F100 validée en Cash — entrée en caisse ✅ (aucun compte Dosra : rien n'y a été envoyé)"},
        {"admin, own branch listed", "tenant_admin", {"Bukavu", "Goma"}, {{"cash", true}}, "Goma",
         "Opération F100 validée en Cash — entrée en caisse ✅ (aucun compte Dosra : rien n'y a été envoyé)"},
        {"empty reply", "agent", {}, {}, {},
         "Opération F100 : le serveur n'a confirmé ni l'entrée en caisse ni l'envoi à Dosra."},
    };
    for (const auto& c : cases) {
        server.on("syncOperationToCrm", [reply = c.reply](const auto&) { return Reply::ok(reply); });
        ui::OperationActionsContext ctx = context(c.role);
        ctx.allCityNames = [drawers = c.drawers] { return drawers; };
        auto task = ui::encaissements::push(&sheets.host, op, ctx);
        QPushButton* cash = nullptr;
        // opActOver returns the first visible mode button, so the wait goes on until that button
        // is the one with code 1, Cash.
        test::waitUntil([&] {
            auto* mode = opActOver<QPushButton>("validationMode");
            if (mode && mode->property("code").toInt() == 1)
                cash = mode;
            return cash != nullptr;
        });
        ASSERT_NE(cash, nullptr) << c.name;
        EXPECT_EQ(opActOver<QWidget>("validationSheet")->findChild<QWidget*>("validationDrawer") != nullptr,
                  QString::fromLatin1(c.role) == "tenant_admin" && c.drawers.size() >= 2)
            << c.name << ": an agent never chooses the drawer";
        // A label built from two parts must drop the dash when its second part is empty.
        for (QLabel* label : opActOver<QWidget>("validationSheet")->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().endsWith(QStringLiteral(" — "))) << c.name << ": " << label->text().toStdString();
        // Choosing the mode is the confirmation: no other button is pressed before the request
        // leaves.
        cash->click();
        await(std::move(task));
        const QVariantMap sent = server.requests().last().data.toMap();
        // value() yields an invalid QVariant for an absent key, which equals the empty one in the
        // table, so the agent rows check that no drawer was sent.
        EXPECT_EQ(sent.value("cashCity"), c.cashCity) << c.name;
        EXPECT_FALSE(sent.contains("allowPartial")) << c.name;
        EXPECT_EQ(sent.value("paymentMode"), 1) << c.name;
        EXPECT_EQ(snack(), c.message) << c.name;
    }
}

TEST_F(OperationActionsTest, CancellingASendingIsAnAdministratorsAct)
{
    FieldOperation op = opActInvoice(100, 100);
    op.crmSynced = true;
    auto task = ui::encaissements::unsync(&sheets.host, op, context("tenant_admin"));
    opActOver<QPushButton>("confirmYes")->click();
    await(std::move(task));
    EXPECT_EQ(server.callCount("unsyncOperationFromCrm"), 1);
    EXPECT_EQ(snack(), "Envoi de F100 annulé — l'opération est de nouveau à valider.");

    auto refused = ui::encaissements::unsync(&sheets.host, op, context("agent"));
    opActOver<QPushButton>("confirmYes")->click();
    await(std::move(refused));
    // As with deletion, the agent is asked and confirms, yet no second call reaches the server.
    EXPECT_EQ(server.callCount("unsyncOperationFromCrm"), 1);
    EXPECT_EQ(snack(), "Action réservée aux administrateurs.");
}

TEST_F(OperationActionsTest, MobileMoneyRecordsNothingUntilTheOperatorConfirms)
{
    // The payment page is opened by name, so the module's screens must be registered first.
    registerOperations();
    // The branch needs its gateway identifier, and the user below is attached to this branch
    // through cityId.
    await(cloud.documents()->doc("tenants/t1/cities/goma").set(QVariantMap{{"name", "Goma"}, {"idSuc", "S-12"}}));
    ui::OperationActionsContext ctx = context("agent");
    models::AppUser user = opActUser("agent");
    user.cityId = QStringLiteral("goma");
    ctx.user = [user] { return std::optional(user); };

    auto task = ui::encaissements::collect(&sheets.host, opActInvoice(100, 40), ctx);
    QPushButton* mobile = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // Several mode chips exist; the last visible one that the service counts as mobile is
        // taken, so the test does not depend on a particular operator.
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QPushButton* chip : top->findChildren<QPushButton*>("paymentFormMode"))
                if (chip->isVisible() && services::MobilePaymentService::estMobile(chip->property("code").toInt()))
                    mobile = chip;
        return mobile != nullptr;
    }));
    mobile->click();
    opActOver<QPushButton>("paymentFormSubmit")->click();

    ui::MobilePaymentScreen* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<ui::MobilePaymentScreen*>(w); p && p->isVisible())
                page = p;
        return page != nullptr;
    }));
    EXPECT_EQ(page->devise(), "USD");
    // The page is closed before a payment was started. It must end the collection as not
    // completed: nothing is registered, and the user is told so.
    page->window()->close();
    await(std::move(task));
    EXPECT_EQ(server.callCount("registerPayment"), 0);
    EXPECT_EQ(snack(), "Paiement non abouti : rien n'a été imputé sur F100.");
}
