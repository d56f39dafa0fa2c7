#pragma once

// The three forms that write into one branch's cash drawer: an income that
// is not a sale, an expense (a request for approval when the workspace asks
// for it), and a currency exchange. Each opens as a sheet over `from`,
// loads what it needs first, checks the input and the drawer's balance, and
// completes with true when something was written.

#include "cash/data/cash_repository.h"
#include "common/models/montant_saisi.h"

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

// The drawer would give back more than fifty times what it receives:
// multiplying by a rate above 50 (never when dividing, nor without a
// positive amount and rate).
bool changeSuspect(bool divide, double amount, double rate);

// What the forms read from their fields and show.
namespace cashsheets {

// An amount as every field reads it (common/models/montant_saisi.h); 0 when
// empty or refused. A rate takes more decimals than money.
inline constexpr int kDecimalesTaux = 6;
double montantSaisi(const QString& text, int decimales = 2);
// The same with the reason a text is refused, for the form to show it.
models::MontantSaisi lectureMontant(const QString& text, int decimales = 2);
// What a form says of a typed amount: the parser's reason when refused,
// "Saisissez un montant." when empty or not above 0, empty when it is read.
QString refusMontant(const models::MontantSaisi& lu);
// What the drawer gives back: amount × rate (÷ rate when dividing), 0
// unless both are above 0. Not rounded.
double resultatChange(bool divide, double amount, double rate);
// The first 8 options whose lower-case form contains the trimmed,
// lower-case text (the first 8 for an empty text), in their order.
QStringList suggestionsPour(const QStringList& options, const QString& text);
// A failed write's explanation after "Rien n'a été enregistré : ".
QString messageEchec(const QString& error);

} // namespace cashsheets

} // namespace zerya::ui
