#pragma once

// How the cash register writes an amount: the one French money text
// (models::montantTexte) everywhere; the printed cash report always shows
// the cents.

#include <QString>

namespace zerya::cash {

// "1 234 567,50", "2 000", "-1 500": thousands grouped by a space, a comma and two decimals when the amount has a fraction.
QString montantCaisse(double amount);
// The journal's and the budget's figures: the same text as montantCaisse.
QString montantSimple(double amount);
// "1 234 567,50", "-1 234,50", "0,00": always two decimals.
QString montantRapport(double amount);

} // namespace zerya::cash
