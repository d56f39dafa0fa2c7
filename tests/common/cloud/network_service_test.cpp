/*
 * Drives NetworkService, FirestoreHealth and ActivityService against an in-process cloud, with
 * time moved by hand. The fixture reports link changes or advances a virtual clock, then drains
 * the event loop so that the assertions see the settled effect. Results are read from the recycle
 * counter, from lists filled by subscriptions, from the requests received and from the French log
 * lines. Faults set on the cloud fixture make the server refuse or hang, and they stay in force
 * until cleared.
 */
#include "common/cloud/network_service.h"

#include "base/clock.h"
#include "base/errors.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_error.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::services;
using network::LinkKind;
using test::await;
using test::drainEvents;

namespace {

class NetworkServiceTest : public ::testing::Test {
protected:
    NetworkServiceTest()
    {
        // The callback receives a state, not an event: counting true alone gives one per recycle,
        // even when the end is signalled too.
        recyclingSub = network.onRecyclingChanged([this](bool on) {
            if (on)
                ++recycles;
        });
    }
    ~NetworkServiceTest() override
    {
        // Faults are lifted and the loop drained while the members still exist: a probe left
        // hanging ends here, not after network or cloud is destroyed.
        cloud.faults()->clear();
        drainEvents();
    }

    void report(QList<LinkKind> links)
    {
        connectivity->report(std::move(links));
        drainEvents();
    }
    void advance(qint64 ms)
    {
        clock.advance(ms);
        drainEvents();
    }
    QStringList probeLines() const { return log.linesWith("[SONDE]"); }

    // Order matters: the clock and its scope come first, so cloud and network are built under
    // virtual time and destroyed before it ends. The subscription comes last and goes first,
    // before the counter its callback increments.
    VirtualClock clock;
    ScopedClock clockScope{clock};
    test::CloudFixture cloud;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    NetworkService network{connectivity, cloud.documents()};
    test::LogCapture log;
    int recycles = 0;
    Subscription recyclingSub;
};

} // namespace

TEST_F(NetworkServiceTest, LinkChangesRecycleAtMostOncePer45SecondsUnlessForced)
{
    QList<bool> onlineSeen;
    const Subscription sub = network.onOnlineChanged([&](bool on) { onlineSeen << on; });
    network.start();
    // A repeated start() must change nothing: the counts and the onlineSeen list below are those
    // of a single start.
    network.start();
    EXPECT_TRUE(network.online());

    report({LinkKind::Ethernet}); // Wi-Fi to cable
    EXPECT_EQ(recycles, 1);
    EXPECT_FALSE(network.recycling());
    EXPECT_TRUE(cloud.documents()->networkEnabled());

    advance(10000);
    report({LinkKind::Wifi});
    EXPECT_EQ(recycles, 1);
    EXPECT_EQ(log.linesWith("[RESEAU] recyclage automatique ignoré (répit de 45s après le précédent)").size(), 1);

    await(network.recycle(/*force=*/true));
    EXPECT_EQ(recycles, 2);

    // Going offline never recycles; coming back does, unless too soon.
    report({LinkKind::None});
    EXPECT_FALSE(network.online());
    EXPECT_EQ(recycles, 2);
    report({LinkKind::Wifi});
    EXPECT_TRUE(network.online());
    EXPECT_EQ(recycles, 2); // 10 s after the unforced one: the forced one did not move it
    report({LinkKind::None});
    // 10 s + 35 s = 45 s since the unforced recycle: the pause ends at exactly 45 s, bound
    // included. Had the forced one counted, 35 s would have passed and the count would stay at 2.
    advance(35000);
    report({LinkKind::Wifi});
    EXPECT_EQ(recycles, 3);
    advance(60000);
    report({LinkKind::Wifi}); // the same links again
    EXPECT_EQ(recycles, 3);
    EXPECT_EQ(onlineSeen, (QList<bool>{false, true, false, true}));
}

TEST_F(NetworkServiceTest, AnUnknownConnectivityCountsAsOnline)
{
    auto failing = std::make_shared<test::FakeConnectivity>(QList<LinkKind>{LinkKind::None});
    // The links still say None; online() is true because the query itself fails, so an unknown
    // state is taken as online rather than read from the list.
    failing->failing = true;
    NetworkService service(failing, cloud.documents());
    service.start();
    EXPECT_TRUE(service.online());

    NetworkService offline(std::make_shared<test::FakeConnectivity>(QList<LinkKind>{LinkKind::None}),
                           cloud.documents());
    offline.start();
    EXPECT_FALSE(offline.online());
}

TEST_F(NetworkServiceTest, TwoSilentProbesInARowRecycleTheChannel)
{
    network.start();
    network.watchTenant("t1");
    // The first probe comes one full interval after the start, not at once: a single line at 15 s,
    // which is also the time stamped below.
    advance(kProbeIntervalMs);
    ASSERT_EQ(probeLines().size(), 1);
    EXPECT_TRUE(probeLines().first().endsWith(" ok (0ms)")) << probeLines().first().toStdString();
    EXPECT_TRUE(probeLines().first().startsWith("[SONDE] 2026-01-05T09:00:15.000Z"));

    cloud.faults()->setUnreachable(true, /*hang=*/true);
    advance(kProbeIntervalMs + kProbeTimeoutMs); // 15 s: probe; 8 s later, silent
    ASSERT_EQ(probeLines().size(), 2);
    EXPECT_TRUE(probeLines().last().endsWith(" sans réponse en 8s (1/2) — on attend la sonde suivante"))
        << probeLines().last().toStdString();
    EXPECT_EQ(recycles, 0);

    // A refusal is an answer: the count starts again.
    cloud.faults()->clear();
    cloud.faults()->refuse("permission-denied", "tenants/t1");
    // The last step ended 8 s into a 15 s interval, so the 7 s left lead exactly to the next
    // probe, at 45 s on the clock.
    advance(kProbeIntervalMs - kProbeTimeoutMs);
    ASSERT_EQ(probeLines().size(), 3);
    EXPECT_TRUE(probeLines().last().contains(" réponse en 0ms ([cloud_firestore/permission-denied]"));
    EXPECT_TRUE(probeLines().last().endsWith(") — canal vivant"));

    cloud.faults()->clear();
    cloud.faults()->setUnreachable(true, /*hang=*/true);
    advance(kProbeIntervalMs + kProbeTimeoutMs);
    // Still 1 of 2 although an earlier probe was silent as well: the refusal in between put the
    // count back to zero.
    EXPECT_TRUE(probeLines().last().endsWith("(1/2) — on attend la sonde suivante"));
    EXPECT_EQ(recycles, 0);
    advance(kProbeIntervalMs);
    EXPECT_TRUE(probeLines().last().endsWith(" 2 silences consécutifs → canal jugé mort, recyclage"))
        << probeLines().last().toStdString();
    EXPECT_EQ(recycles, 1);

    // Back to zero: the next silence is again the first.
    advance(kProbeIntervalMs);
    EXPECT_TRUE(probeLines().last().endsWith("(1/2) — on attend la sonde suivante"));
}

TEST_F(NetworkServiceTest, NoProbeInTheBackgroundOrOffline)
{
    network.start();
    network.watchTenant("t1");
    network.appPaused();
    advance(5 * kProbeIntervalMs);
    EXPECT_TRUE(probeLines().isEmpty());

    network.appResumed(); // recycles (unforced) and probes again
    drainEvents();
    EXPECT_EQ(recycles, 1);
    advance(kProbeIntervalMs);
    EXPECT_EQ(probeLines().size(), 1);

    report({LinkKind::None});
    advance(5 * kProbeIntervalMs);
    EXPECT_EQ(probeLines().size(), 1);

    // Probes only once a workspace is watched.
    NetworkService idle(connectivity, cloud.documents());
    idle.start();
    report({LinkKind::Wifi});
    advance(5 * kProbeIntervalMs);
    // 1 earlier probe + 5 from network, which is back online and still watches t1. The idle
    // service sees the same connectivity but has no tenant, so it adds none; otherwise the total
    // would be 11.
    EXPECT_EQ(probeLines().size(), 6);
}

TEST(EstPanneReseau, TellsNetworkFailuresFromOtherErrors)
{
    struct Case {
        std::exception_ptr error;
        bool network;
    };
    // A coded error is judged by its code, compared whole after trimming, lowercasing and reading
    // _ as -: "Deadline-Exceeded " matches, "unavailable-soon" does not. Its message is ignored,
    // so a refusal that mentions network stays a refusal. Plain exceptions are judged by their
    // text, without regard to case; a thrown int has none and does not count as a network failure.
    const Case cases[] = {
        {std::make_exception_ptr(data::CallableException("Réseau indisponible.", "unavailable")), true},
        {std::make_exception_ptr(data::CallableException("Délai.", "deadline-exceeded")), true},
        {std::make_exception_ptr(data::CallableException("Service indisponible.", "UNAVAILABLE")), true},
        {std::make_exception_ptr(data::CallableException("Délai.", "DEADLINE_EXCEEDED")), true},
        {std::make_exception_ptr(data::CallableException("Délai.", "Deadline-Exceeded ")), true},
        {std::make_exception_ptr(data::CallableException("Refusé.", "PERMISSION_DENIED")), false},
        {std::make_exception_ptr(data::CallableException("Indisponible ?", "unavailable-soon")), false},
        {std::make_exception_ptr(data::CallableException("Accès refusé (network).", "permission-denied")), false},
        {std::make_exception_ptr(std::runtime_error("FAILED HOST LOOKUP: 'exemple.test'")), true},
        {std::make_exception_ptr(std::runtime_error("SocketException: connexion refusée")), true},
        {std::make_exception_ptr(cloud::FirestoreException("unavailable", "injoignable")), true},
        {std::make_exception_ptr(cloud::FirestoreException("permission-denied", "refusé")), false},
        {std::make_exception_ptr(cloud::AuthException("network-request-failed", "injoignable")), true},
        {std::make_exception_ptr(DeadlineExceeded(8000)), true},
        {std::make_exception_ptr(std::runtime_error("Timeout après 90 s")), true},
        {std::make_exception_ptr(std::runtime_error("Stock insuffisant")), false},
        {std::make_exception_ptr(42), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(estPanneReseau(c.error), c.network) << errorText(c.error).toStdString();
    }
}

// FirestoreHealth ---------------------------------------------------------------------

TEST_F(NetworkServiceTest, TheWorkspaceServedOnlyFromTheCacheFor20SecondsIsUnreachable)
{
    cloud.ensureWorkspace("t1");
    FirestoreHealth health(cloud.documents());
    QList<std::optional<bool>> seen;
    const Subscription sub = health.onJoignableChanged([&](std::optional<bool> j) { seen << j; });
    // Three states: no value until the first verdict, then true or false. injoignable() is true
    // for a known false alone, so the doubt at start-up does not pass for an outage.
    EXPECT_FALSE(health.joignable().has_value());
    EXPECT_FALSE(health.injoignable());

    cloud.faults()->setUnreachable(true);
    health.watch("t1");
    drainEvents();
    advance(kCacheOnlyGraceMs - 1);
    EXPECT_FALSE(health.joignable().has_value());
    EXPECT_FALSE(health.injoignable());
    advance(1);
    EXPECT_EQ(health.joignable(), std::optional<bool>(false));
    EXPECT_TRUE(health.injoignable());

    cloud.faults()->setUnreachable(false);
    ASSERT_TRUE(test::waitUntil([&] { return health.joignable() == true; }));
    EXPECT_FALSE(health.injoignable());

    // A server answer within the 20 s cancels the pending verdict.
    cloud.faults()->setUnreachable(true);
    drainEvents();
    // 10 s of outage, then the server is back. The 30 s that follow run past the 20 s mark, where
    // a verdict left pending would add a third entry to seen.
    advance(10000);
    cloud.faults()->setUnreachable(false);
    drainEvents();
    advance(30000);
    EXPECT_EQ(seen, (QList<std::optional<bool>>{false, true}));
}

// ActivityService ---------------------------------------------------------------------

TEST_F(NetworkServiceTest, ThePingGoesOutAtMostOncePer15MinutesAndNeverFails)
{
    cloud.signInAs("agent");
    test::FakeFunctionsServer server;
    ActivityService activity(data::CallableClient(server.url(), cloud.auth()));

    await(activity.ping()); // no handler yet: a 404, only logged
    EXPECT_EQ(log.linesWith("Ping activité ignoré : Fonction inconnue : pingActivity").size(), 1);
    // The window runs from the attempt, not from a success: 1 ms before 15 minutes, a ping after a
    // 404 still sends nothing.
    advance(kActivityPingWindowMs - 1);
    await(activity.ping()); // the failed one counts
    EXPECT_EQ(server.callCount("pingActivity"), 1);

    server.on("pingActivity", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::ok(QVariantMap());
    });
    advance(1);
    await(activity.ping());
    // Same instant as the ping before it, so it is dropped: the two requests are the failed one
    // and the one sent at exactly 15 minutes.
    await(activity.ping());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.last().data.toMap(),
              (QVariantMap{{"action", "ouverture"}, {"platform", "linux"}}));
    EXPECT_FALSE(requests.last().bearerToken.isEmpty());
}
