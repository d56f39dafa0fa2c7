#pragma once

// Validating a collection into the cash book and Dosra: the sheet that asks
// how the money arrived and, for an administrator, into which branch's
// drawer; then the cloud call. An administrator may also cancel a sending.

#include "common/models/field_operation.h"
#include "common/models/payment_mode.h"
#include "operations/ui/operation_actions.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace zerya::ui::encaissements {

// The drawer preselected: the operation's branch when listed, else the
// first of the list, else "".
QString caissePreselectionnee(const models::FieldOperation& operation, const QStringList& caisses);

// The snack bar's text after a validation answered (cash, crm).
QString texteValidation(const models::FieldOperation& operation, const models::PaymentMode& mode, bool cash,
                        bool crm);

// Asks for the means and the drawer; none when dismissed. `caisses`: the
// drawers offered (empty for anyone but an administrator).
QCoro::Task<std::optional<std::pair<QString, models::PaymentMode>>> demanderMoyen(QWidget* anchor,
                                                                                  models::FieldOperation operation,
                                                                                  QStringList caisses);

QCoro::Task<void> push(QWidget* anchor, models::FieldOperation operation, OperationActionsContext context);
QCoro::Task<void> unsync(QWidget* anchor, models::FieldOperation operation, OperationActionsContext context);

} // namespace zerya::ui::encaissements
