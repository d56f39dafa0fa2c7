/*
 * Converts categories between stored documents and records, and orders them for display. Reading
 * never rejects a value of the wrong type; it falls back to a default.
 */
#include "common/models/product_category.h"

#include "base/values.h"

#include <algorithm>

namespace zerya::models {

ProductCategory ProductCategory::fromMap(const QString& id, const QVariantMap& data)
{
    ProductCategory c;
    c.id = id;
    const QVariant name = data.value(QStringLiteral("name"));
    c.name = name.typeId() == QMetaType::QString ? name.toString() : QString();
    const QVariant active = data.value(QStringLiteral("active"));
    // Only a stored boolean false turns a category off; a missing key, 0 or the text "false"
    // leaves it active.
    c.active = !(active.typeId() == QMetaType::Bool && !active.toBool());
    const QVariant order = data.value(QStringLiteral("order"));
    if (values::isIntegerType(order.typeId()))
        c.order = order.toLongLong();
    else if (values::isRealType(order.typeId()))
        c.order = values::truncatedToInt64(order.toDouble());
    return c;
}

QVariantMap ProductCategory::toMap() const
{
    return {{QStringLiteral("name"), name.trimmed()},
            {QStringLiteral("active"), active},
            {QStringLiteral("order"), order}};
}

void ProductCategory::sort(QList<ProductCategory>& categories)
{
    // Stable, so categories equal in order and lower-case name keep their incoming order.
    std::stable_sort(categories.begin(), categories.end(), [](const ProductCategory& a, const ProductCategory& b) {
        if (a.order != b.order)
            return a.order < b.order;
        // Character codes put accented initials after z: "Épices" follows "Vins".
        return QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive) < 0;
    });
}

} // namespace zerya::models
