/*
 * Carries messages to the handler set for their channel name. Both the message and its reply
 * travel as queued calls on m_context, so neither is delivered inside the call that queued it.
 * Copies of a Responder share one State, which lets a single reply through.
 */
#include "platform/channel/binary_messenger.h"

#include <QPointer>

namespace zerya::channel {

struct Responder::State {
    Send send;
    bool replied = false;
    // When the last copy goes without a reply, the sender gets an empty one instead of waiting
    // forever.
    ~State()
    {
        if (!replied && send)
            send(QByteArray());
    }
};

Responder::Responder(Send send) : m_state(std::make_shared<State>())
{
    m_state->send = std::move(send);
}

void Responder::reply(const QByteArray& bytes) const
{
    if (!m_state || m_state->replied)
        return;
    // Set before sending, so a second reply made from within send is ignored.
    m_state->replied = true;
    m_state->send(bytes);
}

bool Responder::hasReplied() const
{
    return m_state && m_state->replied;
}

LocalMessenger::LocalMessenger() : m_context(std::make_unique<QObject>()) {}

LocalMessenger::~LocalMessenger() = default;

void LocalMessenger::send(const QString& channel, const QByteArray& message, ReplyCallback onReply)
{
    // A responder may outlive the messenger; the pointer is null by then and the reply is dropped.
    QPointer<QObject> context = m_context.get();
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, context, channel, message, onReply = std::move(onReply)]() mutable {
            auto deliverReply = [context, onReply = std::move(onReply)](const QByteArray& reply) {
                if (!onReply || !context)
                    return;
                QMetaObject::invokeMethod(context, [onReply, reply] { onReply(reply); }, Qt::QueuedConnection);
            };
            const auto it = m_handlers.constFind(channel);
            if (it == m_handlers.constEnd() || !*it) {
                deliverReply(QByteArray());
                return;
            }
            MessageHandler handler = *it; // the handler may replace itself
            handler(message, Responder(std::move(deliverReply)));
        },
        Qt::QueuedConnection);
}

void LocalMessenger::setMessageHandler(const QString& channel, MessageHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

} // namespace zerya::channel
