#pragma once

// The day-by-day line chart of a campaign's detail: the template's sends,
// deliveries, reads and clicks as the platform counts them.

#include "templates/models/template_analytics.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace zerya::ui {

class CampaignDetailChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;
    static constexpr int kLeft = 34;
    static constexpr int kRight = 8;
    static constexpr int kTop = 8;
    static constexpr int kBottom = 22;

    // The value axis: its top and the values of its three grid lines.
    struct Axis {
        qint64 top = 0;
        QList<qint64> grid;
    };

    explicit CampaignDetailChart(QWidget* parent = nullptr);

    // Repaints only when handed another list (a copy that shares the same
    // data counts as the same list).
    void setSeries(const QList<models::TemplateDailyPoint>& series);
    const QList<models::TemplateDailyPoint>& series() const { return m_series; }

    // Over the largest of 1 and every sent, delivered, read and clicked count.
    static Axis axisFor(const QList<models::TemplateDailyPoint>& series);
    // The points that get a date label: first, middle and last, each once.
    static QList<int> labelledPoints(int count);
    // The horizontal position of point i of n over a plot area this wide.
    static double pointX(int i, int count, double plotWidth);

    // The series' colours, in drawing order: sent, delivered, read, clicked.
    static QList<QColor> seriesColours();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<models::TemplateDailyPoint> m_series;
};

} // namespace zerya::ui
