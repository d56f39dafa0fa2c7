/*
 * Holds one process-wide list of currencies and derives from it the codes a picker offers. The
 * list starts as the built-in one, setAll replaces it whole, and the readers use it in place.
 * `order` and `active` are carried but not applied here, so the caller of setAll decides the
 * sequence and leaves out what must not be offered.
 */
#include "common/models/currency.h"

#include "base/values.h"

namespace zerya::models {

namespace {

QList<Currency>& sessionCurrencies()
{
    static QList<Currency> currencies = Currency::builtIn();
    return currencies;
}

Currency builtInCurrency(const char* code, const char* name, qint64 order)
{
    Currency c;
    c.code = QString::fromUtf8(code);
    c.name = QString::fromUtf8(name);
    c.order = order;
    return c;
}

} // namespace

Currency Currency::fromMap(const QVariantMap& data)
{
    Currency c;
    c.code = values::text(data, QStringLiteral("code")).trimmed().toUpper();
    c.name = values::text(data, QStringLiteral("name")).trimmed();
    const QVariant active = data.value(QStringLiteral("active"));
    // Only a real boolean false withdraws a currency: a missing key, the number 0 or the text
    // "false" leaves it active.
    c.active = !(active.typeId() == QMetaType::Bool && !active.toBool());
    c.order = values::integer(data, QStringLiteral("order"), 0);
    return c;
}

QVariantMap Currency::toMap() const
{
    return {
        {QStringLiteral("code"), code},
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("active"), active},
        {QStringLiteral("order"), order},
    };
}

QList<Currency> Currency::builtIn()
{
    return {builtInCurrency("USD", "Dollar américain", 0), builtInCurrency("CDF", "Franc congolais", 1)};
}

const QList<Currency>& Currency::all()
{
    return sessionCurrencies();
}

// References to elements taken from all() must not be kept across this call, since the list they
// point into is replaced.
void Currency::setAll(QList<Currency> currencies)
{
    sessionCurrencies() = std::move(currencies);
}

QStringList Currency::choix(const QStringList& carried)
{
    QStringList out;
    for (const Currency& c : sessionCurrencies()) {
        if (!out.contains(c.code))
            out << c.code;
    }
    for (const QString& code : carried) {
        // With the built-in list, carried codes " eur " and "usd" give USD, CDF, EUR: the first is
        // normalised and added, the second is already there.
        const QString normalised = code.trimmed().toUpper();
        if (!normalised.isEmpty() && !out.contains(normalised))
            out << normalised;
    }
    return out;
}

} // namespace zerya::models
