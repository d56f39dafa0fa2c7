#include "cash/services/cash_format.h"

#include <cmath>

namespace zerya::cash {

namespace {

bool hasFraction(double amount)
{
    return std::fmod(amount, 1.0) != 0.0;
}

// Groups the digits of a whole-number text (an optional leading "-") by three.
QString grouped(const QString& digits)
{
    const bool negative = digits.startsWith(QLatin1Char('-'));
    const QString body = negative ? digits.mid(1) : digits;
    QString out;
    out.reserve(body.size() + body.size() / 3 + 1);
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (i > 0 && (body.size() - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += body.at(i);
    }
    return negative ? QLatin1Char('-') + out : out;
}

// Integer part and cents, with the sign kept in front of the integer part.
QString withSeparator(double amount, bool group, QChar point, bool alwaysCents)
{
    const bool cents = alwaysCents || hasFraction(amount);
    const QString fixed = QString::number(amount, 'f', cents ? 2 : 0);
    // A tiny negative rounding to zero prints without its sign.
    QString text = fixed == QStringLiteral("-0") || fixed == QStringLiteral("-0.00") ? fixed.mid(1) : fixed;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    const QString decimals = dot < 0 ? QString() : text.mid(dot + 1);
    if (group)
        whole = grouped(whole);
    return decimals.isEmpty() ? whole : whole + point + decimals;
}

} // namespace

QString montantCaisse(double amount)
{
    return withSeparator(amount, true, QLatin1Char('.'), false);
}

QString montantSimple(double amount)
{
    return withSeparator(amount, false, QLatin1Char('.'), false);
}

QString montantRapport(double amount)
{
    return withSeparator(amount, true, QLatin1Char(','), true);
}

} // namespace zerya::cash
