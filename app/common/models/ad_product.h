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

    // No map (the document does not exist): the empty value. `since` is
    // taken as it is when already a date-time, else read as a cloud timestamp.
    static AdProduct fromMap(const std::optional<QVariantMap>& data);
    static AdProduct fromMap(const QVariantMap& data);
    // A name alone, with a blank identifier, is not a promoted product.
    bool isSet() const { return !productId.trimmed().isEmpty(); }
};

} // namespace zerya::models
