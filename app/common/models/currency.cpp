#include "common/models/currency.h"

namespace zerya::models {

// STUB: the built-in list only.
const QList<Currency>& Currency::all()
{
    static const QList<Currency> builtIn{{QStringLiteral("USD"), QStringLiteral("Dollar américain"), true, 0},
                                         {QStringLiteral("CDF"), QStringLiteral("Franc congolais"), true, 1}};
    return builtIn;
}

QStringList Currency::choix(const QStringList& codes)
{
    QStringList out;
    for (const Currency& c : all())
        if (!out.contains(c.code))
            out << c.code;
    for (const QString& code : codes) {
        const QString c = code.trimmed().toUpper();
        if (!c.isEmpty() && !out.contains(c))
            out << c;
    }
    return out;
}

} // namespace zerya::models
