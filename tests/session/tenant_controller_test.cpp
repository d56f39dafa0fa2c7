/*
 * Checks that the workspace controller follows a tenant document and its sector as they change,
 * and shows its defaults when there is nothing to follow. The fixture's watch function counts each
 * snapshot on its way to the controller, so a test can wait for an answer that changes nothing
 * visible. The last test covers the boot trace, which is shared by the whole process.
 */
#include "session/tenant_controller.h"

#include "common/services/boot_trace.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;

namespace {

class TenantControllerTest : public ::testing::Test {
protected:
    TenantControllerTest()
        : controller(
              [this](const QString& path) {
                  return cloud.documents()->watchDocument(path, false).map([this](const cloud::DocumentSnapshot& s) {
                      ++answers;
                      return s;
                  });
              },
              QStringLiteral("op"))
    {
    }

    void write(const QString& path, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc(path).set(data));
    }

    test::CloudFixture cloud;
    int answers = 0; // snapshots the controller was given
    // Declared last: its callback uses the cloud and the counter, so it must be built after them
    // and destroyed before them.
    state::TenantController controller;
};

TEST_F(TenantControllerTest, FollowsTheWorkspaceAndItsSector)
{
    EXPECT_EQ(controller.headerName(), QStringLiteral("Zerya Business"));
    EXPECT_FALSE(controller.hasNoChannel());

    write(QStringLiteral("businessSectors/s1"), {{"name", "Restauration"}});
    write(QStringLiteral("businessSectors/2"), {{"name", "Santé"}});
    write(QStringLiteral("tenants/t7"), {{"name", "Chez Awa"}, {"sectorId", "s1"}, {"modules", QVariantMap{}}});
    controller.load(QStringLiteral("t7"));
    // The sector's id is read from the tenant document, so once the sector is there the tenant is
    // too.
    ASSERT_TRUE(test::waitUntil([&] { return controller.secteur().has_value(); }));
    EXPECT_EQ(controller.headerName(), QStringLiteral("Chez Awa"));
    EXPECT_EQ(controller.secteur()->id, QStringLiteral("s1"));
    // Neither WhatsApp (not the operator's workspace) nor e-mail.
    EXPECT_TRUE(controller.hasNoChannel());
    EXPECT_TRUE(services::BootTrace::instance().time(services::BootTrace::kWorkspaceName).has_value());

    // A sector stored as a number is followed by its text.
    write(QStringLiteral("tenants/t7"), {{"name", "Chez Awa"}, {"sectorId", 2}});
    // The number 2 has to lead to businessSectors/2 and replace s1. The optional is tested first,
    // as it may be empty during the switch.
    ASSERT_TRUE(test::waitUntil([&] { return controller.secteur() && controller.secteur()->id == u"2"; }));

    controller.clear();
    EXPECT_FALSE(controller.tenant().has_value());
    EXPECT_FALSE(controller.secteur().has_value());
    EXPECT_EQ(controller.headerName(), QStringLiteral("Zerya Business"));
}

TEST_F(TenantControllerTest, MissingWorkspaceKeepsTheDefaults)
{
    controller.load(QStringLiteral("absent"));
    // Without this wait the checks below would pass before any answer had come, and prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return answers > 0; })) << "the store answered";
    EXPECT_FALSE(controller.tenant().has_value());
    EXPECT_EQ(controller.headerName(), QStringLiteral("Zerya Business"));
}

TEST(BootTraceTest, OnlyTheFirstMarkOfAStepCounts)
{
    auto& trace = services::BootTrace::instance();
    // A name of its own, because marks outlive the test that made them.
    const QString step = QStringLiteral("étape de test");
    EXPECT_FALSE(trace.time(step).has_value());
    trace.mark(step, QStringLiteral("première"));
    const auto first = trace.time(step);
    // Neither the time nor the detail of the first mark may move.
    trace.mark(step, QStringLiteral("seconde"));
    EXPECT_EQ(trace.time(step), first);
    EXPECT_EQ(trace.detail(step), QStringLiteral("première"));
    trace.mark(QStringLiteral("sans détail"));
    EXPECT_FALSE(trace.detail(QStringLiteral("sans détail")).has_value());
    EXPECT_EQ(services::BootTrace::steps().first(), QStringLiteral("Firebase initialisé"));
}

} // namespace
