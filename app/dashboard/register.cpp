/*
 * Registers the dashboard's three screens by name together with their factory functions, through a
 * declaring module that runs dashboardDeclare when the session asks it to declare.
 */
#include "dashboard/register.h"

#include "dashboard/ui/dashboard_screen.h"
#include "dashboard/ui/profit_screen.h"
#include "dashboard/ui/sales_trend_screen.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

void dashboardDeclare()
{
    using namespace ui;
    // The home shell's section for administrators and the settings hub's entries.
    registerScreen(QStringLiteral("DashboardScreen"), creerDashboardScreen);
    registerScreen(QStringLiteral("SalesTrendScreen"), creerSalesTrendScreen);
    registerScreen(QStringLiteral("ProfitScreen"), creerProfitScreen);
}

} // namespace

const session::Module& dashboardModule()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const session::DeclaringModule module(QStringLiteral("dashboard"), dashboardDeclare);
    return module;
}

} // namespace zerya
