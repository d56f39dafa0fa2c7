#pragma once

// A small day-by-day line chart: one line per series over the same days,
// a value axis with a round top and two grid steps, and the first, middle
// and last days labelled. As wide as it is given, kHeight high.

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

namespace zerya::ui {

class DayLineChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;
    static constexpr int kLeft = 34;
    static constexpr int kRight = 8;
    static constexpr int kTop = 8;
    static constexpr int kBottom = 22;

    struct Series {
        QColor colour;
        QList<qint64> values; // one per day
    };
    // The value axis: its top and the values of its grid lines.
    struct Axis {
        qint64 top = 0;
        QList<qint64> grid;
    };

    explicit DayLineChart(QWidget* parent = nullptr);

    // Series are drawn in order, the last one on top.
    void setData(QList<QDate> days, QList<Series> series);

    // Over the largest of 1 and every value.
    static Axis axisFor(const QList<Series>& series);
    // The positions of the points that get a date label: first, middle and
    // last, each once.
    static QList<int> labelledPositions(int count);
    // The horizontal position of point i of n over a plot area this wide.
    static double pointX(int i, int count, double plotWidth);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QDate> m_days;
    QList<Series> m_series;
};

} // namespace zerya::ui
