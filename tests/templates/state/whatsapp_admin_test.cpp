// The WhatsApp account's calls without the screen: the state and its
// refusal, a save whose logo Meta refuses, the receipts' setting, and a
// controller that goes while it loads.

#include "templates/state/whatsapp_admin.h"

#include "base/guarded_await.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using state::WhatsappAdmin;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

class WhatsappAdminTest : public ::testing::Test {
protected:
    WhatsappAdminTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        server.on(QStringLiteral("whatsappSetProfile"), [](const auto&) { return Reply::ok(QVariantMap()); });
        server.on(QStringLiteral("whatsappSetLogo"), [](const auto&) {
            return Reply::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Logo refusé par Meta."), 400);
        });
        flows = new WhatsappAdmin(QStringLiteral("t1"), data::AccusesLectureRepository(QStringLiteral("t1"), cloud.documents()));
        flows->setRepository(data::WhatsappAdminRepository(QStringLiteral("t1"), data::CallableClient(server.url(), nullptr)));
    }
    ~WhatsappAdminTest() override { delete flows.data(); }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QPointer<WhatsappAdmin> flows;
};

} // namespace

TEST_F(WhatsappAdminTest, LoadsTheStateOrSaysWhyNot)
{
    server.on(QStringLiteral("whatsappStatus"), [](const auto&) {
        return Reply::error(QStringLiteral("UNAVAILABLE"), QStringLiteral("Meta ne répond pas."), 503);
    });
    EXPECT_FALSE(await(flows->charger()));
    EXPECT_EQ(flows->error(), QStringLiteral("Meta ne répond pas."));
    EXPECT_FALSE(flows->loading());

    server.on(QStringLiteral("whatsappStatus"), [](const auto&) {
        return Reply::ok(QVariantMap{{QStringLiteral("raccorde"), true}, {QStringLiteral("relie"), true}});
    });
    EXPECT_TRUE(await(flows->charger()));
    EXPECT_FALSE(flows->error().has_value());
    EXPECT_TRUE(flows->etat().has_value());
}

// The profile goes; the logo Meta refuses is what the save says.
TEST_F(WhatsappAdminTest, ASaveSaysWhichPartWasRefused)
{
    state::ProfilSaisi profil;
    profil.about = QStringLiteral("Pagnes et wax");
    EXPECT_EQ(await(flows->enregistrer(profil, std::nullopt, QString())), std::nullopt);
    EXPECT_EQ(await(flows->enregistrer(profil, QByteArray("png"), QStringLiteral("image/png"))),
              QStringLiteral("Logo refusé par Meta."));
    EXPECT_FALSE(flows->busy());
    EXPECT_EQ(server.callCount(QStringLiteral("whatsappSetProfile")), 2);
}

TEST_F(WhatsappAdminTest, TheReceiptsSettingIsWrittenThenReadBack)
{
    EXPECT_EQ(await(flows->changerLesAccuses(true)), std::nullopt);
    EXPECT_TRUE(flows->accuses());
    WhatsappAdmin other(QStringLiteral("t1"), data::AccusesLectureRepository(QStringLiteral("t1"), cloud.documents()));
    EXPECT_TRUE(await(other.lireLesAccuses()));
    EXPECT_TRUE(other.accuses());
}

// The screen closes while the state loads: the load ends there.
TEST_F(WhatsappAdminTest, ALoadEndsWithItsController)
{
    server.on(QStringLiteral("whatsappStatus"), [](const auto&) { return Reply::ok(QVariantMap{}); });
    auto loading = flows->charger();
    EXPECT_TRUE(flows->loading());
    delete flows.data();
    EXPECT_THROW(await(std::move(loading)), OwnerGone);
}
