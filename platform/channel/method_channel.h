#pragma once

// Named method channel: a call is a method name and one argument value; the
// reply is a value, an error (code, message, details) or "not implemented".

#include "platform/channel/binary_messenger.h"
#include "platform/channel/standard_codec.h"

#include <coroutine>
#include <functional>

namespace zerya::channel {

class MethodResponder {
public:
    explicit MethodResponder(Responder responder) : m_responder(std::move(responder)) {}
    void success(const QVariant& value = {}) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void notImplemented() const;
    bool hasReplied() const { return m_responder.hasReplied(); }

private:
    Responder m_responder;
};

class MethodChannel {
public:
    using ResultCallback = std::function<void(MethodResult)>;
    using CallHandler = std::function<void(const MethodCall& call, MethodResponder responder)>;

    MethodChannel(BinaryMessenger* messenger, QString name)
        : m_messenger(messenger), m_name(std::move(name))
    {
    }
    const QString& name() const { return m_name; }

    // Always answers exactly once, later, on the event loop.
    void invokeMethod(const QString& method, const QVariant& arguments, ResultCallback onResult) const;
    void setMethodCallHandler(CallHandler handler) const;

    struct CallAwaiter {
        const MethodChannel* channel;
        QString method;
        QVariant arguments;
        MethodResult result;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            channel->invokeMethod(method, arguments, [this, handle](MethodResult r) {
                result = std::move(r);
                handle.resume();
            });
        }
        MethodResult await_resume() { return std::move(result); }
    };
    // `MethodResult r = co_await channel.call("warmup");`
    CallAwaiter call(QString method, QVariant arguments = {}) const
    {
        return CallAwaiter{this, std::move(method), std::move(arguments), {}};
    }

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};

} // namespace zerya::channel
