/*
 * Converts the invoicing settings between the typed record and the stored map. Reading is lenient:
 * each value's type is checked and a default taken when it does not fit, so a malformed or missing
 * entry does not stop the rest from loading. Writing gives the full set of keys rather than only
 * those that changed.
 */
#include "common/models/invoice_settings.h"

#include "base/values.h"

namespace zerya::models {

namespace {

QString invoiceText(const QVariantMap& data, const char* key, const QString& fallback = {})
{
    // A missing key yields an invalid QVariant, which fails the type check and takes the fallback;
    // a stored empty text is still a text and is returned empty.
    const QVariant v = data.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

bool invoiceFlag(const QVariantMap& data, const char* key)
{
    const QVariant v = data.value(QLatin1String(key));
    // The type is checked first because toBool would also accept other types, such as the number 1
    // or the text "true".
    return v.typeId() == QMetaType::Bool && v.toBool();
}

} // namespace

InvoiceSettings InvoiceSettings::fromMap(const QVariantMap& data)
{
    InvoiceSettings s;
    s.companyName = invoiceText(data, "companyName");
    s.address = invoiceText(data, "address");
    s.phone = invoiceText(data, "phone");
    s.email = invoiceText(data, "email");
    s.rccm = invoiceText(data, "rccm");
    s.idNational = invoiceText(data, "idNational");
    s.mention = invoiceText(data, "mention");
    s.footer = invoiceText(data, "footer");
    s.logoUrl = invoiceText(data, "logoUrl");
    // The fallback is the value set by the record's own initialiser, USD, so the default is kept
    // in one place.
    s.devise = invoiceText(data, "devise", s.devise);
    s.crmIdm = invoiceText(data, "crmIdm");
    s.demoFeesEnabled = invoiceFlag(data, "demoFeesEnabled");
    s.receiptTemplate = invoiceText(data, "receiptTemplate");
    s.receiptTemplateLang = invoiceText(data, "receiptTemplateLang", s.receiptTemplateLang);
    s.tvaEnabled = invoiceFlag(data, "tvaEnabled");
    s.tvaMode = invoiceText(data, "tvaMode", s.tvaMode);
    const QVariant percent = data.value(QStringLiteral("tvaPercent"));
    // An integer 16 becomes 16.0, but the text "16" is not converted and gives 0.
    s.tvaPercent = values::isNumberType(percent.typeId()) ? percent.toDouble() : 0.0;
    s.tvaIncluse = invoiceFlag(data, "tvaIncluse");
    return s;
}

QVariantMap InvoiceSettings::toMap() const
{
    // Empty texts are written too, so that a merging write replaces the old value once a field has
    // been cleared.
    return {
        {QStringLiteral("tvaEnabled"), tvaEnabled},
        {QStringLiteral("tvaMode"), tvaMode},
        {QStringLiteral("tvaPercent"), double(tvaPercent)},
        {QStringLiteral("tvaIncluse"), tvaIncluse},
        {QStringLiteral("companyName"), companyName.trimmed()},
        {QStringLiteral("address"), address.trimmed()},
        {QStringLiteral("phone"), phone.trimmed()},
        {QStringLiteral("email"), email.trimmed()},
        {QStringLiteral("rccm"), rccm.trimmed()},
        {QStringLiteral("idNational"), idNational.trimmed()},
        {QStringLiteral("mention"), mention.trimmed()},
        {QStringLiteral("footer"), footer.trimmed()},
        {QStringLiteral("logoUrl"), logoUrl.trimmed()},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("crmIdm"), crmIdm.trimmed()},
        {QStringLiteral("demoFeesEnabled"), demoFeesEnabled},
        {QStringLiteral("receiptTemplate"), receiptTemplate.trimmed()},
        {QStringLiteral("receiptTemplateLang"), receiptTemplateLang.trimmed()},
    };
}

QStringList InvoiceSettings::storedKeys()
{
    // Keep this list in step with toMap: a key added there must be added here as well.
    return {QStringLiteral("tvaEnabled"),  QStringLiteral("tvaMode"),         QStringLiteral("tvaPercent"),
            QStringLiteral("tvaIncluse"),  QStringLiteral("companyName"),     QStringLiteral("address"),
            QStringLiteral("phone"),       QStringLiteral("email"),           QStringLiteral("rccm"),
            QStringLiteral("idNational"),  QStringLiteral("mention"),         QStringLiteral("footer"),
            QStringLiteral("logoUrl"),     QStringLiteral("devise"),          QStringLiteral("crmIdm"),
            QStringLiteral("demoFeesEnabled"), QStringLiteral("receiptTemplate"), QStringLiteral("receiptTemplateLang")};
}

} // namespace zerya::models
