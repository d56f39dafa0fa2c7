/*
 * Runs the operator's tenant sheet controller against a fake functions server and checks both the
 * requests it sends and the signals it emits. make() builds a controller for tenant t2 over a
 * repository that calls this server, and a recorder turns signals into short strings, so a test
 * can compare their whole order at once. Tests set the server's answer, await a controller task,
 * then read the list, the request log and the changed flag. Some hold the answer back with a
 * promise to look at the controller in mid-call.
 */
#include "operator/state/tenant_sheet_controller.h"

#include "common/cloud/cloud_paths.h"
#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

using namespace zerya;
using state::TenantSheetController;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

QVariantMap tscReport(const QString& effective)
{
    const QVariantMap usage{{"periodKey", "2026-03"}, {"calls", 3}, {"costUsd", 0.01}};
    return {{"from", "2026-03-01"}, {"usage", usage}, {"effectif", QVariantMap{{"model", effective}}},
            {"transcription", QVariantMap{{"actif", false}}}};
}

// What the controller told, in order, with what it held then.
struct TscEvents {
    // Each connection has the controller as its context and so ends with it. The lambdas hold
    // this, so a recorder must not be moved and has to outlive the last signal.
    explicit TscEvents(TenantSheetController& c)
    {
        QObject::connect(&c, &TenantSheetController::channelsChanged, &c, [this, &c] {
            said << QStringLiteral("channels:%1%2").arg(c.whatsapp() ? "W" : "-", c.email() ? "E" : "-");
        });
        // The error is read when busy drops, so it must be set before that: a refusal gives
        // "busy", then "done:" with its text, a success a bare "done:".
        QObject::connect(&c, &TenantSheetController::busyChanged, &c, [this, &c] {
            said << (c.busy() ? QStringLiteral("busy") : QStringLiteral("done:") + c.error());
        });
        QObject::connect(&c, &TenantSheetController::aiChanged, &c, [this, &c] {
            said << QStringLiteral("ai:") + (c.aiReport() ? c.aiReport()->settings.effectiveModel : QString());
        });
        QObject::connect(&c, &TenantSheetController::sectorChanged, &c,
                         [this, &c] { said << QStringLiteral("sector:") + c.sectorId(); });
    }
    QStringList said;
};

class TenantSheetControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        account = cloud.signInAs(QStringLiteral("super_admin"), QStringLiteral("op"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        server.on("aiUsageReport", [](const auto&) { return Reply::ok(tscReport("claude-sonnet-5")); });
    }

    void TearDown() override
    {
        // Events still queued are run while the cloud app is installed; after the reset they would
        // no longer find it.
        test::drainEvents();
        cloud::resetCloudApp();
    }

    std::unique_ptr<TenantSheetController> make(const QString& role = QStringLiteral("super_admin"),
                                                bool whatsapp = false, bool email = false)
    {
        user = models::AppUser(account.uid, QStringLiteral("Opérateur"), account.email, account.tenantId, role);
        // The signed-in account stays super_admin whatever role is passed; only the model changes.
        // What such a controller refuses is therefore its own decision, not the server's.
        if (role != u"super_admin")
            user.billing = true;
        // The repository gets a pointer to the fixture's user, so the member must be filled first;
        // a second make() overwrites it in place.
        auto repo = std::make_shared<data::SuperAdminRepository>(&user, data::CallableClient(server.url(), cloud.auth()));
        return std::make_unique<TenantSheetController>(repo, QStringLiteral("t2"), whatsapp, email);
    }

    test::CloudFixture cloud;
    test::TestUser account;
    FakeFunctionsServer server;
    models::AppUser user;
};

} // namespace

TEST_F(TenantSheetControllerTest, ABillingAccountChangesNothingAndCallsNothing)
{
    // WhatsApp starts on, so turning it off, like turning email on, would be a real change if it
    // went through.
    const auto c = make(QStringLiteral("agent"), true, false);
    EXPECT_FALSE(c->mayChange());
    TscEvents events(*c);
    c->watchSector();
    test::await(c->chargerIa());
    test::await(c->setWhatsapp(false));
    test::await(c->setEmail(true));
    test::await(c->chooseModel(QStringLiteral("claude-opus-5")));
    test::await(c->setTranscription(true));
    EXPECT_FALSE(test::await(c->supprimer(QStringLiteral("Boulangerie Kasa"))));
    test::drainEvents();
    EXPECT_TRUE(events.said.isEmpty());
    EXPECT_TRUE(c->whatsapp());
    EXPECT_FALSE(c->aiReport().has_value());
    EXPECT_FALSE(c->changedFlag());
    EXPECT_TRUE(server.requests().isEmpty());
}

// The switch shows before any reply. In the first case the refusal gives channels:W-, busy, done
// with the text, then channels:--, so the old state returns after busy has dropped.
TEST_F(TenantSheetControllerTest, AChannelShowsTheChoiceAtOnceAndARefusalPutsItBack)
{
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(TenantSheetController&)> turnOn;
        QVariantMap sent;
        QString on; // the switches once the choice shows
    } cases[] = {
        {"whatsapp", [](TenantSheetController& c) { return c.setWhatsapp(true); },
         {{"tenantId", "t2"}, {"whatsapp", true}}, "channels:W-"},
        {"email", [](TenantSheetController& c) { return c.setEmail(true); }, {{"tenantId", "t2"}, {"email", true}},
         "channels:-E"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        server.clear();
        const auto c = make();
        TscEvents events(*c);
        server.on("superSetTenantModules",
                  [](const auto&) { return Reply::error("PERMISSION_DENIED", "Changement refusé.", 403); });
        test::await(tc.turnOn(*c));
        EXPECT_EQ(server.requests().last().data.toMap(), tc.sent);
        EXPECT_EQ(events.said, (QStringList{tc.on, "busy", "done:Changement refusé.", "channels:--"}));
        EXPECT_FALSE(c->changedFlag());

        // The refusal put the switch back to off, so the same controller can be asked for the same
        // change again. This time no second channels signal follows.
        events.said.clear();
        server.on("superSetTenantModules", [](const auto&) { return Reply::ok(QVariantMap{}); });
        test::await(tc.turnOn(*c));
        EXPECT_EQ(events.said, (QStringList{tc.on, "busy", "done:"}));
        EXPECT_TRUE(c->changedFlag());
        EXPECT_TRUE(c->error().isEmpty());
    }
}

TEST_F(TenantSheetControllerTest, OneChangeAtATime)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The handler waits on the server's side, which keeps the first change in flight for as long
    // as the test wants.
    server.on("superSetTenantModules", [released](const auto&) {
        released.wait();
        return Reply::ok(QVariantMap{});
    });
    const auto c = make();
    QCoro::Task<void> first = c->setWhatsapp(true);
    // Waiting for the call to reach the server makes sure the later attempts meet a change under
    // way.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("superSetTenantModules") == 1; }));
    EXPECT_TRUE(c->busy());
    // Each of these is turned away while the first change runs. email() stays false: a choice that
    // was not taken must not remain on the switch.
    test::await(c->setEmail(true));
    test::await(c->chooseModel(QStringLiteral("claude-opus-5")));
    EXPECT_FALSE(test::await(c->supprimer(QStringLiteral("Boulangerie Kasa"))));
    EXPECT_FALSE(c->email());
    release.set_value();
    test::await(std::move(first));
    EXPECT_FALSE(c->busy());
    // One request in all: the changes turned away are dropped, not queued for later.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TenantSheetControllerTest, AnAiChangeReadsTheReportAgainOrPutsTheControlsBack)
{
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(TenantSheetController&)> change;
        QVariantMap sent;
    } cases[] = {
        {"model", [](TenantSheetController& c) { return c.chooseModel(QStringLiteral("claude-opus-5")); },
         {{"tenantId", "t2"}, {"model", "claude-opus-5"}}},
        {"transcription", [](TenantSheetController& c) { return c.setTranscription(true); },
         {{"tenantId", "t2"}, {"transcribeAudio", true}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        server.clear();
        server.on("aiUsageReport", [](const auto&) { return Reply::ok(tscReport("claude-sonnet-5")); });
        const auto c = make();
        TscEvents events(*c);
        test::await(c->chargerIa());
        EXPECT_EQ(events.said, QStringList{"ai:claude-sonnet-5"});
        EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t2"}}));

        events.said.clear();
        server.clear();
        server.on("superSetTenantAi",
                  [](const auto&) { return Reply::error("INVALID_ARGUMENT", "Modèle inconnu.", 400); });
        test::await(tc.change(*c));
        EXPECT_EQ(server.requests().first().data.toMap(), tc.sent);
        EXPECT_EQ(server.callCount("aiUsageReport"), 0);
        // The controls drawn again over the report that still holds.
        EXPECT_EQ(events.said, (QStringList{"busy", "done:Modèle inconnu.", "ai:claude-sonnet-5"}));
        EXPECT_FALSE(c->changedFlag());

        events.said.clear();
        server.clear();
        server.on("superSetTenantAi", [](const auto&) { return Reply::ok(QVariantMap{}); });
        server.on("aiUsageReport", [](const auto&) { return Reply::ok(tscReport("claude-opus-5")); });
        test::await(tc.change(*c));
        EXPECT_EQ(server.callCount("aiUsageReport"), 1);
        // busy drops before the new report is announced, so "done:" comes before "ai:". The
        // transcription case names the new model too, since it comes from the report and not from
        // the value sent.
        EXPECT_EQ(events.said, (QStringList{"busy", "done:", "ai:claude-opus-5"}));
        EXPECT_TRUE(c->changedFlag());

        // An empty model is no change.
        server.clear();
        test::await(c->chooseModel(QString()));
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST_F(TenantSheetControllerTest, AFailedReportIsNotReadAgainUntilAChangeGoesThrough)
{
    server.on("aiUsageReport", [](const auto&) { return Reply::error("UNAVAILABLE", "Service indisponible.", 503); });
    const auto c = make();
    TscEvents events(*c);
    test::await(c->chargerIa());
    // The failure is remembered: this second call sends nothing, and the count stays at 1. No
    // aiChanged is emitted, as there is no report to show.
    test::await(c->chargerIa());
    EXPECT_EQ(server.callCount("aiUsageReport"), 1);
    EXPECT_FALSE(c->aiReport().has_value());
    EXPECT_TRUE(events.said.isEmpty());

    server.on("aiUsageReport", [](const auto&) { return Reply::ok(tscReport("claude-haiku-4-5")); });
    server.on("superSetTenantAi", [](const auto&) { return Reply::ok(QVariantMap{}); });
    // A change that goes through lifts this memory, and the report is read again: the count goes
    // from 1 to 2.
    test::await(c->setTranscription(false));
    EXPECT_EQ(server.callCount("aiUsageReport"), 2);
    ASSERT_TRUE(c->aiReport().has_value());
    EXPECT_EQ(c->aiReport()->settings.effectiveModel, QStringLiteral("claude-haiku-4-5"));
}

TEST_F(TenantSheetControllerTest, ADeletionTellsItsRefusalAndCompletesOnceTheControllerIsGone)
{
    server.on("superDeleteTenantDeep", [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Nom différent.", 400); });
    auto c = make();
    TscEvents events(*c);
    EXPECT_FALSE(test::await(c->supprimer(QStringLiteral("Boulangerie Kasa"))));
    // The typed name goes along unchanged, and the refusal comes from the server's reply.
    EXPECT_EQ(server.requests().last().data.toMap(),
              (QVariantMap{{"tenantId", "t2"}, {"confirmName", "Boulangerie Kasa"}}));
    EXPECT_EQ(events.said, (QStringList{"busy", "done:Nom différent."}));
    EXPECT_FALSE(c->changedFlag());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.on("superDeleteTenantDeep", [released](const auto&) {
        released.wait();
        return Reply::ok(QVariantMap{});
    });
    QCoro::Task<bool> deletion = c->supprimer(QStringLiteral("Boulangerie Kasa"));
    // The earlier refusal counts as the first call, so 2 means that this deletion has reached the
    // server.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("superDeleteTenantDeep") == 2; }));
    EXPECT_TRUE(c->error().isEmpty());
    // The controller goes while its request is still held. The task must therefore reach its end
    // without touching the controller, and the caller still learns that the deletion succeeded.
    c.reset();
    release.set_value();
    EXPECT_TRUE(test::await(std::move(deletion)));
}

TEST_F(TenantSheetControllerTest, TheSectorFollowsTheWorkspacesDocument)
{
    const auto c = make();
    TscEvents events(*c);
    // The watch starts before the sector is written, so the value has to arrive through a later
    // update, not a first read.
    c->watchSector();
    cloud.ensureWorkspace("t2");
    test::await(cloud.documents()
                    ->doc(cloudpath::tenant("t2"))
                    .set(QVariantMap{{"sectorId", "boulangerie"}, {"sectorName", "Boulangerie"}}, true));
    ASSERT_TRUE(test::waitUntil([&] { return c->sectorId() == u"boulangerie"; }));
    EXPECT_EQ(c->sectorName(), QStringLiteral("Boulangerie"));
    EXPECT_EQ(events.said.last(), QStringLiteral("sector:boulangerie"));
    EXPECT_FALSE(c->changedFlag()); // the document moved, not the operator
    c->markChanged();
    EXPECT_TRUE(c->changedFlag());
}
