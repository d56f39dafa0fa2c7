/*
 * Runs the debtor screen's printing, invoice hand-over and debt cancelling against a cloud fixture
 * and a fake functions server. The fixture installs both before a screen is opened, and passes the
 * screen lambdas for printing, delivery and the reason prompt that write what they receive into
 * its own fields. A test then awaits one action and reads those fields, the server's calls or the
 * snack bar on the host. The last test stands apart and checks that registration makes the screens
 * known by name.
 */
#include "debts/register.h"
#include "debts/ui/debtor_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;

namespace {

// Only the role varies. The right to manage debts is set for both roles used here, so no test
// covers a user without it.
models::AppUser debtorActionsUser(const QString& role)
{
    models::AppUser user;
    user.uid = "u1";
    user.tenantId = "t1";
    user.role = role;
    user.canManageDebts = true;
    return user;
}

class DebtorActionsTest : public ::testing::Test, protected test::SheetHost {
protected:
    DebtorActionsTest()
    {
        // Signing in and pointing the settings at the fake server come before the install, which
        // receives both.
        cloud.signInAs("tenant_admin");
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~DebtorActionsTest() override
    {
        // Sheets close while the cloud app is still installed, so nothing they do on closing meets
        // a cloud that has been reset.
        closeSheets();
        cloud::resetCloudApp();
    }

    // Returns a screen whose lambdas capture this fixture. The tests delete it themselves at their
    // end, while the fields those lambdas write to still exist.
    ui::DebtorScreen* open(const QString& role)
    {
        ui::DebtorScreen::Deps deps;
        // Two invoices of 10 and 5 USD make up the 15 USD due. The second has the id "gone", for
        // which no test stores an operation, so handing it over has to fail.
        deps.debtor = models::Debtor::fromMap(
            {{"conversationId", "24381"},
             {"entreprise", "Étoile & Fils"},
             {"factures", QVariantList{QVariantMap{{"id", "op1"}, {"invoiceNumber", "FA-1"},
                                                   {"reste", QVariantMap{{"USD", 10}}}},
                                       QVariantMap{{"id", "gone"}, {"reste", QVariantMap{{"USD", 5}}}}}},
             {"reste", QVariantMap{{"USD", 15}}}});
        deps.user = debtorActionsUser(role);
        deps.lireReglages = [](QString) -> QCoro::Task<models::InvoiceSettings> {
            models::InvoiceSettings settings;
            settings.companyName = "Kin Market";
            co_return settings;
        };
        deps.imprimer = [this](QByteArray pdf, QString job) -> QCoro::Task<bool> {
            printed.append({pdf, job});
            co_return true;
        };
        deps.remettre = [this](QWidget*, models::FieldOperation operation, QString tenantId) -> QCoro::Task<void> {
            // Joins number and tenant, so one comparison such as "FA-1@t1" proves both were passed
            // on.
            delivered.append(operation.invoiceNumber + "@" + tenantId);
            co_return;
        };
        // Stands for a prompt that is always confirmed: it keeps the question asked, fills in the
        // reason and returns true. A blank reason therefore reaches the screen, which has to turn
        // it down itself.
        deps.demanderMotif = [this](QWidget*, QString texte, QString* motif) -> QCoro::Task<bool> {
            asked = texte;
            *motif = reason;
            co_return true;
        };
        return new ui::DebtorScreen(deps, &host);
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QList<QPair<QByteArray, QString>> printed;
    QStringList delivered;
    QString asked;
    QString reason;
};

} // namespace

TEST_F(DebtorActionsTest, PrintsBothStatementsUnderTheDebtorsFileName)
{
    ui::DebtorScreen* screen = open("agent");
    await(screen->imprimer("a4"));
    await(screen->imprimer("thermique"));
    ASSERT_EQ(printed.size(), 2);
    for (const auto& [pdf, job] : printed) {
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        // Every character outside plain letters and digits becomes one underscore: É gives the
        // first, and the space, ampersand and space before Fils give three.
        EXPECT_EQ(job, "situation-_toile___Fils.pdf");
    }
    EXPECT_FALSE(screen->busy());
    delete screen;
}

TEST_F(DebtorActionsTest, ResendsAStoredInvoiceAndReportsAMissingOne)
{
    // Stored under the id of the first invoice and the user's tenant, the path from which the
    // screen reads the operation back.
    await(cloud.documents()->doc("tenants/t1/operations/op1").set(
        QVariantMap{{"invoiceNumber", "FA-1"}, {"conversationId", "24381"}}, true));
    ui::DebtorScreen* screen = open("agent");
    await(screen->remettreFacture(screen->debtor().factures[0]));
    EXPECT_EQ(delivered, QStringList{"FA-1@t1"});
    await(screen->remettreFacture(screen->debtor().factures[1]));
    // Still the one delivery from before: the failed lookup stopped ahead of the hand-over.
    EXPECT_EQ(delivered.size(), 1);
    ASSERT_NE(ui::SnackBar::current(&host), nullptr);
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), "Exception: Facture introuvable.");
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    delete screen;
}

// Two attempts on one screen: a blank reason must leave it usable for the second, which goes
// through.
TEST_F(DebtorActionsTest, GivingUpNeedsAWrittenReason)
{
    server.on("cancelClientDebt", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{{"factures", 2}}); });
    ui::DebtorScreen* screen = open("tenant_admin");
    // Not empty but only spaces, so a plain test for an empty string would accept it.
    reason = "   ";
    await(screen->annuler());
    EXPECT_EQ(server.callCount("cancelClientDebt"), 0);
    EXPECT_TRUE(ui::SnackBar::current(&host)->message().startsWith("Le motif est obligatoire"));
    // The question was put before the reason was judged, and it names the total of 15 USD rather
    // than one invoice's rest.
    EXPECT_TRUE(asked.startsWith("15 USD ne seront plus réclamés à Étoile & Fils."));
    EXPECT_FALSE(screen->resultat().has_value());

    reason = " Client injoignable ";
    await(screen->annuler());
    ASSERT_EQ(server.callCount("cancelClientDebt"), 1);
    // The spaces around the reason are gone by the time it is sent.
    EXPECT_EQ(server.requests().last().data.toMap().value("motif"), "Client injoignable");
    EXPECT_EQ(screen->resultat(), std::optional<bool>(true));
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), "2 facture(s) sorties des relances.");
    delete screen;
}

TEST(DebtsRegistration, TheShellOpensTheDebtScreensByName)
{
    // Runs without the fixture, so registering must not need an installed cloud app.
    registerDebts();
    EXPECT_TRUE(ui::hasScreen("DebtsScreen"));
    EXPECT_TRUE(ui::hasScreen("DebtorScreen"));
}
