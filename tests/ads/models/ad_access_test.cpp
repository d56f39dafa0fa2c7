/*
 * Checks who may manage ads, who may route WhatsApp contacts and which workspace a user gets, with
 * a missing user or tenant among the cases.
 */
#include "ads/models/ad_access.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;

namespace {

AppUser adAccessUser(const QString& role)
{
    AppUser u;
    u.uid = QStringLiteral("u1");
    u.tenantId = QStringLiteral("t1");
    u.role = role;
    return u;
}

} // namespace

TEST(AdAccess, RowsAndWorkspaces)
{
    const AppUser agent = adAccessUser(QStringLiteral("agent"));
    const AppUser admin = adAccessUser(QStringLiteral("tenant_admin"));
    const AppUser super = adAccessUser(QStringLiteral("super_admin"));
    EXPECT_FALSE(adsMayManage(nullptr));
    EXPECT_FALSE(adsMayManage(&agent));
    EXPECT_TRUE(adsMayManage(&admin));

    Tenant tenant;
    tenant.modules.whatsapp = false;
    // Routing needs both the managing role and the tenant's module, so an admin without the module
    // and an agent with it are both refused.
    EXPECT_FALSE(adsMayRouteWhatsapp(&admin, &tenant));
    EXPECT_FALSE(adsMayRouteWhatsapp(&admin, nullptr));
    tenant.modules.whatsapp = true;
    EXPECT_TRUE(adsMayRouteWhatsapp(&admin, &tenant));
    EXPECT_FALSE(adsMayRouteWhatsapp(&agent, &tenant));

    // No value means refused. An empty request falls back to the user's own tenant, t1; only the
    // super admin gets another one, t2. Without a user, an empty request yields an empty
    // workspace, not a refusal.
    struct Case {
        const AppUser* user;
        QString asked;
        std::optional<QString> expected;
    } cases[] = {
        {&admin, "", QString("t1")},        {&admin, " t1 ", QString("t1")}, {&admin, "t2", std::nullopt},
        {&super, "t2", QString("t2")},      {&super, "", QString("t1")},     {nullptr, "", QString()},
        {nullptr, "t2", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adsWorkspace(c.user, c.asked), c.expected) << c.asked.toStdString();
}
