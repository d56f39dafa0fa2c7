#pragma once

// The figures the sections show, computed from the report, and the colours
// that carry a meaning.

#include "dashboard/models/analytics_report.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::dashboard::sections {

// Colours that carry a meaning, the same in every theme.
QColor red();    // E4322B
QColor green();  // 4CAF50
QColor orange(); // FF9800
QColor grey();   // 9E9E9E

// --- Pure helpers (the only computations of the sections) ---

// floor(width / 190), kept between 2 and 5.
int kpiColumns(double width);
// (width - (columns - 1) x 10) / columns.
double kpiCardWidth(double width, int columns);

struct KpiFigure {
    QString label;
    QString value;
    QString icon; // Material Icons name
    QString note; // empty: none
    std::optional<QColor> valueColour; // none: the default text colour

    bool operator==(const KpiFigure&) const = default;
};
// The key figures in grid order: ten cards, eleven with e-mails.
QList<KpiFigure> kpiCards(const models::AnalyticsReport& report);

// The short delay of the prospect reaction: "59 s", "1 min", "1 h", "1 h 1".
QString shortDuration(qint64 seconds);
// One decimal, decimal comma ("12,5").
QString oneDecimal(double value);

// The label under each day's slot: every step-th day (step = ceil(n / 8),
// 1 to 999) as its date without the year ("03/07"); the others empty.
QStringList dayLabels(const QList<models::DayPoint>& days);
// Every third slot shows its hour + "h"; the others empty.
QStringList hourLabels(const QList<models::HourPoint>& hours);

// The two rectangles of one bar; an empty rectangle is not drawn.
struct BarGeometry {
    QRectF received;
    QRectF sent; // its two top corners rounded with radius()
    double radius = 0;
};
struct BarPoint {
    int in = 0;
    int out = 0;
    bool operator==(const BarPoint&) const = default;
};
// The bars of the points over an area width x height (height is the base line).
QList<BarGeometry> barGeometry(const QList<BarPoint>& points, double width, double height);

} // namespace zerya::dashboard::sections
