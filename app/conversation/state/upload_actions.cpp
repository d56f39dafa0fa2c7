/*
 * Asks the chat controller to cancel or resend an upload and logs a failure instead of throwing
 * it. Both waits are tied to the controller, not to a widget, so rebuilding the bubble does not
 * end them. The controller pointer is used at once and must not be null.
 */
#include "conversation/state/upload_actions.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "inbox/state/chat_controller.h"

#include <utility>

namespace zerya::conversation {

QCoro::Task<void> cancelUpload(state::ChatController* chat, QString conversationId, QString messageId)
{
    QCoro::Task<void> cancelling = chat->annulerEnvoi(std::move(conversationId), std::move(messageId));
    const Attempt<void> cancelled = co_await attempt(chat, std::move(cancelling));
    if (!cancelled)
        zlog("", QStringLiteral("Annulation de l'envoi impossible : ") + errorText(cancelled.error()));
}

QCoro::Task<bool> resendUpload(state::ChatController* chat, models::Message message)
{
    QCoro::Task<void> sending = chat->resend(std::move(message));
    const Attempt<void> sent = co_await attempt(chat, std::move(sending));
    if (!sent)
        zlog("", QStringLiteral("Renvoi impossible : ") + errorText(sent.error()));
    co_return sent.ok();
}

} // namespace zerya::conversation
