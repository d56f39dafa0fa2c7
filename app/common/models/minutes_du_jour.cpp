/*
 * Reads and writes times of day and durations held as minutes, and writes short decimal numbers.
 * Input that is not a time gives no value, and a missing or non-finite quantity in minutes is
 * shown as a dash.
 */
#include "common/models/minutes_du_jour.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace zerya::models {

namespace {

const QString kMinutesTiret = QStringLiteral("—");

QString minutesDeuxChiffres(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<int> minutesDeHeure(const QString& texte)
{
    static const QRegularExpression forme(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = forme.match(texte.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int mn = m.captured(2).toInt();
    if (h > 23 || mn > 59)
        return std::nullopt;
    return h * 60 + mn;
}

QString heureDeMinutes(std::optional<int> minutes)
{
    if (!minutes)
        return kMinutesTiret;
    // Widened before taking the absolute value, which would overflow for the smallest int. The
    // sign is written apart because -75 / 60 and -75 % 60 would both be negative.
    const qint64 absolu = std::llabs(static_cast<qint64>(*minutes));
    return (*minutes < 0 ? QStringLiteral("-") : QString()) + minutesDeuxChiffres(absolu / 60) + u':'
           + minutesDeuxChiffres(absolu % 60);
}

QString dureeEnMots(double minutes)
{
    if (!std::isfinite(minutes))
        return kMinutesTiret;
    // Rounding comes before the choice of form: 0.4 becomes 0 and gives the dash, 59.5 becomes 60
    // and gives "1 h".
    const auto n = static_cast<qint64>(std::llround(std::fabs(minutes)));
    if (n == 0)
        return kMinutesTiret;
    if (n < 60)
        return QString::number(n) + QStringLiteral(" min");
    const qint64 h = n / 60;
    const qint64 m = n % 60;
    if (m == 0)
        return QString::number(h) + QStringLiteral(" h");
    return QString::number(h) + QStringLiteral(" h ") + minutesDeuxChiffres(m);
}

QString joli(double valeur)
{
    if (!std::isfinite(valeur))
        return QString::number(valeur);
    const double arrondi = std::round(valeur * 100.0) / 100.0;
    // Below this bound a double holds whole numbers exactly and the cast fits. It also turns a
    // negative zero, as from -0.001, into "0".
    if (arrondi == std::trunc(arrondi) && std::fabs(arrondi) < 9.0e15)
        return QString::number(static_cast<qint64>(arrondi));
    return QString::number(arrondi, 'f', QLocale::FloatingPointShortest);
}

} // namespace zerya::models
