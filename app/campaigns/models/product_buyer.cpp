/*
 * Reads the buyers of a product from the server's reply and formats the quantity each one bought.
 * ProductBuyersResult::fromMap hands every map entry to ProductBuyer::fromMap, keeping the order
 * received.
 */
#include "campaigns/models/product_buyer.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <cmath>

namespace zerya::models {

ProductBuyer ProductBuyer::fromMap(const QVariantMap& data)
{
    ProductBuyer b;
    b.conversationId = values::text(data, QStringLiteral("conversationId"));
    b.name = values::text(data, QStringLiteral("name"));
    b.phone = values::text(data, QStringLiteral("phone"));
    b.email = values::text(data, QStringLiteral("email"));
    b.qte = values::number(data, QStringLiteral("qte"));
    return b;
}

QString ProductBuyer::qteText() const
{
    // Infinity equals its own truncation, so isfinite must come first: converting it to qint64
    // would be undefined.
    if (std::isfinite(qte) && qte == std::trunc(qte))
        return QString::number(qint64(qte));
    // At most 12 significant digits and no trailing zeros: 2.5 gives "2.5", and 0.1 + 0.2 gives
    // "0.3".
    return QString::number(qte, 'g', 12);
}

ProductBuyersResult ProductBuyersResult::fromMap(const QVariantMap& reply)
{
    ProductBuyersResult r;
    for (const QVariant& entry : values::list(reply, QStringLiteral("buyers")))
        if (reading::isMap(entry))
            r.buyers << ProductBuyer::fromMap(values::asMap(entry));
    r.truncated = reading::isTrue(reply.value(QStringLiteral("truncated")));
    return r;
}

} // namespace zerya::models
