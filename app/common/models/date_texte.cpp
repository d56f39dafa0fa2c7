/*
 * Builds date and time texts from small pieces: two-digit numbers make the day, month and hour
 * texts, which the longer formats join with a separator. Those joining functions test validity
 * first, because two empty halves would otherwise leave a lone separator. Nothing here converts
 * between time zones.
 */
#include "common/models/date_texte.h"

#include <QLocale>

namespace zerya::models {

namespace {
// Pads with zeros up to two characters, 5 giving "05"; a longer number is not cut.
QString deuxChiffres(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString dateTexte(const QDate& day)
{
    if (!day.isValid())
        return {};
    return deuxChiffres(day.day()) + QLatin1Char('/') + deuxChiffres(day.month()) + QLatin1Char('/')
           + QString::number(day.year());
}

QString dateTexte(const QDateTime& at)
{
    // The date part alone decides whether there is a text, whereas jourMoisTexte tests the whole
    // date-time.
    return dateTexte(at.date());
}

QString jourMoisTexte(const QDate& day)
{
    if (!day.isValid())
        return {};
    return deuxChiffres(day.day()) + QLatin1Char('/') + deuxChiffres(day.month());
}

QString jourMoisTexte(const QDateTime& at)
{
    return at.isValid() ? jourMoisTexte(at.date()) : QString();
}

QString jourMoisHeureTexte(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return jourMoisTexte(at) + QLatin1Char(' ') + heureTexte(at);
}

QString jourMoisAHeureTexte(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return jourMoisTexte(at) + QStringLiteral(" à ") + heureTexte(at);
}

QString heureTexte(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return deuxChiffres(at.time().hour()) + QLatin1Char(':') + deuxChiffres(at.time().minute());
}

QString heureHTexte(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return deuxChiffres(at.time().hour()) + QLatin1Char('h') + deuxChiffres(at.time().minute());
}

QString dateHeureTexte(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return dateTexte(at) + QLatin1Char(' ') + heureTexte(at);
}

QString dateHeureHTexte(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return dateTexte(at) + QLatin1Char(' ') + heureHTexte(at);
}

// Writes the hour with "h", unlike jourMoisAHeureTexte, which puts the ":" form after the same " à
// ".
QString dateAHeureTexte(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return dateTexte(at) + QStringLiteral(" à ") + heureHTexte(at);
}

QString dateAHeureDeuxPointsTexte(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return dateTexte(at) + QStringLiteral(" à ") + heureTexte(at);
}

QString jourLongTexte(const QDate& day)
{
    // The locale is fixed to French so the text does not follow the system's language; an invalid
    // day needs no test, as QLocale returns an empty text for it.
    return QLocale(QLocale::French, QLocale::France).toString(day, QStringLiteral("d MMM yyyy"));
}

QString nomDuMois(int mois)
{
    static const char16_t* const noms[] = {
        u"janvier", u"février", u"mars",      u"avril",   u"mai",      u"juin",
        u"juillet", u"août",    u"septembre", u"octobre", u"novembre", u"décembre",
    };
    // Must precede the lookup: month 1 sits at index 0, so 0 or 13 would read outside the table.
    if (mois < 1 || mois > 12)
        return {};
    return QString::fromUtf16(noms[mois - 1]);
}

QString nomDuJour(int jourDeSemaine)
{
    // Monday comes first to match QDate::dayOfWeek, where 1 is Monday and 7 is Sunday; another
    // order would shift the names.
    static const char16_t* const noms[] = {
        u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi", u"dimanche",
    };
    if (jourDeSemaine < 1 || jourDeSemaine > 7)
        return {};
    return QString::fromUtf16(noms[jourDeSemaine - 1]);
}

QString jourEnLettres(const QDate& day)
{
    if (!day.isValid())
        return {};
    return QString::number(day.day()) + u' ' + nomDuMois(day.month()) + u' ' + QString::number(day.year());
}

QString initialeMajuscule(const QString& texte)
{
    // Only the first character changes and accents are kept, so "été" gives "Été"; the rest stays
    // as it was, capitals included.
    return texte.isEmpty() ? texte : texte.left(1).toUpper() + texte.mid(1);
}

} // namespace zerya::models
