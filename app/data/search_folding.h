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
