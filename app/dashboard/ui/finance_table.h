#pragma once

// The finance block's plain tables (per product, per point of sale, the
// debtors): rows of texts held in memory, some cells red and bold, shown in
// a view as tall as its rows that scrolls sideways.

#include "dashboard/models/finance_figures.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class QTableView;
class QWidget;

namespace zerya::dashboard {

class FinanceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Row = finance::TableRow;

    FinanceTableModel(QStringList heading, QList<Row> rows, QObject* parent = nullptr);
    ~FinanceTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<Row>& rows() const { return m_rows; }
    // New rows in place (a reset of the model, or the rows added after those
    // held inserted); the same rows change nothing.
    void setRows(QList<Row> rows);

private:
    QStringList m_heading;
    QList<Row> m_rows;
};

// The view over the model (which it takes): heading row 34 high, rows of
// 34 to 44 (a row of one line is 34), every row shown. With `reuse`, that
// view takes the model instead (its former model is deleted): a new year's
// list then costs no new view.
QTableView* financeTable(FinanceTableModel* model, const QList<int>& columnWidths, QWidget* parent,
                         QTableView* reuse = nullptr);
// New rows for a view made by financeTable, its model kept; its height follows.
void setFinanceRows(QTableView* view, QList<FinanceTableModel::Row> rows, const QList<int>& columnWidths);

} // namespace zerya::dashboard
