/*
 * Turns a period choice into its caption and its first and last instants, in local time. Both
 * bounds belong to the period and are whole days, whatever the time of `now`.
 */
#include "cash/ui/cash_period.h"

#include "base/clock.h"
#include "common/models/date_texte.h"

namespace zerya::cash {

QList<Periode> periodes()
{
    return {Periode::jour, Periode::semaine, Periode::mois, Periode::plage};
}

QString periodeLabel(Periode periode)
{
    switch (periode) {
    case Periode::jour:
        return QStringLiteral("Aujourd'hui");
    case Periode::semaine:
        return QStringLiteral("Cette semaine");
    case Periode::mois:
        return QStringLiteral("Ce mois");
    case Periode::plage:
        return QStringLiteral("Entre deux dates");
    }
    // Reached only by a value outside the enum, since each period returns above.
    return {};
}

namespace {

QDateTime dayStart(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

QDateTime dayEnd(const QDate& day)
{
    return QDateTime(day, QTime(23, 59, 59));
}

} // namespace

Bornes bornes(Periode periode, const std::optional<ui::DateRange>& range, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    switch (periode) {
    case Periode::jour:
        return {dayStart(today), dayEnd(today)};
    case Periode::semaine:
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday: Wednesday 05/03/2025 goes back 2
        // days to 03/03, Sunday 09/03 goes back 6 to the same Monday.
        return {dayStart(today.addDays(-(today.dayOfWeek() - 1))), dayEnd(today)};
    case Periode::plage:
        // A range not chosen yet falls through to the month, so the caller still gets valid
        // bounds.
        if (range)
            return {dayStart(range->start.toLocalTime().date()), dayEnd(range->end.toLocalTime().date())};
        [[fallthrough]];
    case Periode::mois:
        break;
    }
    return {dayStart(QDate(today.year(), today.month(), 1)), dayEnd(today)};
}

Bornes bornes(Periode periode, const std::optional<ui::DateRange>& range)
{
    return bornes(periode, range, zerya::now());
}

QString jour(const QDate& day)
{
    return models::dateTexte(day);
}

QString jourCourt(const QDate& day)
{
    return models::jourMoisTexte(day);
}

} // namespace zerya::cash
