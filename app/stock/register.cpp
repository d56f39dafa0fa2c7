#include "stock/register.h"

#include "shell/ui/section_registry.h"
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
}

} // namespace zerya
