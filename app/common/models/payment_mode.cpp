/*
 * Reads and writes payment modes and keeps the session's list, which starts as the built-in modes
 * and is replaced as a whole by setAll. The lookups by code search that list at the time of the
 * call, so the same code can give another label after a replacement.
 */
#include "common/models/payment_mode.h"

#include "base/values.h"

namespace zerya::models {

namespace {

QList<PaymentMode>& sessionModes()
{
    static QList<PaymentMode> modes = PaymentMode::builtIn();
    return modes;
}

PaymentMode mode(int code, const char* label, std::optional<QString> dosra = std::nullopt)
{
    PaymentMode m;
    m.code = code;
    m.label = QString::fromUtf8(label);
    m.dosraLabel = std::move(dosra);
    return m;
}

} // namespace

PaymentMode PaymentMode::fromMap(const QVariantMap& data)
{
    PaymentMode m;
    m.code = static_cast<int>(values::integer(data, QStringLiteral("code"), kCash));
    // A blank label leaves the default "Cash" in place, whatever the code is.
    const QString label = values::text(data, QStringLiteral("label")).trimmed();
    if (!label.isEmpty())
        m.label = label;
    if (data.contains(QStringLiteral("dosraLabel")))
        m.dosraLabel = values::text(data, QStringLiteral("dosraLabel")).trimmed();
    return m;
}

QVariantMap PaymentMode::toMap() const
{
    // No value and an empty text are written alike, as the label, so "Orange Money" comes back
    // from a round trip with its dosraLabel set.
    const QString dosra = dosraLabel.value_or(QString());
    return {
        {QStringLiteral("code"), code},
        {QStringLiteral("label"), label},
        {QStringLiteral("dosraLabel"), dosra.isEmpty() ? label : dosra},
    };
}

QList<PaymentMode> PaymentMode::builtIn()
{
    return {
        mode(1, "Cash"),
        mode(2, "Carte bancaire", QStringLiteral("Carte Bancaire")),
        mode(3, "M-Pesa", QStringLiteral("MPESA")),
        mode(4, "Orange Money"),
        mode(5, "Airtel Money"),
        mode(6, "Afrimoney", QStringLiteral("AfriMoney")),
    };
}

const QList<PaymentMode>& PaymentMode::all()
{
    return sessionModes();
}

void PaymentMode::setAll(QList<PaymentMode> modes)
{
    // A reference obtained from all() sees the new list, but references and iterators to its
    // former elements no longer hold.
    sessionModes() = std::move(modes);
}

PaymentMode PaymentMode::byCode(int code)
{
    // The first match wins when two modes share a code.
    for (const PaymentMode& m : sessionModes()) {
        if (m.code == code)
            return m;
    }
    // The fallback has code 1, not the code asked for.
    return PaymentMode();
}

QString PaymentMode::labelOf(int code)
{
    for (const PaymentMode& m : sessionModes()) {
        if (m.code == code)
            return m.label;
    }
    return QStringLiteral("Cash");
}

} // namespace zerya::models
