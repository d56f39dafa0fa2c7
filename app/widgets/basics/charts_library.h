#pragma once

// The charts' items (Qt Charts) live in libzerya_charts.so beside
// libzerya_app.so, opened at the first chart: the start loads neither Qt
// Charts nor the OpenGL libraries it brings. Each chart's widget stays here;
// the satellite makes and updates its chart items through the drawing its
// header declares (its sources: the "_qt.cpp" files beside the widgets).

namespace zerya::ui {

struct AdsChartDrawing;
struct MrrGraphiqueDrawing;
struct AbonnementsGraphiqueDrawing;
struct SalesChartsDrawing;
struct SessionsAnalyseDrawing;

// What libzerya_charts.so gives through its one C entry point.
struct ChartsFunctions {
    const AdsChartDrawing* ads;
    const MrrGraphiqueDrawing* mrr;
    const AbonnementsGraphiqueDrawing* abonnements;
    const SalesChartsDrawing* ventes;
    const SessionsAnalyseDrawing* analyse;
};

// Opened once, at the first call; null when the library is missing (logged
// once): the charts' places then stay empty.
const ChartsFunctions* chartsLibrary();

} // namespace zerya::ui

extern "C" const zerya::ui::ChartsFunctions* zerya_charts_functions();
