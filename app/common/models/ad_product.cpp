/*
 * Builds the promoted item from a stored map, where an absent map gives the default value and a
 * field of the wrong type is left empty.
 */
#include "common/models/ad_product.h"

#include "common/models/record_reading.h"

namespace zerya::models {

AdProduct AdProduct::fromMap(const std::optional<QVariantMap>& data)
{
    return data ? fromMap(*data) : AdProduct();
}

AdProduct AdProduct::fromMap(const QVariantMap& data)
{
    AdProduct p;
    const QVariant id = data.value(QStringLiteral("productId"));
    const QVariant name = data.value(QStringLiteral("productName"));
    // A numeric identifier such as 42 is not converted to text: productId stays empty, so isSet()
    // is false.
    p.productId = id.typeId() == QMetaType::QString ? id.toString() : QString();
    p.productName = name.typeId() == QMetaType::QString ? name.toString() : QString();
    const QVariant since = data.value(QStringLiteral("since"));
    if (since.typeId() == QMetaType::QDateTime && since.toDateTime().isValid())
        p.since = since.toDateTime();
    else
        p.since = reading::cloudTimestamp(since);
    return p;
}

} // namespace zerya::models
