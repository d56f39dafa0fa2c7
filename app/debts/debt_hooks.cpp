#include "debts/debt_hooks.h"

#include "session/sheets.h"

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

// The field operations' payment page, through its typed handle, unless a
// caller handed its own.
const OuvrirPaiementMobile& ouvrirPaiementMobile()
{
    static const OuvrirPaiementMobile throughHandle =
        [](QWidget* from, QString idm, QString idSuc, QString modeLabel, QString modePaiement,
           QMap<QString, double> montants, QString contactName, EncaissementMobile onPaid, QString phone,
           QString userName) -> QCoro::Task<std::optional<bool>> {
        session::MobilePaymentArgs args{std::move(idm),     std::move(idSuc),       std::move(modeLabel),
                                        std::move(modePaiement), std::move(montants), std::move(contactName),
                                        std::move(onPaid),  std::move(phone),       std::move(userName)};
        return session::mobilePayment.ask(from, state::AppContext{}, std::move(args));
    };
    static const OuvrirPaiementMobile none;
    if (debtHooksMobile())
        return debtHooksMobile();
    return session::mobilePayment.provided() ? throughHandle : none;
}

} // namespace zerya::ui
