/*
 * Turns a colour into the text stored in the workspace document and back again, and saves that
 * text with a merging write.
 */
#include "settings/data/brand_color.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <cctype>

namespace zerya::data {

QString brandHex(const QColor& color)
{
    // The mask leaves the red, green and blue bytes, and the zero-filled width of 6 keeps leading
    // zeros: 0, 10, 255 gives #000AFF.
    return QLatin1Char('#') + QStringLiteral("%1").arg(color.rgba() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<QColor> parseBrandHex(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    digits = digits.trimmed();
    if (digits.size() != 6)
        return std::nullopt;
    // Each character is tested first because toUInt in base 16 also accepts a leading plus sign or
    // 0x, which would let "0x12AB" through as a colour.
    for (const QChar c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
            return std::nullopt;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(0xFF000000u | value);
}

BrandColorRepository::BrandColorRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<void> BrandColorRepository::save(QColor color) const
{
    const QVariantMap fields{{QStringLiteral("brandColor"), brandHex(color)}};
    co_await m_documents->doc(QStringLiteral("tenants/") + m_tenantId).set(fields, true);
}

} // namespace zerya::data
