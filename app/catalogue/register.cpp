#include "catalogue/register.h"

#include "catalogue/data/workspace_lists.h"
#include "catalogue/ui/currencies_screen.h"
#include "catalogue/ui/expense_categories_screen.h"
#include "catalogue/ui/payment_modes_screen.h"
#include "catalogue/ui/sectors_screen.h"
#include "shell/state/auth_controller.h"
#include "shell/state/session_hooks.h"
#include "shell/ui/section_registry.h"

namespace zerya {

namespace {

ui::ReferenceListDeps referenceListDeps(const ui::ScreenArgs& args)
{
    ui::ReferenceListDeps deps;
    if (args.context.auth)
        deps.user = args.context.auth->user();
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return deps;
}

template<class Screen>
void registerReferenceList(const QString& name)
{
    ui::registerScreen(name, [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new Screen(referenceListDeps(args), parent);
    });
}

} // namespace

void registerCatalogue()
{
    registerReferenceList<ui::CurrenciesScreen>(QStringLiteral("CurrenciesScreen"));
    registerReferenceList<ui::ExpenseCategoriesScreen>(QStringLiteral("ExpenseCategoriesScreen"));
    registerReferenceList<ui::PaymentModesScreen>(QStringLiteral("PaymentModesScreen"));
    registerReferenceList<ui::SectorsScreen>(QStringLiteral("SectorsScreen"));

    state::SessionHooks& session = state::SessionHooks::instance();
    session.load = [](const QString& tenantId) { data::WorkspaceLists::instance().load(tenantId); };
    session.reset = [] { data::WorkspaceLists::instance().reset(); };
}

} // namespace zerya
