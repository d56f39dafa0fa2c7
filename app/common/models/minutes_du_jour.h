#pragma once

// Attendance counts times of day in whole minutes since local midnight and
// durations in whole minutes; these write and read them, and the short
// number form of rates and percentages.

#include <QString>

#include <optional>

namespace zerya::models {

// "8:05" and "08:05" give 485; none for "24:00", "8h05" or anything else.
std::optional<int> minutesDeHeure(const QString& texte);

// 485 gives "08:05", -75 "-01:15", 1500 "25:00" (hours not wrapped); none "—".
QString heureDeMinutes(std::optional<int> minutes);

// Rounded to a whole number of minutes, sign dropped: "45 min", "2 h",
// "1 h 05"; "—" for nothing.
QString dureeEnMots(double minutes);

// Rounded to two decimals (half away from zero), with a point: "2500",
// "2.5", "0.13".
QString joli(double valeur);

} // namespace zerya::models
