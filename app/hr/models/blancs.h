#pragma once

// White space as the manual's texts know it: QChar::isSpace plus the
// zero-width no-break space (U+FEFF) that Word pastes carry at the start
// of a line.

#include <QString>
#include <QStringView>

namespace zerya::models {

bool estBlanc(QChar c);
// Both ends.
QString rogner(QStringView texte);
// The start only.
QString rognerDebut(QStringView texte);

} // namespace zerya::models
