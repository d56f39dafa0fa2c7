#include "clientbase/models/suivi_produit.h"

#include <algorithm>

namespace zerya::models {

QString SuiviProduit::depuis(const std::optional<QDateTime>& at, const QDateTime& now)
{
    if (!at || !at->isValid())
        return QStringLiteral("date inconnue");
    // Whole units, truncated toward zero, of the absolute instants' gap.
    const qint64 ms = at->msecsTo(now);
    const qint64 minutes = ms / 60000;
    if (minutes < 60)
        return QStringLiteral("il y a %1 min").arg(std::max<qint64>(minutes, 1));
    const qint64 heures = ms / 3600000;
    if (heures < 24)
        return QStringLiteral("il y a %1 h").arg(heures);
    const qint64 jours = ms / 86400000;
    if (jours == 1)
        return QStringLiteral("hier");
    if (jours < 31)
        return QStringLiteral("il y a %1 jours").arg(jours);
    const qint64 mois = jours / 30;
    if (mois <= 11)
        return QStringLiteral("il y a %1 mois").arg(mois);
    return QStringLiteral("il y a %1 an(s)").arg(std::max<qint64>(jours / 365, 1));
}

} // namespace zerya::models
