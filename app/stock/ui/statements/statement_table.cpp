/*
 * Builds the table, rows, chips and refusal page used by the statement screens. The parts depend
 * on an order: statementTable() creates the header items first, StatementRows::add() then reads
 * each column's alignment back from them, and setDetail() works on a row that add() has returned.
 * Column widths are set by code alone, and the flexible column is recomputed at each resize.
 */
#include "stock/ui/statements/statement_table.h"

#include "common/theme/zerya_theme.h"

#include "widgets/basics/wrapped_text.h"
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// Holds the kind of a row, such as "line" or "total", on each of its cells, so it can be read from
// any column.
constexpr int kStatementKindRole = Qt::UserRole + 1;

// Keeps the flexible column between its bounds as the table resizes.
class StatementTableWidget : public QTableWidget {
public:
    // The base class is initialised before the members, so columns.size() is read before the list
    // is moved away.
    StatementTableWidget(QList<StatementColumn> columns, QWidget* parent)
        : QTableWidget(0, int(columns.size()), parent), m_columns(std::move(columns))
    {
    }

protected:
    // Gives the flexible column what the others leave, within its bounds. With fixed columns of
    // 116, 72, 72 and 84, fixed comes to 368. A viewport of 700 leaves 332, used as is; 900 leaves
    // 532, cut to 360; 500 leaves 132, raised to 160, and the columns then total 504 and scroll
    // sideways.
    void resizeEvent(QResizeEvent* event) override
    {
        QTableWidget::resizeEvent(event);
        int fixed = 24;
        int flexIndex = -1;
        // One negative width is expected: with several, the last would be the flexible one and the
        // others would be missing from the sum.
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).width < 0)
                flexIndex = i;
            else
                fixed += m_columns.at(i).width;
        }
        if (flexIndex < 0)
            return;
        const StatementColumn& flex = m_columns.at(flexIndex);
        // std::clamp requires flexMin to be no greater than flexMax, so a flexible column must be
        // declared with both bounds in order.
        setColumnWidth(flexIndex, std::clamp(viewport()->width() - fixed, flex.flexMin, flex.flexMax));
    }

private:
    QList<StatementColumn> m_columns;
};

} // namespace

QTableWidget* statementTable(const QList<StatementColumn>& columns, int rowHeight, QWidget* parent)
{
    auto* table = new StatementTableWidget(columns, parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // With the grid off, the bottom border in the item style below is what separates the rows.
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* header = table->horizontalHeader();
    // Users cannot drag the columns, so the widths stay those set here and in resizeEvent().
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    const QColor accent = theme::brandRed();
    header->setStyleSheet(QStringLiteral("QHeaderView::section{background:%1;color:%2;font-weight:bold;border:none;"
                                         "padding:%3px %4px;}")
                              .arg(theme::css(theme::brandRed(0.08)), theme::css(accent))
                              .arg(theme::space::xs)
                              .arg(theme::space::m));
    theme::ZeryaTheme::styleWith(table, [](const theme::ThemeData& t) {
        return QStringLiteral("QTableWidget::item{border-bottom:1px solid %1;padding:0 %2px;}")
            .arg(theme::css(t.divider))
            .arg(theme::space::m);
    });
    // Each column needs its header item, because add() dereferences it to learn the alignment. The
    // flexible column starts at its minimum until the first resize.
    for (int i = 0; i < columns.size(); ++i) {
        const StatementColumn& c = columns.at(i);
        auto* item = new QTableWidgetItem(c.title);
        item->setTextAlignment((c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        table->setHorizontalHeaderItem(i, item);
        table->setColumnWidth(i, c.width < 0 ? c.flexMin : c.width);
    }
    return table;
}

// Appends one row. The loop follows the table's columns, not the list: a shorter list is completed
// with blank cells and extra cells are ignored.
int StatementRows::add(const QList<StatementCell>& cells, const QColor& background, const QString& kind)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    for (int i = 0; i < m_table->columnCount(); ++i) {
        const StatementCell cell = cells.value(i);
        auto* item = new QTableWidgetItem(cell.text);
        const bool right = m_table->horizontalHeaderItem(i)->textAlignment() & Qt::AlignRight;
        item->setTextAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        // Each cell starts again from the table's font, so bold, italic or a larger scale does not
        // carry over to the next.
        QFont font = m_table->font();
        font.setBold(cell.bold);
        font.setItalic(cell.italic);
        if (cell.scale != 1)
            font = theme::ZeryaTheme::scaled(font, cell.scale);
        item->setFont(font);
        // An invalid colour sets nothing, which leaves the table's own text colour or background
        // in place.
        if (cell.color.isValid())
            item->setForeground(cell.color);
        if (background.isValid())
            item->setBackground(background);
        item->setData(kStatementKindRole, kind);
        m_table->setItem(row, i, item);
    }
    return row;
}

void StatementRows::setDetail(int row, int column, const QString& label, const QString& detail)
{
    auto* cell = new QWidget(m_table);
    cell->setObjectName(QStringLiteral("statementOperationCell"));
    auto* lay = new QVBoxLayout(cell);
    lay->setContentsMargins(theme::space::m, theme::space::xxs, theme::space::m, theme::space::xxs);
    lay->setSpacing(0);
    auto* top = new QLabel(cell);
    // Plain text, so a name containing markup characters is shown as typed.
    top->setTextFormat(Qt::PlainText);
    top->setText(label);
    auto* under = new QLabel(cell);
    under->setObjectName(QStringLiteral("statementDetail"));
    under->setTextFormat(Qt::PlainText);
    under->setText(detail);
    theme::ZeryaTheme::styleWith(under, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(t.hint)).arg(theme::text::caption);
    });
    lay->addWidget(top);
    lay->addWidget(under);
    cell->setToolTip(label + QLatin1Char('\n') + detail);
    // The item stays, with its background and its kind; only its text goes, as it would be painted
    // behind the labels.
    if (QTableWidgetItem* item = m_table->item(row, column))
        item->setText(QString()); // the labels carry it
    m_table->setCellWidget(row, column, cell);
}

// Being checkable but not exclusive, a chip toggles itself on a click and leaves its neighbours
// alone. The screen has to set the checks of the whole row afterwards.
QPushButton* statementChip(const QString& label, const QString& name, QWidget* parent)
{
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setAutoExclusive(false);
    // The first arg() fills %1 to %4 in one go; each later call fills the lowest number left, so
    // the radius goes to %5 and the paddings to %6 and %7.
    theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& t) {
        return QStringLiteral("QPushButton{border:1px solid %1;border-radius:%5px;padding:%6px %7px;color:%2;"
                              "background:transparent;}"
                              "QPushButton:checked{border-color:%3;color:%3;background:%4;}")
            .arg(theme::css(t.divider), theme::css(t.onSurface), theme::css(theme::brandRed()),
                 theme::css(theme::brandRed(0.1)))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    });
    return chip;
}

// The stretches above and below centre the text, provided the caller lets the page fill the free
// height.
QWidget* statementRefusal(const QString& text, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("statementRefused"));
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    lay->addStretch(1);
    auto* label = plainText(text, page, QStringLiteral("statementRefusedText"));
    label->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    lay->addWidget(label);
    lay->addStretch(1);
    return page;
}

} // namespace zerya::ui
