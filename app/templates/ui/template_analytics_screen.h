#pragma once

// The statistics page of one template known to Meta: sends, deliveries,
// reads and clicks over a chosen period, the rates, the estimated cost and a
// day-by-day chart. When Meta has no data because template analytics are
// off for the account, it explains why and lets an administrator switch
// them on.

#include "session/app_context.h"
#include "templates/data/template_repository.h"
#include "templates/models/template_analytics.h"
#include "widgets/controls/day_line_chart.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zerya::ui {

// The day-by-day line chart of sends, deliveries and reads (clicks are not
// charted), 200 high and as wide as it is given.
class TemplateLineChart : public DayLineChart {
    Q_OBJECT
public:
    explicit TemplateLineChart(const QList<models::TemplateDailyPoint>& points, QWidget* parent = nullptr);
};

class TemplateAnalyticsScreen : public QWidget {
    Q_OBJECT
public:
    using DatePicker =
        std::function<std::optional<QDate>(QWidget* parent, const QString& title, QDate initial, QDate first,
                                           QDate last)>;

    struct Deps {
        QString category;
        QString templateId;
        QString name;
        bool isAdmin = false;
        std::optional<data::TemplateRepository> repository; // none: the process's functions
        DatePicker pickDate;                                // none: the platform's date picker
        bool showBack = true;
        std::function<void()> onBack;
    };

    // Pushes the page of this template over `from`.
    static void open(QWidget* from, const state::AppContext& context, const QString& category,
                     const QString& templateId, const QString& name);

    explicit TemplateAnalyticsScreen(Deps deps, QWidget* parent = nullptr);

    // Loads the period again; a load started later supersedes this one.
    QCoro::Task<void> load();
    QCoro::Task<void> enableInsights();
    // The last `days` days up to today, then a load.
    void lastDays(int days);
    void pickStart();
    void pickEnd();

    const QDateTime& start() const { return m_start; }
    const QDateTime& end() const { return m_end; }
    bool isLoading() const { return m_loading; }
    bool isEnabling() const { return m_enabling; }
    const std::optional<QString>& error() const { return m_error; }
    // True when the period is the last `days` days up to today.
    bool isPreset(int days) const;

    // True when a load failure's text says analytics are not switched on.
    static bool saysAnalyticsOff(const QString& error);

signals:
    // Each time a load or a switch-on request ends (tests wait on it).
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    QWidget* buildStatistics(const models::TemplateAnalytics& data);
    QWidget* buildEmpty();
    QWidget* buildError(const QString& error);
    QPushButton* enableButton(QWidget* parent, const QString& text);

    Deps m_deps;
    data::TemplateRepository m_repository;
    QDateTime m_start;
    QDateTime m_end;
    bool m_loading = true;
    bool m_enabling = false;
    std::optional<QString> m_error;
    std::optional<models::TemplateAnalytics> m_data;
    quint64 m_loadSequence = 0;
    int m_pullTravel = 0;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_content = nullptr;
    QPushButton* m_from = nullptr;
    QPushButton* m_to = nullptr;
    QList<QPushButton*> m_chips;
    QWidget* m_body = nullptr;
};

} // namespace zerya::ui
