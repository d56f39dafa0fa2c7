#pragma once

// What one row of the collections screen offers: its quick action, its
// options menu, its detail sheet and the actions behind them. The screen
// owns the list and the busy flag; these functions only run the actions
// and report through the context.

#include "common/models/field_operation.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace zerya::data {
class OperationRepository;
}

namespace zerya::ui {

struct OperationActionsContext {
    std::shared_ptr<const data::OperationRepository> repository;
    // The signed-in user is an administrator ("sees all").
    bool seesAll = false;
    // The screen's busy flag; the four quick-action buttons are disabled
    // while it is set.
    std::function<bool()> busy;
    std::function<void(bool)> setBusy;
};

// The row's single quick action, first matching case.
struct OperationQuickAction {
    enum class Kind { encaisser, historiqueDosra, annulerEnvoi, envoyeDosra, valider };
    Kind kind = Kind::valider;
    QString label; // button text; empty for the icon-only cases
    QString hint;  // hover hint
    QString icon;  // icon name of the shared icon set
    QColor colour;
    bool pressable = true; // false: a plain icon without action
};

OperationQuickAction quickActionOf(const models::FieldOperation& operation, bool isAdmin);

// Runs the quick action of `operation` (payment collection, validation or
// the cancelling of a sending). `anchor` parents dialogs and snack bars.
void runQuickAction(QWidget* anchor, const models::FieldOperation& operation, const OperationActionsContext& context);

// The options menu ("Options"), shown at `globalPos`.
void showOperationMenu(QWidget* anchor, const QPoint& globalPos, const models::FieldOperation& operation,
                       const OperationActionsContext& context);

// The detail sheet opened by a tap on the row.
void showOperationDetail(QWidget* anchor, const models::FieldOperation& operation,
                         const OperationActionsContext& context);

} // namespace zerya::ui
