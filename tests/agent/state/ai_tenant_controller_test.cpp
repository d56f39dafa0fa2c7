/*
 * Runs the controller for one workspace's AI settings against a fake functions server. A read
 * brings a report with the enabled flag and the template declarations; writes are built from that
 * report, so they are refused locally until a read has succeeded and again after one fails. An
 * accepted write is followed by another read, and the controller stays busy across both. The
 * recorder shows these phases as texts, while the server's recorded requests show what was really
 * sent.
 */
#include "agent/state/ai_tenant_controller.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

using namespace zerya;
using state::AiTenantController;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Just the flag varies. The two templates, relance then fin, are the starting list from which the
// expected writes below are worked out.
QVariantMap atcReport(bool enabled)
{
    return {{"from", "2026-02-06"},
            {"to", "2026-03-07"},
            {"usage", QVariantMap{{"calls", 4}}},
            {"parTenant", QVariantMap{{"enabled", enabled}}},
            {"templates", QVariantList{QVariantMap{{"name", "relance"}, {"description", "Après 3 jours"}},
                                       QVariantMap{{"name", "fin"}, {"params", QVariantList{"idmClient"}}}}}};
}

// What the controller told, in order.
struct AtcEvents {
    explicit AtcEvents(AiTenantController& c)
    {
        QObject::connect(&c, &AiTenantController::changed, &c, [this, &c] {
            // Loading is looked at before busy because both hold during the read that follows a
            // write. That read therefore shows as "reading" between two "busy" entries. At rest,
            // the read error stands before the bar and the write error after it.
            if (c.loading())
                said << QStringLiteral("reading");
            else if (c.busy())
                said << QStringLiteral("busy");
            else
                said << QStringLiteral("shown:") + c.readError() + u'|' + c.error();
        });
        QObject::connect(&c, &AiTenantController::failed, &c,
                         [this](const QString& text) { said << QStringLiteral("failed:") + text; });
    }
    QStringList said;
};

// Joins the names of every write recorded, in the order sent, so a caller has to clear the server
// between cases to see one write alone.
QStringList atcSentNames(const FakeFunctionsServer& server)
{
    QStringList names;
    for (const auto& r : server.requests())
        if (r.function == u"superSetTenantAi")
            for (const QVariant& t : r.data.toMap().value("templates").toList())
                names << t.toMap().value("name").toString();
    return names;
}

class AiTenantControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<AiTenantController> make()
    {
        // The repository is given the address of super, a fixture member, which therefore outlives
        // the controllers that the tests create.
        return std::make_unique<AiTenantController>(
            data::SuperAdminRepository(&super, data::CallableClient(server.url(), nullptr)), "t2", "2026-02-06",
            "2026-03-07");
    }

    const models::AppUser super{"u1", "Opérateur", "op@zerya.test", "t1", "super_admin"};
    FakeFunctionsServer server;
};

} // namespace

TEST_F(AiTenantControllerTest, NothingIsWrittenBeforeAReadSucceeds)
{
    // The handler holds a copy of this pointer, so the test can turn failure on and off without
    // setting a new handler.
    auto failRead = std::make_shared<std::atomic<bool>>(true);
    server.on("aiUsageReport", [failRead](const auto&) {
        if (*failRead)
            return Reply::error("UNAVAILABLE", "Service indisponible.", 503);
        return Reply::ok(atcReport(true));
    });
    server.on("superSetTenantAi", [](const auto&) { return Reply::ok(QVariantMap{}); });
    const auto c = make();
    AtcEvents events(*c);
    test::await(c->charger());
    EXPECT_EQ(server.requests().last().data.toMap(),
              (QVariantMap{{"tenantId", "t2"}, {"from", "2026-02-06"}, {"to", "2026-03-07"}}));
    EXPECT_EQ(c->readError(), QStringLiteral("Service indisponible."));
    EXPECT_FALSE(c->mayAct());
    test::await(c->basculer());
    test::await(c->retirer(QStringLiteral("relance")));
    test::await(c->enregistrerModele(models::AiTemplateDecl()));
    test::await(c->enregistrerModeles({}));
    EXPECT_EQ(server.callCount("superSetTenantAi"), 0);
    // The four writes asked for after the failed read leave no trace at all: no request, no signal
    // and no failure message.
    EXPECT_EQ(events.said, (QStringList{"reading", "shown:Service indisponible.|"}));

    *failRead = false;
    test::await(c->charger());
    EXPECT_TRUE(c->mayAct());
    EXPECT_TRUE(c->readError().isEmpty());
    ASSERT_TRUE(c->report().has_value());
    EXPECT_TRUE(c->report()->settings.enabled);

    // A read that fails after a good one keeps the report and stops the writes.
    *failRead = true;
    test::await(c->charger());
    // The old report is still there to be shown, but it no longer allows a write: mayAct() follows
    // the last read and not the presence of a report.
    EXPECT_TRUE(c->report().has_value());
    EXPECT_FALSE(c->readOk());
    EXPECT_FALSE(c->mayAct());
    test::await(c->basculer());
    EXPECT_EQ(server.callCount("superSetTenantAi"), 0);
}

TEST_F(AiTenantControllerTest, ARefusalIsToldAndAGoodWriteReadsAgain)
{
    server.on("aiUsageReport", [](const auto&) { return Reply::ok(atcReport(true)); });
    server.on("superSetTenantAi", [](const auto&) { return Reply::error("INVALID_ARGUMENT", "Modèle inconnu.", 400); });
    const auto c = make();
    test::await(c->charger());
    // Connected after the first read, so the list starts with the write.
    AtcEvents events(*c);
    test::await(c->basculer());
    // The flag sent is the opposite of the one in the report: true was read, so false goes out.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t2"}, {"enabled", false}}));
    EXPECT_EQ(c->error(), QStringLiteral("Modèle inconnu."));
    EXPECT_EQ(server.callCount("aiUsageReport"), 1);
    // The refusal is signalled while the change is still under way, then the state at rest keeps
    // the same text after the bar. There is no "reading", as a refused write does not read again.
    EXPECT_EQ(events.said, (QStringList{"busy", "failed:Modèle inconnu.", "shown:|Modèle inconnu."}));
    // A refused write does not block the next one, unlike a failed read.
    EXPECT_TRUE(c->mayAct());

    events.said.clear();
    server.on("superSetTenantAi", [](const auto&) { return Reply::ok(QVariantMap{}); });
    server.on("aiUsageReport", [](const auto&) { return Reply::ok(atcReport(false)); });
    test::await(c->basculer());
    EXPECT_EQ(server.callCount("aiUsageReport"), 2);
    EXPECT_FALSE(c->report()->settings.enabled);
    EXPECT_TRUE(c->error().isEmpty());
    // The report is read again while the change still holds the controls.
    EXPECT_EQ(events.said, (QStringList{"busy", "reading", "busy", "shown:|"}));
}

TEST_F(AiTenantControllerTest, TheDeclarationsAreWrittenWhole)
{
    server.on("aiUsageReport", [](const auto&) { return Reply::ok(atcReport(true)); });
    server.on("superSetTenantAi", [](const auto&) { return Reply::ok(QVariantMap{}); });
    models::AiTemplateDecl changed;
    changed.name = QStringLiteral("relance");
    changed.description = QStringLiteral("Après 5 jours");
    models::AiTemplateDecl added;
    added.name = QStringLiteral("bienvenue");
    // Each write sends the full list, starting from relance, fin. Removing relance leaves fin.
    // Saving a declaration under a known name takes the old one out and puts the new one at the
    // end, giving fin, relance. An unknown name is simply added last.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(AiTenantController&)> write;
        QStringList sent;
    } cases[] = {
        {"removal", [](AiTenantController& c) { return c.retirer(QStringLiteral("relance")); }, {"fin"}},
        {"replaced, then last", [changed](AiTenantController& c) { return c.enregistrerModele(changed); },
         {"fin", "relance"}},
        {"added last", [added](AiTenantController& c) { return c.enregistrerModele(added); },
         {"relance", "fin", "bienvenue"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Empties the recorded requests and counts between cases; the handlers set before the loop
        // go on answering.
        server.clear();
        const auto c = make();
        test::await(c->charger());
        test::await(tc.write(*c));
        EXPECT_EQ(atcSentNames(server), tc.sent);
        // One read by charger() and one after the write.
        EXPECT_EQ(server.callCount("aiUsageReport"), 2);
    }
    // The description replaced reaches the call.
    server.clear();
    const auto c = make();
    test::await(c->charger());
    test::await(c->enregistrerModele(changed));
    // Request 0 is the first read, 1 the write and 2 the read that follows it. In the list sent,
    // the changed template is at index 1, behind fin.
    const QVariantList sent = server.requests()[1].data.toMap().value("templates").toList();
    EXPECT_EQ(sent.value(1).toMap().value("description"), QStringLiteral("Après 5 jours"));
}

TEST_F(AiTenantControllerTest, OneWriteAtATime)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.on("aiUsageReport", [](const auto&) { return Reply::ok(atcReport(true)); });
    server.on("superSetTenantAi", [released](const auto&) {
        released.wait();
        return Reply::ok(QVariantMap{});
    });
    const auto c = make();
    test::await(c->charger());
    QCoro::Task<void> first = c->basculer();
    // From here the write is held on the server, so the controller is certain to be busy for the
    // checks below.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("superSetTenantAi") == 1; }));
    EXPECT_TRUE(c->busy());
    EXPECT_FALSE(c->mayAct());
    // Awaited before the release on purpose: a second write has to return at once, as one that
    // waited for the first would hang here.
    test::await(c->retirer(QStringLiteral("fin")));
    release.set_value();
    test::await(std::move(first));
    // Checked after the first write has ended, which shows that the second was dropped and not
    // queued for later.
    EXPECT_EQ(server.callCount("superSetTenantAi"), 1);
    EXPECT_FALSE(c->busy());
}
