/*
 * Wraps the mobile payment handle in a callable; callers must test it, since it is empty without a
 * provider.
 */
#include "debts/debt_hooks.h"

namespace zerya::ui {

OuvrirPaiementMobile ouvrirPaiementMobile()
{
    if (!session::mobilePayment.provided())
        return {};
    return [](QWidget* from, session::MobilePaymentArgs args) -> QCoro::Task<std::optional<bool>> {
        return session::mobilePayment.ask(from, state::AppContext{}, std::move(args));
    };
}

} // namespace zerya::ui
