#include "conversation/register.h"

#include "conversation/ui/conversation_screen.h"
#include "shell/ui/section_registry.h"

namespace zerya {

void registerConversation()
{
    using namespace ui;
    registerScreen(QStringLiteral("ConversationScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ConversationScreen::Inputs inputs;
        inputs.conversationId = args.params.value(QStringLiteral("conversationId")).toString();
        inputs.showBack = args.showBack;
        inputs.onBack = args.onBack;
        return new ConversationScreen(args.context, std::move(inputs), parent);
    });
}

} // namespace zerya
