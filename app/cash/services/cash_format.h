#pragma once

// The three ways the cash register writes an amount. Screens group
// thousands and show decimals only when there are some; the journal and
// budget write plain numbers; the printed cash report always shows cents
// with a comma.

#include <QString>

namespace zerya::cash {

// "1 234 567.50", "2 000", "-1 500": thousands grouped by a plain space,
// exactly two decimals after a point when the amount has a fraction.
QString montantCaisse(double amount);
// "1500", "12.50", "0": two decimals when the amount has a fraction, none
// otherwise, a point, no grouping.
QString montantSimple(double amount);
// "1 234 567,50", "-1 234,50", "0,00": always two decimals after a comma,
// thousands grouped by a plain space.
QString montantRapport(double amount);

} // namespace zerya::cash
