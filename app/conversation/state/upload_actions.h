#pragma once

// Stopping and restarting the upload of a media message from its bubble.
// Both go on after the bubble that asked, which is rebuilt as its message
// changes: they last as long as the chat controller that does the work.

#include "common/models/message.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::state {
class ChatController;
}

namespace zerya::conversation {

// A failure is only logged: the bubble shows the message's state.
QCoro::Task<void> cancelUpload(state::ChatController* chat, QString conversationId, QString messageId);
// False when the message could not go again (logged).
QCoro::Task<bool> resendUpload(state::ChatController* chat, models::Message message);

} // namespace zerya::conversation
