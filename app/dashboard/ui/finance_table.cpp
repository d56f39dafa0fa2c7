/*
 * Keeps rows of texts for a table view and makes the view as tall as its content, so that the page
 * around it does the vertical scrolling. financeTable puts a model into a new or reused view.
 * setFinanceRows later replaces the rows of that model, as a tail insertion when the shown rows
 * are unchanged and as a reset otherwise. Both size the view again through ftFit, because the
 * height depends on the row count. Replaced row lists go to releaseInBackground instead of being
 * freed in place.
 */
#include "dashboard/ui/finance_table.h"

#include "common/theme/zerya_theme.h"
#include "base/background.h"

#include <QFont>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace zerya::dashboard {

namespace {
constexpr int kFtRowHeight = 34;

// The widths (a reset of the model forgets them) and every row shown: the
// page scrolls, not the table.
void ftFit(QTableView* view, const QList<int>& columnWidths)
{
    for (int c = 0; c < columnWidths.size(); ++c)
        view->setColumnWidth(c, columnWidths.at(c));
    const int scrollbar = 14;
    // The added row is the heading: 3 rows give 34 * 4 + 2 + 14 = 152 pixels. The 14 are reserved
    // even while no horizontal scrollbar shows.
    view->setFixedHeight(kFtRowHeight * (view->model()->rowCount() + 1) + 2 + scrollbar);
}
} // namespace

FinanceTableModel::FinanceTableModel(QStringList heading, QList<Row> rows, QObject* parent)
    : QAbstractTableModel(parent), m_heading(std::move(heading)), m_rows(std::move(rows))
{
}

FinanceTableModel::~FinanceTableModel()
{
    // A year's debtors are thousands of texts.
    releaseInBackground(std::move(m_rows));
}

void FinanceTableModel::setRows(QList<Row> rows)
{
    if (rows == m_rows)
        return;
    // Rows after those shown (the debtors' next page): inserted, so that the
    // view lays out only those.
    const qsizetype shown = m_rows.size();
    // With 50 rows held and 80 given whose first 50 are equal, rows 50 to 79 are announced. An
    // empty model takes the reset path.
    if (shown > 0 && rows.size() > shown && std::equal(m_rows.cbegin(), m_rows.cend(), rows.cbegin())) {
        beginInsertRows({}, int(shown), int(rows.size() - 1));
        // The swap must sit between the begin and end calls, which tell the view when the row
        // count changes. Afterwards `rows` holds the former list, ready to be released.
        std::swap(m_rows, rows);
        endInsertRows();
        releaseInBackground(std::move(rows));
        return;
    }
    beginResetModel();
    std::swap(m_rows, rows);
    endResetModel();
    releaseInBackground(std::move(rows));
}

int FinanceTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FinanceTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_heading.size());
}

QVariant FinanceTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    const bool alert = row.alert.contains(index.column());
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the text because the view cuts long cells with an ellipsis.
    case Qt::ToolTipRole:
        return row.cells.value(index.column());
    case Qt::ForegroundRole:
        return alert ? QVariant(theme::brandRed()) : QVariant();
    case Qt::FontRole: {
        if (!alert)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant FinanceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_heading.value(section);
    return {};
}

QTableView* financeTable(FinanceTableModel* model, const QList<int>& columnWidths, QWidget* parent,
                         QTableView* reuse)
{
    QTableView* view = reuse;
    if (!view) {
        view = new QTableView(parent);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setFocusPolicy(Qt::NoFocus);
        view->setWordWrap(false);
        view->setTextElideMode(Qt::ElideRight);
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(kFtRowHeight);
        view->horizontalHeader()->setFixedHeight(kFtRowHeight);
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        view->horizontalHeader()->setHighlightSections(false);
        view->horizontalHeader()->setStretchLastSection(true);
        view->setMinimumWidth(0);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    }
    // Read before setModel, which replaces the pointer without deleting the former model. The
    // deletion comes last, once the view no longer uses it, and is skipped when the same model is
    // given again.
    QAbstractItemModel* former = view->model();
    model->setParent(view);
    view->setModel(model);
    if (former && former != model)
        delete former;
    ftFit(view, columnWidths);
    return view;
}

void setFinanceRows(QTableView* view, QList<FinanceTableModel::Row> rows, const QList<int>& columnWidths)
{
    auto* model = qobject_cast<FinanceTableModel*>(view->model());
    if (!model)
        return;
    // Tested here as well as in setRows, so that equal rows also skip the resizing.
    if (rows == model->rows())
        return;
    model->setRows(std::move(rows));
    ftFit(view, columnWidths);
}

} // namespace zerya::dashboard
