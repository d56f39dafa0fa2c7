#include "stock/register.h"

#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"
#include "stock/ui/inventory/inventory_count_screen.h"
#include "stock/ui/inventory/inventory_screen.h"
#include "stock/ui/my_stock_screen.h"
#include "stock/ui/reports/city_agents_report_screen.h"
#include "stock/ui/reports/stock_audit_screen.h"
#include "stock/ui/reports/stock_report_screen.h"
#include "stock/ui/statements/agent_statement_screen.h"
#include "stock/ui/statements/product_statement_screen.h"
#include "stock/ui/stock_screen.h"

namespace zerya {

namespace {

QString statementsRegisterParam(const ui::ScreenArgs& args, const char* key)
{
    return args.params.value(QString::fromLatin1(key)).toString();
}

std::optional<models::AppUser> stockSignedInUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

} // namespace

void registerStock()
{
    using ui::ScreenArgs;

    // Takes no parameter: the signed-in user decides what it shows.
    ui::registerScreen(QStringLiteral("StockScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::StockScreen::Deps deps;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::StockScreen(std::move(deps), parent);
    });
    // The signed-in user's own stock.
    ui::registerScreen(QStringLiteral("MyStockScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::MyStockScreen::Deps deps;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::MyStockScreen(std::move(deps), parent);
    });
    // tenantId, cityId, cityName, productId, productName.
    ui::registerScreen(QStringLiteral("ProductStatementScreen"),
                       [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::ProductStatementScreen::Deps deps;
                           deps.context = args.context;
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           deps.tenantId = statementsRegisterParam(args, "tenantId");
                           deps.cityId = statementsRegisterParam(args, "cityId");
                           deps.cityName = statementsRegisterParam(args, "cityName");
                           deps.productId = statementsRegisterParam(args, "productId");
                           deps.productName = statementsRegisterParam(args, "productName");
                           return new ui::ProductStatementScreen(std::move(deps), parent);
                       });
    // tenantId, uid, userName (or agentName), and productId, productName to
    // narrow it to one product.
    ui::registerScreen(QStringLiteral("AgentStatementScreen"),
                       [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::AgentStatementScreen::Deps deps;
                           deps.context = args.context;
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           deps.tenantId = statementsRegisterParam(args, "tenantId");
                           deps.uid = statementsRegisterParam(args, "uid");
                           deps.agentName = statementsRegisterParam(args, "userName");
                           if (deps.agentName.isEmpty())
                               deps.agentName = statementsRegisterParam(args, "agentName");
                           deps.productId = statementsRegisterParam(args, "productId");
                           deps.productName = statementsRegisterParam(args, "productName");
                           return new ui::AgentStatementScreen(std::move(deps), parent);
                       });
    ui::registerScreen(QStringLiteral("StockReportScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::StockReportScreen::Deps deps;
        deps.user = stockSignedInUser(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::StockReportScreen(std::move(deps), parent);
    });
    // "cityId": the branch shown first.
    ui::registerScreen(QStringLiteral("CityAgentsReportScreen"),
                       [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::CityAgentsReportScreen::Deps deps;
                           deps.user = stockSignedInUser(args);
                           deps.cityId = args.params.value(QStringLiteral("cityId")).toString();
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           return new ui::CityAgentsReportScreen(std::move(deps), parent);
                       });
    ui::registerScreen(QStringLiteral("StockAuditScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::StockAuditScreen::Deps deps;
        deps.user = stockSignedInUser(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::StockAuditScreen(std::move(deps), parent);
    });

    // Takes no parameter.
    ui::registerScreen(QStringLiteral("InventoryScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::InventoryScreen::Deps deps;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::InventoryScreen(std::move(deps), parent);
    });

    // "inventoryId": the inventory shown.
    ui::registerScreen(QStringLiteral("InventoryCountScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::InventoryCountScreen::Deps deps;
        deps.inventoryId = args.params.value(QStringLiteral("inventoryId")).toString();
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::InventoryCountScreen(std::move(deps), parent);
    });
}

} // namespace zerya
