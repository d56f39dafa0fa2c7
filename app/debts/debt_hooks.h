#pragma once

// What the debt screens reach of other subsystems' pages: the mobile-money
// payment page of `session::mobilePayment`, asked with the session's
// arguments.

#include "session/sheets.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::ui {

// Runs once the operator confirmed the payment (amount, currency,
// transaction); a failure it raises reaches the payment page.
using EncaissementMobile = decltype(session::MobilePaymentArgs::onPaid);

// Opens the payment page over the sheet. true: paid and recorded; false or
// none otherwise.
using OuvrirPaiementMobile =
    std::function<QCoro::Task<std::optional<bool>>(QWidget* from, session::MobilePaymentArgs args)>;

// The field operations' page through its typed handle; empty while nobody
// provides it.
OuvrirPaiementMobile ouvrirPaiementMobile();

} // namespace zerya::ui
