#pragma once

// Values of the document database, held in QVariant: null (invalid QVariant),
// bool, integers (qint64), double, timestamps (QDateTime, UTC), text
// (QString), bytes (QByteArray), references (DocumentPath), arrays
// (QVariantList) and maps (QVariantMap). Write-time transforms
// (FieldValue) may stand in a written map.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace zerya::cloud {

// A reference value: the full path of a document.
struct DocumentPath {
    QString path;
    bool operator==(const DocumentPath& o) const { return path == o.path; }
};

// Placeholders resolved by the server when a write is applied.
struct FieldValue {
    enum class Kind { ServerTimestamp, Increment, ArrayUnion, ArrayRemove, Delete };
    Kind kind = Kind::ServerTimestamp;
    QVariant operand; // number for Increment, QVariantList for the array transforms

    static QVariant serverTimestamp();
    static QVariant increment(qint64 by);
    static QVariant increment(double by);
    static QVariant arrayUnion(const QVariantList& elements);
    static QVariant arrayRemove(const QVariantList& elements);
    static QVariant deleteField();

    bool operator==(const FieldValue& o) const { return kind == o.kind && operand == o.operand; }
};

// The order of types: null < booleans < numbers < timestamps < text < bytes <
// references < arrays < maps. Integers and doubles compare as numbers; NaN
// sorts before every other number.
int typeOrder(const QVariant& v);
int compareValues(const QVariant& a, const QVariant& b);
inline bool valuesEqual(const QVariant& a, const QVariant& b) { return compareValues(a, b) == 0; }

bool isFieldValue(const QVariant& v);
bool isNumber(const QVariant& v);

// Dotted paths ("a.b.c") into maps. "__name__" is the document identifier
// and is handled by the queries, not here.
QVariant fieldAt(const QVariantMap& data, const QString& path, bool* found = nullptr);
void setFieldAt(QVariantMap& data, const QString& path, const QVariant& value);
void removeFieldAt(QVariantMap& data, const QString& path);

// A new 20-character identifier of letters and digits.
QString generateId();

inline const QString kDocumentIdField = QStringLiteral("__name__");

} // namespace zerya::cloud

Q_DECLARE_METATYPE(zerya::cloud::DocumentPath)
Q_DECLARE_METATYPE(zerya::cloud::FieldValue)
