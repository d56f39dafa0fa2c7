#pragma once

// How the cloud computes a sales agent's pay, told in a sheet.

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

// "Comment ça se calcule", over the window of `from`.
QCoro::Task<void> expliquerLeTraitement(QWidget* from);

} // namespace zerya::ui
