#pragma once

// One write awaited to its end, its failure logged under "[ECRITURE]" and
// never thrown: the screens and the controllers then tell it their way.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya {

// The failure in the person's words (failureText); none when it went through.
QCoro::Task<std::optional<QString>> loggedWrite(QCoro::Task<void> work);

// The same with words of the caller's, logged with the failure's own; true
// when it went through.
QCoro::Task<bool> loggedWrite(QCoro::Task<void> work, QString failureText);

} // namespace zerya
