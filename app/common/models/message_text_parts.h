#pragma once

// WhatsApp refuses a text longer than 4 096 characters: such a text goes out
// as several messages, cut where a reader would pause.

#include <QString>
#include <QStringList>

namespace zerya::models {

inline constexpr int kWhatsappTextLimit = 4096;

// Whether the trimmed text is longer than one message may be.
bool textTooLongForOneMessage(const QString& text, int limit = kWhatsappTextLimit);

// The trimmed text in parts of at most `limit` characters (UTF-16 units,
// never fewer than the platform counts), each trimmed and none empty. A cut
// falls, as late as it can, at a paragraph break, else a line break, else
// the end of a sentence, else a space, else anywhere but inside a
// surrogate pair. French typography is kept whole: no part starts with the
// "!", "?", ":", ";" or "»" that a space separates from its word, nor ends
// with a "«". A text that fits is one part; a blank text none.
QStringList splitForWhatsapp(const QString& text, int limit = kWhatsappTextLimit);

} // namespace zerya::models
