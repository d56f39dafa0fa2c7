#pragma once

// The chart card of the ad analysis: the chosen measure of up to twelve ads
// as bars, a line, an area or a pie with its legend, or the text saying why
// there is nothing to draw.

#include "ads/models/ad_chart.h"

#include <QFrame>

class QLabel;
class QListWidget;
class QStackedLayout;

class QCategoryAxis;
class QAreaSeries;
class QChart;
class QLineSeries;
class QStackedBarSeries;
class QPieSeries;

namespace zerya::ui {

class AdsChartCard;

// The card's chart items, made and updated by libzerya_charts.so
// (ads_chart_card_qt.cpp).
struct AdsChartDrawing {
    // The axes' view on the card's stack, the pie's view before its legend.
    void (*build)(AdsChartCard& card);
    void (*drawAxes)(AdsChartCard& card);
    void (*drawPie)(AdsChartCard& card, const QList<models::Secteur>& parts);
    // The bars' width and the ring's sizes, to the plot's size.
    void (*fit)(AdsChartCard& card);
};
const AdsChartDrawing& adsChartQt();

class AdsChartCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 260;

    explicit AdsChartCard(QWidget* parent = nullptr);

    // Draws again only when something changed.
    void setEntries(const QList<models::EntreeGraphique>& entrees, models::Mesure m, models::Forme f,
                    const QString& devise);

    // The text shown in place of a drawing; empty when one is drawn.
    QString message() const;
    QChart* axesChart() const { return m_axes; }
    QChart* pieChart() const { return m_pieChart; }
    QPieSeries* pie() const { return m_pie; }
    QListWidget* legend() const { return m_legend; }
    bool pieShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class AdsChartCardQt;

    void redraw();
    void tooltip(int index, bool on) const;

    QList<models::EntreeGraphique> m_entrees;
    models::Mesure m_mesure = models::Mesure::profit;
    models::Forme m_forme = models::Forme::barres;
    QString m_devise;
    bool m_drawn = false;

    QStackedLayout* m_stack = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_messagePage = nullptr;
    // None without libzerya_charts.so: the charts' places stay empty.
    const AdsChartDrawing* m_drawing = nullptr;
    QWidget* m_axesView = nullptr;
    QChart* m_axes = nullptr;
    QCategoryAxis* m_x = nullptr;
    QCategoryAxis* m_y = nullptr;
    // Made once and refilled: a new report moves figures, not chart items.
    QStackedBarSeries* m_bars = nullptr;
    QLineSeries* m_line = nullptr;
    QLineSeries* m_areaLine = nullptr;
    QAreaSeries* m_area = nullptr;
    QWidget* m_piePage = nullptr;
    QChart* m_pieChart = nullptr;
    QPieSeries* m_pie = nullptr;
    QListWidget* m_legend = nullptr;
};

} // namespace zerya::ui
