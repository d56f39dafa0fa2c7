/*
 * Turns raw numbers and times into display texts and day ranges, without any state. Missing or
 * meaningless sizes and durations become empty texts, so a caller can show the result as it is.
 */
#include "widgets/basics/formatters.h"

#include "base/clock.h"

#include <cmath>

namespace zerya::ui {

QString formatBytes(std::optional<qint64> bytes)
{
    if (!bytes || *bytes < 1)
        return {};
    static const char* const units[] = {"o", "Ko", "Mo", "Go", "To"};
    double value = static_cast<double>(*bytes);
    int index = 0;
    // Stops at the last unit, so larger sizes just show a larger number of "To".
    while (value >= 1024 && index < 4) {
        value /= 1024;
        ++index;
    }
    // 1536 becomes 1.5 and shows "1,5 Ko"; 102400 becomes 100 and shows "100 Ko", without a
    // decimal.
    const int decimals = (index == 0 || value >= 100) ? 0 : 1;
    QString number = QString::number(value, 'f', decimals);
    // QString::number() writes a point whatever the locale.
    number.replace(QLatin1Char('.'), QLatin1Char(','));
    return number + QLatin1Char(' ') + QString::fromLatin1(units[index]);
}

QString formatDuration(std::chrono::milliseconds duration)
{
    // Part seconds are cut, not rounded: 65999 ms shows "1:05".
    const qint64 totalSeconds = std::max<qint64>(0, duration.count()) / 1000;
    const qint64 hours = totalSeconds / 3600;
    // 3725 s is 62 minutes, so 2 are left beside the hour: "1:02:05".
    const qint64 minutes = (totalSeconds / 60) % 60;
    const QString seconds = QStringLiteral("%1").arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
    if (hours < 1)
        return QString::number(minutes) + QLatin1Char(':') + seconds;
    return QString::number(hours) + QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'))
           + QLatin1Char(':') + seconds;
}

QString formatDurationMs(std::optional<qint64> milliseconds)
{
    // A positive value under one second still passes and shows "0:00".
    if (!milliseconds || *milliseconds <= 0)
        return {};
    return formatDuration(std::chrono::milliseconds(*milliseconds));
}

QString mnemonicSafe(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

DateRange plageDuJour()
{
    return plageDuJour(zerya::now());
}

DateRange plageDuJour(const QDateTime& now, const QTimeZone& zone)
{
    // The day is read after conversion: 23:30 UTC is already tomorrow at UTC+2. An invalid zone
    // falls back to the system's local time.
    const QDateTime local = zone.isValid() ? now.toTimeZone(zone) : now.toLocalTime();
    const QDateTime midnight = zone.isValid() ? QDateTime(local.date(), QTime(0, 0), zone)
                                              : QDateTime(local.date(), QTime(0, 0));
    return DateRange{midnight, midnight};
}

} // namespace zerya::ui
