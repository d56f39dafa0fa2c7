#pragma once

// The small texts every printed document shares: amounts, dates, times, and
// the mapping that keeps a text within the documents' Latin-1 font.

#include <QDateTime>
#include <QString>

namespace zerya::documents {

// "1 234 567,50 USD": models::montantTexte with plain spaces between
// thousands, then the currency code as given (an empty code still leaves
// the space).
QString money(double amount, const QString& currency);
// A unit price the same way, its third and fourth decimals kept
// (models::prixUnitaireTexte).
QString unitPrice(double price, const QString& currency);

// The text with typographic signs turned into their plain forms (dashes,
// quotes, spaces, "EUR", arrows, check marks) and every other character
// above U+00FF dropped; Latin-1 passes unchanged.
QString printable(const QString& text);

// "05/03/2025", from the date-time's own fields.
QString dateFr(const QDateTime& at);
// "09h05", from the date-time's own fields.
QString timeText(const QDateTime& at);

} // namespace zerya::documents
