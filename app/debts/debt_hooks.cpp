#include "debts/debt_hooks.h"

namespace zerya::ui {

namespace {

OuvrirPaiementMobile& debtHooksMobile()
{
    static OuvrirPaiementMobile ouvrir;
    return ouvrir;
}

} // namespace

void setOuvrirPaiementMobile(OuvrirPaiementMobile ouvrir)
{
    debtHooksMobile() = std::move(ouvrir);
}

const OuvrirPaiementMobile& ouvrirPaiementMobile()
{
    return debtHooksMobile();
}

} // namespace zerya::ui
