/*
 * Reads a business sector leniently from its stored map and writes it back in a stable form, so
 * that equal sectors give equal maps.
 */
#include "common/models/business_sector.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <QStringList>

namespace zerya::models {

BusinessSector BusinessSector::fromMap(const QString& id, const QVariantMap& data)
{
    BusinessSector s;
    s.id = id;
    s.name = values::text(data, QStringLiteral("name")).trimmed();
    const QVariant active = data.value(QStringLiteral("active"));
    // The type is tested first, so a text "false" or a 0 leaves the sector active.
    s.active = !(active.typeId() == QMetaType::Bool && !active.toBool());
    s.order = values::integer(data, QStringLiteral("order"), 0);
    for (const QVariant& item : values::list(data, QStringLiteral("modules"))) {
        if (reading::isScalar(item))
            s.modules.insert(values::asText(item));
    }
    return s;
}

QVariantMap BusinessSector::toMap() const
{
    QStringList keys(modules.begin(), modules.end());
    // QSet order can differ between runs; unsorted, the same sector could be written differently
    // each time.
    keys.sort();
    return {{QStringLiteral("name"), name.trimmed()},
            {QStringLiteral("active"), active},
            {QStringLiteral("order"), order},
            {QStringLiteral("modules"), QVariant(keys)}};
}

} // namespace zerya::models
