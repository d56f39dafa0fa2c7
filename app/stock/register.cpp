#include "stock/register.h"

#include "shell/ui/section_registry.h"
#include "stock/ui/inventory/inventory_count_screen.h"
#include "stock/ui/inventory/inventory_screen.h"
#include "stock/ui/stock_screen.h"

namespace zerya {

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
