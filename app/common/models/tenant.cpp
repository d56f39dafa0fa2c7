/*
 * Turns a stored workspace record into a Tenant, replacing missing or unreadable members with
 * defaults rather than reporting them. Tenant::fromMap passes the colour to parseColor and the
 * channel switches to TenantModules::fromMap, which needs the workspace's and the operator's
 * identifiers for its WhatsApp default. The names are kept as stored; businessName and headerName
 * trim them and choose among them on each call.
 */
#include "common/models/tenant.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A text member, or nothing when the key is missing, null or not a scalar.
std::optional<QString> presentText(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    if (reading::isNull(v) || !reading::isScalar(v))
        return std::nullopt;
    return values::asText(v);
}

} // namespace

TenantModules TenantModules::fromMap(const QString& tenantId, const QVariantMap& modules,
                                     const QString& operatorTenantId)
{
    TenantModules m;
    const QVariant whatsapp = modules.value(QStringLiteral("whatsapp"));
    // A stored false must win over the operator default, so that default applies just to a missing
    // or null value. An empty operatorTenantId is tested first, or a tenant with an empty
    // identifier would match it.
    if (reading::isNull(whatsapp))
        m.whatsapp = !operatorTenantId.isEmpty() && tenantId == operatorTenantId;
    else
        m.whatsapp = reading::isTrue(whatsapp);
    m.email = reading::isTrue(modules.value(QStringLiteral("email")));
    return m;
}

Tenant Tenant::fromMap(const QString& id, const QVariantMap& data, const QString& operatorTenantId)
{
    Tenant t;
    t.id = id;
    // An empty displayName is still present and keeps name from being used; businessName then goes
    // on to verifiedName.
    t.displayName = presentText(data, QStringLiteral("displayName"))
                        .value_or(presentText(data, QStringLiteral("name")).value_or(QString()));
    const QVariant color = data.value(QStringLiteral("brandColor"));
    t.brandColor = parseColor(color.typeId() == QMetaType::QString ? color.toString() : QString());
    t.sectorId = values::text(data, QStringLiteral("sectorId")).trimmed();
    t.verifiedName = values::text(values::map(data, QStringLiteral("whatsapp")), QStringLiteral("verifiedName"));
    t.modules = TenantModules::fromMap(id, values::map(data, QStringLiteral("modules")), operatorTenantId);
    t.defaultTabs = reading::tabKeysOf(data.value(QStringLiteral("defaultTabs")));
    return t;
}

QColor Tenant::parseColor(const QString& text)
{
    QString hex = text;
    hex.remove(u'#');
    hex = hex.trimmed();
    for (const QChar c : hex) {
        if (!isHexDigit(c))
            return QColor::fromRgba(kDefaultBrandColor);
    }
    // The short web form "F00" is "FF0000"; other lengths would read as a
    // (nearly) transparent number, so they fall back like any unreadable text.
    if (hex.size() == 3) {
        QString wide;
        for (const QChar c : hex)
            wide.append(c).append(c);
        hex = wide;
    }
    if (hex.size() == 6)
        hex.prepend(u"FF");
    // Also catches an empty text, which passes the digit check above.
    if (hex.size() != 8)
        return QColor::fromRgba(kDefaultBrandColor);
    bool ok = false;
    const uint argb = hex.toUInt(&ok, 16);
    if (!ok)
        return QColor::fromRgba(kDefaultBrandColor);
    // fromRgba keeps the alpha, which the QColor constructor from a QRgb ignores: "80FF0000" stays
    // half transparent.
    return QColor::fromRgba(argb);
}

QString Tenant::businessName() const
{
    const QString name = displayName.trimmed();
    return name.isEmpty() ? verifiedName.trimmed() : name;
}

QString Tenant::headerName() const
{
    const QString name = businessName();
    return name.isEmpty() ? QStringLiteral("Zerya Business") : name;
}

} // namespace zerya::models
