/*
 * Checks ConnectionBanner at three levels: the static rule that turns session and network values
 * into an Etat, a banner fed by hand-made sources under a virtual clock, and banners that read the
 * process-wide services. In the fixture a test changes Network or BannerSession, the change is
 * announced to the banner, and the test reads back the strip's state, text and colour. Taps go the
 * other way and end up as entries in Network::recycles. The last two tests install process-wide
 * state, such as the cloud app, and put it back before they end.
 */
#include "base/clock.h"
#include "common/cloud/callable_client.h"
#include "common/cloud/network_service.h"
#include "platform/network/connectivity.h"
#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "widgets/pages/connection_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;
using Etat = ConnectionBanner::Etat;

namespace {

// The banner reads enCache through a lambda and hears of a change through changed(), so both
// halves are needed for it to follow the session.
class BannerSession : public QObject {
    Q_OBJECT
public:
    bool enCache = false;
    void set(bool cached)
    {
        // Written before the signal: a directly connected slot reads the flag back during the emit
        // and would otherwise see the old value.
        enCache = cached;
        emit changed();
    }
signals:
    void changed();
};

// The network values the banner follows, changed by hand.
struct Network {
    bool online = true;
    bool recycling = false;
    // Empty means that reachability is not known, which is not the same as false: online with
    // false gives ReseauBloquant, online with empty gives Aucun.
    std::optional<bool> joignable;
    std::function<void()> changed;
    QList<bool> recycles; // the `force` of each recycle asked

    void set(bool on, bool recyc, std::optional<bool> reach)
    {
        // All three values are stored before the single notification, so the banner never works
        // from a mix of old and new ones.
        online = on;
        recycling = recyc;
        joignable = reach;
        // Empty until make() has handed suivreReseau to a banner and the banner has used it;
        // calling an empty std::function would throw.
        if (changed)
            changed();
    }
};

class ConnectionBannerTest : public ::testing::Test {
protected:
    // Call it once per test: a widget takes one layout, and shell gets its own here. The layout
    // also makes shell the parent, and so the owner, of the banner.
    ConnectionBanner* make()
    {
        ConnectionBanner::Sources s;
        s.sessionEnCache = [this] { return session.enCache; };
        s.sessionNotifier = &session;
        s.online = [this] { return net.online; };
        s.recycling = [this] { return net.recycling; };
        s.joignable = [this] { return net.joignable; };
        // Keeps the banner's callback for Network::set() to call. No Subscription is returned, so
        // set() is meant for use while the banner is alive.
        s.suivreReseau = [this](std::function<void()> changed) {
            net.changed = std::move(changed);
            return std::vector<Subscription>{};
        };
        s.recycle = [this](bool force) { net.recycles << force; };
        auto* layout = new QHBoxLayout(&shell);
        auto* banner = new ConnectionBanner(std::move(s));
        layout->addWidget(banner);
        shell.resize(600, 100);
        // isVisible() is true only when the ancestors are shown too, so without this each
        // visibility check would read false.
        shell.show();
        return banner;
    }

    static QString message(ConnectionBanner* b) { return b->findChild<QLabel*>("bandeauMessage")->text(); }
    // A real click on the strip rather than a direct call, so that a strip that ignores taps can
    // be told from one that accepts them.
    static void tap(ConnectionBanner* b) { QTest::mouseClick(b->bandeau(), Qt::LeftButton); }

    // Members are destroyed in reverse order: shell goes first and takes the banner with it, while
    // the network, session and clock that the banner's lambdas reach are still there.
    VirtualClock clock;
    ScopedClock scope{clock};
    BannerSession session;
    Network net;
    QWidget shell;
};

// A system with no link at all.
class BannerNoLink final : public network::Connectivity {
public:
    QList<network::LinkKind> currentLinks() override { return {network::LinkKind::None}; }
    Stream<QList<network::LinkKind>> changes() override { return m_changes.stream(); }

private:
    // Nothing is ever added to it, so the links stay at None for the whole test.
    StreamController<QList<network::LinkKind>> m_changes;
};

} // namespace

TEST(ConnectionBannerRules, FirstRuleThatHolds)
{
    const std::optional<bool> unknown;
    // The rows where several conditions hold at once fix the priority: a cached session wins over
    // recycling, and recycling wins over being offline. With the links down the answer is
    // HorsLigne even when reach still says true, as in the last row.
    const struct {
        bool cached, online, recycling;
        std::optional<bool> reach;
        Etat etat;
    } cases[] = {
        {true, true, false, true, Etat::SessionEnCache},
        {true, false, true, false, Etat::SessionEnCache},
        {false, true, false, unknown, Etat::Aucun},
        {false, true, false, true, Etat::Aucun},
        {false, true, true, true, Etat::Retablissement},
        {false, false, true, false, Etat::Retablissement},
        {false, true, false, false, Etat::ReseauBloquant},
        {false, false, false, unknown, Etat::HorsLigne},
        {false, false, false, true, Etat::HorsLigne},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionBanner::etatPour(c.cached, c.online, c.recycling, c.reach), c.etat)
            << c.cached << c.online << c.recycling;

    // The functions host's reachability: only a host that could not be
    // reached counts, and the store's own troubles come first.
    const struct {
        // The first argument stays false for all these rows, so they say nothing about a cached
        // session meeting an unreachable functions host. An unknown serveur value leaves the strip
        // hidden, just like a reachable one.
        bool online, recycling;
        std::optional<bool> reach, serveur;
        Etat etat;
    } serveurCases[] = {
        {true, false, true, unknown, Etat::Aucun},
        {true, false, unknown, true, Etat::Aucun},
        {true, false, true, false, Etat::ServeurInjoignable},
        {true, false, unknown, false, Etat::ServeurInjoignable},
        {true, true, true, false, Etat::Retablissement},
        {true, false, false, false, Etat::ReseauBloquant},
        {false, false, true, false, Etat::HorsLigne},
    };
    for (const auto& c : serveurCases)
        EXPECT_EQ(ConnectionBanner::etatPour(false, c.online, c.recycling, c.reach, c.serveur), c.etat)
            << c.online << c.recycling;
}

TEST_F(ConnectionBannerTest, StripsFollowSessionAndNetwork)
{
    const std::optional<bool> unknown;
    ConnectionBanner* banner = make();
    EXPECT_FALSE(banner->isVisible()) << "online, reachability unknown: nothing";

    net.set(true, false, false);
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(message(banner), "Ce réseau bloque Zerya — passez aux données mobiles");
    EXPECT_EQ(banner->bandeau()->contenu().couleur, QColor(0xD3, 0x2F, 0x2F));
    EXPECT_EQ(banner->findChild<QLabel*>("bandeauAction")->text(), "Réessayer");
    tap(banner);
    // Outside a cached session a tap asks for an unforced recycle; the cached case further down
    // expects true.
    EXPECT_EQ(net.recycles, QList<bool>{false});

    // Offline, unreachable and recycling together: recycling decides the state.
    net.set(false, true, false);
    EXPECT_EQ(banner->etat(), Etat::Retablissement);
    EXPECT_EQ(message(banner), "Rétablissement de la connexion…");
    EXPECT_TRUE(banner->bandeau()->contenu().occupe);
    EXPECT_TRUE(banner->findChild<QWidget*>("bandeauAnneau")->isVisible());
    EXPECT_FALSE(banner->findChild<QLabel*>("bandeauAction")->isVisible());
    tap(banner);
    EXPECT_EQ(net.recycles.size(), 1) << "not tappable while recycling";

    net.set(false, false, false);
    EXPECT_EQ(message(banner), "Hors ligne — vos messages partiront au retour du réseau");
    EXPECT_EQ(banner->bandeau()->contenu().couleur, QColor(0xEF, 0x6C, 0x00));
    EXPECT_EQ(banner->bandeau()->contenu().icone, "cloud_off");
    tap(banner);
    // The first false comes from the blocked network and the second from this tap; the tap made
    // while recycling added nothing.
    EXPECT_EQ(net.recycles, (QList<bool>{false, false}));

    net.set(true, false, true);
    EXPECT_FALSE(banner->isVisible());

    // A session restored from the device is no outage while the cloud may
    // still confirm it; past the grace it shows the offline strip even
    // online, and its retry forces the recycle.
    session.set(true);
    EXPECT_FALSE(banner->isVisible());
    // One millisecond short of the grace and then the last one, which pins the edge: the strip
    // appears when the full grace has elapsed, not later.
    clock.advance(services::kCacheOnlyGraceMs - 1);
    EXPECT_FALSE(banner->isVisible());
    clock.advance(1);
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->etat(), Etat::SessionEnCache);
    EXPECT_EQ(message(banner), "Hors ligne — vos messages partiront au retour du réseau");
    tap(banner);
    EXPECT_EQ(net.recycles.last(), true);
    session.set(false);
    EXPECT_FALSE(banner->isVisible());

    // Links known down say it at once; a confirmation in time says nothing.
    net.set(false, false, unknown);
    session.set(true);
    EXPECT_EQ(banner->etat(), Etat::SessionEnCache);
    // The session is still cached here. Coming back online hides the strip again, since the grace
    // has not run out.
    net.set(true, false, unknown);
    EXPECT_FALSE(banner->isVisible());
    session.set(false);
    // Lets a full grace go by after the confirmation, so a timer left over from the cached session
    // would show itself.
    clock.advance(services::kCacheOnlyGraceMs);
    EXPECT_FALSE(banner->isVisible());
}

// The process's banner follows what the cloud-function calls find: a
// configured host that cannot be reached shows the strip until a call gets
// through; no host at all is not an outage.
TEST(ConnectionBannerFunctionsHost, ShowsWhileTheConfiguredHostCannotBeReached)
{
    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    // A 403 refusal still proves that the host was reached, which is what the last step relies on.
    server.on("f", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Accès refusé.", 403);
    });
    QString closedHost;
    {
        // Run only to obtain a URL. The server is gone at the end of the block, so calls to
        // closedHost find nobody to answer them.
        test::FakeFunctionsServer gone;
        closedHost = gone.url();
    }
    // The health record is shared by the process; clearing it keeps an earlier test's finding out
    // of the first assertion.
    services::FunctionsHealth::instance().report(std::nullopt);
    QWidget shell;
    auto* layout = new QHBoxLayout(&shell);
    auto* banner = new ConnectionBanner(static_cast<state::AuthController*>(nullptr));
    layout->addWidget(banner);
    shell.resize(600, 100);
    shell.show();
    ASSERT_FALSE(banner->isVisible());

    // Built once and used for all steps, so a change of host has to be picked up from the cloud
    // app installed before each call.
    const data::CallableClient client;
    const auto callWith = [&](const QString& host) {
        settings::AppSettings settings;
        settings.functionsHost = host;
        cloud::installCloudApp(cloud.services(), settings);
        // A refusal, an unreachable host and a missing host all end in the same exception; only
        // the banner tells them apart. Awaiting it means the outcome is known before visibility is
        // checked.
        EXPECT_THROW(test::await(client.call("f", {})), data::CallableException);
    };
    // The order matters: each step flips the strip. Without the third one the last step would
    // start from a hidden strip and prove nothing.
    const struct {
        const char* name;
        QString host;
        bool shown;
    } steps[] = {
        {"injoignable", closedHost, true},
        {"aucun serveur", QString(), false},
        {"injoignable encore", closedHost, true},
        {"le serveur répond (même un refus)", server.url(), false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        callWith(step.host);
        EXPECT_EQ(banner->isVisible(), step.shown);
        if (step.shown) {
            EXPECT_EQ(banner->etat(), Etat::ServeurInjoignable);
            EXPECT_EQ(banner->findChild<QLabel*>("bandeauMessage")->text(),
                      "Serveur de l'espace injoignable — vérifiez votre connexion");
            EXPECT_EQ(banner->bandeau()->contenu().couleur, QColor(0xEF, 0x6C, 0x00));
        }
    }
    cloud::resetCloudApp();
    services::FunctionsHealth::instance().report(std::nullopt);
}

// The process's banner with no link on the system: on the embedded backend
// the database is on this computer and nothing is said; on a remote one the
// strip is the offline one.
TEST(ConnectionBannerBackend, LinksOnlySpeakForARemoteDatabase)
{
    test::CloudFixture cloud;
    services::NetworkService offline(std::make_shared<BannerNoLink>());
    offline.start();
    // Installed before the banners are built, and taken out again at the end because offline is a
    // local that dies with the test.
    services::NetworkService::setInstance(&offline);
    const struct {
        const char* name;
        settings::Backend backend;
        Etat etat;
    } cases[] = {
        {"sur cet ordinateur", settings::Backend::Local, Etat::Aucun},
        {"distante", settings::Backend::Firebase, Etat::HorsLigne},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings::AppSettings settings;
        settings.backend = c.backend;
        cloud::installCloudApp(cloud.services(), settings);
        // Made anew for each case, so the previous banner is destroyed before the next backend is
        // installed.
        QWidget shell;
        auto* layout = new QHBoxLayout(&shell);
        auto* banner = new ConnectionBanner(static_cast<state::AuthController*>(nullptr), &shell);
        layout->addWidget(banner);
        shell.show();
        EXPECT_EQ(banner->etat(), c.etat);
        EXPECT_EQ(banner->isVisible(), c.etat != Etat::Aucun);
    }
    services::NetworkService::setInstance(nullptr);
    cloud::resetCloudApp();
}

#include "connection_banner_test.moc"
