#pragma once

// Sizes and durations as short texts (an amount is models::montantTexte),
// the default date range of period pickers, and data shown on buttons and
// menu entries.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

namespace zerya::ui {

// "" for none or below 1; else "1 o", "1,5 Ko", "100 Ko", "5,0 Mo"… in
// powers of 1024 up to "To".
QString formatBytes(std::optional<qint64> bytes);
// "0:05", "59:59", "1:02:05". A negative duration counts as zero.
QString formatDuration(std::chrono::milliseconds duration);
// "" for none, zero or below; else formatDuration.
QString formatDurationMs(std::optional<qint64> milliseconds);

// A text from data for a button, an action or a menu entry: Qt reads "&"
// as the mark of a keyboard shortcut, so it is doubled to show as itself.
QString mnemonicSafe(const QString& text);

struct DateRange {
    QDateTime start;
    QDateTime end;
    bool operator==(const DateRange&) const = default;
};

// Today (local midnight) as both start and end, on the clock of core/clock.h.
DateRange plageDuJour();
DateRange plageDuJour(const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace zerya::ui
