#include "stock/register.h"

#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"
#include "stock/ui/reports/city_agents_report_screen.h"
#include "stock/ui/reports/stock_audit_screen.h"
#include "stock/ui/reports/stock_report_screen.h"
#include "stock/ui/stock_screen.h"

namespace zerya {

namespace {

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
}

} // namespace zerya
