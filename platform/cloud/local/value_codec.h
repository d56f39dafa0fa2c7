#pragma once

// Storage forms of document values in the embedded backend: a compact
// binary encoding that keeps every type (timestamps, integers, doubles,
// bytes, references, nested lists and maps), and order-preserving index keys.

#include <QByteArray>
#include <QVariant>
#include <QVariantMap>

namespace zerya::cloud::local {

QByteArray encodeDocument(const QVariantMap& data);
QVariantMap decodeDocument(const QByteArray& bytes); // throws FirestoreException "data-loss"… as "internal"

// Keys whose byte order (memcmp, then length) follows the value order of
// compareValues across and within types, for scalars. Arrays and maps all
// share one key per type: their exact order is settled after the index scan.
QByteArray indexKey(const QVariant& value);

} // namespace zerya::cloud::local
