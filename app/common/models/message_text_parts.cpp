#include "common/models/message_text_parts.h"

#include <algorithm>

namespace zerya::models {

namespace {

bool partsIsBreakingSpace(QChar c)
{
    // The no-break spaces of French typography tie a sign to its word.
    return c == u' ' || c == u'\t';
}

bool partsIsHighSign(QChar c)
{
    return c == u'!' || c == u'?' || c == u':' || c == u';' || c == u'»';
}

bool partsIsClosing(QChar c)
{
    return c == u'»' || c == u'"' || c == u')' || c == u'\u201D' || c == u'\u2019';
}

// A "." that ends an initial or a title ("M. Kabila", "J. Mbala") ends no sentence.
bool partsEndsAnInitial(const QString& text, qsizetype dot)
{
    if (text.at(dot) != u'.' || dot == 0 || !text.at(dot - 1).isUpper())
        return false;
    return dot == 1 || !text.at(dot - 2).isLetter();
}

// Where a part may end, looked for from `to` back to `from`; -1 when none.
qsizetype partsLastParagraphBreak(const QString& text, qsizetype from, qsizetype to)
{
    const qsizetype at = text.lastIndexOf(QStringLiteral("\n\n"), to - 1);
    return at >= from ? at : -1;
}

qsizetype partsLastLineBreak(const QString& text, qsizetype from, qsizetype to)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('\n'), to - 1);
    return at >= from ? at : -1;
}

qsizetype partsLastSentenceEnd(const QString& text, qsizetype from, qsizetype to)
{
    for (qsizetype i = to - 1; i >= from; --i) {
        const QChar c = text.at(i);
        if (c != u'.' && c != u'!' && c != u'?' && c != u'…')
            continue;
        if (partsEndsAnInitial(text, i))
            continue;
        qsizetype end = i + 1;
        // A closing quote stays with its sentence, also after a no-break space ("fin. »").
        while (end < text.size()) {
            const QChar next = text.at(end);
            if (partsIsClosing(next)) {
                ++end;
            } else if ((next == u'\u00A0' || next == u'\u202F' || next == u' ') && end + 1 < text.size() &&
                       text.at(end + 1) == u'»') {
                end += 2;
            } else {
                break;
            }
        }
        if (end <= to && (end == text.size() || text.at(end).isSpace()))
            return end;
    }
    return -1;
}

qsizetype partsLastWordBreak(const QString& text, qsizetype from, qsizetype to)
{
    for (qsizetype i = std::min(to, text.size() - 1); i >= from; --i) {
        if (!partsIsBreakingSpace(text.at(i)))
            continue;
        qsizetype next = i;
        while (next < text.size() && partsIsBreakingSpace(text.at(next)))
            ++next;
        if (next < text.size() && partsIsHighSign(text.at(next)))
            continue; // "Bonjour !" stays whole
        qsizetype previous = i;
        while (previous > 0 && partsIsBreakingSpace(text.at(previous - 1)))
            --previous;
        if (previous > 0 && text.at(previous - 1) == u'«')
            continue;
        return i;
    }
    return -1;
}

} // namespace

bool textTooLongForOneMessage(const QString& text, int limit)
{
    return text.trimmed().size() > limit;
}

QStringList splitForWhatsapp(const QString& text, int limit)
{
    QStringList parts;
    QString rest = text.trimmed();
    if (limit < 2)
        limit = 2;
    while (rest.size() > limit) {
        qsizetype window = limit;
        if (rest.at(window - 1).isHighSurrogate())
            --window;
        // A boundary in the first half would make more messages than needed.
        const qsizetype from = window / 2;
        qsizetype cut = partsLastParagraphBreak(rest, from, window);
        if (cut < 0)
            cut = partsLastLineBreak(rest, from, window);
        if (cut < 0)
            cut = partsLastSentenceEnd(rest, from, window);
        if (cut < 0)
            cut = partsLastWordBreak(rest, from, window);
        if (cut <= 0)
            cut = window;
        const QString part = rest.left(cut).trimmed();
        if (!part.isEmpty())
            parts.append(part);
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty())
        parts.append(rest);
    return parts;
}

} // namespace zerya::models
