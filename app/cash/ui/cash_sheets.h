#pragma once

// The three forms that write into one branch's cash drawer: an income that
// is not a sale, an expense (a request for approval when the workspace asks
// for it), and a currency exchange. Each opens as a sheet over `from`,
// loads what it needs first, checks the input and the drawer's balance, and
// completes with true when something was written.

#include "cash/data/cash_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

struct CashSheetArgs {
    data::CashRepository repo;
    QString city; // the drawer written
    QString uid;  // the signed-in user
    QString name;
    bool isAdmin = false; // expense only
};

namespace CashSheets {

QCoro::Task<bool> income(QWidget* from, CashSheetArgs args);
QCoro::Task<bool> expense(QWidget* from, CashSheetArgs args);
QCoro::Task<bool> exchange(QWidget* from, CashSheetArgs args);

} // namespace CashSheets

// The drawer would give back more than fifty times what it receives:
// multiplying by a rate above 50 (never when dividing, nor without a
// positive amount and rate).
bool changeSuspect(bool divide, double amount, double rate);

} // namespace zerya::ui
