/*
 * Runs saves through an OperationSheetController against a fake functions server and checks both
 * what the open sheet shows and what reaches the place it was opened from. The fixture signs in,
 * points the app at that server and accepts registrations by default; a test may replace the reply
 * before it calls save. The sheet's side is read from the controller's busy, error and
 * closeRequested, the host's side from the shared SheetSeen record that the presenter's callbacks
 * fill. The last test deletes the controller in mid-call, which is why the host's record must not
 * depend on it.
 */
#include "operations/state/operation_sheet_controller.h"

#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using models::OperationKind;
using operations::OperationEntry;
using operations::OperationSheetController;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// What reached the place the sheet was opened from.
struct SheetSeen {
    QStringList notices;
    QStringList lost;
};

QCoro::Task<void> sheetSeenNothing(models::FieldOperation)
{
    co_return;
}

class OperationSheetControllerTest : public ::testing::Test {
protected:
    OperationSheetControllerTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        // Filled in before the settings are handed to installCloudApp, so that the controller's
        // calls go to the local fake.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        server.on("registerOperation", [](const auto&) { return Reply::ok(QVariantMap{{"id", "op-1"}}); });
        server.on("sendOperationReceipt", [](const auto&) { return Reply::ok(QVariantMap{{"channel", "whatsapp"}}); });
    }
    ~OperationSheetControllerTest() override
    {
        // A test may have deleted the controller already; the QPointer is then null and this
        // delete does nothing. A live one goes before the cloud app is reset.
        delete controller.data();
        cloud::resetCloudApp();
    }

    OperationSheetController* make()
    {
        operations::OperationRegistrationDeps d;
        d.tenantId = "t1";
        d.documents = cloud.documents();
        d.dossierLocal = folder.path() + "/zerya_pj";
        controller = new OperationSheetController(std::move(d), &owner);
        return controller;
    }
    operations::OperationSheetPresenter presenter()
    {
        operations::OperationSheetPresenter p;
        // Each callback holds its own copy of the shared pointer, so a late call still has a
        // record to write to after the controller is gone or the test has started a new record.
        p.notice = [s = seen](operations::RegistrationNotice notice, models::FieldOperation) {
            s->notices << notice.text;
        };
        p.printTicket = sheetSeenNothing;
        p.openDocument = [](QString, QString) -> QCoro::Task<void> { co_return; };
        p.lost = [s = seen](QString failure) { s->lost << failure; };
        return p;
    }
    // A sale settled on the spot: one line of 4 × 1 gives the 4 USD repeated in the total, the
    // amount due, the amount paid and the single payment.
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
        e.whatsapp = false;
        return e;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    QTemporaryDir folder;
    std::shared_ptr<SheetSeen> seen = std::make_shared<SheetSeen>();
    QObject owner;
    QPointer<OperationSheetController> controller;
};

} // namespace

TEST_F(OperationSheetControllerTest, ASaveIsBusyUntilKeptThenAsksToClose)
{
    OperationSheetController* c = make();
    QSignalSpy closing(c, &OperationSheetController::closeRequested);
    QStringList labels;
    // The signal may come several times during one save, so a label is kept only while busy and
    // only when it differs from the last one.
    QObject::connect(c, &OperationSheetController::changed, c, [&] {
        if (c->busy() && (labels.isEmpty() || labels.last() != c->busyLabel()))
            labels << c->busyLabel();
    });
    test::await(c->save(entry(), true, presenter()));
    EXPECT_EQ(server.callCount("registerOperation"), 1);
    EXPECT_EQ(labels.value(0), "Enregistrement…");
    EXPECT_FALSE(c->busy());
    EXPECT_TRUE(c->busyLabel().isEmpty());
    EXPECT_TRUE(c->error().isEmpty());
    EXPECT_EQ(closing.size(), 1);
    EXPECT_EQ(seen->notices.size(), 1);
    EXPECT_TRUE(seen->lost.isEmpty());

    // Kept open when the caller closes the sheet itself.
    test::await(c->save(entry(), false, presenter()));
    // Still the one signal from the first save; a second would make this 2.
    EXPECT_EQ(closing.size(), 1);
}

TEST_F(OperationSheetControllerTest, ARefusalStaysOnTheOpenSheet)
{
    // Takes the place of the accepting reply set by the fixture, and has to be in place before
    // save is called.
    server.on("registerOperation",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Stock insuffisant pour « Lait ».", 400); });
    OperationSheetController* c = make();
    QSignalSpy closing(c, &OperationSheetController::closeRequested);
    test::await(c->save(entry(), true, presenter()));
    EXPECT_TRUE(c->error().contains("Stock insuffisant pour « Lait ».")) << c->error().toStdString();
    EXPECT_FALSE(c->busy());
    EXPECT_EQ(closing.size(), 0);
    EXPECT_TRUE(seen->notices.isEmpty());
    EXPECT_TRUE(seen->lost.isEmpty()) << "the open sheet shows it";
}

TEST_F(OperationSheetControllerTest, ClosedWhileTheCallIsOutTheSaveRunsOnAndTellsTheHost)
{
    const struct {
        bool refused;
        int notices;
        int lost;
    } cases[] = {{false, 1, 0}, {true, 0, 1}};
    for (const auto& k : cases) {
        // A new record and a cleared server for each case: the wait below looks for exactly one
        // call, and the counts must not include the previous case.
        seen = std::make_shared<SheetSeen>();
        server.clear();
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        // The reply is held until the test releases it, which keeps the save in flight for as long
        // as needed. A shared_future is used because the handler can then be copied along with it.
        server.on("registerOperation", [released, refused = k.refused](const auto&) {
            released.wait();
            return refused ? Reply::error("FAILED_PRECONDITION", "Stock insuffisant pour « Lait ».", 400)
                           : Reply::ok(QVariantMap{{"id", "op-2"}});
        });
        OperationSheetController* c = make();
        QCoro::Task<void> saving = c->save(entry(), true, presenter());
        // The request must have reached the server before the controller is deleted, or the test
        // would not cover a call that is already out.
        ASSERT_TRUE(test::waitUntil([this] { return server.callCount("registerOperation") == 1; }));
        delete c;
        release->set_value();
        // The caller's task ends with OwnerGone in both cases, even when the server accepts; the
        // outcome itself goes through the presenter.
        EXPECT_THROW(test::await(std::move(saving)), OwnerGone) << k.refused;
        // The host may be told after the task has ended, so wait for either list to fill, then
        // check which one did: 1 and 0 when accepted, 0 and 1 when refused.
        ASSERT_TRUE(test::waitUntil([&] { return seen->notices.size() + seen->lost.size() > 0; })) << k.refused;
        EXPECT_EQ(seen->notices.size(), k.notices) << k.refused;
        EXPECT_EQ(seen->lost.size(), k.lost) << k.refused;
        if (k.lost) {
            EXPECT_TRUE(seen->lost.first().contains("Stock insuffisant")) << seen->lost.first().toStdString();
        }
    }
}
