#pragma once

// Sentences many screens show word for word, written once.

#include <QString>

namespace zerya::ui::texts {

// A screen opened without a workspace.
inline QString aucuneEntreprise()
{
    return QStringLiteral("Aucune entreprise.");
}

// A screen or an action only an administrator may use.
inline QString reserveAdministrateur()
{
    return QStringLiteral("Réservé à l'administrateur.");
}

// The choice of every branch in a branch filter.
inline QString toutesLesSuccursales()
{
    return QStringLiteral("Toutes les succursales");
}

} // namespace zerya::ui::texts
