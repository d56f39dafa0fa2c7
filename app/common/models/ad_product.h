#pragma once

// The one catalogue item that ad campaigns promote,
// "tenants/{tenantId}/automations/adProduct".

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct AdProduct {
    QString productId;
    QString productName;
    std::optional<QDateTime> since;

    // No map: the empty value.
    static AdProduct fromMap(const QVariantMap& data);
    bool isSet() const { return !productId.trimmed().isEmpty(); }
};

} // namespace zerya::models
