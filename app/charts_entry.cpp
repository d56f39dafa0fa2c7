// libzerya_charts.so's one entry point: each chart's drawing on Qt Charts.

#include "ads/ui/ads_chart_card.h"
#include "clientbase/ui/parc/mrr_graphique.h"
#include "dashboard/ui/sales_charts_section.h"
#include "subscribers/ui/abonnements_graphique.h"
#include "training/ui/sessions_analyse_screen.h"
#include "widgets/basics/charts_library.h"

extern "C" Q_DECL_EXPORT const zerya::ui::ChartsFunctions* zerya_charts_functions()
{
    using namespace zerya::ui;
    static const ChartsFunctions functions{&adsChartQt(), &mrrGraphiqueQt(), &abonnementsGraphiqueQt(),
                                           &salesChartsQt(), &sessionsAnalyseQt()};
    return &functions;
}
