/*
 * Filters digits, folds accents and measures text in user-perceived characters, with stateless
 * functions.
 */
#include "base/text.h"

#include <QTextBoundaryFinder>

namespace zerya {

QString asciiDigitsOf(QStringView text)
{
    QString out;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

QString anyDigitsOf(QStringView text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out.append(c);
    }
    return out;
}

QString sansAccentNiCasse(QStringView text)
{
    // The two strings pair up by index and must stay equally long: é is at 6 in the first, e at 6
    // in the second.
    static const QString accented = QStringLiteral("àâäáãçéèêëíìîïñóòôöõúùûüýÿ");
    static const QString plain = QStringLiteral("aaaaaceeeeiiiinooooouuuuyy");
    // Lowered first, as the table holds lower-case letters alone.
    QString out = text.toString().toLower();
    for (QChar& c : out) {
        const qsizetype at = accented.indexOf(c);
        if (at >= 0)
            c = plain.at(at);
    }
    return out;
}

QString firstGraphemes(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    // For "abc" and 2 the cut moves to 1, then 2, giving "ab"; a count of 0 gives empty text.
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        cut = next;
    }
    return text.left(cut);
}

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace zerya
