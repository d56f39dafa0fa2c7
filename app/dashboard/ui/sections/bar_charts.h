#pragma once

// The daily and hourly bar charts of received and sent messages.

#include "dashboard/models/analytics_report.h"
#include "dashboard/ui/sections/section_figures.h"

#include <QList>
#include <QWidget>

class QPaintEvent;

namespace zerya::dashboard::sections {

// The bars of received (hint colour at 45 %) and sent (red, on top) messages.
class BarsPainter : public QWidget {
public:
    BarsPainter(QList<BarPoint> points, int height, QWidget* parent = nullptr);
    void setPoints(QList<BarPoint> points);
    const QList<BarPoint>& points() const { return m_points; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<BarPoint> m_points;
};

// "Reçus" and "Envoyés" under the daily chart.
class Legend : public QWidget {
public:
    explicit Legend(QWidget* parent = nullptr);
};

// "Activité quotidienne": bars 150 high, day labels, legend.
class DailyChart : public QWidget {
public:
    explicit DailyChart(const QList<models::DayPoint>& days, QWidget* parent = nullptr);
};

// "Heures de pointe": bars 110 high and hour labels.
class HourChart : public QWidget {
public:
    explicit HourChart(const QList<models::HourPoint>& hours, QWidget* parent = nullptr);
};

} // namespace zerya::dashboard::sections
