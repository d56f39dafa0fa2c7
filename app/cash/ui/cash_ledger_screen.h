#pragma once

// The journal of one kind of cash entry (expenses, incomes other than
// sales, or exchanges) over a period, for one branch or all, searchable,
// with its totals per currency and an export of what it shows.

#include "cash/ui/cash_ledger_base.h"

#include <QList>
#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zerya::ui {

class CashLedgerScreen : public CashLedgerBase {
    Q_OBJECT
public:
    CashLedgerScreen(CashLedgerDeps deps, models::CashKind kind, QWidget* parent = nullptr);
    ~CashLedgerScreen() override;

    // The texts that depend on the kind.
    static QString titre(models::CashKind kind);
    static QString vide(models::CashKind kind);
    static QString indice(models::CashKind kind);
    // "14:07" today, else "05/03 14:07".
    static QString quand(const QDateTime& at, const QDateTime& now);

    // The loaded entries the search keeps, newest first.
    QList<models::CashEntry> affichees() const;
    // The branch and the period as the summary writes them.
    QString perimetre() const;
    // Builds the document of what is shown and opens it.
    QCoro::Task<void> exporter();

protected:
    void refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* ligne(const models::CashEntry& entry, QWidget* parent) const;
    void clearRows();
    void addRows(int count);

    QList<models::CashEntry> m_shown;
    int m_built = 0;
    bool m_columns = false; // the rows' facts in columns, on a wide list
    QWidget* m_summary = nullptr;
    QLabel* m_totals = nullptr;
    QLabel* m_count = nullptr;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace zerya::ui
