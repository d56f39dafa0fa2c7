#include "operations/ui/operation_actions.h"

namespace zerya::ui {

OperationQuickAction quickActionOf(const models::FieldOperation&, bool)
{
    return {};
}

void runQuickAction(QWidget*, const models::FieldOperation&, const OperationActionsContext&) {}

void showOperationMenu(QWidget*, const QPoint&, const models::FieldOperation&, const OperationActionsContext&) {}

void showOperationDetail(QWidget*, const models::FieldOperation&, const OperationActionsContext&) {}

} // namespace zerya::ui
