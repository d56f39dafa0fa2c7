/*
 * Pure rules for an interactive message, with no widget or state behind them, so each answer
 * depends on its arguments alone. The kind picks the limits on option count and title length, and
 * sendOf gathers the typed text into one value ready to hand over, using optionsToSend and
 * menuButtonLabel on the way.
 */
#include "conversation/ui/interactive_rules.h"

namespace zerya::ui::interactive {

bool isButtons(QStringView kind)
{
    return kind == u"button";
}

int maxOptions(QStringView kind)
{
    return isButtons(kind) ? kMaxButtons : kMaxListRows;
}

int titleLength(QStringView kind)
{
    return isButtons(kind) ? kButtonTitleLength : kListTitleLength;
}

bool canAddOption(QStringView kind, int count)
{
    return count < maxOptions(kind);
}

bool canRemoveOption(int count)
{
    return count > 1;
}

QList<int> droppedOnKindChange(QStringView kind, int count)
{
    QList<int> dropped;
    if (!isButtons(kind))
        return dropped;
    // Counting down lets a caller remove by position as it goes: five options give 4 then 3, and
    // taking out 4 leaves 3 where it was.
    for (int i = count - 1; i >= kMaxButtons; --i)
        dropped.append(i);
    return dropped;
}

QString menuButtonLabel(const QString& typed)
{
    const QString label = typed.trimmed();
    return label.isEmpty() ? QStringLiteral("Choisir") : label;
}

QList<data::InteractiveOption> optionsToSend(QStringView kind, const QList<TypedOption>& typed)
{
    QList<data::InteractiveOption> out;
    for (const TypedOption& o : typed) {
        const QString title = o.title.trimmed();
        // A row without a title is skipped even when its description is filled.
        if (title.isEmpty())
            continue;
        data::InteractiveOption option;
        option.title = title;
        if (!isButtons(kind))
            option.description = o.description.trimmed();
        out.append(option);
    }
    return out;
}

std::optional<InteractiveSend> sendOf(const QString& kind, const QString& message, const QString& label,
                                      const QList<TypedOption>& typed)
{
    InteractiveSend send;
    send.body = message.trimmed();
    send.options = optionsToSend(kind, typed);
    // Checked after trimming and filtering, so spaces alone count as nothing.
    if (send.body.isEmpty() || send.options.isEmpty())
        return std::nullopt;
    send.kind = kind;
    send.buttonLabel = menuButtonLabel(label);
    return send;
}

} // namespace zerya::ui::interactive
