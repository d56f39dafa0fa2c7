#include "cash/register.h"

#include "cash/ui/cash_screen.h"
#include "cash/ui/pending_expenses_screen.h"
#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"

namespace zerya {

void registerCash()
{
    ui::registerScreen(QStringLiteral("CashScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::CashScreen::Deps deps;
        deps.context = args.context;
        deps.initialCity = args.params.value(QStringLiteral("city")).toString();
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::CashScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("PendingExpensesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::PendingExpensesScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.onBack = args.onBack;
        return new ui::PendingExpensesScreen(std::move(deps), parent);
    });
}

} // namespace zerya
