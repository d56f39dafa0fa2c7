/*
 * Works out which message bubbles an automatic message turns into, with its variables filled by
 * sample values. The text is rendered first, because whether options can be shown depends on what
 * is left of it. From there the plan takes one of two paths: a plain message, possibly with a note
 * on why its options are lost, or an interactive one with buttons or a list. Media is either
 * joined to the text or given a bubble of its own.
 */
#include "automations/models/message_preview.h"

#include "automations/models/message_variables.h"

#include <algorithm>

namespace zerya::models {

namespace {

bool isBlankPreviewText(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Returns a reference into the content, so the content must outlive it. Simple contents would get
// their buttons, but effectiveKind() handles them before asking.
const QStringList& optionsOf(const AutoMessageContent& content)
{
    return content.kind == AutoMessageKind::List ? content.listItems : content.buttons;
}

QStringList renderedOptions(const QStringList& options, const VariableValues& values)
{
    QStringList out;
    // Blankness is judged before rendering, so an option holding just a variable is kept whatever
    // it turns into.
    for (const QString& option : options)
        if (!isBlankPreviewText(option))
            out << MessageVariables::render(option, values);
    return out;
}

// Meant for a content already found to be degraded. With a text present, the missing part must be
// the options; otherwise the text is named first, even if options are missing too.
QString degradedNoteFor(const AutoMessageContent& content)
{
    const bool list = content.kind == AutoMessageKind::List;
    if (!content.text.trimmed().isEmpty())
        return QStringLiteral("Ajoutez au moins une option remplie, sinon ")
               + (list ? QStringLiteral("le menu") : QStringLiteral("les boutons"))
               + QStringLiteral(" ne sera pas envoyé.");
    return QStringLiteral("WhatsApp exige un message au-dessus des options : sans texte, vos ")
           + (list ? QStringLiteral("options") : QStringLiteral("boutons")) + QStringLiteral(" ne seront pas envoyés.");
}

} // namespace

QString previewMediaChip(const AutoMessageContent& content)
{
    switch (content.mediaType) {
    case AutoMediaType::Image:
        return QStringLiteral("📷 Photo");
    case AutoMediaType::Video:
        return QStringLiteral("🎬 Vidéo");
    case AutoMediaType::Audio:
        return QStringLiteral("🎤 Message vocal");
    case AutoMediaType::Document: {
        // An absent name and one made of spaces are treated alike.
        const QString name = content.fileName.value_or(QString()).trimmed();
        return QStringLiteral("📄 ") + (name.isEmpty() ? QStringLiteral("Document") : name);
    }
    case AutoMediaType::None:
        break;
    }
    return QStringLiteral("Média");
}

AutoMessageKind effectiveKind(const AutoMessageContent& content, const QString& renderedText)
{
    if (content.isSimple())
        return AutoMessageKind::Simple;
    const QStringList& options = optionsOf(content);
    const bool anyOption = std::any_of(options.begin(), options.end(), [](const QString& o) { return !isBlankPreviewText(o); });
    // The conjunction binds tighter than the conditional, so both conditions are needed to keep
    // the kind. The rendered text is tested because a message holding just "{client}" can end up
    // blank when the client is unknown.
    return !isBlankPreviewText(renderedText) && anyOption ? content.kind : AutoMessageKind::Simple;
}

MessagePreviewPlan planMessagePreview(const AutoMessageContent& content, const QString& fallbackAgent,
                                      const QString& companyName, bool clientKnown)
{
    const QString agent = fallbackAgent.trimmed();
    const QString company = companyName.trimmed();
    // Blank names get samples here but not in the option values below: with no agent, "{agent}" is
    // filled with "Mme Mabéla" in the text and with an empty value in a button.
    const VariableValues textValues =
        MessageVariables::previewValues(agent.isEmpty() ? QStringLiteral("Mme Mabéla") : agent, clientKnown,
                                        company.isEmpty() ? QStringLiteral("votre entreprise") : company);
    const VariableValues optionValues = MessageVariables::previewValues(fallbackAgent, clientKnown, companyName);

    const QString text = MessageVariables::render(content.text, textValues);
    const AutoMessageKind kind = effectiveKind(content, text);
    const bool media = content.hasMedia();

    MessagePreviewPlan plan;
    // The content asked for options but the effective kind dropped them, which is the one case
    // that needs a note.
    if (!content.isSimple() && kind == AutoMessageKind::Simple)
        plan.degradedNote = degradedNoteFor(content);

    if (kind == AutoMessageKind::Simple) {
        // Audio takes no caption here, so a voice message with a text makes two bubbles, text
        // first. A photo with the same text makes one.
        const bool mediaWithCaption = media && content.mediaType != AutoMediaType::Audio;
        if (mediaWithCaption) {
            plan.bubbles << PreviewBubble{.mediaChip = previewMediaChip(content), .text = isBlankPreviewText(text) ? QString() : text};
            return plan;
        }
        if (!isBlankPreviewText(text))
            plan.bubbles << PreviewBubble{.text = text};
        if (media)
            plan.bubbles << PreviewBubble{.mediaChip = previewMediaChip(content)};
        return plan;
    }

    // Separate media comes before the interactive bubble; otherwise it becomes the top part of
    // that bubble, so it appears once either way.
    if (content.mediaGoesSeparately())
        plan.bubbles << PreviewBubble{.mediaChip = previewMediaChip(content)};
    PreviewBubble bubble;
    if (media && !content.mediaGoesSeparately())
        bubble.mediaChip = previewMediaChip(content);
    bubble.text = text;
    // Simple has already returned, so whatever is not Buttons is laid out as a list.
    if (kind == AutoMessageKind::Buttons) {
        bubble.buttons = renderedOptions(content.buttons, optionValues);
    } else {
        // The default applies when the label is blank as typed, before its variables are filled.
        const QString label = content.listButtonLabel.trimmed().isEmpty()
                                  ? QStringLiteral("Choisir")
                                  : MessageVariables::render(content.listButtonLabel, optionValues);
        // Options "Oui", " " and "Non" become "Oui · Non".
        bubble.list = PreviewList{label, renderedOptions(content.listItems, optionValues).join(QStringLiteral(" · "))};
    }
    plan.bubbles << bubble;
    return plan;
}

QString clientNameCaption(bool clientKnown)
{
    return clientKnown ? QStringLiteral("Nom du client connu — {client} est remplacé.")
                       : QStringLiteral("Nom du client inconnu — {client} disparaît, comme ici.");
}

} // namespace zerya::models
