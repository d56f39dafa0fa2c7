#pragma once

// Short French texts for times and days in message lists and the inbox.
// Day-based texts compare calendar days in the given zone (the device's by
// default), so a daylight-saving change never shifts "Hier" to "Aujourd'hui".

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace zerya::ui {

struct TimeFormat {
    // "HH:mm".
    static QString hm(const QDateTime& at, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Calendar days from at's date to now's date in the zone: 0 later today,
    // negative for a future day.
    static qint64 dayDifference(const QDateTime& at, const QDateTime& now,
                                const QTimeZone& zone = QTimeZone::systemTimeZone());
    // "Aujourd'hui", "Hier", the weekday ("samedi"), or "01 mars 2025" beyond six days.
    static QString daySeparator(const QDateTime& at, const QDateTime& now,
                                const QTimeZone& zone = QTimeZone::systemTimeZone());
    // "Aujourd'hui à 09:05", "Hier à 09:05", "samedi à 09:05", "01/03/2025 à 09:05".
    static QString noteStamp(const QDateTime& at, const QDateTime& now,
                             const QTimeZone& zone = QTimeZone::systemTimeZone());
    // "09:05", "Hier", "jeudi", "01/03/2025".
    static QString conversationStamp(const QDateTime& at, const QDateTime& now,
                                     const QTimeZone& zone = QTimeZone::systemTimeZone());
    // "mer. 12 mars à 09:05".
    static QString dayHour(const QDateTime& at, const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace zerya::ui
