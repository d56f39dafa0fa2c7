#include "ads/ui/ads_chart_card.h"

#include "common/models/nombre_texte.h"
#include "common/theme/zerya_theme.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kAdsChartAnimationMs = 150;
constexpr double kAdsChartBarWidth = 14;
constexpr double kAdsChartPieRadius = 62;
constexpr double kAdsChartHoleRadius = 34;

QChart* adsChartNew()
{
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kAdsChartAnimationMs);
    chart->legend()->hide();
    return chart;
}

QChartView* adsChartView(QChart* chart, QWidget* parent)
{
    auto* view = new QChartView(chart, parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

// Round ticks over [low, high], about four steps, 0 among them.
QList<double> adsChartTicks(double low, double high)
{
    const double span = std::max(high - low, 1e-9);
    const double target = span / 4;
    const double order = std::pow(10.0, std::floor(std::log10(target)));
    double step = order * 10;
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        if (order * m >= target) {
            step = order * m;
            break;
        }
    }
    QList<double> ticks;
    const double first = std::floor(low / step) * step;
    for (int i = 0;; ++i) {
        const double v = first + i * step;
        ticks << (std::abs(v) < step * 1e-9 ? 0.0 : v);
        if (v >= high - step * 1e-9)
            break;
    }
    return ticks;
}

// An axis keeps one title per text: two ads of the same name, or two ticks
// rounded alike, are told apart by invisible characters.
QString adsChartUnique(const QString& label, int i)
{
    return label + QString(i, QChar(0x200B));
}

void adsChartTooltip(const QString& text)
{
    QToolTip::showText(QCursor::pos(), text);
}

} // namespace

AdsChartCard::AdsChartCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("adsChartCard"));
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#adsChartCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);

    m_messagePage = new QWidget(this);
    auto* messageLay = new QVBoxLayout(m_messagePage);
    m_message = new QLabel(m_messagePage);
    m_message->setObjectName(QStringLiteral("adsChartMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_message, theme::TextRole::muted);
    messageLay->addWidget(m_message);
    m_stack->addWidget(m_messagePage);

    m_axes = adsChartNew();
    // Room above the highest value title, which stands half over the plot's top.
    m_axes->setMargins(QMargins(0, theme::space::s, theme::space::s, 0));
    m_axesView = adsChartView(m_axes, this);
    m_axesView->setObjectName(QStringLiteral("adsChartAxes"));
    connect(m_axes, &QChart::plotAreaChanged, this, [this] { fitBars(); });
    m_x = new QCategoryAxis;
    m_y = new QCategoryAxis;
    for (QCategoryAxis* axis : {m_x, m_y}) {
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis->setLineVisible(false);
        axis->setTitleVisible(false);
    }
    m_x->setGridLineVisible(false);
    m_axes->addAxis(m_x, Qt::AlignBottom);
    m_axes->addAxis(m_y, Qt::AlignLeft);
    const QColor red(models::couleurAccent());
    QPen pen(red);
    pen.setWidthF(2.5);
    m_bars = new QStackedBarSeries;
    connect(m_bars, &QStackedBarSeries::hovered, this, [this](bool on, int index, QBarSet*) { tooltip(index, on); });
    m_line = new QLineSeries;
    m_line->setPen(pen);
    m_line->setPointsVisible(true);
    m_areaLine = new QLineSeries;
    m_area = new QAreaSeries(m_areaLine);
    m_area->setPen(pen);
    m_area->setBrush(QColor(red.red(), red.green(), red.blue(), qRound(255 * 0.15)));
    m_area->setPointsVisible(true);
    const auto hovered = [this](const QPointF& at, bool on) { tooltip(int(std::lround(at.x())), on); };
    connect(m_line, &QLineSeries::hovered, this, hovered);
    connect(m_area, &QAreaSeries::hovered, this, hovered);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(m_bars), static_cast<QAbstractSeries*>(m_line),
                                    static_cast<QAbstractSeries*>(m_area)}) {
        m_axes->addSeries(series);
        series->attachAxis(m_x);
        series->attachAxis(m_y);
    }
    // The area, born a child of its line, now belongs to the chart: its line
    // goes with it.
    m_areaLine->setParent(m_area);
    m_axesView->setFixedHeight(kHeight - 2 * theme::space::m);
    m_stack->addWidget(m_axesView);

    m_piePage = new QWidget(this);
    auto* pieLay = new QHBoxLayout(m_piePage);
    pieLay->setContentsMargins(0, 0, 0, 0);
    m_pieChart = adsChartNew();
    m_pie = new QPieSeries;
    m_pieChart->addSeries(m_pie);
    m_pieView = adsChartView(m_pieChart, m_piePage);
    m_pieView->setObjectName(QStringLiteral("adsChartPie"));
    connect(m_pieChart, &QChart::plotAreaChanged, this, [this] { fitPie(); });
    m_pieView->setFixedHeight(kHeight - 2 * theme::space::m);
    pieLay->addWidget(m_pieView, 3);
    m_legend = new QListWidget(m_piePage);
    m_legend->setObjectName(QStringLiteral("adsChartLegend"));
    m_legend->setFrameShape(QFrame::NoFrame);
    m_legend->setIconSize(QSize(10, 10));
    m_legend->setTextElideMode(Qt::ElideRight);
    m_legend->setSelectionMode(QAbstractItemView::NoSelection);
    m_legend->setFocusPolicy(Qt::NoFocus);
    m_legend->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_legend->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    pieLay->addWidget(m_legend, 2);
    m_stack->addWidget(m_piePage);

    setFixedHeight(kHeight);
    // The axes and the pie's ring take the colours of the theme of the moment.
    theme::ZeryaTheme::follow(this, [this] {
        if (m_drawn)
            redraw();
    });
}

void AdsChartCard::setEntries(const QList<models::EntreeGraphique>& entrees, models::Mesure m, models::Forme f,
                              const QString& devise)
{
    if (m_drawn && entrees == m_entrees && m == m_mesure && f == m_forme && devise == m_devise)
        return;
    m_entrees = entrees;
    m_mesure = m;
    m_forme = f;
    m_devise = devise;
    redraw();
}

QString AdsChartCard::message() const
{
    return m_stack->currentWidget() == m_messagePage ? m_message->text() : QString();
}

bool AdsChartCard::pieShown() const
{
    return m_stack->currentWidget() == m_piePage;
}

void AdsChartCard::redraw()
{
    m_drawn = true;
    const auto say = [this](const QString& text) {
        m_message->setText(text);
        m_stack->setCurrentWidget(m_messagePage);
    };
    if (m_entrees.isEmpty())
        return say(models::texteSansEntree(m_mesure));
    if (m_forme == models::Forme::secteurs) {
        if (const std::optional<QString> refus = models::refusSecteurs(m_mesure))
            return say(*refus);
        const QList<models::Secteur> parts = models::secteurs(m_entrees);
        if (parts.isEmpty())
            return say(models::texteRienDePositif());
        drawPie(parts);
        m_stack->setCurrentWidget(m_piePage);
        return;
    }
    drawAxes();
    m_stack->setCurrentWidget(m_axesView);
}

void AdsChartCard::drawAxes()
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // The axes stay; only their titles change.
    for (QCategoryAxis* axis : {m_x, m_y})
        for (const QString& label : axis->categoriesLabels())
            axis->remove(label);

    const int n = int(m_entrees.size());
    QCategoryAxis* x = m_x;
    x->setStartValue(-0.5);
    x->setRange(-0.5, n - 0.5);
    for (int i = 0; i < n; ++i)
        x->append(adsChartUnique(models::etiquetteGraduation(m_entrees, i), i), i);

    double low = 0;
    double high = 0;
    for (const models::EntreeGraphique& e : m_entrees) {
        low = std::min(low, e.valeur);
        high = std::max(high, e.valeur);
    }
    if (low == high)
        high = 1;
    const QList<double> ticks = adsChartTicks(low, high);
    QCategoryAxis* y = m_y;
    y->setStartValue(ticks.first());
    y->setRange(ticks.first(), ticks.last());
    for (int i = 0; i < ticks.size(); ++i)
        y->append(adsChartUnique(models::court(ticks.at(i)), i), ticks.at(i));

    QFont small = font();
    small.setPixelSize(theme::text::caption);
    // Set only when the theme changed them: each setting lays the chart out again.
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(x), static_cast<QAbstractAxis*>(y)}) {
        if (axis->labelsColor() != t.hint)
            axis->setLabelsColor(t.hint);
        if (axis->labelsFont() != small)
            axis->setLabelsFont(small);
        if (axis->gridLineColor() != t.divider)
            axis->setGridLineColor(t.divider);
    }

    m_bars->setVisible(m_forme == models::Forme::barres);
    m_line->setVisible(m_forme == models::Forme::ligne);
    m_area->setVisible(m_forme == models::Forme::aires);
    if (m_forme == models::Forme::barres) {
        // One set per ad, each with its own colour: stacked, the others' zeros take no room.
        m_bars->clear();
        QList<QBarSet*> sets;
        for (int i = 0; i < n; ++i) {
            auto* set = new QBarSet(m_entrees.at(i).nom);
            QList<qreal> values(n, 0.0);
            values[i] = m_entrees.at(i).valeur;
            set->append(values);
            const QColor c(models::couleurBarre(i, m_entrees.at(i).valeur));
            set->setColor(c);
            set->setBorderColor(c);
            sets << set;
        }
        m_bars->append(sets);
        fitBars();
        return;
    }
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points << QPointF(i, m_entrees.at(i).valeur);
    (m_forme == models::Forme::aires ? m_areaLine : m_line)->replace(points);
}

void AdsChartCard::tooltip(int index, bool on) const
{
    if (!on || index < 0 || index >= m_entrees.size())
        return QToolTip::hideText();
    adsChartTooltip(models::bulleEntree(m_entrees.at(index), m_mesure, m_devise));
}

void AdsChartCard::fitBars()
{
    if (!m_bars || m_entrees.isEmpty())
        return;
    const double plot = std::max(1.0, m_axes->plotArea().width());
    m_bars->setBarWidth(std::clamp(kAdsChartBarWidth * double(m_entrees.size()) / plot, 0.01, 1.0));
}

void AdsChartCard::drawPie(const QList<models::Secteur>& parts)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    m_pie->clear();
    m_legend->clear();
    QFont small = font();
    small.setPixelSize(theme::text::caption);
    small.setBold(true);
    fitPie();
    const models::Mesure mesure = m_mesure;
    const QString devise = m_devise;
    for (const models::Secteur& s : parts) {
        QPieSlice* slice = m_pie->append(s.part, s.valeur);
        const QColor c(s.couleur);
        slice->setColor(c);
        slice->setBorderColor(t.surface);
        slice->setBorderWidth(2);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        slice->setLabelColor(Qt::white);
        slice->setLabelFont(small);
        const QString tip = models::bulleEntree({s.nom, s.valeur}, mesure, devise);
        connect(slice, &QPieSlice::hovered, slice, [tip](bool on) {
            if (on)
                adsChartTooltip(tip);
            else
                QToolTip::hideText();
        });
        QPixmap square(10, 10);
        square.fill(c);
        m_legend->addItem(new QListWidgetItem(QIcon(square), s.nom));
    }
}

// Sizes relative to the plot area: a ring of fixed pixels whatever the card's width.
void AdsChartCard::fitPie()
{
    const QRectF area = m_pieChart->plotArea();
    const double side = std::max(1.0, std::min(area.width(), area.height()));
    m_pie->setPieSize(std::min(1.0, 2 * kAdsChartPieRadius / side));
    m_pie->setHoleSize(std::min(0.9, 2 * kAdsChartHoleRadius / side));
}

void AdsChartCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fitBars();
    fitPie();
}

} // namespace zerya::ui
