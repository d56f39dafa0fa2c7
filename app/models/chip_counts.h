#pragma once

// The inbox counters delivered live by the cloud: the workspace's shared
// counters and the signed-in user's own.

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct ChipCounts {
    std::optional<QMap<QString, qint64>> shared;
    std::optional<QMap<QString, qint64>> personal;

    // The numeric entries of a counters document, as integers.
    static QMap<QString, qint64> numbersOf(const QVariantMap& document);
    bool operator==(const ChipCounts&) const = default;
};

} // namespace zerya::models
