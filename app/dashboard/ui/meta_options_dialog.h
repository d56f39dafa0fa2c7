#pragma once

// "Export pour Meta": the options of the offline conversion events file
// (average value of a converted client, currency, whether leads go too).

#include "dashboard/services/dashboard_csv.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zerya::ui {

// Over `from`'s window; none when cancelled or closed.
QCoro::Task<std::optional<dashboard::ReportExport::MetaOptions>> askMetaOptions(QWidget* from);

} // namespace zerya::ui
