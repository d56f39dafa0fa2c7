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
#include "dashboard/ui/sections/bar_charts.h"
#include "dashboard/ui/sections/kpi_grid.h"
#include "dashboard/ui/sections/section.h"
#include "dashboard/ui/sections/section_contents.h"
#include "dashboard/ui/sections/section_figures.h"
#include "dashboard/ui/sections/table.h"

#include <QWidget>

namespace zerya::dashboard {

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
