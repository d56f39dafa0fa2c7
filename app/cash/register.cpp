/*
 * Connects the cash screens and entry sheets to the shell under fixed names. Installing the module
 * hands over a declaring function, which registers builders that turn the generic screen arguments
 * into what each widget takes. The three entry sheets share one adapter, while the screens receive
 * either the signed-in user or the whole context.
 */
#include "cash/register.h"

#include "cash/ui/cash_ledger_screen.h"
#include "cash/ui/cash_screen.h"
#include "cash/ui/cash_sheets.h"
#include "cash/ui/expense_budget_screen.h"
#include "cash/ui/pending_expenses_screen.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

// Without an auth controller the answer is nullopt, so whatever receives it must cope with having
// no user.
std::optional<models::AppUser> cashSignedInUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

ui::CashLedgerDeps cashLedgerDeps(const ui::ScreenArgs& args)
{
    ui::CashLedgerDeps deps;
    deps.user = cashSignedInUser(args);
    deps.onBack = args.onBack;
    return deps;
}

// The entry sheets other subsystems open by name, on the drawer "city",
// written as "uid" / "name", in the signed-in user's workspace; the expense
// sheet as a non-administrator's. Answers whether an entry was recorded.
ui::SheetOpener cashSheetOpener(QCoro::Task<bool> (*sheet)(QWidget*, ui::CashSheetArgs))
{
    // The arguments come by reference, so all the sheet needs is copied into sheetArgs before the
    // co_await; after it only the result is used, as `args` may be gone by then.
    return [sheet](QWidget* from, const ui::ScreenArgs& args) -> QCoro::Task<QVariant> {
        const std::optional<models::AppUser> user = cashSignedInUser(args);
        const QVariantMap& p = args.params;
        // The signed-in user's workspace wins; the "tenantId" parameter counts only when there is
        // no user, and with neither the tenant identifier is empty.
        ui::CashSheetArgs sheetArgs{data::CashRepository(user ? user->tenantId : p.value(QStringLiteral("tenantId")).toString()),
                                    p.value(QStringLiteral("city")).toString(), p.value(QStringLiteral("uid")).toString(),
                                    p.value(QStringLiteral("name")).toString()};
        const bool recorded = co_await sheet(from, std::move(sheetArgs));
        co_return QVariant(recorded);
    };
}

} // namespace

namespace {

// The names are plain strings shared with whoever opens these screens and sheets, so renaming one
// here breaks its callers without a compile error.
void cashDeclare()
{
    using ui::ScreenArgs;

    // Parameter "kind": "depense", "entree" or "change"; any other value
    // shows the generic journal of that kind, sales when it names none.
    ui::registerScreen(QStringLiteral("CashLedgerScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        const QString kind = args.params.value(QStringLiteral("kind")).toString();
        return new ui::CashLedgerScreen(cashLedgerDeps(args), models::fromText(kind, models::CashKind::vente), parent);
    });
    ui::registerScreen(QStringLiteral("ExpenseBudgetScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::ExpenseBudgetScreen(cashLedgerDeps(args), parent);
    });
    ui::registerScreen(QStringLiteral("CashScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::CashScreen::Deps deps;
        deps.context = args.context;
        deps.initialCity = args.params.value(QStringLiteral("city")).toString();
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::CashScreen(std::move(deps), parent);
    });
    ui::registerSheet(QStringLiteral("CashExpenseSheet"), cashSheetOpener(&ui::CashSheets::expense));
    ui::registerSheet(QStringLiteral("CashIncomeSheet"), cashSheetOpener(&ui::CashSheets::income));
    ui::registerSheet(QStringLiteral("CashExchangeSheet"), cashSheetOpener(&ui::CashSheets::exchange));
    ui::registerScreen(QStringLiteral("PendingExpensesScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::PendingExpensesScreen::Deps deps;
        deps.user = cashSignedInUser(args);
        deps.onBack = args.onBack;
        return new ui::PendingExpensesScreen(std::move(deps), parent);
    });
}

} // namespace

const session::Module& cashModule()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid and each caller gets the same module.
    static const session::DeclaringModule module(QStringLiteral("cash"), cashDeclare);
    return module;
}

void registerCash()
{
    session::installModule(cashModule());
}

} // namespace zerya
