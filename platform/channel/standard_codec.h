#pragma once

// The value codec of method channels: null, bool, integers, double, text,
// bytes, lists and maps, nested. Maps whose keys are all text decode to a
// QVariantMap; any other map decodes to a ChannelMap.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace zerya::channel {

using ChannelMap = QList<QPair<QVariant, QVariant>>;

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

// Reply to a method call.
struct MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;          // Success
    QString errorCode;       // Error
    QString errorMessage;    // Error
    QVariant errorDetails;   // Error

    static MethodResult success(QVariant v) { return {Kind::Success, std::move(v), {}, {}, {}}; }
    static MethodResult error(QString code, QString message, QVariant details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodResult notImplemented() { return {}; }

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

namespace codec {
QByteArray encodeValue(const QVariant& value); // throws CodecError on an unsupported type
QVariant decodeValue(const QByteArray& bytes); // throws CodecError on malformed input

QByteArray encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const QByteArray& bytes);

QByteArray encodeSuccess(const QVariant& value);
QByteArray encodeError(const QString& code, const QString& message, const QVariant& details = {});
// An empty reply means the method is not implemented (or nobody listens).
MethodResult decodeResult(const QByteArray& bytes);
} // namespace codec

} // namespace zerya::channel

Q_DECLARE_METATYPE(zerya::channel::ChannelMap)
