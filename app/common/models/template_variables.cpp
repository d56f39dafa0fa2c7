/*
 * Finds numbered placeholders such as "{{3}}" in a text, to count their distinct spellings or to
 * put values in their place; the two functions share no state, and each builds its own pattern
 * once.
 */
#include "common/models/template_variables.h"

#include <QRegularExpression>
#include <QSet>

namespace zerya::models {

int countTemplateVariables(const QString& body)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{\\s*\\d+\\s*\\}\\}"));
    QSet<QString> spellings;
    auto it = placeholder.globalMatch(body);
    while (it.hasNext())
        spellings.insert(it.next().captured(0));
    return int(spellings.size());
}

QString fillTemplateVariables(const QString& text, const QStringList& values)
{
    if (values.isEmpty())
        return text;
    // One pass over the placeholders, so a typed value that itself reads
    // "{{2}}" or holds backslashes goes in exactly as typed.
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{\\s*(\\d+)\\s*\\}\\}"));
    QString out;
    qsizetype from = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const int number = m.captured(1).toInt(&ok);
        // Only the plain spelling of a number that has a value is filled: with two values,
        // "{{0}}", "{{3}}" and "{{01}}" are skipped. from does not move then, so the skipped text
        // is copied with the next piece.
        if (!ok || number < 1 || number > values.size() || m.captured(1) != QString::number(number))
            continue;
        out += QStringView(text).mid(from, m.capturedStart(0) - from);
        out += values[number - 1];
        from = m.capturedEnd(0);
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace zerya::models
