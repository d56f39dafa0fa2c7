#include "cash/services/cash_ledger_pdf.h"

namespace zerya::cash {

// Placeholders until the documents land.

TotauxDevise totauxParDevise(const QList<models::CashEntry>&)
{
    return {};
}

BudgetParCategorie budgetParCategorie(const QList<models::CashEntry>&)
{
    return {};
}

QString journalTitle(models::CashKind)
{
    return {};
}

QCoro::Task<QString> journalPdf(bool, models::CashKind, QList<models::CashEntry>, QString, QString, bool)
{
    co_return QString();
}

QCoro::Task<QString> budgetPdf(QList<models::CashEntry>, QString, QString, bool)
{
    co_return QString();
}

} // namespace zerya::cash
