/*
 * Replaces the tokens of an automatic message and tidies the gaps that empty values leave. One
 * shared, case-insensitive pattern both detects and replaces, so the two cannot disagree on what a
 * token is. The tidying runs over the whole result, including the inserted values and a text
 * without tokens.
 */
#include "common/models/message_tokens.h"

#include <QRegularExpression>

namespace zerya::models {

namespace {

const QRegularExpression& messageTokenPattern()
{
    static const QRegularExpression token(QStringLiteral("\\{(salutation|agent|entreprise|client)\\}"),
                                          QRegularExpression::CaseInsensitiveOption);
    return token;
}

} // namespace

bool hasMessageTokens(const QString& text)
{
    return messageTokenPattern().match(text).hasMatch();
}

QString renderMessageTokens(const QString& text, const QMap<QString, QString>& values)
{
    if (text.isEmpty())
        return text;
    const QRegularExpression& token = messageTokenPattern();
    static const QRegularExpression blankRun(QStringLiteral("[ \\t]{2,}"));
    static const QRegularExpression beforePunctuation(QStringLiteral("[ \\t]+(?=[,.])"));
    static const QRegularExpression lineStart(QStringLiteral("^[ \\t,;:]+"), QRegularExpression::MultilineOption);
    static const QRegularExpression lineEnd(QStringLiteral("[ \\t]+$"), QRegularExpression::MultilineOption);

    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    // A single pass over the original text: a value that itself contains "{agent}" is inserted as
    // it stands and not expanded.
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        // The pattern ignores case but the map does not, hence the lower-case key. An unknown key
        // gives an empty text.
        out += values.value(match.captured(1).toLower());
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);

    // With no client, "Bonjour {client}, merci" is "Bonjour , merci" here and ends as "Bonjour,
    // merci"; "{client}, merci" loses its leading comma too and ends as "merci".
    out.replace(blankRun, QStringLiteral(" "));
    out.remove(beforePunctuation);
    out.remove(lineStart);
    out.remove(lineEnd);
    return out.trimmed();
}

QString salutationAt(int hour)
{
    if (hour >= 18)
        return QStringLiteral("Bonsoir");
    if (hour < 12)
        return QStringLiteral("Bonjour");
    return QStringLiteral("Bon après-midi");
}

} // namespace zerya::models
