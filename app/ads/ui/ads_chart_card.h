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
class QChartView;
class QPieSeries;

namespace zerya::ui {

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
    void redraw();
    void drawAxes();
    void drawPie(const QList<models::Secteur>& secteurs);
    void fitBars();
    void fitPie();
    void tooltip(int index, bool on) const;

    QList<models::EntreeGraphique> m_entrees;
    models::Mesure m_mesure = models::Mesure::profit;
    models::Forme m_forme = models::Forme::barres;
    QString m_devise;
    bool m_drawn = false;

    QStackedLayout* m_stack = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_messagePage = nullptr;
    QChartView* m_axesView = nullptr;
    QChart* m_axes = nullptr;
    QCategoryAxis* m_x = nullptr;
    QCategoryAxis* m_y = nullptr;
    // Made once and refilled: a new report moves figures, not chart items.
    QStackedBarSeries* m_bars = nullptr;
    QLineSeries* m_line = nullptr;
    QLineSeries* m_areaLine = nullptr;
    QAreaSeries* m_area = nullptr;
    QWidget* m_piePage = nullptr;
    QChartView* m_pieView = nullptr;
    QChart* m_pieChart = nullptr;
    QPieSeries* m_pie = nullptr;
    QListWidget* m_legend = nullptr;
};

} // namespace zerya::ui
