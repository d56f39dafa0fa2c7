// The templates screen's flows without the screen: a load and what it reads
// or says, the search, a quiet reload and the one skipped while a load runs,
// the record's changes followed, a deletion and the WABA ID written or
// refused, the shared library, and a controller that goes while it loads.

#include "templates/state/templates_controller.h"

#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using state::TemplatesController;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The identifier is derived from the name, as in "vieux-id", so each template gets its own without
// listing it.
QVariantMap heldTemplate(const QString& name, const QString& body, const QString& status = "APPROVED")
{
    return {{"name", name},
            {"status", status},
            {"category", "UTILITY"},
            {"language", "fr"},
            {"id", name + "-id"},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", body}}}}};
}

// Chosen for the search: "facture" is in the name of the first and in the body of the second. The
// third is the one still pending, which a later test approves.
QVariantList metaHolds()
{
    return {heldTemplate("facture_due", "Bonjour {{1}}, votre échéance approche."),
            heldTemplate("promo_noel", "Votre FACTURE de Noël"), heldTemplate("vieux", "Hello", "PENDING")};
}

// Runs TemplatesController against a fake cloud for the documents and a fake functions server for
// the calls. The signals are written to one list of strings, so a test can check their order as
// well as their presence.
class TemplatesControllerTest : public ::testing::Test {
protected:
    TemplatesControllerTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        zerya::settings::AppSettings settings;
        settings.functionsHost = server.url();
        // Comes after the sign-in and the server address, and before any make(), whose
        // repositories are built without arguments and so depend on what is installed.
        cloud::installCloudApp(cloud.services(), settings);
        put("tenants/t1", {{"whatsapp", QVariantMap{{"wabaId", "5550001"}}}}, true);
        // One template alone has a creation date, so the dates read must hold that key and not the
        // other two.
        put("tenants/t1/templateMeta/facture_due", {{"creeA", QDateTime(QDate(2026, 3, 5), QTime(10, 30)).toUTC()}});
        answer("listTemplates", QVariantMap{{"templates", metaHolds()}});
    }
    ~TemplatesControllerTest() override
    {
        // The controller goes before the cloud app it works with is reset.
        delete flows.data();
        cloud::resetCloudApp();
    }

    // Overwrites the pointer without deleting what it held, so a test that calls it twice must
    // delete the first controller itself. Signals are connected after construction, so anything
    // emitted by the constructor would not be recorded.
    TemplatesController* make(const QString& tenantId = QStringLiteral("t1"))
    {
        flows = new TemplatesController(tenantId, data::TemplateRepository(), data::ModelePartageRepository());
        // The same signal is logged under two names according to isLoading() at that moment, which
        // is how a visible load is told from a finished one.
        QObject::connect(flows, &TemplatesController::changed,
                         [this] { events << (flows->isLoading() ? "loading" : "changed"); });
        QObject::connect(flows, &TemplatesController::removed, [this] { events << "removed"; });
        QObject::connect(flows, &TemplatesController::wabaIdSaved, [this] { events << "wabaIdSaved"; });
        QObject::connect(flows, &TemplatesController::failed, [this](const QString& text) { events << "failed: " + text; });
        return flows;
    }
    // Waits until the write is done, so that a load started next reads the new document.
    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        await(cloud.documents()->doc(path).set(data, merge));
    }
    // Answers every later call to the function, until another answer or refusal is registered for
    // it.
    void answer(const QString& function, const QVariant& result)
    {
        server.on(function, [result](const FakeFunctionsServer::Request&) { return Reply::ok(result); });
    }
    void refuse(const QString& function, const QString& message)
    {
        server.on(function, [message](const FakeFunctionsServer::Request&) {
            return Reply::error(QStringLiteral("FAILED_PRECONDITION"), message, 400);
        });
    }
    QStringList names(const QList<models::WhatsAppTemplate>& list) const
    {
        QStringList out;
        for (const auto& t : list)
            out << t.name();
        return out;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QPointer<TemplatesController> flows;
    QStringList events;
};

} // namespace

TEST_F(TemplatesControllerTest, ALoadReadsTheWabaIdTheTemplatesAndTheirDates)
{
    make();
    EXPECT_TRUE(flows->isLoading()); // nothing shown before the first load
    await(flows->reload());
    // One visible load gives two signals: one as it starts and one when it ends.
    EXPECT_EQ(events, (QStringList{"loading", "changed"}));
    EXPECT_FALSE(flows->isLoading());
    EXPECT_FALSE(flows->error().has_value());
    EXPECT_EQ(flows->wabaId(), QStringLiteral("5550001"));
    EXPECT_EQ(names(flows->templates()), (QStringList{"facture_due", "promo_noel", "vieux"}));
    EXPECT_EQ(flows->creations().keys(), QStringList{"facture_due"});
}

TEST_F(TemplatesControllerTest, TheSearchIsTrimmedIgnoresCaseAndReadsNameAndBody)
{
    make();
    await(flows->reload());
    // Blank input filters nothing, surrounding spaces are dropped, and a text found nowhere leaves
    // an empty list instead of the whole one.
    const struct {
        const char* typed;
        QStringList kept;
    } cases[] = {
        {"", {"facture_due", "promo_noel", "vieux"}},
        {"   ", {"facture_due", "promo_noel", "vieux"}},
        {"  FACTURE ", {"facture_due", "promo_noel"}}, // the name, then the body
        {"hello", {"vieux"}},
        {"introuvable", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The table holds plain char strings, which are decoded as UTF-8 before being typed in.
        flows->setSearch(QString::fromUtf8(c.typed));
        EXPECT_EQ(names(flows->filtered()), c.kept);
    }
    // The search outlives a load.
    await(flows->reload());
    // The last text typed, "introuvable", still applies after the new load; had the load cleared
    // it, all three templates would be back.
    EXPECT_TRUE(flows->filtered().isEmpty());
}

TEST_F(TemplatesControllerTest, WithoutWabaIdOrWorkspaceNoListIsRead)
{
    put("tenants/t1", {{"whatsapp", QVariantMap{{"wabaId", ""}}}}, true);
    make();
    await(flows->reload());
    EXPECT_FALSE(flows->isLoading());
    // The document holds an empty string, which the controller reports as no identifier at all.
    // This is not an error, and the server is never asked.
    EXPECT_FALSE(flows->wabaId().has_value());
    EXPECT_FALSE(flows->error().has_value());
    EXPECT_EQ(server.callCount("listTemplates"), 0);

    // Needed before the second make(), which would otherwise lose the only pointer to the first
    // controller.
    delete flows.data();
    events.clear();
    make(QString());
    await(flows->reload());
    // Without a workspace the load ends at once: a single signal, already out of the loading
    // state.
    EXPECT_EQ(events, QStringList{"changed"});
    EXPECT_FALSE(flows->isLoading());
    EXPECT_EQ(server.callCount("listTemplates"), 0);
}

TEST_F(TemplatesControllerTest, AFailedReadSaysWhyInTheUsersWords)
{
    refuse("listTemplates", QStringLiteral("Compte Meta suspendu."));
    make();
    await(flows->reload());
    EXPECT_EQ(flows->error(), QStringLiteral("Compte Meta suspendu."));
    EXPECT_FALSE(flows->isLoading());

    // A reply of the wrong shape has no words of its own.
    answer("listTemplates", QVariantMap{{"templates", "rien"}});
    // The refusal above was shown word for word; a malformed answer gives the general message
    // instead, and it replaces the earlier error.
    await(flows->reload());
    EXPECT_EQ(flows->error(), QStringLiteral("Chargement impossible."));

    answer("listTemplates", QVariantMap{{"templates", metaHolds()}});
    await(flows->reload());
    // A successful load must clear the error left by the previous one.
    EXPECT_FALSE(flows->error().has_value());
    EXPECT_EQ(flows->templates().size(), 3);
}

// A quiet load keeps the list shown; none starts while a load runs.
TEST_F(TemplatesControllerTest, AQuietReloadShowsNoLoadingAndWaitsForNoneRunning)
{
    make();
    // The task is kept unawaited, so the first load is still under way when the quiet one is asked
    // for below.
    auto first = flows->reload();
    EXPECT_TRUE(flows->isLoading());
    await(flows->reload(true)); // skipped: the load running reads the same
    await(std::move(first));
    // Two reloads were asked for and one call was made, which proves the skip.
    EXPECT_EQ(server.callCount("listTemplates"), 1);

    events.clear();
    auto quiet = flows->reload(true);
    // Unlike the first load, a quiet one leaves isLoading() false even while it runs.
    EXPECT_FALSE(flows->isLoading());
    await(std::move(quiet));
    EXPECT_EQ(events, QStringList{"changed"});
    EXPECT_EQ(server.callCount("listTemplates"), 2);
}

TEST_F(TemplatesControllerTest, TheRecordsChangesReadTheListAgainQuietly)
{
    make();
    await(flows->reload());
    flows->follow();
    // The new answer is in place before the document is written, so the reload set off by that
    // write finds the template approved.
    QVariantList now = metaHolds();
    QVariantMap vieux = now[2].toMap();
    vieux.insert("status", "APPROVED");
    now[2] = vieux;
    answer("listTemplates", QVariantMap{{"templates", now}});
    events.clear();
    // This write is just the trigger: the list shown still comes from listTemplates, and no reload
    // is called by the test.
    put("tenants/t1/templates/w3", {{"name", "vieux"}, {"status", "APPROVED"}});
    // The size is checked first so that at(2) stays in range. The third template was pending, so
    // its approval shows that the list was read again.
    ASSERT_TRUE(waitUntil([&] { return flows->templates().size() == 3 && flows->templates().at(2).isApproved(); }));
    EXPECT_FALSE(events.contains("loading"));
}

TEST_F(TemplatesControllerTest, ADeletionReadsTheListAgainOrSaysWhyNot)
{
    answer("deleteTemplate", QVariantMap{});
    make();
    await(flows->reload());
    events.clear();
    // A copy, because the reload that follows the deletion replaces the controller's list.
    models::WhatsAppTemplate doomed = flows->templates().first();
    await(flows->remove(doomed));
    // "removed" comes last, so whoever hears it already sees the list read again.
    EXPECT_EQ(events, (QStringList{"loading", "changed", "removed"}));
    EXPECT_EQ(server.callCount("listTemplates"), 2);

    refuse("deleteTemplate", QStringLiteral("Modèle introuvable chez Meta."));
    events.clear();
    await(flows->remove(doomed));
    EXPECT_EQ(events, QStringList{"failed: Modèle introuvable chez Meta."});
    // Still 2: a refused deletion emits its message and reads nothing again.
    EXPECT_EQ(server.callCount("listTemplates"), 2);
}

TEST_F(TemplatesControllerTest, TheWabaIdIsWrittenThenTheListRead)
{
    put("tenants/t1", {{"whatsapp", QVariantMap{{"wabaId", ""}}}}, true);
    make();
    await(flows->reload());
    refuse("setTenantWaba", QStringLiteral("Identifiant inconnu."));
    events.clear();
    await(flows->setWabaId("42"));
    // No "loading" in the log: the list is not read when the identifier was refused.
    EXPECT_EQ(events, QStringList{"failed: Identifiant inconnu."});

    answer("setTenantWaba", QVariantMap{{"ok", true}});
    // What the function stores, read back by the load that follows.
    put("tenants/t1", {{"whatsapp", QVariantMap{{"wabaId", "1029384756"}}}}, true);
    events.clear();
    await(flows->setWabaId("1029384756"));
    // The list is read before wabaIdSaved is emitted, so a listener finds the new identifier and
    // its templates in place.
    EXPECT_EQ(events, (QStringList{"loading", "changed", "wabaIdSaved"}));
    EXPECT_EQ(flows->wabaId(), QStringLiteral("1029384756"));
    EXPECT_EQ(flows->templates().size(), 3);
}

TEST_F(TemplatesControllerTest, TheSharedLibraryIsKeyedByTemplateName)
{
    // The document's identifier, not its title, is the template name that becomes the key.
    put("modelesPartages/facture_due", {{"titre", "Échéance"}, {"famille", "relance"}, {"ordre", 1}});
    make();
    await(flows->loadShared());
    EXPECT_EQ(flows->shared().keys(), QStringList{"facture_due"});
    EXPECT_EQ(flows->shared().value("facture_due").titre, QStringLiteral("Échéance"));
    // Just the count is checked: with no list load yet, isLoading() is still true, and a changed
    // signal would be logged as "loading".
    EXPECT_EQ(events.size(), 1);
}

// The screen closes while the list loads: the load ends there.
TEST_F(TemplatesControllerTest, ALoadEndsWithItsController)
{
    make();
    auto loading = flows->reload();
    // Drops what the start of the load recorded, so the final check covers only what happens once
    // the controller is deleted.
    events.clear();
    delete flows.data();
    // The task outlives its controller: awaiting it must throw OwnerGone, and no further signal
    // may be logged.
    EXPECT_THROW(await(std::move(loading)), OwnerGone);
    EXPECT_TRUE(events.isEmpty());
}
