/*
 * Describes the variables a message may contain, supplies sample values for previews and inserts a
 * variable into a text being edited. Rendering is handed to the shared token renderer, so this
 * code decides the values and not the replacement rules.
 */
#include "automations/models/message_variables.h"

#include "base/clock.h"
#include "common/models/message_tokens.h"

#include <QRegularExpression>

#include <algorithm>

namespace zerya::models {

const QList<MessageVariable>& MessageVariables::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<MessageVariable> variables{
        {QStringLiteral("{salutation}"), QStringLiteral("Bonjour · Bon après-midi (12h) · Bonsoir (18h)")},
        {QStringLiteral("{agent}"), QStringLiteral("Mme Mabéla — celui à qui le contact est attribué")},
        {QStringLiteral("{entreprise}"), QStringLiteral("le nom validé par Meta, celui que voit le client")},
        {QStringLiteral("{client}"), QStringLiteral("son nom, s'il est connu (sinon la variable disparaît)")},
    };
    return variables;
}

QString MessageVariables::render(const QString& text, const VariableValues& values)
{
    return renderMessageTokens(text, values);
}

VariableValues MessageVariables::previewValues(const QString& agent, bool clientKnown, const QString& company)
{
    // Names are given without the braces shown in all(). An unknown client has an empty value
    // rather than no entry.
    return {
        {QStringLiteral("salutation"), salutationNow()},
        {QStringLiteral("agent"), agent},
        {QStringLiteral("entreprise"), company},
        {QStringLiteral("client"), clientKnown ? QStringLiteral("Luano") : QString()},
    };
}

QString MessageVariables::salutationAt(int hour)
{
    // The qualifier matters: without it the name would resolve to this method, which would call
    // itself without end.
    return models::salutationAt(hour);
}

QString MessageVariables::salutationNow()
{
    // The greeting follows the local hour, so the clock's time is converted before the hour is
    // taken.
    return salutationAt(zerya::now().toLocalTime().time().hour());
}

MessageVariables::Insertion MessageVariables::insert(const QString& text, int selectionStart, int selectionEnd,
                                                     const QString& token)
{
    Insertion result;
    // A negative bound means there is no cursor, and the token goes to the end of the text.
    if (selectionStart >= 0 && selectionEnd >= 0) {
        const int size = int(text.size());
        // Handles a selection made backwards or reaching past the text: for 7 characters, 9 to 3
        // becomes 3 to 7.
        result.from = std::min({selectionStart, selectionEnd, size});
        result.to = std::min(std::max(selectionStart, selectionEnd), size);
        result.inserted = token;
        result.cursor = result.from + int(token.size());
    } else {
        result.from = result.to = int(text.size());
        // Just the appended token gets a separating space: "Bonjour" and "{client}" insert 9
        // characters and put the cursor at 16.
        const bool needsSpace = !text.isEmpty() && !text.endsWith(QLatin1Char(' '));
        result.inserted = needsSpace ? QLatin1Char(' ') + token : token;
        result.cursor = int(text.size() + result.inserted.size());
    }
    // Replaces the selected range; when both bounds are equal nothing is removed.
    result.text = text.left(result.from) + result.inserted + text.mid(result.to);
    return result;
}

} // namespace zerya::models
