#pragma once

// The controllers' side of ui::writeOrReport: one write awaited, its failure
// logged as the screens log theirs; the caller tells the screen.

#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::automations {

// True when it went through; never throws the write's failure.
QCoro::Task<bool> writeLogged(QCoro::Task<void> work, QString failureText);

} // namespace zerya::automations
