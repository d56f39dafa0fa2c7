/*
 * Drives DebtorController against a cloud fixture and a fake functions server, and judges it by
 * its signals, its busy() flag and the requests that reach the server. Every test gets its
 * controller from make(), which also hooks up the spies and hands over two lambdas that read
 * settings and print. Those lambdas look at the fixture's fields when they are called, so a test
 * chooses success or failure by setting a field. Tests of the functions host install a handler
 * first, await the controller's coroutine, then check the figures, the messages and the order of
 * busy steps.
 */
#include "debts/state/debtor_controller.h"

#include "base/completion.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace zerya;
using state::DebtorController;
using test::await;
using test::FakeFunctionsServer;

namespace {

// canManageDebts is true whatever the role, so when an agent is refused something here, the role
// is the reason and not that right.
models::AppUser debtorControllerUser(const QString& role, const QString& tenantId = "t1")
{
    models::AppUser user;
    user.uid = "u1";
    user.tenantId = tenantId;
    user.role = role;
    user.canManageDebts = true;
    return user;
}

// One entry of the listDebts answer, under the same conversationId as the debtor built in make().
// It holds a single invoice carrying the whole amount, so a reading that replaces the debtor shows
// twice: the total changes and the invoice count drops from 2 to 1.
QVariantMap debtorOwing(double reste)
{
    return {{"conversationId", "24381"},
            {"entreprise", "Étoile & Fils"},
            {"factures", QVariantList{QVariantMap{{"id", "op1"}, {"invoiceNumber", "FA-1"},
                                                  {"reste", QVariantMap{{"USD", reste}}}}}},
            {"reste", QVariantMap{{"USD", reste}}}};
}

// A debtor of 15 $ over two invoices (op1 stored, "gone" not), on a
// workspace whose functions host is the fake server.
class DebtorControllerTest : public ::testing::Test {
protected:
    DebtorControllerTest()
    {
        cloud.signInAs("tenant_admin");
        settings::AppSettings settings;
        // The fake server's address must be in the settings before they are handed to
        // installCloudApp below.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~DebtorControllerTest() override
    {
        // The controller holds lambdas that capture this fixture, so it goes first, while the
        // fields they use still exist and the cloud app is still installed.
        delete controller;
        cloud::resetCloudApp();
    }

    // Replaces the current controller, so a test can call it several times. The spies and
    // busySteps start afresh with each one; readFor, printed and the two failure texts carry over
    // from the previous controller.
    DebtorController* make(std::optional<models::AppUser> user)
    {
        delete controller;
        DebtorController::Services services;
        services.lireReglages = [this](QString tenantId) -> QCoro::Task<models::InvoiceSettings> {
            // Noted before the possible throw, so a reading that fails still leaves its tenant in
            // readFor.
            readFor << tenantId;
            if (settingsFailure)
                throw std::runtime_error(settingsFailure);
            models::InvoiceSettings settings;
            settings.companyName = "Kin Market";
            co_return settings;
        };
        services.imprimer = [this](QByteArray pdf, QString job) -> QCoro::Task<bool> {
            // Thrown before the append, so a refused print leaves nothing in printed.
            if (printFailure)
                throw std::runtime_error(printFailure);
            printed.append({pdf, job});
            co_return true;
        };
        // The invoices add up to the total: 10 for op1 and 5 for "gone" make 15.
        models::Debtor debtor = models::Debtor::fromMap(
            {{"conversationId", "24381"},
             {"entreprise", "Étoile & Fils"},
             {"factures", QVariantList{QVariantMap{{"id", "op1"}, {"invoiceNumber", "FA-1"},
                                                   {"reste", QVariantMap{{"USD", 10}}}},
                                       QVariantMap{{"id", "gone"}, {"reste", QVariantMap{{"USD", 5}}}}}},
             {"reste", QVariantMap{{"USD", 15}}}});
        controller = new DebtorController(debtor, std::move(user), data::CallableClient(), services);
        // The old spies watched the controller deleted above; new ones are needed to count this
        // one's signals from zero.
        failed = std::make_unique<QSignalSpy>(controller, &DebtorController::failed);
        finished = std::make_unique<QSignalSpy>(controller, &DebtorController::finished);
        busySteps.clear();
        // Records busy() at the moment of each changed signal, so one complete action reads {true,
        // false}. With the controller as context object, the connection ends when it is deleted.
        QObject::connect(controller, &DebtorController::changed, controller,
                         [this] { busySteps << controller->busy(); });
        return controller;
    }
    // The first argument of each failed signal, in the order they were emitted since the last
    // make().
    QStringList failures() const
    {
        QStringList out;
        for (const QList<QVariant>& args : *failed)
            out << args.at(0).toString();
        return out;
    }
    void serve(const QVariantList& clients)
    {
        // The list is captured by value because the handler runs later, once serve() has returned.
        // A later on() for the same name takes over from this one, which lets a test change the
        // answer between two calls.
        server.on("listDebts", [clients](const auto&) {
            return FakeFunctionsServer::Reply::ok(QVariantMap{{"clients", clients}});
        });
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // Owned by the fixture: make() and the destructor delete it, so a test must not.
    DebtorController* controller = nullptr;
    std::unique_ptr<QSignalSpy> failed;
    std::unique_ptr<QSignalSpy> finished;
    QList<bool> busySteps;
    QStringList readFor;
    // Null means success; otherwise the text becomes the message of the exception thrown by the
    // matching lambda.
    const char* settingsFailure = nullptr;
    const char* printFailure = nullptr;
    QList<QPair<QByteArray, QString>> printed;
};

TEST_F(DebtorControllerTest, AReadingShowsTheNewFiguresKeepsThemOnAFailureAndEndsWhenNothingIsOwed)
{
    make(debtorControllerUser("agent"));
    serve({debtorOwing(4)});
    await(controller->recharger());
    EXPECT_EQ(server.requests().last().data.toMap().value("conversationId").toString(), "24381");
    EXPECT_EQ(controller->debtor().reste.value("USD"), 4);
    // The reading replaces the invoices too: the debtor began with two, the answer lists one.
    EXPECT_EQ(controller->debtor().factures.size(), 1);
    EXPECT_EQ(busySteps, (QList<bool>{true, false}));
    EXPECT_FALSE(controller->modifie()) << "reading records nothing";

    // From here the functions host refuses, so the 4 USD just read must outlive the next reading.
    server.on("listDebts", [](const auto&) {
        return FakeFunctionsServer::Reply::error("UNAVAILABLE", "Serveur occupé.", 503);
    });
    await(controller->recharger());
    EXPECT_EQ(controller->debtor().reste.value("USD"), 4);
    EXPECT_TRUE(failed->isEmpty()) << "a failed reading keeps the figures, silently";
    EXPECT_TRUE(finished->isEmpty());
    EXPECT_FALSE(controller->busy());

    // An answer without this debtor means nothing is owed any more. encaisse() then sets modifie()
    // and emits finished once, which neither earlier reading did.
    serve({});
    await(controller->encaisse());
    EXPECT_TRUE(controller->modifie());
    EXPECT_EQ(finished->count(), 1);
    EXPECT_FALSE(controller->busy());
}

TEST_F(DebtorControllerTest, StatementsArePrintedUnderTheDebtorsNameAndTheirFailuresTold)
{
    struct Case {
        const char* name;
        const char* settingsFailure;
        const char* printFailure;
        QString told; // empty: printed
    };
    // Each row breaks one stage at most: none, the settings reading, or the printing. Both
    // failures are told with the same prefix followed by the exception's own text.
    const QList<Case> cases{
        {"printed", nullptr, nullptr, ""},
        {"no settings", "réglages illisibles", nullptr, "Impression impossible : réglages illisibles"},
        {"printer", nullptr, "imprimante absente", "Impression impossible : imprimante absente"},
    };
    for (const Case& c : cases) {
        settingsFailure = c.settingsFailure;
        printFailure = c.printFailure;
        // make() does not empty this list, so without the clear the sheets of one case would count
        // in the next.
        printed.clear();
        make(debtorControllerUser("agent"));
        await(controller->imprimer("thermique"));
        await(controller->imprimer("a4"));
        if (c.told.isEmpty()) {
            // Fatal on purpose: the next line indexes both entries.
            ASSERT_EQ(printed.size(), 2) << c.name;
            EXPECT_NE(printed[0].first, printed[1].first) << "the ticket and the A4 differ";
            for (const auto& [pdf, job] : printed) {
                EXPECT_TRUE(pdf.startsWith("%PDF")) << c.name;
                // Each character of the name that is not kept becomes one underscore: "É" gives
                // "_", and the space, "&" and space of " & " give "___", hence "_toile___Fils".
                EXPECT_EQ(job, "situation-_toile___Fils.pdf") << c.name;
            }
        } else {
            EXPECT_TRUE(printed.isEmpty()) << c.name;
        }
        // Both formats go through the same failing stage, so the message is expected twice, once
        // for each call.
        EXPECT_EQ(failures(), c.told.isEmpty() ? QStringList{} : (QStringList{c.told, c.told})) << c.name;
        // Two calls make two true/false pairs, in the failing cases too: an exception must not
        // leave the controller busy.
        EXPECT_EQ(busySteps, (QList<bool>{true, false, true, false})) << c.name;
    }
    // value(0) yields an empty string when nothing was read, so a missing call fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(readFor.value(0), "t1");
}

TEST_F(DebtorControllerTest, WithoutAWorkspaceNothingIsPrintedNorResent)
{
    // The user is signed in but has an empty tenantId.
    make(debtorControllerUser("agent", ""));
    bool handed = false;
    DebtorController::Remise remettre = [&](models::FieldOperation, QString) -> QCoro::Task<void> {
        handed = true;
        // The co_return makes this body a coroutine; without one it would have to return a Task of
        // its own.
        co_return;
    };
    await(controller->imprimer("a4"));
    await(controller->remettreFacture(controller->debtor().factures[0], remettre));
    EXPECT_TRUE(readFor.isEmpty());
    EXPECT_FALSE(handed);
    // Both calls stop before changed is emitted: no busy step is seen, not even a brief one.
    EXPECT_TRUE(busySteps.isEmpty());
}

TEST_F(DebtorControllerTest, AnInvoiceFoundIsHandedOnAndWhatFailsIsTold)
{
    // Stored under tenant t1, the one debtorControllerUser gives by default, and under the id of
    // the first invoice. Nothing is stored for the second, "gone".
    await(cloud.documents()->doc("tenants/t1/operations/op1").set(
        QVariantMap{{"invoiceNumber", "FA-1"}, {"conversationId", "24381"}}, true));
    make(debtorControllerUser("agent"));
    QStringList handed;
    const char* deliveryFailure = nullptr;
    DebtorController::Remise remettre = [&](models::FieldOperation operation,
                                            QString tenantId) -> QCoro::Task<void> {
        // Recorded before the possible throw, so handed tells that the delivery was reached, not
        // that it succeeded.
        handed << operation.invoiceNumber + "@" + tenantId;
        if (deliveryFailure)
            throw std::runtime_error(deliveryFailure);
        co_return;
    };
    await(controller->remettreFacture(controller->debtor().factures[0], remettre));
    EXPECT_EQ(handed, QStringList{"FA-1@t1"});
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_EQ(busySteps, (QList<bool>{true, false}));

    await(controller->remettreFacture(controller->debtor().factures[1], remettre));
    EXPECT_EQ(handed.size(), 1) << "a missing invoice is handed to nobody";
    // The lambda captured this variable by reference, so the same remettre fails from now on.
    deliveryFailure = "partage refusé";
    await(controller->remettreFacture(controller->debtor().factures[0], remettre));
    // The thrown text is told as it stands, while the missing invoice comes with an "Exception: "
    // prefix. The order follows the calls: "gone" first, then the refused delivery.
    EXPECT_EQ(failures(), (QStringList{"Exception: Facture introuvable.", "partage refusé"}));
    EXPECT_FALSE(controller->busy());
}

TEST_F(DebtorControllerTest, OneInvoiceAtATime)
{
    await(cloud.documents()->doc("tenants/t1/operations/op1").set(QVariantMap{{"invoiceNumber", "FA-1"}}, true));
    make(debtorControllerUser("agent"));
    // Keeps the first delivery suspended until the test calls finish(), so the second call surely
    // arrives while the first is running.
    auto hold = std::make_shared<Completion>();
    int handed = 0;
    DebtorController::Remise remettre = [&](models::FieldOperation, QString) -> QCoro::Task<void> {
        ++handed;
        co_await Completion::wait(hold);
    };
    // Kept without being awaited: a QCoro task starts running at once, and awaiting it here would
    // block on hold.
    auto first = controller->remettreFacture(controller->debtor().factures[0], remettre);
    ASSERT_TRUE(test::waitUntil([&] { return handed == 1; }));
    // Must come back while hold is still pending. Were the second call queued behind the first,
    // this await could not complete, since finish() comes later.
    await(controller->remettreFacture(controller->debtor().factures[0], remettre));
    EXPECT_EQ(handed, 1);
    // The ignored call must not lower the flag that belongs to the first one.
    EXPECT_TRUE(controller->busy());
    hold->finish();
    // Awaited before the test ends because the suspended lambda refers to handed and hold, which
    // are locals.
    await(std::move(first));
    EXPECT_FALSE(controller->busy());
}

TEST_F(DebtorControllerTest, GivingUpNeedsAnAdministratorAndAWrittenReason)
{
    // Shared with the server's thread.
    auto answered = std::make_shared<std::atomic<int>>(0);
    server.on("cancelClientDebt", [answered](const auto&) {
        // The increment comes first: call one sees 1 and is refused, call two sees 2 and succeeds.
        if (++*answered == 1)
            return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Créance déjà soldée.", 400);
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"factures", 2}});
    });
    make(debtorControllerUser("agent"));
    await(controller->annuler("Client injoignable"));
    EXPECT_EQ(server.callCount("cancelClientDebt"), 0) << "an agent gives nothing up";

    make(debtorControllerUser("tenant_admin"));
    // Created after the second make(), which deleted the agent's controller; spies made earlier
    // would be watching that one.
    QSignalSpy notice(controller, &DebtorController::notice);
    QSignalSpy succeeded(controller, &DebtorController::succeeded);
    // Blanks alone count as no reason. The user gets a notice, not a failure, and the server is
    // not called.
    await(controller->annuler("   "));
    EXPECT_EQ(server.callCount("cancelClientDebt"), 0);
    ASSERT_EQ(notice.count(), 1);
    EXPECT_EQ(notice.at(0).at(0).toString(),
              "Le motif est obligatoire : une créance abandonnée sans raison écrite est un trou que personne ne "
              "saura expliquer.");
    EXPECT_TRUE(busySteps.isEmpty());

    // The server refuses this one: its message is told as it stands, and the debt stays open,
    // neither modified nor finished.
    await(controller->annuler(" Client injoignable "));
    EXPECT_EQ(failures(), QStringList{"Créance déjà soldée."});
    EXPECT_TRUE(finished->isEmpty());
    EXPECT_FALSE(controller->modifie());
    EXPECT_FALSE(controller->busy());

    await(controller->annuler(" Client injoignable "));
    // The reason reaches the server without its surrounding spaces.
    EXPECT_EQ(server.requests().last().data.toMap().value("motif").toString(), "Client injoignable");
    EXPECT_EQ(server.requests().last().data.toMap().value("conversationId").toString(), "24381");
    ASSERT_EQ(succeeded.count(), 1);
    // The 2 is the "factures" count of the server's answer.
    EXPECT_EQ(succeeded.at(0).at(0).toString(), "2 facture(s) sorties des relances.");
    EXPECT_TRUE(controller->modifie());
    EXPECT_EQ(finished->count(), 1);
    EXPECT_FALSE(controller->busy());
}

} // namespace
