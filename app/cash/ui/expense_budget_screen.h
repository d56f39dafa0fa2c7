#pragma once

// What each expense category cost over a period, currency by currency, for
// one branch's drawer or all of them, live, with an export of the table.

#include "cash/ui/cash_ledger_base.h"

#include <QList>
#include <QString>

class QScrollArea;

namespace zerya::ui {

class ExpenseBudgetScreen : public CashLedgerBase {
    Q_OBJECT
public:
    static constexpr int kCategoryWidth = 190;
    static constexpr int kCountWidth = 58;
    static constexpr int kCurrencyWidth = 110;
    static constexpr int kRowHeight = 44;

    explicit ExpenseBudgetScreen(CashLedgerDeps deps, QWidget* parent = nullptr);
    ~ExpenseBudgetScreen() override;

    // The expenses whose category (blank: "(sans catégorie)") the search finds.
    QList<models::CashEntry> depenses() const;
    // The table's caption: the branch text, then the period.
    QString legende() const;
    QCoro::Task<void> exporter();

protected:
    void refresh() override;

private:
    QScrollArea* m_table = nullptr;
};

} // namespace zerya::ui
