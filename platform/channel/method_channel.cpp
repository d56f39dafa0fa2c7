/*
 * Method calls and their replies are turned into bytes and back on top of a messenger.
 * invokeMethod encodes a call, sends it under the channel's name and decodes the reply into a
 * MethodResult; setMethodCallHandler does the reverse and gives the handler a MethodResponder to
 * answer with. Codec failures become error results or error replies.
 */
#include "platform/channel/method_channel.h"

#include <QCoreApplication>
#include <QObject>

namespace zerya::channel {

void MethodResponder::success(const QVariant& value) const
{
    // Encoding finishes before reply is called, so when it throws the responder is still unused
    // and can carry the error.
    try {
        m_responder.reply(codec::encodeSuccess(value));
    } catch (const CodecError& e) {
        m_responder.reply(codec::encodeError(QStringLiteral("bad_value"), QString::fromUtf8(e.what())));
    }
}

void MethodResponder::error(const QString& code, const QString& message, const QVariant& details) const
{
    try {
        m_responder.reply(codec::encodeError(code, message, details));
    } catch (const CodecError&) {
        // The details may be what cannot be encoded, so the second attempt leaves them out and
        // keeps the code and message.
        m_responder.reply(codec::encodeError(code, message));
    }
}

void MethodResponder::notImplemented() const
{
    m_responder.reply(QByteArray());
}

void MethodChannel::invokeMethod(const QString& method, const QVariant& arguments, ResultCallback onResult) const
{
    // Callers that want no result may pass an empty callback.
    auto deliver = [onResult = std::move(onResult)](MethodResult r) {
        if (onResult)
            onResult(std::move(r));
    };
    QByteArray message;
    try {
        message = codec::encodeMethodCall({method, arguments});
    } catch (const CodecError& e) {
        // Still asynchronous, like every other answer.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [deliver, text = QString::fromUtf8(e.what())] { deliver(MethodResult::error(QStringLiteral("bad_value"), text)); },
            Qt::QueuedConnection);
        return;
    }
    // With no messenger the call ends as not implemented, queued so that onResult never runs
    // inside invokeMethod.
    if (!m_messenger) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [deliver] { deliver(MethodResult::notImplemented()); },
            Qt::QueuedConnection);
        return;
    }
    m_messenger->send(m_name, message, [deliver](const QByteArray& reply) {
        try {
            deliver(codec::decodeResult(reply));
        } catch (const CodecError& e) {
            deliver(MethodResult::error(QStringLiteral("bad_reply"), QString::fromUtf8(e.what())));
        }
    });
}

void MethodChannel::setMethodCallHandler(CallHandler handler) const
{
    if (!m_messenger)
        return;
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(m_name, [handler = std::move(handler)](const QByteArray& message, Responder responder) {
        MethodCall call;
        try {
            call = codec::decodeMethodCall(message);
        } catch (const CodecError& e) {
            // The handler is not called for a message that cannot be decoded.
            MethodResponder(responder).error(QStringLiteral("bad_message"), QString::fromUtf8(e.what()));
            return;
        }
        handler(call, MethodResponder(std::move(responder)));
    });
}

} // namespace zerya::channel
