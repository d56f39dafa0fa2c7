#include "mail/services/adresse_sure.h"

#include "common/cloud/storage_media.h"

namespace zerya::services {

QUrl adresseSure(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return {};
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if ((scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty())
        return url;
    // Anything else (file:, data:, javascript:, ftp:...) only when the
    // storage layer takes it for one of its own objects.
    if (estUrlDeStockage(trimmed))
        return url;
    return {};
}

} // namespace zerya::services
