#pragma once

// Folding of free text into the search words the cloud index stores with
// each conversation: lower case, French accents removed, anything but a–z
// and 0–9 turned into spaces. The backend folds the index tokens the same
// way, so any change here must be made there too.

#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::data {

// Longest a search word may be; index tokens are cut the same way.
inline constexpr int kSearchWordMaxLength = 14;

// A lower-case French (or neighbouring) accented letter's base letter (é→e,
// ç→c, ñ→n, ÿ→y…); any other character unchanged. Ligatures (æ, œ) and
// other letters (ø, ß, …) stay, so foldText turns them into spaces exactly
// as the index does.
char32_t baseLetter(char32_t c);

// A text as the lists' search fields compare it: lower case, accents and the
// ligatures æ and œ folded to their first letter, trimmed; every other
// character kept. The server's searches fold the same way.
QString searchFieldText(const QString& text);

// The folded form; a null (absent) or empty text gives the empty text.
QString foldText(const QString& text);

// The distinct search words (2+ characters, cut to 14), longest first; words
// of equal length keep their order of appearance.
QStringList queryWords(const QString& text);

// The one word a search sends to the index; none when the text holds no
// usable word. An e-mail address is searched as its folded letters run
// together.
std::optional<QString> queryToken(const QString& text);

} // namespace zerya::data
