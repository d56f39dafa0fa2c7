#pragma once

// The day-by-day line chart of a campaign's detail: the template's sends,
// deliveries, reads and clicks as the platform counts them.

#include "templates/models/template_analytics.h"
#include "widgets/controls/day_line_chart.h"

#include <QColor>
#include <QList>

namespace zerya::ui {

class CampaignDetailChart : public DayLineChart {
    Q_OBJECT
public:
    explicit CampaignDetailChart(QWidget* parent = nullptr);

    // Repaints only when handed another list (a copy that shares the same
    // data counts as the same list).
    void setSeries(const QList<models::TemplateDailyPoint>& series);
    const QList<models::TemplateDailyPoint>& series() const { return m_series; }

    // Over the largest of 1 and every sent, delivered, read and clicked count.
    static Axis axisFor(const QList<models::TemplateDailyPoint>& series);
    static QList<int> labelledPoints(int count) { return labelledPositions(count); }

    // The series' colours, in drawing order: sent, delivered, read, clicked.
    static QList<QColor> seriesColours();

private:
    static QList<Series> linesOf(const QList<models::TemplateDailyPoint>& series);

    QList<models::TemplateDailyPoint> m_series;
};

} // namespace zerya::ui
