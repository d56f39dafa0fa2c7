/*
 * Drives CounterSale::run against a fake functions server and records, in one ordered list, the
 * steps shown, the tickets printed and the queue calls made. The fixture builds the sale's
 * dependencies and its view out of lambdas that write to the same shared record, so a test
 * compares order as well as content. To reach the registered, queued and refused outcomes, the
 * tests replace the server's reply for registerOperation or cut the fake connectivity. What
 * travelled to the server is read back from its last request.
 */
#include "operations/state/counter_sale.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using models::OperationKind;
using operations::CounterSale;
using operations::CounterSaleEntry;
using operations::CounterSaleOutcome;
using operations::RegistrationTone;
using test::FakeFunctionsServer;
using Result = CounterSaleOutcome::Result;
using Reply = FakeFunctionsServer::Reply;

namespace {

// What the sale did beside the call, in order: "step:", "ticket:", "printFailed:",
// and the queues' "queued:", "written:", "struck:", "left:".
struct CounterSaleSeen {
    QStringList events;
    // The whole operation is kept, not just its number, so tests can tell a ticket with the
    // server's id from one printed with only its iu.
    QList<models::FieldOperation> printed;
    bool printFails = false;
};

// A free coroutine taking its arguments by value: its frame owns them across suspension. A lambda
// coroutine would keep its captures in the lambda object, which may be gone by then, so the
// lambdas below only call this and return the task.
QCoro::Task<void> counterSalePrint(std::shared_ptr<CounterSaleSeen> seen, models::FieldOperation op)
{
    seen->events << QStringLiteral("ticket:") + op.invoiceNumber;
    // Recorded before the throw, so a failed print still leaves "ticket:F-1" ahead of
    // "printFailed:", and the operation counts as printed.
    seen->printed << op;
    if (seen->printFails)
        throw std::runtime_error("imprimante absente");
    co_return;
}

QCoro::Task<bool> counterSaleQueue(std::shared_ptr<CounterSaleSeen> seen, QString kind)
{
    seen->events << QStringLiteral("queued:") + kind;
    co_return true;
}

QCoro::Task<std::optional<QString>> counterSaleWrite(std::shared_ptr<CounterSaleSeen> seen, QString kind)
{
    seen->events << QStringLiteral("written:") + kind;
    // The row id that the sale must hand back later: a refusal is expected to give "struck:row-1",
    // a lost call "left:row-1".
    co_return QStringLiteral("row-1");
}

QCoro::Task<void> counterSaleStrike(std::shared_ptr<CounterSaleSeen> seen, QString localId)
{
    seen->events << QStringLiteral("struck:") + localId;
    co_return;
}

class CounterSaleTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the server's address exists; it must
    // be in the settings before they are installed. A test that needs another reply overrides the
    // one set here.
    CounterSaleTest()
    {
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        server.on("registerOperation", [](const auto&) { return Reply::ok(QVariantMap{{"id", "op-1"}}); });
    }
    // Runs before the members are destroyed, so the installed app is reset while the cloud
    // fixture's services still exist.
    ~CounterSaleTest() override { cloud::resetCloudApp(); }

    // With avantAppel false the three write-ahead hooks stay unset, and the plain queue in d.file
    // is the only one the sale has.
    operations::CounterSaleDeps deps(bool avantAppel = false)
    {
        operations::CounterSaleDeps d;
        d.tenantId = "t1";
        d.documents = cloud.documents();
        // Copies the shared pointer instead of capturing the fixture, so a callback that outlives
        // the test's call still writes to a live record.
        d.file = [s = seen](QString kind, QVariantMap) { return counterSaleQueue(s, std::move(kind)); };
        if (avantAppel) {
            d.avantAppel.ecrire = [s = seen](QString kind, QVariantMap) { return counterSaleWrite(s, std::move(kind)); };
            d.avantAppel.rayer = [s = seen](QString id) { return counterSaleStrike(s, std::move(id)); };
            d.avantAppel.lacher = [s = seen](QString id) { s->events << QStringLiteral("left:") + id; };
        }
        d.imprimer = [s = seen](models::FieldOperation op, models::InvoiceSettings, QString) {
            return counterSalePrint(s, std::move(op));
        };
        return d;
    }
    operations::CounterSaleView view()
    {
        operations::CounterSaleView v;
        v.step = [s = seen](QString label) { s->events << QStringLiteral("step:") + label; };
        v.printFailed = [s = seen](QString text) { s->events << QStringLiteral("printFailed:") + text; };
        return v;
    }
    static CounterSaleEntry entry()
    {
        CounterSaleEntry e;
        e.user = models::AppUser("u1", "Awa", "awa@exemple.cd", "t1", "tenant_admin");
        e.user.idSuc = "S1";
        e.clientName = "Maman Awa";
        e.whatsappDigits = "243810000001";
        models::OperationLine line;
        line.name = "Pagne";
        line.pv = 1500;
        line.qte = 1;
        line.devise = "USD";
        e.lines = {line};
        e.totals["USD"].ttc = 1500;
        e.devise = "USD";
        e.total = 1500;
        // 500 more than the total of 1500, so a sale must come out with paid at 1500, not 2000.
        e.received = 2000;
        e.mode.label = "Cash";
        e.invoiceNumber = "F-1";
        e.iu = "iu-1";
        return e;
    }
    CounterSaleOutcome run(CounterSaleEntry e, bool avantAppel = false)
    {
        return test::await(CounterSale::run(deps(avantAppel), view(), std::move(e)));
    }
    // Needs at least one request on the server: call it only after a run that reached it, since
    // last() on an empty list is invalid.
    QVariantMap sent() const { return server.requests().last().data.toMap(); }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    // Built from connectivity and the cloud's documents, so it must stay declared after both;
    // networkScope in turn refers to it and must follow.
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    std::shared_ptr<CounterSaleSeen> seen = std::make_shared<CounterSaleSeen>();
};

} // namespace

// Runs one entry with and without a ticket, with a failing printer and as an invoice. A print
// failure changes the events only: result, notice and tone stay those of a success.
TEST_F(CounterSaleTest, RegisteredThenPrintedOrNot)
{
    struct Case {
        const char* label;
        OperationKind kind;
        bool ticket, printFails;
        QStringList events;
        QString notice;
        double paid;
    };
    const Case cases[] = {
        {"printed", OperationKind::sale, true, false, {"step:Impression…", "ticket:F-1"}, "Vente enregistrée.", 1500},
        {"no ticket", OperationKind::sale, false, false, {}, "Vente enregistrée.", 1500},
        {"printer gone", OperationKind::sale, true, true,
         {"step:Impression…", "ticket:F-1", "printFailed:Impression impossible : Échec : imprimante absente"},
         "Vente enregistrée.", 1500},
        {"invoice", OperationKind::invoice, true, false, {"step:Impression…", "ticket:F-1"}, "Facture émise.", 1500},
    };
    for (const Case& c : cases) {
        // The record is shared by every run in the test, so it is emptied here; otherwise the
        // second case would also see the first one's ticket.
        seen->events.clear();
        seen->printed.clear();
        seen->printFails = c.printFails;
        CounterSaleEntry e = entry();
        e.kind = c.kind;
        e.ticket = c.ticket;
        // Given to every case on purpose: the check below expects it to survive on the invoice and
        // to be dropped from a sale.
        e.dueDate = QDateTime(QDate(2026, 4, 1), QTime(12, 0), Qt::UTC);
        const CounterSaleOutcome outcome = run(e);
        EXPECT_EQ(outcome.result, Result::registered) << c.label;
        EXPECT_EQ(seen->events.join(" | ").toStdString(), c.events.join(" | ").toStdString()) << c.label;
        EXPECT_EQ(outcome.notice.text, c.notice) << c.label;
        EXPECT_EQ(outcome.notice.tone, RegistrationTone::success) << c.label;
        EXPECT_EQ(outcome.notice.durationMs, 3000) << c.label;
        EXPECT_EQ(outcome.operation.id, "op-1") << c.label;
        EXPECT_EQ(outcome.operation.paid, c.paid) << c.label << ": never more than the total";
        EXPECT_EQ(outcome.operation.userName, "Awa");
        EXPECT_EQ(outcome.operation.contactName, "Maman Awa");
        EXPECT_EQ(outcome.operation.paymentModeLabel, "Cash");
        EXPECT_EQ(outcome.operation.dueDate.has_value(), c.kind == OperationKind::invoice) << c.label;
        EXPECT_EQ(sent().value("iu"), "iu-1") << c.label;
        EXPECT_EQ(sent().value("withInvoice"), false) << c.label;
        EXPECT_EQ(sent().value("creerFiche"), false) << c.label << ": no record without a conversation";
        // The ASSERT also protects the index below: without a printed ticket, printed[0] would
        // read past the list.
        if (c.ticket) {
            ASSERT_EQ(seen->printed.size(), 1) << c.label;
            EXPECT_EQ(seen->printed[0].id, "op-1") << c.label;
        }
    }

    // An invoice keeps what was received, up to its total.
    CounterSaleEntry advance = entry();
    advance.kind = OperationKind::invoice;
    advance.received = 400;
    // The conversation is what turns creerFiche to true below; the cases above have none and
    // expect false.
    advance.conversationId = "243810000001";
    // 400 is under the total of 1500, so it passes uncapped, both in the returned operation and in
    // the request.
    EXPECT_EQ(run(advance).operation.paid, 400);
    EXPECT_EQ(sent().value("paid").toDouble(), 400);
    EXPECT_EQ(sent().value("creerFiche"), true);
    advance.received = 0;
    EXPECT_EQ(run(advance).operation.paid, 0);
    EXPECT_TRUE(sent().value("payments").toList().isEmpty()) << "nothing paid, no payment";
}

TEST_F(CounterSaleTest, QueuedOnTheDeviceTheTicketStillPrints)
{
    const QString text = "Vente enregistrée SUR CET APPAREIL — elle partira toute seule dès le retour du réseau. "
                         "Ne la ressaisissez pas.";
    // Offline: straight to the queue. Online but the call lost to the network:
    // the row written before the call is left to the queue's own sender.
    struct Case {
        const char* label;
        bool offline;
        QStringList events;
    };
    // The offline case must come last: nothing reports the link back, so every later sale in this
    // test runs offline too.
    const Case cases[] = {
        {"call lost", false, {"written:register_operation", "left:row-1", "step:Impression…", "ticket:F-1"}},
        {"offline", true, {"queued:register_operation", "step:Impression…", "ticket:F-1"}},
    };
    server.on("registerOperation",
              [](const auto&) { return Reply::error("UNAVAILABLE", "Service indisponible.", 503); });
    for (const Case& c : cases) {
        seen->events.clear();
        seen->printed.clear();
        if (c.offline) {
            connectivity->report({network::LinkKind::None});
            // The service learns of the reported link through events, so the sale waits until it
            // really counts as offline.
            ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
        }
        // Both cases get the write-ahead hooks, yet the offline one must use the plain queue:
        // "queued:" appears and "written:" does not.
        const CounterSaleOutcome outcome = run(entry(), true);
        EXPECT_EQ(outcome.result, Result::queued) << c.label;
        EXPECT_EQ(seen->events.join(" | ").toStdString(), c.events.join(" | ").toStdString()) << c.label;
        EXPECT_EQ(outcome.notice.text, text) << c.label;
        EXPECT_EQ(outcome.notice.tone, RegistrationTone::partial) << c.label;
        EXPECT_EQ(outcome.notice.durationMs, 8000) << c.label;
        ASSERT_EQ(seen->printed.size(), 1) << c.label;
        // No reply arrived, so there is no server id to print; the iu is the only key the ticket
        // and the queued request share.
        EXPECT_EQ(seen->printed[0].id, "") << c.label;
        EXPECT_EQ(seen->printed[0].iu, "iu-1") << c.label << ": the key the queue sends again";
    }

    CounterSaleEntry invoice = entry();
    invoice.kind = OperationKind::invoice;
    // Still offline from the last case and without the hooks, so this invoice goes through d.file;
    // only the opening of its notice is compared.
    EXPECT_TRUE(run(invoice).notice.text.startsWith("Facture émise SUR CET APPAREIL"));
}

TEST_F(CounterSaleTest, ARefusalKeepsNothingAndPrintsNothing)
{
    server.on("registerOperation",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Stock insuffisant pour « Pagne ».", 400); });
    const CounterSaleOutcome outcome = run(entry(), true);
    EXPECT_EQ(outcome.result, Result::refused);
    EXPECT_TRUE(outcome.failure.contains("Stock insuffisant pour « Pagne ».")) << outcome.failure.toStdString();
    // The row written before the call must be struck on a refusal, or the queue would send the
    // refused sale again. Neither a step nor a ticket follows.
    EXPECT_EQ(seen->events, (QStringList{"written:register_operation", "struck:row-1"}));
    EXPECT_TRUE(seen->printed.isEmpty());
}

// The screen gone, its view says nothing more; the ticket of a sale taken
// still prints.
TEST_F(CounterSaleTest, WithoutAViewTheSaleStillEndsPrinted)
{
    // The empty view sets neither callback, so the ticket is the only event; with a view the same
    // sale also gives "step:Impression…" before it.
    const CounterSaleOutcome outcome = test::await(CounterSale::run(deps(), {}, entry()));
    EXPECT_EQ(outcome.result, Result::registered);
    EXPECT_EQ(seen->events, QStringList{"ticket:F-1"});

    // A print failure now has no callback to be told to, and the sale must still come back as
    // registered.
    seen->printFails = true;
    EXPECT_EQ(test::await(CounterSale::run(deps(), {}, entry())).result, Result::registered);
}
