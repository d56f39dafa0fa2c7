/*
 * Registers the two debts screens under fixed names and exposes them as one module named "debts".
 * The factories run later, when a screen is opened, and fill its dependencies from the arguments
 * of that opening, so nothing about the user or workspace is captured at registration.
 */
#include "debts/register.h"

#include "debts/ui/debtor_screen.h"
#include "debts/ui/debts_screen.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"

namespace zerya {

namespace {

std::optional<models::TenantModules> debtsModules(const ui::ScreenArgs& args)
{
    // Both levels can be empty: no tenant controller in the context, or a controller with no
    // tenant loaded.
    if (!args.context.tenant || !args.context.tenant->tenant())
        return std::nullopt;
    return args.context.tenant->tenant()->modules;
}

} // namespace

namespace {

void debtsDeclare()
{
    ui::registerScreen(QStringLiteral("DebtsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::DebtsScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.modules = debtsModules(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::DebtsScreen(std::move(deps), parent);
    });
    // Opened by the debts screen with its debtor.
    ui::registerScreen(QStringLiteral("DebtorScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        const auto shared =
            args.params.value(QStringLiteral("deps")).value<std::shared_ptr<ui::DebtorScreen::Deps>>();
        // Works on a copy, so the back settings below do not alter the shared dependencies. A
        // missing "deps" parameter yields a null pointer, and only then is the user read from the
        // context.
        ui::DebtorScreen::Deps deps = shared ? *shared : ui::DebtorScreen::Deps{};
        if (!shared)
            deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::DebtorScreen(std::move(deps), parent);
    });
}

} // namespace

const session::Module& debtsModule()
{
    // Built on the first call and the same object afterwards, which is why a reference can be
    // returned.
    static const session::DeclaringModule module(QStringLiteral("debts"), debtsDeclare);
    return module;
}

void registerDebts()
{
    session::installModule(debtsModule());
}

} // namespace zerya
