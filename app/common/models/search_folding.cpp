/*
 * Folds text in two ways: searchFieldText keeps punctuation and spacing for comparing fields,
 * while foldText reduces everything to words of a–z and 0–9 for the index. queryWords splits and
 * ranks the folded words, and queryToken picks the single one to send. Both foldings lower the
 * text before calling baseLetter, which knows lower-case letters only.
 */
#include "common/models/search_folding.h"

#include <QStringView>

#include <algorithm>

namespace zerya::data {

namespace {

bool isKept(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

} // namespace

char32_t baseLetter(char32_t c)
{
    switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å':
        return U'a';
    case U'ç':
        return U'c';
    case U'è': case U'é': case U'ê': case U'ë':
        return U'e';
    case U'ì': case U'í': case U'î': case U'ï':
        return U'i';
    case U'ñ':
        return U'n';
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö':
        return U'o';
    case U'ù': case U'ú': case U'û': case U'ü':
        return U'u';
    case U'ý': case U'ÿ':
        return U'y';
    default:
        return c;
    }
}

QString searchFieldText(const QString& text)
{
    // Most fields are plain ASCII (names, phones, numbers): lowered in one
    // pass, without the detour through code points.
    const qsizetype n = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    // A single unit from 0x80 up sends the whole text down the slower path below.
    while (i < n && in[i] < 0x80)
        ++i;
    if (i == n) {
        // Left uninitialized because the loop writes each of the n units before anything reads
        // them.
        QString out(n, Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype k = 0; k < n; ++k)
            o[k] = in[k] >= u'A' && in[k] <= u'Z' ? char16_t(in[k] + (u'a' - u'A')) : in[k];
        return std::move(out).trimmed();
    }
    QList<uint> codePoints = text.toLower().toUcs4();
    for (uint& cp : codePoints) {
        const auto c = static_cast<char32_t>(cp);
        // Ligatures are folded here and not in baseLetter: "œuvre" becomes "ouvre" in this
        // function but "uvre" in foldText.
        cp = c == U'æ' ? U'a' : c == U'œ' ? U'o' : baseLetter(c);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), codePoints.size()).trimmed();
}

QString foldText(const QString& text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    // Walking by code point: a surrogate pair gives one space, not two.
    for (const char32_t raw : QStringView(lower).toUcs4()) {
        const char32_t c = baseLetter(raw);
        out.append(isKept(c) ? QChar(char16_t(c)) : QChar(u' '));
    }
    return out.simplified();
}

QStringList queryWords(const QString& text)
{
    QStringList words;
    const QString folded = foldText(text);
    for (const QString& w : folded.split(u' ', Qt::SkipEmptyParts)) {
        if (w.size() < 2)
            continue;
        const QString cut = w.left(kSearchWordMaxLength);
        // Compared after the cut, so two long words sharing their first 14 characters count once.
        if (!words.contains(cut))
            words.append(cut);
    }
    // The sort must be stable to keep equal lengths in order of appearance; queryToken relies on
    // the longest word coming first.
    std::stable_sort(words.begin(), words.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return words;
}

std::optional<QString> queryToken(const QString& text)
{
    const QString folded = foldText(text);
    if (folded.isEmpty())
        return std::nullopt;
    // The test needs the original text, since folding turns "@" into a space. Folded words
    // "contact boutique fr" join and cut to "contactboutiqu". A join under two characters falls
    // through and ends with no token.
    if (text.contains(u'@')) {
        QString joined = folded;
        joined.remove(u' ');
        if (joined.size() >= 2)
            return joined.left(kSearchWordMaxLength);
    }
    const QStringList words = queryWords(text);
    if (words.isEmpty())
        return std::nullopt;
    return words.first();
}

} // namespace zerya::data
