/*
 * Adds one factory to the screen registry, which turns generic screen arguments into the signed-in
 * user's search options, a starting query and a callback that opens a result.
 */
#include "ui/inbox/contact_screens.h"

#include "models/app_user.h"
#include "models/conversation.h"
#include "state/auth_controller.h"
#include "ui/home/section_registry.h"
#include "ui/inbox/message_search_screen.h"

namespace zerya::ui {

void registerContactScreens()
{
    registerScreen(QStringLiteral("MessageSearchScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        MessageSearchScreen::Options options;
        if (args.context.auth && args.context.auth->user()) {
            const models::AppUser& user = *args.context.auth->user();
            options.salesAgent = user.isCommercial();
            options.uid = user.uid;
            options.tenantId = user.tenantId;
        }
        // Copied out of args because the callback runs later, when a result is picked, and must
        // not depend on the arguments still existing.
        auto open = args.openConversation;
        auto onOpen = [open](QString conversationId) {
            if (!open)
                return;
            models::Conversation conversation;
            // A result arrives as a bare identifier: it fills both the id and the phone, and the
            // other members keep their defaults.
            conversation.conversationId = conversationId;
            conversation.phone = conversationId;
            open(conversation);
        };
        return new MessageSearchScreen(args.params.value(QStringLiteral("query")).toString(), onOpen, args.onBack,
                                       std::move(options), parent);
    });
}

} // namespace zerya::ui
