#pragma once

// The date as a letter or a cover page writes it.

#include <QDateTime>
#include <QString>

namespace zerya::models {

// "1 mars 2025", "14 juillet 2026": from the value's own fields (a date read
// from the store is in local time); "" for an invalid date.
QString dateEnLettres(const QDateTime& at);

} // namespace zerya::models
