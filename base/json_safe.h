#pragma once

// JSON text of cloud data for the local store, the outbox and the server's
// answers: a cloud timestamp becomes its epoch milliseconds, and any value
// JSON cannot hold becomes its text form; nested maps and lists follow the
// same rules.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace zerya {

QString jsonEncodeSafe(const QVariantMap& map);
// The same text, in UTF-8.
QByteArray jsonEncodeSafeUtf8(const QVariantMap& map);

} // namespace zerya
