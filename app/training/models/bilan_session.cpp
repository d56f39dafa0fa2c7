/*
 * Derives the margin and its rate from one currency's sums, the rate being built on marge().
 */
#include "training/models/bilan_session.h"

#include "common/models/centimes.h"

namespace zerya::models {

std::optional<double> MontantsBilan::tauxMarge() const
{
    // Negated so that NaN gives none as well as 0 and negative sums, and the division below never
    // meets them.
    if (!(encaisse > 0))
        return std::nullopt;
    return marge() * 100.0 / encaisse;
}

double MontantsBilan::marge() const
{
    return moinsCentimes(encaisse, depense);
}

} // namespace zerya::models
