#pragma once

// The three forms that write into one branch's cash drawer: an income that
// is not a sale, an expense (a request for approval when the workspace asks
// for it), and a currency exchange. Each opens as a sheet over `from`,
// loads what it needs first, checks the input and the drawer's balance, and
// completes with true when something was written.

#include "cash/data/cash_repository.h"
#include "cash/state/cash_drawer_form.h"

#include <QString>
#include <QStringList>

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

// What the forms read from their fields and show (cash/state/cash_drawer_form.h).
using cash::changeSuspect;
namespace cashsheets {
using cash::kDecimalesTaux;
using cash::lectureMontant;
using cash::messageEchec;
using cash::montantInhabituel;
using cash::montantSaisi;
using cash::refusMontant;
using cash::resultatChange;
using cash::suggestionsPour;
using cash::valeurRepere;
} // namespace cashsheets

} // namespace zerya::ui
