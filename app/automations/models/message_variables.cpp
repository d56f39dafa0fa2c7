#include "automations/models/message_variables.h"

#include "base/clock.h"

#include <QRegularExpression>

#include <algorithm>

namespace zerya::models {

const QList<MessageVariable>& MessageVariables::all()
{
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
    if (text.isEmpty())
        return text;
    static const QRegularExpression token(QStringLiteral("\\{(salutation|agent|entreprise|client)\\}"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blankRun(QStringLiteral("[ \\t]{2,}"));
    static const QRegularExpression beforePunctuation(QStringLiteral("[ \\t]+(?=[,.])"));
    static const QRegularExpression lineStart(QStringLiteral("^[ \\t,;:]+"), QRegularExpression::MultilineOption);
    static const QRegularExpression lineEnd(QStringLiteral("[ \\t]+$"), QRegularExpression::MultilineOption);

    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += values.value(match.captured(1).toLower());
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);

    out.replace(blankRun, QStringLiteral(" "));
    out.remove(beforePunctuation);
    out.remove(lineStart);
    out.remove(lineEnd);
    return out.trimmed();
}

VariableValues MessageVariables::previewValues(const QString& agent, bool clientKnown, const QString& company)
{
    return {
        {QStringLiteral("salutation"), salutationNow()},
        {QStringLiteral("agent"), agent},
        {QStringLiteral("entreprise"), company},
        {QStringLiteral("client"), clientKnown ? QStringLiteral("Luano") : QString()},
    };
}

QString MessageVariables::salutationAt(int hour)
{
    if (hour >= 18)
        return QStringLiteral("Bonsoir");
    if (hour < 12)
        return QStringLiteral("Bonjour");
    return QStringLiteral("Bon après-midi");
}

QString MessageVariables::salutationNow()
{
    return salutationAt(zerya::now().toLocalTime().time().hour());
}

MessageVariables::Insertion MessageVariables::insert(const QString& text, int selectionStart, int selectionEnd,
                                                     const QString& token)
{
    Insertion result;
    if (selectionStart >= 0 && selectionEnd >= 0) {
        const int size = int(text.size());
        result.from = std::min({selectionStart, selectionEnd, size});
        result.to = std::min(std::max(selectionStart, selectionEnd), size);
        result.inserted = token;
        result.cursor = result.from + int(token.size());
    } else {
        result.from = result.to = int(text.size());
        const bool needsSpace = !text.isEmpty() && !text.endsWith(QLatin1Char(' '));
        result.inserted = needsSpace ? QLatin1Char(' ') + token : token;
        result.cursor = int(text.size() + result.inserted.size());
    }
    result.text = text.left(result.from) + result.inserted + text.mid(result.to);
    return result;
}

} // namespace zerya::models
