#pragma once

// What the sections' views and contents draw alike: texts in fractional
// sizes, table cells, ratio bars, slot labels and swatches.

#include "common/theme/zerya_theme.h"
#include "dashboard/ui/sections/table.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/texte_borne.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <initializer_list>

namespace zerya::dashboard::sections::parts {

using theme::ThemeData;
using theme::ZeryaTheme;

constexpr double dsKpiMinCard = 190;
constexpr double dsKpiGap = 10;
constexpr double dsReceivedOpacity = 0.45;
constexpr int dsLabelColumn = 118;

enum class DsTone { text, hint };

// Fractional sizes in pixels, through points.
void dsSetFont(QWidget* widget, double px, int weight);

// The colour of a text: its own when given, else the theme's.
void dsColour(QWidget* widget, DsTone tone, const QColor& own = {});

QLabel* dsLabel(const QString& text, double px, int weight, QWidget* parent, DsTone tone = DsTone::text,
                const QColor& own = {}, bool wrap = true);

// One line, cut with an ellipsis.
ui::ElidedLabel* dsElided(const QString& text, double px, int weight, QWidget* parent, DsTone tone = DsTone::text);

// A table cell: at most two lines, the last cut with an ellipsis, at the
// start or the end of its share.
class DsCell : public ui::TexteBorne {
public:
    DsCell(const QString& text, bool atEnd, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A rounded track filled from the start over `fraction` of its length.
class DsRatioBar : public QWidget {
public:
    DsRatioBar(double fraction, QColor fill, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_fraction;
    QColor m_fill;
};

// Texts centred on equal slots, one line each; an empty text leaves its
// slot empty. Painted so a label may spread over its neighbours' empty slots.
class DsSlotLabels : public QWidget {
public:
    DsSlotLabels(QStringList labels, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList m_labels;
};

// A small square of the legend.
class DsSwatch : public QWidget {
public:
    explicit DsSwatch(std::function<QColor()> colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<QColor()> m_colour;
};

QColor dsReceivedColour();

QVBoxLayout* dsColumn(QWidget* widget, int spacing = 0);

inline QString dsNum(qint64 value) { return QString::number(value); }

// A line of the prospect reaction or the funnel: the label column, the bar,
// then the number columns.
struct DsBarLine {
    QWidget* row = nullptr;
    QHBoxLayout* line = nullptr;
};

DsBarLine dsBarLine(QWidget* parent);

void dsAddFixed(const DsBarLine& l, QWidget* widget, int width);

void dsAddBar(const DsBarLine& l, double fraction, const QColor& fill);

QLabel* dsNumberAtEnd(const QString& text, double px, int weight, QWidget* parent, DsTone tone = DsTone::text);

// One column of a table of the report's items: its header, its share of the
// width and its cell for an item.
template<class Item>
struct DsTableColumn {
    QString header;
    int weight = 1;
    QString (*cell)(const Item&) = nullptr;
};

// The report's items as a table, one row an item in their order.
template<class Item>
sections::Table* dsItemTable(const QList<Item>& items, std::initializer_list<DsTableColumn<Item>> columns,
                             QWidget* parent)
{
    QStringList header;
    QList<int> weights;
    for (const DsTableColumn<Item>& column : columns) {
        header << column.header;
        weights << column.weight;
    }
    QList<QStringList> rows;
    rows.reserve(items.size());
    for (const Item& item : items) {
        QStringList cells;
        for (const DsTableColumn<Item>& column : columns)
            cells << column.cell(item);
        rows << cells;
    }
    return new sections::Table(header, rows, weights, parent);
}

} // namespace zerya::dashboard::sections::parts
