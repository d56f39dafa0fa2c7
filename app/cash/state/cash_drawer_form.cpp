/*
 * Carries a drawer form from typed text to a signed write. The free functions parse amounts, work
 * out an exchange and judge how plausible it is, and readCashForm gathers what the form opens
 * with. CashDrawerForm then keeps the branch, the author and the last balances read, and stamps
 * every input with that branch and author before the repository gets it. A failed write or balance
 * read ends the same way: one failed() signal with its text, then false.
 */
#include "cash/state/cash_drawer_form.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/payment_mode.h"

#include <QHash>

#include <utility>

namespace zerya::cash {

models::MontantSaisi lectureMontant(const QString& text, int decimales)
{
    models::ReglesMontant regles;
    regles.decimales = decimales;
    return models::lireMontantSaisi(text, regles);
}

double montantSaisi(const QString& text, int decimales)
{
    return lectureMontant(text, decimales).valeur;
}

QString refusMontant(const models::MontantSaisi& lu)
{
    // The parser's refusal goes first, so its precise reason is not covered by the general request
    // for an amount.
    if (!lu.ok())
        return lu.erreur;
    return lu.valeur > 0 ? QString() : QStringLiteral("Saisissez un montant.");
}

double resultatChange(bool divide, double amount, double rate)
{
    // The negated comparisons also stop NaN, which `amount <= 0` would let through, and keep a
    // zero rate away from the division.
    if (!(amount > 0) || !(rate > 0))
        return 0;
    // At a rate of 2800, 100 multiplied gives 280000, and 280000 divided gives 100.
    return divide ? amount / rate : amount * rate;
}

double valeurRepere(const QString& devise)
{
    // US dollars for one unit; orders of magnitude matter, not the day's rate.
    static const QHash<QString, double> kRepere{
        {QStringLiteral("USD"), 1.0},          {QStringLiteral("EUR"), 1.08},        {QStringLiteral("GBP"), 1.27},
        {QStringLiteral("CHF"), 1.1},          {QStringLiteral("CAD"), 0.73},        {QStringLiteral("CNY"), 0.14},
        {QStringLiteral("AED"), 0.27},         {QStringLiteral("ZAR"), 1.0 / 18},    {QStringLiteral("CDF"), 1.0 / 2800},
        {QStringLiteral("XAF"), 1.0 / 610},    {QStringLiteral("XOF"), 1.0 / 610},   {QStringLiteral("RWF"), 1.0 / 1350},
        {QStringLiteral("BIF"), 1.0 / 2900},   {QStringLiteral("UGX"), 1.0 / 3700},  {QStringLiteral("KES"), 1.0 / 130},
        {QStringLiteral("TZS"), 1.0 / 2600},   {QStringLiteral("ZMW"), 1.0 / 26},    {QStringLiteral("AOA"), 1.0 / 900},
        {QStringLiteral("NGN"), 1.0 / 1500},   {QStringLiteral("GHS"), 1.0 / 15},    {QStringLiteral("MAD"), 0.1},
    };
    // 0 stands for "no reference", so callers must test for a value above 0 before using it. The
    // code is trimmed and upper-cased first: " cdf " finds CDF.
    return kRepere.value(devise.trimmed().toUpper(), 0.0);
}

bool montantInhabituel(double amount, const QString& devise)
{
    constexpr double kSeuilUsd = 10000;
    constexpr double kSeuilSansRepere = 1000000;
    const double repere = valeurRepere(devise);
    // Both limits are strict. 10000 USD passes, while 10000 EUR counts as 10800 USD and is
    // flagged; in a currency without a reference, 1000000 passes and 1000001 does not.
    return repere > 0 ? amount * repere > kSeuilUsd : amount > kSeuilSansRepere;
}

QStringList suggestionsPour(const QStringList& options, const QString& text)
{
    constexpr int kMax = 8;
    const QString query = text.trimmed().toLower();
    QStringList out;
    for (const QString& option : options) {
        // Tested before each option, so a long list is not walked further once eight matches are
        // found.
        if (out.size() >= kMax)
            break;
        if (query.isEmpty() || option.toLower().contains(query))
            out << option;
    }
    return out;
}

QString messageEchec(const QString& error)
{
    // The error is recognised by words inside its text, and a lost connection is looked for before
    // a denied permission.
    if (error.contains(QLatin1String("unavailable")) || error.contains(QLatin1String("SocketException")))
        return QStringLiteral("pas de connexion. Réessayez une fois le réseau revenu.");
    if (error.contains(QLatin1String("permission-denied")))
        return QStringLiteral("vous n'avez pas le droit d'écrire dans cette caisse.");
    // Drops a bracketed prefix: "[code] Solde insuffisant" becomes "Solde insuffisant". A text
    // without the marker, or starting with it, comes back whole.
    const qsizetype marker = error.indexOf(QLatin1String("] "));
    if (marker > 0)
        return error.mid(marker + 2);
    return error;
}

bool changeSuspect(bool divide, double amount, double rate, const QString& from, const QString& to)
{
    constexpr double kEcart = 5;
    const double valeurFrom = valeurRepere(from);
    const double valeurTo = valeurRepere(to);
    const double result = resultatChange(divide, amount, rate);
    // Without a usable result and two references there is nothing to compare, so no doubt is
    // raised.
    if (!(result > 0) || !(valeurFrom > 0) || !(valeurTo > 0))
        return false;
    // Both sides are put in US dollars. 100 USD multiplied by 2800 gives 280000 CDF, about 100
    // USD, and passes; with 280 typed by mistake it gives 28000 CDF, about 10 USD, and 100 > 5 ×
    // 10 raises the doubt. Testing both directions catches a rate too high as well as one too low.
    const double donne = amount * valeurFrom;
    const double recu = result * valeurTo;
    return donne > kEcart * recu || recu > kEcart * donne;
}

QString cashErrorText(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the only way to learn the type held by an exception_ptr, and rethrowing a
        // null one is undefined, hence the test. Any other type is swallowed here and worded by
        // errorText below.
        if (error)
            std::rethrow_exception(error);
    } catch (const data::CashException& e) {
        return e.message();
    } catch (...) {
    }
    return errorText(error);
}

// The parameters are taken by value because the coroutine suspends and may outlive the caller's
// own variables.
QCoro::Task<CashFormData> readCashForm(data::CashRepository repo, QString city, CashFormKind kind)
{
    CashFormData data;
    switch (kind) {
    case CashFormKind::income: {
        // Both reads start before either is awaited.
        auto readSuggestions = repo.suggestions(city);
        auto readSoldes = repo.currentBalance(city, true);
        data.suggestions = co_await std::move(readSuggestions);
        data.soldes = co_await std::move(readSoldes);
        break;
    }
    case CashFormKind::expense: {
        // A QCoro task runs as soon as it is created, so these four reads overlap. They are
        // awaited in this order, so if several fail, the caller gets the failure that comes first
        // here, not the earliest in time.
        auto readCategories = repo.fetchCategories();
        auto readSuggestions = repo.suggestions(city);
        auto readSoldes = repo.currentBalance(city, true);
        auto readSettings = repo.fetchSettings();
        data.categories = co_await std::move(readCategories);
        data.suggestions = co_await std::move(readSuggestions);
        data.soldes = co_await std::move(readSoldes);
        data.settings = co_await std::move(readSettings);
        break;
    }
    case CashFormKind::exchange:
        // An exchange needs the balances alone; the other fields stay as default-constructed.
        data.soldes = co_await repo.currentBalance(city, true);
        break;
    }
    co_return data;
}

CashDrawerForm::CashDrawerForm(data::CashRepository repo, QString city, QString uid, QString name,
                               models::CashBalances soldes, QObject* parent)
    : QObject(parent), m_repo(std::move(repo)), m_city(std::move(city)), m_uid(std::move(uid)),
      m_name(std::move(name)), m_soldes(std::move(soldes))
{
}

double CashDrawerForm::available(const QString& devise, int modeCode) const
{
    const models::CashBalance b = m_soldes.value(devise);
    // Every mode other than cash shares one figure, so two different non-cash modes report the
    // same amount available.
    return modeCode == models::PaymentMode::kCash ? b.cash : b.other;
}

QCoro::Task<bool> CashDrawerForm::refreshBalances()
{
    // The local copy lives in the coroutine's frame, so the repository being read does not depend
    // on the member during the wait.
    const data::CashRepository repo = m_repo;
    const Attempt<models::CashBalances> fresh = co_await attempt(this, repo.currentBalance(m_city, false));
    if (!fresh) {
        emit failed(cashErrorText(fresh.error()));
        co_return false;
    }
    // Replaced only after a successful read: on a failure the form keeps the balances it had.
    m_soldes = *fresh;
    co_return true;
}

bool CashDrawerForm::addIncome(data::IncomeInput input)
{
    // Overwrites the city and author in this method's own copy of the input, so whatever the form
    // had put there does not count.
    sign(input);
    try {
        // The call is not awaited: a refusal comes as an exception thrown here and must be turned
        // into the signal.
        m_repo.addIncome(input);
    } catch (...) {
        emit failed(cashErrorText(std::current_exception()));
        return false;
    }
    return true;
}

bool CashDrawerForm::addExchange(data::ExchangeInput input)
{
    sign(input);
    try {
        m_repo.addExchange(input);
    } catch (...) {
        emit failed(cashErrorText(std::current_exception()));
        return false;
    }
    return true;
}

QCoro::Task<bool> CashDrawerForm::addExpense(data::ExpenseInput input, bool needsApproval)
{
    sign(input);
    // A request is submitted within this call, whereas a direct expense is awaited below. Both
    // report a failure in the same way, so the form need not tell them apart.
    if (needsApproval) {
        try {
            m_repo.submitExpense(input);
        } catch (...) {
            emit failed(cashErrorText(std::current_exception()));
            co_return false;
        }
        co_return true;
    }
    const data::CashRepository repo = m_repo;
    const Attempt<QString> written = co_await attempt(this, repo.addExpense(input));
    if (!written) {
        emit failed(cashErrorText(written.error()));
        co_return false;
    }
    co_return true;
}

} // namespace zerya::cash
