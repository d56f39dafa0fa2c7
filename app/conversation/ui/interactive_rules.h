#pragma once

// The limits and the hand-over of an interactive message, apart from the
// composer's widgets: reply buttons ("button") or a menu list ("list").

#include "store/cloud_chat_repository.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace zerya::ui::interactive {

inline constexpr int kMaxButtons = 3;
inline constexpr int kMaxListRows = 10;
inline constexpr int kButtonTitleLength = 20;
inline constexpr int kListTitleLength = 24;
inline constexpr int kDescriptionLength = 72;

// Anything but "button" is a list.
bool isButtons(QStringView kind);
int maxOptions(QStringView kind);
int titleLength(QStringView kind);
bool canAddOption(QStringView kind, int count);
// At least one option always remains.
bool canRemoveOption(int count);
// The positions removed, last first, when the kind becomes `kind` with
// `count` options: buttons keep the first three.
QList<int> droppedOnKindChange(QStringView kind, int count);
// The label typed, trimmed; "Choisir" when blank.
QString menuButtonLabel(const QString& typed);

// One option as typed.
struct TypedOption {
    QString title;
    QString description;
};

// What goes to the controller.
struct InteractiveSend {
    QString body;
    QString kind;
    QString buttonLabel;
    QList<data::InteractiveOption> options;
};

// The options with a title, in order, trimmed; descriptions only for a list.
QList<data::InteractiveOption> optionsToSend(QStringView kind, const QList<TypedOption>& typed);
// None when the trimmed message is empty or no option has a title.
std::optional<InteractiveSend> sendOf(const QString& kind, const QString& message, const QString& label,
                                      const QList<TypedOption>& typed);

} // namespace zerya::ui::interactive
