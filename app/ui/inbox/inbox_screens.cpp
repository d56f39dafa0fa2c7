/*
 * Ties three inbox screens to their registry names, each through a factory that builds the widget
 * from the caller's arguments under the given parent.
 */
#include "ui/inbox/inbox_screens.h"

#include "state/chat_controller.h"
#include "ui/home/section_registry.h"
#include "ui/inbox/blocked_contacts_screen.h"
#include "ui/inbox/discussions_screen.h"
#include "ui/inbox/inbox_panel.h"

#include <QPointer>

namespace zerya::ui {

void registerInboxScreens()
{
    registerScreen(QStringLiteral("InboxPanel"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        // The panel may call back after the controller is gone. QPointer turns null when the
        // object is destroyed, so the selection is then dropped instead of reaching a dead
        // pointer.
        QPointer<state::ChatController> chat(args.context.chat);
        auto* panel = new InboxPanel(
            args.context, args.showBack,
            [chat](const QString& id) {
                if (chat)
                    chat->select(id);
            },
            parent);
        panel->setOnBack(args.onBack);
        return panel;
    });
    registerScreen(QStringLiteral("DiscussionsScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new DiscussionsScreen(args, parent);
    });
    registerScreen(QStringLiteral("BlockedContactsScreen"),
                   [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                       // Takes only the chat controller and the way back, not the whole arguments.
                       return BlockedContactsScreen::over(args.context.chat, args.onBack, parent);
                   });
}

} // namespace zerya::ui
