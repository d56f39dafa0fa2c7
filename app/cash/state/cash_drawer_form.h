#pragma once

// The flows of the three forms that write into one branch's cash drawer (an
// income that is not a sale, an expense, a currency exchange): what a form
// reads before it opens, the drawer's balances read again before a write,
// and the writes, signed by their author. Beside them, what the forms read
// from their fields. The form asks the user and shows; a failure is told by
// the text the form puts after its own words.

#include "cash/data/cash_repository.h"
#include "common/models/cash_entry.h"
#include "common/models/montant_saisi.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>

namespace zerya::cash {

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
// The exchange strays far from what the two currencies are worth: the
// value the drawer gives and the value it receives differ more than
// fivefold at the reference rates (never without a positive amount and
// rate, nor when either currency has no reference).
bool changeSuspect(bool divide, double amount, double rate, const QString& from, const QString& to);

// A refusal's own words, else the error's text.
QString cashErrorText(const std::exception_ptr& error);

// What a form reads before it opens; the reads start together.
struct CashFormData {
    models::CashBalances soldes; // with the day's opening
    data::CashSuggestions suggestions;
    QStringList categories;
    data::CashSettings settings;
};
enum class CashFormKind { income, expense, exchange };
// Throws the first read's failure.
QCoro::Task<CashFormData> readCashForm(data::CashRepository repo, QString city, CashFormKind kind);

class CashDrawerForm : public QObject {
    Q_OBJECT
public:
    // The drawer of `city`, written by uid and name.
    CashDrawerForm(data::CashRepository repo, QString city, QString uid, QString name, models::CashBalances soldes,
                   QObject* parent = nullptr);

    const models::CashBalances& balances() const { return m_soldes; }
    // What the drawer holds of a currency in cash, or in the other modes.
    double available(const QString& devise, int modeCode) const;

    // The balances read again, fresh; false once the failure is told.
    QCoro::Task<bool> refreshBalances();
    // Signed here; false once the refusal is told.
    bool addIncome(data::IncomeInput input);
    bool addExchange(data::ExchangeInput input);
    // Needing approval, the expense goes as a request.
    QCoro::Task<bool> addExpense(data::ExpenseInput input, bool needsApproval);

signals:
    void failed(const QString& reason);

private:
    template<class Input>
    void sign(Input& input) const
    {
        input.city = m_city;
        input.byUid = m_uid;
        input.byName = m_name;
    }

    data::CashRepository m_repo;
    QString m_city;
    QString m_uid;
    QString m_name;
    models::CashBalances m_soldes;
};

} // namespace zerya::cash
