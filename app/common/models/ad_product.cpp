#include "common/models/ad_product.h"

#include "common/models/record_reading.h"

namespace zerya::models {

AdProduct AdProduct::fromMap(const QVariantMap& data)
{
    AdProduct p;
    const QVariant id = data.value(QStringLiteral("productId"));
    const QVariant name = data.value(QStringLiteral("productName"));
    p.productId = id.typeId() == QMetaType::QString ? id.toString() : QString();
    p.productName = name.typeId() == QMetaType::QString ? name.toString() : QString();
    p.since = reading::cloudTimestamp(data.value(QStringLiteral("since")));
    return p;
}

} // namespace zerya::models
