#pragma once

// The four tokens of an automatic message ("{salutation}", "{agent}",
// "{entreprise}", "{client}") as the application previews them and the
// workspace's server sends them: one rule for both.

#include <QMap>
#include <QString>

namespace zerya::models {

// The text with every token (any letter case) replaced by its value, keyed by
// the token's lower-case name, or by nothing without one, then tidied so that
// an empty value leaves no hole: runs of spaces become one, no space before
// "," or ".", no spaces or ",;:" at the start of a line nor spaces at its end,
// trimmed.
QString renderMessageTokens(const QString& text, const QMap<QString, QString>& values);

// Whether the text holds at least one of the four tokens (any letter case).
bool hasMessageTokens(const QString& text);

// "Bonjour" before noon, "Bon après-midi" until 18h, then "Bonsoir".
QString salutationAt(int hour);

} // namespace zerya::models
