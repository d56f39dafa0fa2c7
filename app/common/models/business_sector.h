#pragma once

// A business sector from the global list `businessSectors/{sectorId}`.

#include <QSet>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct BusinessSector {
    QString id;
    QString name;
    bool active = true;
    qint64 order = 0;
    QSet<QString> modules; // module keys

    // Never fails: missing fields give the defaults above.
    static BusinessSector fromMap(const QString& id, const QVariantMap& data);
    // {name trimmed, active, order, modules}; modules sorted, a set has no order.
    QVariantMap toMap() const;

    // Whether the trade opens this module (exact key).
    bool ouvre(const QString& module) const { return modules.contains(module); }

    bool operator==(const BusinessSector&) const = default;
};

} // namespace zerya::models
