/*
 * Opens the charts library on first use and keeps its function table.
 */
#include "widgets/basics/charts_library.h"

#include "base/native_library.h"
#include "platform/paths/standard_paths.h"

namespace zerya::ui {

const ChartsFunctions* chartsLibrary()
{
    // A static initialiser runs once even with several threads, and a null result is kept too.
    static const ChartsFunctions* const functions = []() -> const ChartsFunctions* {
        NativeLibrary library(paths::besideApplicationLibrary(QStringLiteral("libzerya_charts.so")));
        const auto entry = library.function<const ChartsFunctions*()>("zerya_charts_functions");
        return entry ? entry() : nullptr;
    }();
    return functions;
}

} // namespace zerya::ui
