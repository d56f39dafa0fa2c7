#pragma once

#include "debts/debt_hooks.h"

namespace zerya {

// Plugs client debts into the shell: the debts screen and the debtor page
// by name. `paiementMobile` opens the mobile-money page of field operations.
// Called once by the library's entry point.
void registerDebts(ui::OuvrirPaiementMobile paiementMobile);

} // namespace zerya
