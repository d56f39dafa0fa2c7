/*
 * Writes moments as short French texts. Each moment is first moved into the zone by inZone, and
 * the stamps then choose their wording from dayDifference: today, yesterday, a weekday, or a full
 * date beyond six days. hm and dayHour depend on the moment and zone alone.
 */
#include "widgets/basics/time_format.h"

#include "common/models/date_texte.h"

#include <QLocale>

namespace zerya::ui {

namespace {

const QLocale& french()
{
    // Fixed to French, whatever the device's language, and built once.
    static const QLocale fr(QLocale::French, QLocale::France);
    return fr;
}

QDateTime inZone(const QDateTime& at, const QTimeZone& zone)
{
    // An invalid zone falls back to the device's local time.
    return zone.isValid() ? at.toTimeZone(zone) : at.toLocalTime();
}

QString weekday(const QDateTime& local)
{
    return french().toString(local.date(), QStringLiteral("dddd"));
}

} // namespace

QString TimeFormat::hm(const QDateTime& at, const QTimeZone& zone)
{
    return models::heureTexte(inZone(at, zone));
}

// Both moments are moved into the same zone before their dates are taken. From 23:50 on 1 March to
// 00:10 on 2 March is 20 minutes but gives 1.
qint64 TimeFormat::dayDifference(const QDateTime& at, const QDateTime& now, const QTimeZone& zone)
{
    // Dates, not 24-hour spans: a day of 23 or 25 hours still counts as one.
    return inZone(at, zone).date().daysTo(inZone(now, zone).date());
}

QString TimeFormat::daySeparator(const QDateTime& at, const QDateTime& now, const QTimeZone& zone)
{
    const qint64 days = dayDifference(at, now, zone);
    const QDateTime local = inZone(at, zone);
    if (days == 0)
        return QStringLiteral("Aujourd'hui");
    if (days == 1)
        return QStringLiteral("Hier");
    // Seven days back has the same weekday name as today, so the full date starts there; six days
    // back is still unambiguous.
    if (days > 6)
        return french().toString(local.date(), QStringLiteral("dd MMMM yyyy"));
    return weekday(local);
}

QString TimeFormat::noteStamp(const QDateTime& at, const QDateTime& now, const QTimeZone& zone)
{
    const qint64 days = dayDifference(at, now, zone);
    const QDateTime local = inZone(at, zone);
    const QString time = hm(at, zone);
    if (days == 0)
        return QStringLiteral("Aujourd'hui à ") + time;
    if (days == 1)
        return QStringLiteral("Hier à ") + time;
    if (days > 6)
        return models::dateTexte(local) + QStringLiteral(" à ") + time;
    return weekday(local) + QStringLiteral(" à ") + time;
}

QString TimeFormat::conversationStamp(const QDateTime& at, const QDateTime& now, const QTimeZone& zone)
{
    // A contact without messages carries the epoch: there is no time to show.
    if (!at.isValid() || at.toMSecsSinceEpoch() <= 0)
        return {};
    const qint64 days = dayDifference(at, now, zone);
    const QDateTime local = inZone(at, zone);
    if (days == 0)
        return hm(at, zone);
    if (days == 1)
        return QStringLiteral("Hier");
    if (days > 6)
        return models::dateTexte(local);
    return weekday(local);
}

QString TimeFormat::dayHour(const QDateTime& at, const QTimeZone& zone)
{
    // The quotes make "à" literal text within the date pattern.
    return french().toString(inZone(at, zone), QStringLiteral("ddd d MMM 'à' HH:mm"));
}

} // namespace zerya::ui
