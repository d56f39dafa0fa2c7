#pragma once

// Byte messages between the application library and the host, by channel
// name. Delivery and replies are asynchronous, on the messenger's thread.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zerya::channel {

// Replies once to one message. When every copy is dropped without a reply,
// an empty reply (not implemented) is sent, so a caller never waits forever.
class Responder {
public:
    using Send = std::function<void(const QByteArray&)>;
    Responder() = default;
    explicit Responder(Send send);

    void reply(const QByteArray& bytes) const;
    bool hasReplied() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

class BinaryMessenger {
public:
    using ReplyCallback = std::function<void(const QByteArray& reply)>;
    using MessageHandler = std::function<void(const QByteArray& message, Responder responder)>;

    virtual ~BinaryMessenger() = default;
    // An empty reply means nobody handles the channel or the method.
    virtual void send(const QString& channel, const QByteArray& message, ReplyCallback onReply) = 0;
    // A null handler removes the channel's handler.
    virtual void setMessageHandler(const QString& channel, MessageHandler handler) = 0;
};

// The in-process messenger the host hands to the library.
class LocalMessenger final : public BinaryMessenger {
public:
    LocalMessenger();
    ~LocalMessenger() override;

    void send(const QString& channel, const QByteArray& message, ReplyCallback onReply) override;
    void setMessageHandler(const QString& channel, MessageHandler handler) override;
    bool hasHandler(const QString& channel) const { return m_handlers.contains(channel); }

private:
    std::unique_ptr<QObject> m_context;
    QHash<QString, MessageHandler> m_handlers;
};

} // namespace zerya::channel
