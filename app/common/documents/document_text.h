#pragma once

// The small texts every printed document shares: dates, times, and the
// mapping that keeps a text within the documents' Latin-1 font.

#include <QDateTime>
#include <QString>

namespace zerya::documents {

// The text with typographic signs turned into their plain forms (dashes,
// quotes, spaces, "EUR", arrows, check marks) and every other character
// above U+00FF dropped; Latin-1 passes unchanged.
QString printable(const QString& text);

// "05/03/2025", from the date-time's own fields.
QString dateFr(const QDateTime& at);
// "09h05", from the date-time's own fields.
QString timeText(const QDateTime& at);

} // namespace zerya::documents
