/*
 * Prepares the text that printed documents show. printable() returns text already within plain
 * Latin-1 as it is, and otherwise rebuilds it character by character through a replacement table
 * built once, on first use. Dates and times are handed on to the shared model formatters.
 */
#include "common/documents/document_text.h"
#include "common/models/date_texte.h"

#include "common/models/montant_texte.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace zerya::documents {

namespace {

const QHash<char32_t, QString>& docTextReplacements()
{
    static const QHash<char32_t, QString> table = [] {
        QHash<char32_t, QString> t;
        for (char32_t c : {U'\u2014', U'\u2013', U'\u2012', U'\u2212', U'\u2022'})
            t.insert(c, QStringLiteral("-"));
        t.insert(U'\u2026', QStringLiteral("..."));
        for (char32_t c : {U'\u2018', U'\u2019', U'\u201A', U'\u2032'})
            t.insert(c, QStringLiteral("'"));
        for (char32_t c : {U'\u201C', U'\u201D', U'\u201E', U'\u2033'})
            t.insert(c, QStringLiteral("\""));
        // U+00A0 is the one entry that lies inside Latin-1, which is why printable() singles it
        // out in its quick test.
        for (char32_t c : {U'\u00A0', U'\u202F', U'\u2009'})
            t.insert(c, QStringLiteral(" "));
        t.insert(U'\u20AC', QStringLiteral("EUR"));
        t.insert(U'\u2192', QStringLiteral("->"));
        t.insert(U'\u2190', QStringLiteral("<-"));
        t.insert(U'\u2713', QStringLiteral("v"));
        t.insert(U'\u2714', QStringLiteral("v"));
        t.insert(U'\u2717', QStringLiteral("x"));
        return t;
    }();
    return table;
}

} // namespace

QString printable(const QString& text)
{
    // Nearly every text is plain Latin-1 (no-break space aside): shared as it is.
    const bool plain = std::all_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c.unicode() <= 0xFF && c.unicode() != 0xA0; });
    if (plain)
        return text;
    const auto& table = docTextReplacements();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        // A surrogate pair is read as one character and both halves are skipped. The table has no
        // entry above U+FFFF, so an emoji leaves nothing behind.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // The table comes before the Latin-1 test, or U+00A0 would pass unchanged. "5", U+00A0,
        // "€" becomes "5 EUR".
        if (const auto it = table.constFind(code); it != table.constEnd())
            out += *it;
        else if (code <= 0xFF)
            out += QChar(static_cast<char16_t>(code));
    }
    return out;
}

QString dateFr(const QDateTime& at)
{
    return models::dateTexte(at);
}

QString timeText(const QDateTime& at)
{
    return models::heureHTexte(at);
}

} // namespace zerya::documents
