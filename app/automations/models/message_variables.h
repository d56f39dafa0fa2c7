#pragma once

// The variables written in braces inside automatic messages. They stay in
// the stored text and are filled in by the cloud when the message leaves;
// the application fills them in only for its previews.

#include <QList>
#include <QMap>
#include <QString>

namespace zerya::models {

struct MessageVariable {
    QString token; // "{salutation}"
    QString help; // what it becomes when the message is sent
};

// Keyed by the variable's lower-case name: "salutation", "agent",
// "entreprise", "client".
using VariableValues = QMap<QString, QString>;

class MessageVariables {
public:
    // The four variables, in the order of the chips and of the help.
    static const QList<MessageVariable>& all();

    // The text with every variable (any letter case) replaced by its value,
    // or by nothing without one, then tidied so that an empty value leaves
    // no hole: runs of spaces become one, no space before "," or ".", no
    // spaces or ",;:" at the start of a line nor spaces at its end, trimmed.
    static QString render(const QString& text, const VariableValues& values);

    // The sample values of a preview; the client is "Luano" when known.
    static VariableValues previewValues(const QString& agent, bool clientKnown, const QString& company);

    // "Bonjour" before noon, "Bon après-midi" until 18h, then "Bonsoir".
    static QString salutationAt(int hour);
    static QString salutationNow(); // at the local hour of the clock

    // Putting a token into a text being edited: the range [from, to) of the
    // old text becomes `inserted`.
    struct Insertion {
        int from = 0;
        int to = 0;
        QString inserted;
        QString text; // the whole new text
        int cursor = 0;
    };
    // A selection with start and end both 0 or more (equal for a plain
    // cursor) is replaced by the token, the cursor just after it. Otherwise
    // (the field never had focus) the token goes at the end, after one space
    // unless the text is empty or already ends with one.
    static Insertion insert(const QString& text, int selectionStart, int selectionEnd, const QString& token);
};

} // namespace zerya::models
