#pragma once

// Plain numbers of the analysis screens (counts, ratios, percentages; an
// amount is a montantTexte): a comma before the decimals, no grouping of
// thousands, halves rounded away from zero.

#include <QString>

namespace zerya::models {

// 1500 → "1500", 12.5 → "12,50", 2.999 → "3,00": two decimals only when the
// number is not whole.
QString n(double valeur);
// The number with exactly `decimales` decimals, halves away from zero.
QString fixe(double valeur, int decimales);

} // namespace zerya::models
