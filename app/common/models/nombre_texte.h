#pragma once

// Plain numbers of the analysis screens and their charts: a point before
// the decimals, no grouping of thousands, halves rounded away from zero.

#include <QString>

namespace zerya::models {

// 1500 → "1500", 12.5 → "12.50", 2.999 → "3.00": two decimals only when the
// number is not whole.
QString n(double valeur);
// For chart axes: 2500 → "2.5k", 1500000 → "1.5M", -2000 → "-2.0k", 999 → "999".
QString court(double valeur);
// The number with exactly `decimales` decimals, halves away from zero.
QString fixe(double valeur, int decimales);

} // namespace zerya::models
