/*
 * Forwards three names to one money formatter; only the report's variant passes true, which keeps
 * decimals on round amounts.
 */
#include "cash/services/cash_format.h"

#include "common/models/montant_texte.h"

namespace zerya::cash {

QString montantCaisse(double amount)
{
    return models::montantTexte(amount);
}

QString montantSimple(double amount)
{
    return models::montantTexte(amount);
}

QString montantRapport(double amount)
{
    return models::montantTexte(amount, {}, true);
}

} // namespace zerya::cash
