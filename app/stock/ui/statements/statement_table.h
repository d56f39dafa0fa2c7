#pragma once

// What the two statement screens share: their table of fixed-height rows,
// with one flexible column, coloured cells and a two-line operation cell;
// their period chips, labels and the refusal shown to a user without the
// right.

#include <QColor>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace zerya::ui {

struct StatementColumn {
    QString title;
    int width = -1; // points; -1: the flexible column
    bool right = false;
    int flexMin = 0;
    int flexMax = 0;
};

struct StatementCell {
    QString text;
    QColor color = {}; // invalid: the table's
    bool bold = false;
    bool italic = false;
    double scale = 1;
};

// A table with a header in the accent colour, fixed row heights and a
// flexible column clamped between its bounds; scrolls sideways when narrow.
QTableWidget* statementTable(const QList<StatementColumn>& columns, int rowHeight, QWidget* parent);

class StatementRows {
public:
    explicit StatementRows(QTableWidget* table) : m_table(table) {}
    // A row of cells, each ending in an ellipsis when too long; its kind is
    // kept as the row's data (tests read it). The row's index.
    int add(const QList<StatementCell>& cells, const QColor& background, const QString& kind);
    // The label over a smaller muted detail, the tooltip showing both.
    void setDetail(int row, int column, const QString& label, const QString& detail);

private:
    QTableWidget* m_table;
};

QPushButton* statementChip(const QString& label, const QString& name, QWidget* parent);
// A centred refusal in the hint colour.
QWidget* statementRefusal(const QString& text, QWidget* parent);

} // namespace zerya::ui
