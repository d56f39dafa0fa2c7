/*
 * Drives AdSourcesController against a fake functions server and the cloud fixture, and checks
 * what it calls, what it tells and when it reloads. An attachment goes through a trial call first,
 * then a question if contacts would be caught up, then the real call; a success is told and
 * followed by a new load of the list. The fixture records the succeeded and failed signals, while
 * the server counts the calls, so the tests can prove that a step did not happen. Operations are
 * awaited before their results are checked.
 */
#include "ads/state/ad_sources_controller.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using state::AdSourcesController;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Being a separate coroutine, it keeps its own copy of the answer. A lambda that was itself a
// coroutine would read its captures from the lambda object, which would have to outlive it.
QCoro::Task<bool> adSrcCtrlAnswer(bool yes)
{
    co_return yes;
}

// The reply lists the same single city whatever the ads, so an empty list of ads still comes with
// a city.
QVariantMap adSrcCtrlSources(const QVariantList& sources)
{
    return {{"sources", sources},
            {"cities", QVariantList{QVariantMap{{"id", "c1"}, {"name", "Kolwezi"}, {"agents", 2}}}}};
}

class AdSourcesControllerTest : public ::testing::Test {
protected:
    AdSourcesControllerTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        serve({QVariantMap{{"sourceId", "a1"}, {"count", 3}}});
    }

    // Can be called again during a test to change what the next load receives. The reply is
    // captured by copy because the handler runs after this method has returned.
    void serve(const QVariantList& sources)
    {
        const QVariantMap reply = adSrcCtrlSources(sources);
        server.on(QStringLiteral("adSources"), [reply](const auto&) { return Reply::ok(reply); });
    }

    // The trial counts `trialRouted`; the real attachment answers 3 routed,
    // 2 assigned, or fails when `refuseReal`.
    void serveAttach(int trialRouted, bool refuseReal = false)
    {
        // Trial and real attachment use the same function and differ only by the dryRun flag, so
        // this handler has to look at the data to choose its reply.
        server.on(QStringLiteral("attachAdSource"), [trialRouted, refuseReal](const FakeFunctionsServer::Request& r) {
            if (r.data.toMap().value(QStringLiteral("dryRun")).toBool())
                return Reply::ok(QVariantMap{{"routed", trialRouted}, {"city", "Kolwezi"}});
            if (refuseReal)
                return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Rattachement refusé."), 403);
            return Reply::ok(QVariantMap{{"routed", 3}, {"assigned", 2}});
        });
    }

    // Builds a new repository at each call, so a test can check what was written without going
    // through the one the controller holds.
    data::AdCampaignRepository repository() const
    {
        return data::AdCampaignRepository(admin.tenantId, cloud.documents(),
                                          data::CallableClient(server.url(), cloud.auth()));
    }

    // A controller over the workspace, which records what it tells.
    std::unique_ptr<AdSourcesController> make(std::optional<data::AdCampaignRepository> repo, QString tenantId)
    {
        auto c = std::make_unique<AdSourcesController>(std::move(repo), std::move(tenantId));
        QObject::connect(c.get(), &AdSourcesController::succeeded, [this](const QString& t) { successes << t; });
        QObject::connect(c.get(), &AdSourcesController::failed, [this](const QString& t) { failures << t; });
        return c;
    }
    std::unique_ptr<AdSourcesController> make() { return make(repository(), admin.tenantId); }

    // Counts trials and real attachments together: 1 means that the attempt stopped after the
    // trial, 2 that it went through.
    int attachCalls() const { return server.callCount(QStringLiteral("attachAdSource")); }
    int loads() const { return server.callCount(QStringLiteral("adSources")); }

    // Must stay declared before admin: members are initialised in declaration order, and the
    // constructor signs the user in through it.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::TestUser admin;
    QStringList successes;
    QStringList failures;
};

} // namespace

TEST_F(AdSourcesControllerTest, WithoutARepositoryNothingIsReadNorWritten)
{
    auto c = make(std::nullopt, admin.tenantId);
    EXPECT_FALSE(c->allowed());
    // With no repository there is no first load to wait for, so the controller does not start in
    // the loading state.
    EXPECT_FALSE(c->loading());
    test::await(c->load());
    test::await(c->attach(QStringLiteral("a1"), QStringLiteral("c1")));
    test::await(c->rename(QStringLiteral("a1"), QStringLiteral("Nom")));
    EXPECT_EQ(loads() + attachCalls(), 0);
    EXPECT_TRUE(c->busyId().isEmpty());
    EXPECT_TRUE(successes.isEmpty() && failures.isEmpty());
}

TEST_F(AdSourcesControllerTest, AFailedLoadKeepsTheListsAndTheNextOneClearsItsText)
{
    auto c = make();
    EXPECT_TRUE(c->loading()); // until the first load lands
    test::await(c->load());
    EXPECT_FALSE(c->loading());
    ASSERT_EQ(c->sources().size(), 1);
    // value(0) gives an empty map if the list is empty, so a missing city fails the comparison
    // without an out-of-range access.
    EXPECT_EQ(c->cities().value(0).value(QStringLiteral("name")).toString(), QStringLiteral("Kolwezi"));

    server.on(QStringLiteral("adSources"), [](const auto&) {
        return Reply::error(QStringLiteral("UNAVAILABLE"), QStringLiteral("Service indisponible."), 503);
    });
    test::await(c->load());
    EXPECT_TRUE(c->error().contains(QStringLiteral("Service indisponible."))) << c->error().toStdString();
    EXPECT_EQ(c->sources().size(), 1);
    EXPECT_EQ(c->cities().size(), 1);

    // An empty but successful reply does replace the list, unlike the failure above.
    serve({});
    test::await(c->load());
    EXPECT_TRUE(c->error().isEmpty());
    EXPECT_TRUE(c->sources().isEmpty());
}

TEST_F(AdSourcesControllerTest, AnAttachmentAsksOnlyWhenContactsWouldBeCaughtUp)
{
    // One row per path through attach(), with the size of the trial, the answer given and what
    // must follow.
    struct Case {
        const char* name;
        int trialRouted;
        QString cityId;
        std::optional<bool> answer; // none: no way to ask
        bool asked;
        int attachCalls;
        QString success; // empty: none, and no reload
    };
    const QString attached = QStringLiteral("3 contact(s) rattaché(s) · 2 confié(s) à un agent");
    // In the first and last rows the answer is false although nothing should be asked: if the
    // question were put, the refusal would stop at 1 call instead of 2. The last row detaches the
    // ad, since its city is empty, and asks nothing even with 5 contacts in the trial.
    const QList<Case> cases{
        {"no contact to catch up", 0, QStringLiteral("c1"), false, false, 2, attached},
        {"asked and confirmed", 4, QStringLiteral("c1"), true, true, 2, attached},
        {"asked and cancelled", 4, QStringLiteral("c1"), false, true, 1, {}},
        {"nobody to ask", 4, QStringLiteral("c1"), std::nullopt, false, 1, {}},
        {"detached", 5, QString(), false, false, 2, QStringLiteral("Publicité détachée.")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Comes before the handlers are installed, and the counts checked below must start from
        // zero in each row.
        server.clear();
        serve({QVariantMap{{"sourceId", "a1"}}});
        serveAttach(k.trialRouted);
        successes.clear();
        auto c = make();
        QList<std::pair<int, QString>> questions;
        QString busyWhileAsked;
        // When the row has no answer, no callback is set. With 4 contacts to catch up, the
        // controller then stops after the trial, as if the user had cancelled.
        if (k.answer) {
            const bool yes = *k.answer;
            AdSourcesController* raw = c.get();
            // Holds references to locals of this row, which is valid because attach() is awaited
            // before the row ends. The busy identifier is read here since it is cleared once the
            // attachment is over.
            c->setDemandes({.confirmerRattrapage = [&questions, &busyWhileAsked, raw, yes](int routed, QString city) {
                questions.append({routed, city});
                busyWhileAsked = raw->busyId();
                return adSrcCtrlAnswer(yes);
            }});
        }
        test::await(c->attach(QStringLiteral("a1"), k.cityId));
        EXPECT_EQ(questions.size(), k.asked ? 1 : 0);
        if (k.asked) {
            // No list has been loaded at this point, so the city name comes from the trial's
            // answer, like the 4.
            EXPECT_EQ(questions[0], (std::pair<int, QString>{4, QStringLiteral("Kolwezi")}));
            EXPECT_EQ(busyWhileAsked, QStringLiteral("a1"));
        }
        EXPECT_EQ(attachCalls(), k.attachCalls);
        EXPECT_EQ(successes, k.success.isEmpty() ? QStringList() : QStringList{k.success});
        // The list is read again only after a success; a cancelled attachment changes nothing.
        EXPECT_EQ(loads(), k.success.isEmpty() ? 0 : 1);
        EXPECT_TRUE(c->busyId().isEmpty());
        EXPECT_TRUE(failures.isEmpty());
    }
}

TEST_F(AdSourcesControllerTest, ARefusedTrialOrAttachmentTellsWhyAndFreesTheAd)
{
    for (const bool atTrial : {true, false}) {
        SCOPED_TRACE(atTrial ? "trial" : "attachment");
        server.clear();
        failures.clear();
        if (atTrial)
            server.on(QStringLiteral("attachAdSource"), [](const auto&) {
                return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Rattachement refusé."), 403);
            });
        else
            serveAttach(0, true);
        auto c = make();
        test::await(c->attach(QStringLiteral("a1"), QStringLiteral("c1")));
        ASSERT_EQ(failures.size(), 1);
        // Only requires the server's message to be part of the text told.
        EXPECT_TRUE(failures[0].contains(QStringLiteral("Rattachement refusé."))) << failures[0].toStdString();
        EXPECT_EQ(attachCalls(), atTrial ? 1 : 2);
        EXPECT_EQ(loads(), 0);
        EXPECT_TRUE(c->busyId().isEmpty());
        EXPECT_TRUE(successes.isEmpty());
    }
}

TEST_F(AdSourcesControllerTest, ANameIsWrittenOrTakenAwayThenTheListIsReadAgain)
{
    auto c = make();
    test::await(c->rename(QStringLiteral("a1"), QStringLiteral("  Vidéo Kolwezi ")));
    EXPECT_EQ(successes, QStringList{QStringLiteral("Publicité nommée « Vidéo Kolwezi »")});
    EXPECT_EQ(loads(), 1);
    // Read through another repository, so it shows that the name was really stored and not just
    // kept by the controller.
    EXPECT_TRUE(test::await(repository().estNomSeul(QStringLiteral("a1"))));

    // A blank name removes the stored one instead of saving spaces, and it also triggers a load.
    test::await(c->rename(QStringLiteral("a1"), QStringLiteral("  ")));
    EXPECT_EQ(successes.value(1), QStringLiteral("Nom retiré."));
    EXPECT_FALSE(test::await(repository().estNomSeul(QStringLiteral("a1"))));
    EXPECT_EQ(loads(), 2);
    EXPECT_TRUE(c->busyId().isEmpty());
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(AdSourcesControllerTest, ARefusedNameIsToldAndWithoutAWorkspaceNothingIsWritten)
{
    auto c = make();
    // The slash is in the ad's identifier, not in the name. The refusal is told once, the ad is
    // freed and the list is not read again.
    test::await(c->rename(QStringLiteral("a/b"), QStringLiteral("Nom")));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("« / » n'y est pas permis"))) << failures[0].toStdString();
    EXPECT_EQ(loads(), 0);
    EXPECT_TRUE(c->busyId().isEmpty());

    // The repository works but the workspace identifier is empty. No change signal may be sent,
    // which shows that rename() gives up before it marks the ad as busy.
    auto orphan = make(repository(), QString());
    QStringList busy;
    QObject::connect(orphan.get(), &AdSourcesController::changed, [&] { busy << orphan->busyId(); });
    test::await(orphan->rename(QStringLiteral("a1"), QStringLiteral("Nom")));
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_FALSE(test::await(repository().estNomSeul(QStringLiteral("a1"))));
    EXPECT_TRUE(successes.isEmpty());
}
