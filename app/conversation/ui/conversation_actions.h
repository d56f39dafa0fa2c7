#pragma once

// The conversation screen's menu actions on the contact itself: blocking or
// unblocking it, and erasing the client (reserved to administrators).

#include "inbox/data/contact_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::models {
struct AppUser;
struct Conversation;
} // namespace zerya::models

namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

class ConversationActions {
public:
    // Blocks after a confirmation, or unblocks at once a blocked contact;
    // the outcome is told in a snack bar over the screen.
    static QCoro::Task<void> bloquer(QWidget* screen, state::ChatController& chat,
                                     models::Conversation conversation);

    // Erasing a client, and Dosra's data with it, is for administrators only;
    // the menu offers it to nobody else.
    static bool mayDeleteClient(const models::AppUser* user);
    static QString deleteRefusedText();

    // Asks (DeleteClientDialog), then erases; true once the conversation is
    // gone, for the screen to run its back action.
    static QCoro::Task<bool> supprimerClient(QWidget* screen, state::ChatController& chat,
                                             const models::AppUser* user, models::Conversation conversation,
                                             data::ContactRepository contacts = data::ContactRepository());
};

} // namespace zerya::ui
