#pragma once

// How the attendance screens word a failure before showing it.

#include <QString>

#include <exception>

namespace zerya::models {

// The text with its first "Exception: " removed.
QString sansException(const QString& texte);
// As `sansException`, then every bracketed tag ("[code] ") removed with the
// blanks after it: what the clock-in screens show.
QString messagePointage(const QString& texte);
// A caught failure as the attendance screens show it: its own text (a
// refusal's message, the repository's French sentence) through
// `sansException`, or through `messagePointage` on the clock-in screens.
QString echecPresence(const std::exception_ptr& echec);
QString echecPointage(const std::exception_ptr& echec);

} // namespace zerya::models
