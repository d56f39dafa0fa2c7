#pragma once

// The one cleaning of every text drawn in the documents of human resources
// and of the sales agents' pay, whose standard fonts cover Latin-1 only.

#include <QString>

namespace zerya::documents {

// The text as those fonts can show it: "œ" and "Œ" written "oe" and "OE",
// then printable (typographic signs to their plain forms, every
// other character above U+00FF dropped, Latin-1 unchanged). Metadata of a
// document (title, author) does not go through it.
QString nettoyerPourPdf(const QString& texte);

} // namespace zerya::documents
