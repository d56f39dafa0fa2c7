#pragma once

// JSON text of cloud data for the local store and the outbox: a cloud
// timestamp becomes its epoch milliseconds, and any value JSON cannot hold
// becomes its text form; nested maps and lists follow the same rules.

#include <QString>
#include <QVariantMap>

namespace zerya {

QString jsonEncodeSafe(const QVariantMap& map);

} // namespace zerya
