#include "pay/state/decomptes_commerciaux.h"
#include "pay/state/decomptes_commerciaux_model.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "pay/data/commercial_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

using namespace zerya;
using pay::DecomptesCommerciaux;
using test::await;

namespace {

// A workspace of more agents than the first run holds, its statements
// worked out by the embedded server through the workspace's repository.
class DecomptesCommerciauxTest : public ::testing::Test {
protected:
    static constexpr int kAgents = DecomptesCommerciaux::kLusDabord + 3;

    DecomptesCommerciauxTest()
    {
        Clock::setCurrent(&horloge);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        QList<cloud::Write> writes;
        writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/automations/commercial"),
                               {{"salaireFixe", 300}, {"salaireDevise", "USD"}}};
        for (int i = 0; i < kAgents; ++i) {
            const QString uid = QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0'));
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/users/") + uid,
                                   {{"displayName", QStringLiteral("Agent %1").arg(i)},
                                    {"email", uid + QStringLiteral("@op.test")},
                                    {"role", "commercial"}}};
        }
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
        server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
        settings::AppSettings settings;
        settings.functionsHost = server->url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~DecomptesCommerciauxTest() override
    {
        test::drainEvents();
        cloud::resetCloudApp();
        Clock::setCurrent(nullptr);
    }

    VirtualClock horloge{QDateTime(QDate(2026, 1, 7), QTime(10, 0))}; // a Wednesday
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
};

} // namespace

// The first run, then the others joined after it: the whole team as one
// call of the repository answers it, each agent with his three long periods,
// and the statement PDF of them all.
TEST_F(DecomptesCommerciauxTest, LoadsTheTeamInTwoRunsAsOneWholeAnswerAndExportsIt)
{
    DecomptesCommerciaux etat(QStringLiteral("t1"), {});
    EXPECT_EQ(etat.du(), QDate(2026, 1, 5));
    EXPECT_EQ(etat.au(), QDate(2026, 1, 7));
    QSignalSpy lots(&etat, &DecomptesCommerciaux::lotRecu);
    await(etat.recharger());

    const models::ResultatDecomptes entier =
        await(data::CommercialRepository(QStringLiteral("t1")).decompte("2026-01-05", "2026-01-07"));
    ASSERT_EQ(entier.agents.size(), kAgents);
    EXPECT_EQ(etat.modele()->decomptes(), entier.agents);
    EXPECT_FALSE(etat.chargement());
    EXPECT_TRUE(etat.erreur().isEmpty());
    EXPECT_EQ(etat.performances().size(), kAgents);
    for (const auto& [uid, perfs] : etat.performances().asKeyValueRange())
        EXPECT_EQ(perfs.size(), 3) << uid.toStdString();
    // The first agents, then the others after them (joints), the last.
    ASSERT_EQ(lots.count(), 2);
    EXPECT_EQ(lots.at(0).at(2).toBool(), false);
    EXPECT_EQ(lots.at(0).at(3).toBool(), false);
    EXPECT_EQ(lots.at(1).at(2).toBool(), true);
    EXPECT_EQ(lots.at(1).at(3).toBool(), true);

    QSignalSpy changes(&etat, &DecomptesCommerciaux::changed);
    const Attempt<QByteArray> pdf = await(etat.exporter(QStringLiteral("Maison Test")));
    ASSERT_TRUE(pdf) << errorText(pdf.error()).toStdString();
    EXPECT_TRUE(pdf->startsWith("%PDF"));
    EXPECT_EQ(changes.count(), 2); // loading, then not
    EXPECT_FALSE(etat.chargement());
}

// The server refusing the period: the reason shows, the statements read
// before stay.
TEST_F(DecomptesCommerciauxTest, ARefusedPeriodShowsWhyAndKeepsTheStatements)
{
    DecomptesCommerciaux etat(QStringLiteral("t1"), {});
    await(etat.recharger());
    ASSERT_EQ(etat.modele()->decomptes().size(), kAgents);

    etat.choisirPeriode(QDate(2024, 1, 1), QDate(2026, 1, 7));
    EXPECT_TRUE(etat.chargement());
    ASSERT_TRUE(test::waitUntil([&] { return !etat.chargement(); }));
    EXPECT_TRUE(etat.erreur().contains(QStringLiteral("resserrez-la"))) << etat.erreur().toStdString();
    EXPECT_EQ(etat.modele()->decomptes().size(), kAgents);
    EXPECT_EQ(etat.du(), QDate(2024, 1, 1));
}

// Destroyed while the server works: the load ends without touching it.
TEST_F(DecomptesCommerciauxTest, DestroyedWhileLoadingTheLoadEnds)
{
    auto etat = std::make_unique<DecomptesCommerciaux>(QStringLiteral("t1"), DecomptesCommerciaux::Sources{});
    QCoro::Task<void> chargement = etat->recharger();
    etat.reset();
    bool perdu = false;
    try {
        await(std::move(chargement));
    } catch (const OwnerGone&) {
        perdu = true;
    }
    EXPECT_TRUE(perdu);
}
