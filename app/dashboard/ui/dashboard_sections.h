#pragma once

// The insides of the dashboard's analytics sections, drawn from one
// AnalyticsReport: the section card, the key figures grid, the status tiles,
// reactivity, prospect reaction, sales funnel, automatic classification, the
// tables (loss reasons, agents, ad campaigns) and the daily and hourly bar
// charts. Nothing here calls the cloud: every figure comes from the report.
//
// DashboardSections lays out the whole column between the partial-analysis
// banner and the footer (both the screen's own), with the screen's blocks
// (performance, finance, sales trend card, agent picker, loyalty) in their
// places; the column takes the blocks over (a screen that keeps one across
// reports takes it back before the column goes). The pieces are public for a
// screen that arranges them otherwise.

#include "dashboard/models/analytics_report.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace zerya::dashboard {

// Opens one agent's activity screen (the dashboard's routine: it reads the
// agent's user document first).
using OpenAgent = std::function<void(const QString& uid, const QString& name)>;

namespace sections {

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

// --- Shared views ---

// The flat card of a section: title, optional text, then the content (which
// it takes over). The 12 points above it are the column's.
class Section : public QFrame {
public:
    Section(const QString& title, const QString& text, QWidget* content, QWidget* parent = nullptr);
};

// A header line, a divider and rows; each cell takes a share of the width
// given by its column's weight; the first column starts, the others end.
class Table : public QWidget {
public:
    Table(const QStringList& header, const QList<QStringList>& rows, const QList<int>& weights,
          QWidget* parent = nullptr);
    // The row's line acts on a click (named "tableRow<i>").
    void setRowTap(int row, std::function<void()> onTap);
    int rowCount() const { return m_rows.size(); }
    QWidget* rowWidget(int row) const { return m_rows.value(row); }

private:
    QList<QWidget*> m_rows;
};

class KpiCard : public QFrame {
public:
    explicit KpiCard(const KpiFigure& figure, QWidget* parent = nullptr);
};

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

// The key figures grid: columns follow the width.
class KpiGrid : public QWidget {
public:
    explicit KpiGrid(const models::AnalyticsReport& report, QWidget* parent = nullptr);
    int columns() const { return m_columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int width);

    QList<KpiCard*> m_cards;
    int m_columns = 0;
};

// --- Section contents ---
QWidget* kpiGrid(const models::AnalyticsReport& report, QWidget* parent = nullptr);
QWidget* statuses(const models::AnalyticsReport& report, QWidget* parent = nullptr);
QWidget* reactivity(const models::AnalyticsReport& report, QWidget* parent = nullptr);
QWidget* prospectReaction(const models::AnalyticsReport& report, QWidget* parent = nullptr);
QWidget* funnel(const models::AnalyticsReport& report, QWidget* parent = nullptr);
QWidget* automation(const models::AnalyticsReport& report, QWidget* parent = nullptr);
QWidget* lossReasons(const models::AnalyticsReport& report, QWidget* parent = nullptr);
// Rows whose agent has a uid open that agent with `openAgent` when tapped.
QWidget* agentTable(const models::AnalyticsReport& report, OpenAgent openAgent, QWidget* parent = nullptr);
QWidget* campaignTable(const models::AnalyticsReport& report, QWidget* parent = nullptr);

} // namespace sections

// The column of sections of a non-empty report, from the key figures grid
// to the status tiles, in the dashboard's order; a section whose figures are
// absent is left out. The screen's blocks go in their places; a null block
// leaves its row out.
class DashboardSections : public QWidget {
public:
    struct Blocks {
        QWidget* performance = nullptr; // "Performance des commerciaux" content
        QWidget* finance = nullptr;     // "Rapport financier" content
        QWidget* salesTrendCard = nullptr; // the whole "Tendance des ventes" card
        QWidget* agentPicker = nullptr; // "Situation d'un agent" content
        // "Fidélisation des abonnés" content, shown only while the report
        // follows subscribers (else kept hidden in the column).
        QWidget* loyalty = nullptr;
        OpenAgent openAgent;            // a tap on a per-agent row
        // The period holds no conversation: the business's own blocks stay,
        // and one line says so where the conversations' sections would be.
        bool withoutConversations = false;
    };

    DashboardSections(const models::AnalyticsReport& report, Blocks blocks, QWidget* parent = nullptr);
};

} // namespace zerya::dashboard
