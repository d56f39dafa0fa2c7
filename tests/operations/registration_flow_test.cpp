/*
 * Runs OperationRegistration::run from a filled-in entry to its last notice and checks what the
 * view is told, in order. A fake server answers the cloud functions, while upload, offline queue,
 * ticket printer and document viewer are small coroutines handed in through deps() and view().
 * These share state with the tests (seen, queued, uploadFails), which set it before a run and read
 * it afterwards. A test that runs the flow more than once has to clear the events in between,
 * since they pile up. Two plain tests check the wording per kind and the record made from an
 * entry.
 */
#include "operations/state/operation_registration.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace zerya;
using models::OperationKind;
using operations::OperationEntry;
using operations::OperationRegistration;
using operations::RegistrationTone;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// What the flow showed, in order: "step:", "close", "notice:", "ticket:", "open:".
struct RegFlowSeen {
    QStringList events;
    // Kept whole beside the text in events, so that tone, ticket offer and duration can be checked
    // too.
    QList<operations::RegistrationNotice> notices;
    // Read afresh each time the view's open callback is called, so a test closes the sheet by
    // setting this to false.
    bool open = true;
};

// A coroutine's parameters are copied into its frame, whereas the captures of a lambda die with
// the lambda object even if the coroutine is still suspended. The four coroutines here take their
// state as parameters and so own what they use.
QCoro::Task<void> regFlowPrint(std::shared_ptr<RegFlowSeen> seen, models::FieldOperation op)
{
    seen->events << QStringLiteral("ticket:") + op.invoiceNumber;
    co_return;
}

QCoro::Task<void> regFlowOpen(std::shared_ptr<RegFlowSeen> seen, QString path)
{
    seen->events << QStringLiteral("open:") + path;
    co_return;
}

// With *fail set, the exception is kept in the task and comes out where the caller awaits it.
// Otherwise only bytes that begin like a PDF get an address; others get an empty string.
QCoro::Task<QString> regFlowUpload(std::shared_ptr<bool> fail, QByteArray bytes, QString)
{
    if (*fail)
        throw std::runtime_error("stockage indisponible");
    co_return bytes.startsWith("%PDF") ? QStringLiteral("https://stockage.test/facture.pdf") : QString();
}

// Accepts every request and only counts it; kind and content are not looked at.
QCoro::Task<bool> regFlowQueue(std::shared_ptr<int> queued, QString, QVariantMap)
{
    ++*queued;
    co_return true;
}

class RegistrationFlowTest : public ::testing::Test {
protected:
    // The server's URL must be in the settings before the cloud app is installed with them. The
    // three handlers give the answers of a run where all goes well; a test swaps one by calling
    // on() again with the same name, as the refusal test does.
    RegistrationFlowTest()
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
    // A destructor's body runs before the members are destroyed, so the cloud app is reset while
    // the cloud fixture and the server still exist.
    ~RegistrationFlowTest() override { cloud::resetCloudApp(); }

    // Built anew for each run, but the lambdas hold copies of the fixture's shared pointers, so
    // every run counts into the same queued and obeys the same uploadFails.
    operations::OperationRegistrationDeps deps()
    {
        operations::OperationRegistrationDeps d;
        d.tenantId = "t1";
        d.documents = cloud.documents();
        d.file = [q = queued](QString kind, QVariantMap request) {
            return regFlowQueue(q, std::move(kind), std::move(request));
        };
        d.deposer = [f = uploadFails](QByteArray b, QString n) { return regFlowUpload(f, std::move(b), std::move(n)); };
        // The run leaves its PDF here under the invoice number: F-1 is expected as
        // zerya_pj/F-1.pdf. The temporary folder goes away with the fixture.
        d.dossierLocal = folder.path() + "/zerya_pj";
        return d;
    }
    // The callbacks append tagged strings to one list, which lets a test check the order across
    // steps, notices, tickets and opened files. The open callback alone records nothing.
    operations::OperationRegistrationView view()
    {
        operations::OperationRegistrationView v;
        v.open = [s = seen] { return s->open; };
        v.step = [s = seen](QString label) { s->events << QStringLiteral("step:") + label; };
        v.close = [s = seen] { s->events << QStringLiteral("close"); };
        v.notice = [s = seen](operations::RegistrationNotice notice, models::FieldOperation) {
            s->events << QStringLiteral("notice:") + notice.text;
            s->notices << notice;
        };
        v.printTicket = [s = seen](models::FieldOperation op) { return regFlowPrint(s, std::move(op)); };
        v.openDocument = [s = seen](QString path, QString) { return regFlowOpen(s, std::move(path)); };
        return v;
    }
    // A settled sale: 1 x 4 USD, due 4, paid 4 by one payment. Totals, due, paid and payments are
    // separate fields, so a change to one has to be carried to the others by hand. The sending and
    // printing options keep their defaults unless a test sets them.
    static OperationEntry entry()
    {
        OperationEntry e;
        e.conversation.conversationId = "243810000001";
        e.conversation.phone = "243810000001";
        e.conversation.contactName = "Boulangerie Awa";
        e.user = models::AppUser("u1", "Awa", "awa@exemple.cd", "t1", "tenant_admin");
        e.kind = OperationKind::sale;
        models::OperationLine line;
        line.name = "Lait";
        line.pv = 4;
        line.qte = 1;
        line.devise = "USD";
        e.lines = {line};
        e.totals["USD"].ttc = 4;
        e.devise = "USD";
        e.due = 4;
        e.paid = 4;
        e.payments = {data::VersementInitial{4, "USD"}};
        e.invoiceNumber = "F-1";
        e.iu = "iu-1";
        return e;
    }
    // Waits until the whole flow has ended, so the events can be read straight after. An empty
    // result means there is no failure text, which covers an operation queued offline as well as
    // one sent.
    std::optional<QString> run(OperationEntry e)
    {
        return test::await(OperationRegistration::run(deps(), view(), std::move(e)));
    }
    // Has to return void, as ASSERT_TRUE returns from the function it stands in; a failure ends
    // this helper, not the calling test. The wait makes sure the network service itself has gone
    // offline before a run starts.
    void goOffline()
    {
        connectivity->report({network::LinkKind::None});
        ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
    }

    // Declaration order counts: network is built from connectivity and cloud, and networkScope
    // from network, so each must follow what it uses. Destruction goes the other way, so network
    // is gone before cloud.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    QTemporaryDir folder;
    std::shared_ptr<RegFlowSeen> seen = std::make_shared<RegFlowSeen>();
    // Not reset between the runs of one test, so a loop adds up.
    std::shared_ptr<int> queued = std::make_shared<int>(0);
    std::shared_ptr<bool> uploadFails = std::make_shared<bool>(false);
};

} // namespace

TEST(RegistrationWords, PerKind)
{
    EXPECT_EQ(operations::motsDuType(OperationKind::demo), "Avance enregistrée");
    EXPECT_EQ(operations::motsDuType(OperationKind::sale), "Vente enregistrée");
    EXPECT_EQ(operations::motsDuType(OperationKind::invoice), "Facture émise");
}

TEST(RegistrationRecord, CarriesWhatTheTicketAndTheInvoicePrint)
{
    OperationEntry e;
    e.conversation.conversationId = "c1";
    e.conversation.phone = "243810000001";
    e.user = models::AppUser("u1", "Awa", "awa@exemple.cd", "t1", "tenant_admin");
    e.user.idSuc = "S1";
    e.devise = "CDF";
    e.paid = 10;
    e.due = 12;
    e.mode.code = 3;
    e.mode.label = "M-Pesa";
    e.payments = {data::VersementInitial{10, "CDF"}};
    e.invoiceNumber = "F-9";
    // Passed in rather than read from the clock, so createdAt can be compared exactly.
    const QDateTime at = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const models::FieldOperation op = OperationRegistration::recordOf(e, "op-9", at);
    EXPECT_EQ(op.id, "op-9");
    EXPECT_EQ(op.conversationId, "c1");
    EXPECT_EQ(op.userName, "Awa");
    EXPECT_EQ(op.idSuc, "S1");
    EXPECT_EQ(op.createdAt, at);
    EXPECT_EQ(op.invoiceNumber, "F-9");
    EXPECT_EQ(op.paymentModeLabel, "M-Pesa");
    ASSERT_EQ(op.payments.size(), 1);
    EXPECT_EQ(op.payments[0].amount, 10);
    // The payment was entered with just an amount and a currency; the name comes from the entry's
    // user and the mode from the entry's mode.
    EXPECT_EQ(op.payments[0].byName, "Awa");
    EXPECT_EQ(op.payments[0].modeLabel, "M-Pesa");
}

// Offline, the sheet closes before the notice shows, the reverse of the online order, and a
// requested ticket is printed before both.
TEST_F(RegistrationFlowTest, QueuedOfflineTheNoticeOffersTheTicketUnlessPrinted)
{
    goOffline();
    for (const bool ticket : {false, true}) {
        seen->events.clear();
        seen->notices.clear();
        OperationEntry e = entry();
        e.kind = OperationKind::invoice;
        e.ticket = ticket;
        EXPECT_EQ(run(e), std::nullopt);
        const QString text = "Facture émise SANS RÉSEAU — elle partira toute seule dès le retour de la connexion. "
                             "Le reçu au client suivra.";
        QStringList expected{"step:Édition de la facture…"};
        if (ticket)
            expected << "ticket:F-1";
        expected << "close" << "notice:" + (ticket ? text : text + " Imprimez le ticket en attendant.");
        EXPECT_EQ(seen->events, expected) << ticket;
        ASSERT_EQ(seen->notices.size(), 1);
        EXPECT_EQ(seen->notices[0].tone, RegistrationTone::partial);
        EXPECT_EQ(seen->notices[0].offerTicket, !ticket);
        // With the ticket printed the notice leaves after 10 seconds. Without it the largest int
        // is expected, so the offer does not time out in practice.
        EXPECT_EQ(seen->notices[0].durationMs, ticket ? 10000 : std::numeric_limits<int>::max());
    }
    // One request for each pass of the loop, with or without a ticket.
    EXPECT_EQ(*queued, 2);

    // The sheet closed meanwhile: nothing more is said.
    seen->events.clear();
    seen->open = false;
    EXPECT_EQ(run(entry()), std::nullopt);
    // The step label still comes, but neither close nor notice follows, and the run reports no
    // failure.
    EXPECT_EQ(seen->events, QStringList{"step:Édition de la facture…"});
}

// With WhatsApp alone the invoice is attached once and no separate receipt call is made; adding
// e-mail brings one sendOperationReceipt. If the upload fails there is nothing to attach, so the
// receipt goes out by itself and the notice turns partial. The run still returns no failure text.
TEST_F(RegistrationFlowTest, SentOrKeptOnTheDeviceInOrder)
{
    struct Case {
        const char* label;
        bool whatsapp, email, a4, uploadFails;
        QStringList events;
        RegistrationTone tone;
        int attached, receipts;
    };
    const QString pdf = folder.path() + "/zerya_pj/F-1.pdf";
    const Case cases[] = {
        {"sent",
         true, false, false, false,
         {"step:Édition de la facture…", "step:Envoi au client…",
          "notice:Vente enregistrée, reçu et facture envoyés ✅", "close"},
         RegistrationTone::success, 1, 0},
        {"sent, opened here, and by e-mail",
         true, true, true, false,
         {"step:Édition de la facture…", "step:Envoi au client…",
          "notice:Vente enregistrée, reçu et facture envoyés ✅", "close", "open:" + pdf},
         RegistrationTone::success, 1, 1},
        {"nothing to send",
         false, false, false, false,
         {"step:Édition de la facture…", "step:Dépôt de la facture…",
          "notice:Facture F-1 émise — rien n'a été envoyé au client.", "close"},
         RegistrationTone::success, 0, 0},
        {"upload failed",
         true, false, false, true,
         {"step:Édition de la facture…", "step:Envoi au client…", "step:Envoi du reçu…",
          "notice:Vente enregistrée — reçu envoyé, mais la facture n'a pas pu être jointe. Renvoyez-la depuis "
          "Encaissements.",
          "close"},
         RegistrationTone::partial, 0, 1},
    };
    for (const Case& c : cases) {
        // Calls are counted per case, so those of the case before must be gone. The shared upload
        // flag is also set on each pass, or a failing case would carry over into the next.
        server.clear();
        seen->events.clear();
        seen->notices.clear();
        *uploadFails = c.uploadFails;
        OperationEntry e = entry();
        e.whatsapp = c.whatsapp;
        e.email = c.email;
        e.a4 = c.a4;
        EXPECT_EQ(run(e), std::nullopt) << c.label;
        EXPECT_EQ(seen->events, c.events) << c.label;
        ASSERT_EQ(seen->notices.size(), 1) << c.label;
        EXPECT_EQ(seen->notices[0].tone, c.tone) << c.label;
        // No case asks for a ticket, so it stays on offer even after a full success.
        EXPECT_TRUE(seen->notices[0].offerTicket) << c.label;
        EXPECT_EQ(server.callCount("attachOperationInvoice"), c.attached) << c.label;
        EXPECT_EQ(server.callCount("sendOperationReceipt"), c.receipts) << c.label;
    }
}

// Here the server did answer, so unlike offline nothing is queued for later and its text goes back
// to the caller. The empty event list also shows that the first step label comes after the
// registration call, not before it.
TEST_F(RegistrationFlowTest, ARefusedRegistrationGivesItsTextAndShowsNothing)
{
    server.on("registerOperation",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Stock insuffisant pour « Lait ».", 400); });
    const std::optional<QString> failure = run(entry());
    // Stops the test if there is no text, as the next line dereferences it.
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains("Stock insuffisant pour « Lait ».")) << failure->toStdString();
    EXPECT_TRUE(seen->events.isEmpty());
    EXPECT_EQ(*queued, 0);
}
