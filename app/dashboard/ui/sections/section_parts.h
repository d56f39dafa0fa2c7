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
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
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
inline void dsSetFont(QWidget* widget, double px, int weight)
{
    QFont f = widget->font();
    f.setPointSizeF(px * 72.0 / std::max(1, widget->logicalDpiY()));
    f.setWeight(QFont::Weight(weight));
    widget->setFont(f);
}

// The colour of a text: its own when given, else the theme's.
inline void dsColour(QWidget* widget, DsTone tone, const QColor& own = {})
{
    ZeryaTheme::styleWith(widget, [tone, own](const ThemeData& t) {
        const QColor c = own.isValid() ? own : (tone == DsTone::hint ? t.hint : t.onSurface);
        return QStringLiteral("color: %1; background: transparent;").arg(theme::css(c));
    });
}

inline QLabel* dsLabel(const QString& text, double px, int weight, QWidget* parent, DsTone tone = DsTone::text,
                       const QColor& own = {}, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    dsSetFont(label, px, weight);
    dsColour(label, tone, own);
    return label;
}

// One line, cut with an ellipsis.
inline ui::ElidedLabel* dsElided(const QString& text, double px, int weight, QWidget* parent,
                                 DsTone tone = DsTone::text)
{
    auto* label = new ui::ElidedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    dsSetFont(label, px, weight);
    dsColour(label, tone);
    return label;
}

// A table cell: at most two lines, the last cut with an ellipsis, at the
// start or the end of its share.
class DsCell : public ui::TexteBorne {
public:
    DsCell(const QString& text, bool atEnd, QWidget* parent) : ui::TexteBorne(text, 2, parent)
    {
        setAlignment((atEnd ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        const QRect area = contentsRect();
        const QFontMetrics fm = fontMetrics();
        const Qt::Alignment h = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
        int y = area.top() + fm.ascent();
        for (const QString& line : lignesPour(width())) {
            const int x = (h & Qt::AlignRight) ? area.right() + 1 - fm.horizontalAdvance(line) : area.left();
            p.drawText(x, y, line);
            y += fm.lineSpacing();
        }
    }
};

// A rounded track filled from the start over `fraction` of its length.
class DsRatioBar : public QWidget {
public:
    DsRatioBar(double fraction, QColor fill, QWidget* parent)
        : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_fill(std::move(fill))
    {
        setObjectName(QStringLiteral("ratioBar"));
        setProperty("fraction", m_fraction);
        setProperty("fill", m_fill);
        setFixedHeight(14);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ZeryaTheme::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        p.setBrush(ZeryaTheme::current().divider);
        p.drawRoundedRect(track, 4, 4);
        if (m_fraction <= 0)
            return;
        QRectF filled = track;
        filled.setWidth(track.width() * m_fraction);
        if (layoutDirection() == Qt::RightToLeft)
            filled.moveRight(track.right());
        p.setBrush(m_fill);
        p.drawRoundedRect(filled, std::min(4.0, filled.width() / 2), 4);
    }

private:
    double m_fraction;
    QColor m_fill;
};

// Texts centred on equal slots, one line each; an empty text leaves its
// slot empty. Painted so a label may spread over its neighbours' empty slots.
class DsSlotLabels : public QWidget {
public:
    DsSlotLabels(QStringList labels, QWidget* parent) : QWidget(parent), m_labels(std::move(labels))
    {
        setObjectName(QStringLiteral("slotLabels"));
        setProperty("labels", m_labels);
        dsSetFont(this, 9, 400);
        setFixedHeight(fontMetrics().height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ZeryaTheme::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_labels.isEmpty())
            return;
        QPainter p(this);
        p.setFont(font());
        p.setPen(ZeryaTheme::current().hint);
        const double slot = double(width()) / m_labels.size();
        const QFontMetrics fm = fontMetrics();
        for (int i = 0; i < m_labels.size(); ++i) {
            if (m_labels[i].isEmpty())
                continue;
            const int visual = layoutDirection() == Qt::RightToLeft ? m_labels.size() - 1 - i : i;
            const double centre = (visual + 0.5) * slot;
            const double w = fm.horizontalAdvance(m_labels[i]);
            const double x = std::clamp(centre - w / 2, 0.0, std::max(0.0, width() - w));
            p.drawText(QPointF(x, fm.ascent()), m_labels[i]);
        }
    }

private:
    QStringList m_labels;
};

// A small square of the legend.
class DsSwatch : public QWidget {
public:
    explicit DsSwatch(std::function<QColor()> colour, QWidget* parent) : QWidget(parent), m_colour(std::move(colour))
    {
        setFixedSize(10, 10);
        ZeryaTheme::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour());
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    std::function<QColor()> m_colour;
};

inline QColor dsReceivedColour()
{
    QColor c = ZeryaTheme::current().hint;
    c.setAlphaF(dsReceivedOpacity);
    return c;
}

inline QVBoxLayout* dsColumn(QWidget* widget, int spacing = 0)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

inline QString dsNum(qint64 value) { return QString::number(value); }

// A line of the prospect reaction or the funnel: the label column, the bar,
// then the number columns.
struct DsBarLine {
    QWidget* row = nullptr;
    QHBoxLayout* line = nullptr;
};

inline DsBarLine dsBarLine(QWidget* parent)
{
    DsBarLine l;
    l.row = new QWidget(parent);
    l.line = new QHBoxLayout(l.row);
    l.line->setContentsMargins(0, theme::space::narrow, 0, theme::space::narrow);
    l.line->setSpacing(0);
    return l;
}

inline void dsAddFixed(const DsBarLine& l, QWidget* widget, int width)
{
    // An ignored hint would give the column no room in the line.
    widget->setSizePolicy(QSizePolicy::Fixed, widget->sizePolicy().verticalPolicy());
    widget->setFixedWidth(width);
    l.line->addWidget(widget);
}

inline void dsAddBar(const DsBarLine& l, double fraction, const QColor& fill)
{
    l.line->addWidget(new DsRatioBar(fraction, fill, l.row), 1);
}

inline QLabel* dsNumberAtEnd(const QString& text, double px, int weight, QWidget* parent,
                             DsTone tone = DsTone::text)
{
    QLabel* label = dsLabel(text, px, weight, parent, tone, {}, false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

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
inline sections::Table* dsItemTable(const QList<Item>& items, std::initializer_list<DsTableColumn<Item>> columns,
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
