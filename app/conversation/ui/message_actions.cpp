#include "conversation/ui/message_actions.h"

namespace zerya::ui {

QCoro::Task<void> showMessageActions(QWidget*, state::ChatController&, models::Message, std::function<void()>,
                                     conversation::MediaCache*)
{
    co_return;
}

} // namespace zerya::ui
