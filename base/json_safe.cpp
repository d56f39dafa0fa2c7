#include "base/json_safe.h"

#include "base/values.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace zerya {

namespace {

QJsonValue toJson(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue::Null;
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QDateTime:
        return QJsonValue(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), toJson(it.value()));
        return o;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QVariant& item : v.toList())
            a.append(toJson(item));
        return a;
    }
    default:
        break;
    }
    if (values::isIntegerType(v.typeId()))
        return QJsonValue(v.toLongLong());
    if (values::isRealType(v.typeId())) {
        const double d = v.toDouble();
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(v.toString());
    }
    return v.toString();
}

} // namespace

QString jsonEncodeSafe(const QVariantMap& map)
{
    return QString::fromUtf8(QJsonDocument(toJson(map).toObject()).toJson(QJsonDocument::Compact));
}

} // namespace zerya
