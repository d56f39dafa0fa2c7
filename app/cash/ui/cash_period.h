#pragma once

// The period the cash screens look at: today, this week, this month, or a
// chosen range. Presets end today at 23:59:59, never at the end of the week
// or month.

#include "widgets/basics/formatters.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zerya::cash {

enum class Periode { jour, semaine, mois, plage };

// In the order they are offered.
QList<Periode> periodes();
// "Aujourd'hui", "Cette semaine", "Ce mois", "Entre deux dates".
QString periodeLabel(Periode periode);

struct Bornes {
    QDateTime start; // local, 00:00:00
    QDateTime end;   // local, 23:59:59
};

// From `now` (local time): today, Monday of this week or the 1st of the
// month at 00:00:00 to today 23:59:59; for `plage`, the range's first day
// 00:00:00 to its last day 23:59:59 (no range: as `mois`).
Bornes bornes(Periode periode, const std::optional<ui::DateRange>& range, const QDateTime& now);
// On the clock of base/clock.h.
Bornes bornes(Periode periode, const std::optional<ui::DateRange>& range);

// "05/03/2025", "05/03".
QString jour(const QDate& day);
QString jourCourt(const QDate& day);

} // namespace zerya::cash
