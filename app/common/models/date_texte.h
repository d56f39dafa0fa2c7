#pragma once

// The one way a date or a time is written, on screens and on paper alike,
// from the value's own fields: a caller that shows the device's time passes
// `at.toLocalTime()`. An invalid value gives "".

#include <QDate>
#include <QDateTime>
#include <QString>

namespace zerya::models {

// "05/03/2025".
QString dateTexte(const QDate& day);
QString dateTexte(const QDateTime& at);
// "05/03".
QString jourMoisTexte(const QDate& day);
QString jourMoisTexte(const QDateTime& at);
// "05/03 09:05".
QString jourMoisHeureTexte(const QDateTime& at);
// "05/03 à 09:05".
QString jourMoisAHeureTexte(const QDateTime& at);
// "09:05".
QString heureTexte(const QDateTime& at);
// "09h05".
QString heureHTexte(const QDateTime& at);
// "05/03/2025 09:05".
QString dateHeureTexte(const QDateTime& at);
// "05/03/2025 09h05".
QString dateHeureHTexte(const QDateTime& at);
// "05/03/2025 à 09h05".
QString dateAHeureTexte(const QDateTime& at);
// "05/03/2025 à 09:05".
QString dateAHeureDeuxPointsTexte(const QDateTime& at);
// "5 mars 2025", "12 janv. 2026": the month's short French name.
QString jourLongTexte(const QDate& day);

// The French names, spelled here rather than asked of QLocale, whose names
// vary with the system's locale data; lower case. "" out of range.
// 1 "janvier" … 12 "décembre".
QString nomDuMois(int mois);
// 1 "lundi" … 7 "dimanche" (Qt's day of the week).
QString nomDuJour(int jourDeSemaine);
// "7 mars 2025": the day without a leading zero, the month's full name.
QString jourEnLettres(const QDate& day);
// The text with its first letter in capitals: "Mars 2025", "Lundi".
QString initialeMajuscule(const QString& texte);

} // namespace zerya::models
