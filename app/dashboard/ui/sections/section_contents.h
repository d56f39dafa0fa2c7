#pragma once

// The insides of the analytics sections, each drawn from the report.

#include "dashboard/models/analytics_report.h"

#include <QString>

#include <functional>

class QWidget;

namespace zerya::dashboard {

// Opens one agent's activity screen (the dashboard's routine: it reads the
// agent's user document first).
using OpenAgent = std::function<void(const QString& uid, const QString& name)>;

} // namespace zerya::dashboard

namespace zerya::dashboard::sections {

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

} // namespace zerya::dashboard::sections
