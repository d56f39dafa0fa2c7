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

// The exchange strays far from what the two currencies are worth: the
// value the drawer gives and the value it receives differ more than
// fivefold at the reference rates (never without a positive amount and
// rate, nor when either currency has no reference).
bool changeSuspect(bool divide, double amount, double rate, const QString& from, const QString& to);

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
// What one unit of a currency is worth in US dollars, roughly (enough to
// tell a plausible amount or rate from a slip); 0 for a code without one.
double valeurRepere(const QString& devise);
// An amount worth more than 10 000 USD at the reference rates (1 000 000
// units of a currency without one): the form asks before writing it.
bool montantInhabituel(double amount, const QString& devise);
// The first 8 options whose lower-case form contains the trimmed,
// lower-case text (the first 8 for an empty text), in their order.
QStringList suggestionsPour(const QStringList& options, const QString& text);
// A failed write's explanation after "Rien n'a été enregistré : ".
QString messageEchec(const QString& error);

} // namespace cashsheets

} // namespace zerya::ui
