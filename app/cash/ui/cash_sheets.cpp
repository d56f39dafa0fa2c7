#include "cash/ui/cash_sheets.h"

namespace zerya::ui {

// Placeholders until the forms land.

namespace CashSheets {

QCoro::Task<bool> income(QWidget*, CashSheetArgs)
{
    co_return false;
}

QCoro::Task<bool> expense(QWidget*, CashSheetArgs)
{
    co_return false;
}

QCoro::Task<bool> exchange(QWidget*, CashSheetArgs)
{
    co_return false;
}

} // namespace CashSheets

bool changeSuspect(bool, double, double)
{
    return false;
}

} // namespace zerya::ui
