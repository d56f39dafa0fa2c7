/*
 * Makes two screens of the conversation area available by name, so other subsystems can open them
 * without including their widgets. One function registers a builder for each name, and a single
 * static module carries that function to the session when the module is installed. Each builder
 * turns the loosely typed parameters of the request into the typed arguments of its widget.
 */
#include "conversation/register.h"

#include "conversation/ui/conversation_screen.h"
#include "conversation/ui/media_preview.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

void conversationDeclare()
{
    using namespace ui;
    registerScreen(QStringLiteral("ConversationScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ConversationScreen::Inputs inputs;
        inputs.conversationId = args.params.value(QStringLiteral("conversationId")).toString();
        inputs.showBack = args.showBack;
        inputs.onBack = args.onBack;
        return new ConversationScreen(args.context, std::move(inputs), parent);
    });
    // The attached media of a form, for subsystems that may not include this
    // one's widgets. Parameters: type, url, fileName, and durationMs and size
    // when known.
    registerScreen(QStringLiteral("MediaPreview"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        const QVariantMap& p = args.params;
        // Tells an unknown number from a zero: an absent or null entry gives no value, while 1500
        // gives 1500. A present text that is not a number converts to 0.
        auto number = [&p](const QString& key) -> std::optional<qint64> {
            const QVariant value = p.value(key);
            if (!value.isValid() || value.isNull())
                return std::nullopt;
            return value.toLongLong();
        };
        return new conversation::MediaPreview(p.value(QStringLiteral("type")).toString(),
                                              QUrl(p.value(QStringLiteral("url")).toString()),
                                              p.value(QStringLiteral("fileName")).toString(),
                                              number(QStringLiteral("durationMs")), number(QStringLiteral("size")),
                                              parent);
    });
}

} // namespace

const session::Module& conversationModule()
{
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid after installation.
    static const session::DeclaringModule module(QStringLiteral("conversation"), conversationDeclare);
    return module;
}

void registerConversation()
{
    session::installModule(conversationModule());
}

} // namespace zerya
