// The WhatsApp account's calls without the screen: the state and its
// refusal, a save whose logo Meta refuses, the receipts' setting, a picked
// logo's reading, and a controller that goes while it loads or reads.

#include "templates/state/whatsapp_admin.h"

#include "base/guarded_await.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/held_file.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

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

namespace {

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A picked logo on disk: too heavy is refused unread; else it is read off the
// UI thread (a held file would hold a read made here for good), measured
// again and decoded to cover the square asked. One at a time.
TEST_F(WhatsappAdminTest, APickedLogoIsMeasuredReadOffTheUiThreadAndDecoded)
{
    QTemporaryDir dir;
    const QString heavy = dir.filePath(QStringLiteral("lourd.png"));
    {
        QFile file(heavy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(WhatsappAdmin::kLogoMaxBytes + 1)); // sparse: nothing to read
    }
    auto refused = flows->lireLogo(heavy, {}, 216);
    ASSERT_TRUE(refused.isReady()) << "refused at once";
    state::LogoLu lu = await(std::move(refused));
    EXPECT_TRUE(lu.tropLourd);
    EXPECT_FALSE(lu.bytes.has_value());

    const QByteArray png = pngOf(640, 480);
    {
        test::HeldFile held(dir.filePath(QStringLiteral("logo.png")));
        ASSERT_TRUE(held.made());
        auto reading = flows->lireLogo(held.path(), {}, 216);
        EXPECT_TRUE(flows->logoEnLecture());
        EXPECT_FALSE(await(flows->lireLogo(held.path(), {}, 216)).bytes.has_value()) << "one at a time";
        ASSERT_TRUE(held.release(png));
        lu = await(std::move(reading));
    }
    EXPECT_FALSE(flows->logoEnLecture());
    ASSERT_TRUE(lu.bytes.has_value());
    EXPECT_EQ(*lu.bytes, png);
    EXPECT_EQ(lu.image.size(), QSize(216 * 640 / 480, 216)); // covers the square

    // Grown past the limit once measured: refused as well.
    {
        test::HeldFile held(dir.filePath(QStringLiteral("grandi.png")));
        auto reading = flows->lireLogo(held.path(), {}, 216);
        ASSERT_TRUE(held.release(QByteArray(WhatsappAdmin::kLogoMaxBytes + 1, 'y')));
        lu = await(std::move(reading));
    }
    EXPECT_TRUE(lu.tropLourd);
    EXPECT_FALSE(lu.bytes.has_value());
    EXPECT_FALSE(flows->logoEnLecture());
}

// The screen closes while its logo is read: the reading ends there.
TEST_F(WhatsappAdminTest, ALogoReadEndsWithItsController)
{
    QTemporaryDir dir;
    test::HeldFile held(dir.filePath(QStringLiteral("logo.png")));
    ASSERT_TRUE(held.made());
    auto reading = flows->lireLogo(held.path(), {}, 216);
    delete flows.data();
    ASSERT_TRUE(held.release(pngOf(8, 8)));
    EXPECT_THROW(await(std::move(reading)), OwnerGone);
}
