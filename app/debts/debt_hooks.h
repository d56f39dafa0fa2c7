#pragma once

// What the debt screens reach of other subsystems' pages: the mobile-money
// payment page of `session::mobilePayment`, in the positional form the
// settlement sheet still calls.

#include <QMap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::ui {

// Runs once the operator confirmed the payment (amount, currency,
// transaction); a failure it raises reaches the payment page.
using EncaissementMobile = std::function<QCoro::Task<void>(double, QString, QString)>;

// Opens the payment page: merchant id, gateway branch, mode label, operator
// label, amounts, client name, confirmation step, phone, agent name.
// true: paid and recorded; false or none otherwise.
using OuvrirPaiementMobile = std::function<QCoro::Task<std::optional<bool>>(
    QWidget*, QString, QString, QString, QString, QMap<QString, double>, QString, EncaissementMobile, QString,
    QString)>;

void setOuvrirPaiementMobile(OuvrirPaiementMobile ouvrir);
const OuvrirPaiementMobile& ouvrirPaiementMobile();

} // namespace zerya::ui
