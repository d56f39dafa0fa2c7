/*
 * Reduces indicators, results and targets to a list of ready-made gauges, then paints them by hand
 * as a grid of labelled bars. setData() computes ratio, colour and footer once, so paintEvent()
 * only lays out and draws. The height promised to the layout and the positions painted come from
 * the same helpers and spacing constants, and must stay in step or the last row is cut. When no
 * indicator has a target, a tinted box with an explanation takes the grid's place.
 */
#include "activity/ui/target_gauges.h"

#include "common/theme/zerya_theme.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

// These spacings serve both the height calculation and the painting, so changing one moves both
// together.
constexpr int kTgColumnGap = 12;
constexpr int kTgRowGap = 14;
constexpr int kTgBarHeight = 8;
constexpr int kTgBarRadius = 6;
constexpr int kTgBoxRadius = 8;
constexpr int kTgBoxPadding = 12;
constexpr int kTgTitleGap = 8;
constexpr int kTgLabelToBar = 6;
constexpr int kTgBarToFooter = 4;

QFont tgFont(const QFont& base, double pixels, QFont::Weight weight)
{
    QFont f = base;
    // Pixel sizes are whole numbers and lround() rounds halves away from zero, so 12.5 becomes 13.
    // The floor of 1 is there because Qt rejects a pixel size of 0 or less.
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}

QColor tgAlpha(QColor c, double opacity)
{
    c.setAlphaF(opacity);
    return c;
}

} // namespace

TargetGauges::TargetGauges(QList<models::TargetIndicator> indicators, const models::SalesResult& result,
                           models::TargetSet targets, QString title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("targetGauges"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Without this flag layouts would not ask heightForWidth(), and the widget would keep one
    // height whatever its number of columns.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The theme's text colours are read again at each paint, so a repaint is enough here.
    theme::ZeryaTheme::follow(this, [this] { update(); });
    setData(std::move(indicators), result, std::move(targets), std::move(title));
}

void TargetGauges::setData(QList<models::TargetIndicator> indicators, const models::SalesResult& result,
                           models::TargetSet targets, QString title)
{
    m_gauges = gaugesFor(indicators, result, targets);
    m_title = std::move(title);
    // A different number of gauges, or a title appearing, changes the height, so the layout is
    // told before the repaint.
    updateGeometry();
    update();
}

QList<TargetGauges::Gauge> TargetGauges::gaugesFor(const QList<models::TargetIndicator>& indicators,
                                                   const models::SalesResult& result,
                                                   const models::TargetSet& targets)
{
    QList<Gauge> out;
    for (const auto& indicator : indicators) {
        const qint64 target = targets.of(indicator.id);
        // Leaves out indicators without a target and also protects the division below from a zero.
        if (target <= 0)
            continue;
        Gauge g;
        g.label = indicator.label;
        g.measured = result.forIndicator(indicator);
        g.target = target;
        // Clamped for the bar alone: 15 out of 10 fills it completely while the text still reads
        // "15 / 10", and a negative count draws no bar.
        g.ratio = std::clamp(double(g.measured) / double(target), 0.0, 1.0);
        g.colour = colourFor(g.measured, target);
        g.footer = footerFor(g.measured, target);
        out.append(g);
    }
    return out;
}

QColor TargetGauges::colourFor(qint64 measured, qint64 target)
{
    // Compares the counts before any ratio, so a count of 0 against a target of 0 is green.
    // Otherwise 7 of 10 is orange, 6 of 10 is still orange and 5 of 10 is red.
    if (measured >= target)
        return theme::settledGreen();
    const double ratio = target > 0 ? std::clamp(double(measured) / double(target), 0.0, 1.0) : 0.0;
    return ratio >= 0.6 ? theme::warningOrange() : theme::brandRed();
}

QString TargetGauges::footerFor(qint64 measured, qint64 target)
{
    // 7 of 10 gives "Il reste 3 à faire"; a count equal to the target already reads as reached.
    if (measured < target)
        return QStringLiteral("Il reste ") + QString::number(target - measured) + QStringLiteral(" à faire");
    return QStringLiteral("Objectif atteint");
}

int TargetGauges::columnsFor(int width)
{
    return width >= 760 ? 3 : width >= 420 ? 2 : 1;
}

double TargetGauges::gaugeWidth(int width)
{
    const int columns = columnsFor(width);
    // At 760 px three columns share 760 - 24 = 736, about 245.3 each. The fraction is kept so that
    // the last column ends exactly at the right edge.
    return double(width - (columns - 1) * kTgColumnGap) / columns;
}

QString TargetGauges::noTargetText()
{
    return QStringLiteral("Aucun objectif fixé pour cette période. Un administrateur les définit dans Paramètres → "
                          "Objectifs de l'équipe.");
}

int TargetGauges::titleHeight() const
{
    if (m_title.isEmpty())
        return 0;
    return QFontMetrics(tgFont(font(), 13, QFont::Bold)).height() + kTgTitleGap;
}

int TargetGauges::gaugeHeight() const
{
    // Label and value share one line in different fonts, so the taller of the two sets its height.
    const int first = std::max(QFontMetrics(tgFont(font(), 12, QFont::Normal)).height(),
                               QFontMetrics(tgFont(font(), 13, QFont::Bold)).height());
    return first + kTgLabelToBar + kTgBarHeight + kTgBarToFooter +
           QFontMetrics(tgFont(font(), 11, QFont::Normal)).height();
}

int TargetGauges::heightForWidth(int width) const
{
    if (m_gauges.isEmpty()) {
        const QFontMetrics fm(tgFont(font(), 12.5, QFont::Normal));
        // The 10000 is just ample room for the text to wrap downwards. The floor of 1 keeps the
        // width positive when the widget is narrower than its padding.
        const QRect text = fm.boundingRect(QRect(0, 0, std::max(1, width - 2 * kTgBoxPadding), 10000),
                                           Qt::TextWordWrap, noTargetText());
        return text.height() + 2 * kTgBoxPadding;
    }
    const int columns = columnsFor(width);
    // Rounds up: 7 gauges in 3 columns give (7 + 2) / 3 = 3 rows, with 2 gaps between them.
    const int rows = int((m_gauges.size() + columns - 1) / columns);
    return titleHeight() + rows * gaugeHeight() + (rows - 1) * kTgRowGap;
}

QSize TargetGauges::sizeHint() const
{
    // The smallest width that gives three columns.
    return {760, heightForWidth(760)};
}

QSize TargetGauges::minimumSizeHint() const
{
    // Uses the current width, so the minimum height follows the number of columns shown now;
    // before the widget has a real width, 120 stands in.
    return {120, heightForWidth(std::max(120, width()))};
}

void TargetGauges::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = theme::ZeryaTheme::current();
    const int w = width();

    if (m_gauges.isEmpty()) {
        // Keeps the box at the height of its text when the widget is given more.
        const int h = std::min(height(), heightForWidth(w));
        const QRectF box(0.5, 0.5, w - 1, h - 1);
        p.setPen(Qt::NoPen);
        p.setBrush(tgAlpha(theme::warningOrange(), 0.10));
        p.drawRoundedRect(box, kTgBoxRadius, kTgBoxRadius);
        p.setPen(t.onSurface);
        p.setFont(tgFont(font(), 12.5, QFont::Normal));
        p.drawText(QRect(0, 0, w, h).adjusted(kTgBoxPadding, kTgBoxPadding, -kTgBoxPadding, -kTgBoxPadding),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, noTargetText());
        return;
    }

    int y = 0;
    if (!m_title.isEmpty()) {
        const QFont f = tgFont(font(), 13, QFont::Bold);
        p.setFont(f);
        p.setPen(t.onSurface);
        p.drawText(QRect(0, 0, w, QFontMetrics(f).height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        y = titleHeight();
    }

    const QFont fLabel = tgFont(font(), 12, QFont::Normal);
    const QFont fValue = tgFont(font(), 13, QFont::Bold);
    const QFont fFooter = tgFont(font(), 11, QFont::Normal);
    const int firstRow = std::max(QFontMetrics(fLabel).height(), QFontMetrics(fValue).height());
    const int footerHeight = QFontMetrics(fFooter).height();
    const int columns = columnsFor(w);
    const double gw = gaugeWidth(w);
    const int gh = gaugeHeight();

    for (int i = 0; i < m_gauges.size(); ++i) {
        const Gauge& g = m_gauges[i];
        // Gauges fill the grid row by row: with 3 columns, index 4 lands in column 1 (4 % 3) of
        // row 1 (4 / 3), both counted from 0.
        const double x = (i % columns) * (gw + kTgColumnGap);
        const double top = y + (i / columns) * (gh + kTgRowGap);

        const QString value = QString::number(g.measured) + QStringLiteral(" / ") + QString::number(g.target);
        const int valueWidth = QFontMetrics(fValue).horizontalAdvance(value);
        p.setFont(fValue);
        p.setPen(g.colour);
        p.drawText(QRectF(x, top, gw, firstRow), Qt::AlignRight | Qt::AlignVCenter, value);
        p.setFont(fLabel);
        p.setPen(t.hint);
        // The value is never shortened; the label gives way, keeping 8 px between them, and its
        // width stops at 0 when the value fills the column.
        const QString label =
            QFontMetrics(fLabel).elidedText(g.label, Qt::ElideRight, std::max(0, int(gw) - valueWidth - 8));
        p.drawText(QRectF(x, top, gw - valueWidth - 8, firstRow), Qt::AlignLeft | Qt::AlignVCenter, label);

        const double barTop = top + firstRow + kTgLabelToBar;
        p.setPen(Qt::NoPen);
        p.setBrush(tgAlpha(g.colour, 0.14));
        p.drawRoundedRect(QRectF(x, barTop, gw, kTgBarHeight), kTgBarRadius, kTgBarRadius);
        // At 0 the pale track alone is drawn.
        if (g.ratio > 0) {
            p.setBrush(g.colour);
            p.drawRoundedRect(QRectF(x, barTop, gw * g.ratio, kTgBarHeight), kTgBarRadius, kTgBarRadius);
        }

        p.setFont(fFooter);
        // The footer stays muted until the target is reached, then takes the gauge's colour, which
        // is green at that point.
        p.setPen(g.measured < g.target ? t.hint : g.colour);
        p.drawText(QRectF(x, barTop + kTgBarHeight + kTgBarToFooter, gw, footerHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, g.footer);
    }
}

} // namespace zerya::ui
