#pragma once

// The action sheet of one message of the thread (resend, reply, copy,
// forward, save, share) and the picker of the conversation a message is
// forwarded to.

#include "common/models/message.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zerya::conversation {
class MediaCache;
}
namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

// Opens the sheet over `bubble` and carries the chosen action out; returns
// once it has finished. Results arriving after the bubble left are dropped.
// cache: null for MediaCache::instance().
QCoro::Task<void> showMessageActions(QWidget* bubble, state::ChatController& chat, models::Message message,
                                     std::function<void()> onReply, conversation::MediaCache* cache = nullptr);

} // namespace zerya::ui
