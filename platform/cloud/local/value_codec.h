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

// The data of a write not yet applied: the same encoding, with FieldValue
// placeholders kept as such. Stored documents never hold them, so
// decodeDocument refuses them.
QByteArray encodeWriteData(const QVariantMap& data);
QVariantMap decodeWriteData(const QByteArray& bytes);

// Keys whose byte order (memcmp, then length) follows the value order of
// compareValues across and within types, for scalars. Arrays and maps all
// share one key per type: their exact order is settled after the index scan.
QByteArray indexKey(const QVariant& value);

} // namespace zerya::cloud::local
