/*
 * Holds the campaign form's logic on plain values. A received ad arrives as a map, is named by
 * libelleAnnonce and offered by texteChoixAnnonce; choisirAnnonce then merges it into what the
 * form holds. Before a save, doublonAVerifier tells whether to look for an existing campaign, and
 * texteDoublon words the question if one is found.
 */
#include "ads/models/ad_campaign_entry.h"

#include "base/values.h"

namespace zerya::models {

QString libelleAnnonce(const QVariantMap& source)
{
    const QString name = values::text(source, QStringLiteral("name"));
    if (!name.isEmpty())
        return name;
    const QString headline = values::text(source, QStringLiteral("headline"));
    if (!headline.isEmpty())
        return headline;
    return identifiantAnnonce(source);
}

QString identifiantAnnonce(const QVariantMap& source)
{
    return values::text(source, QStringLiteral("sourceId"));
}

QString texteChoixAnnonce(const QVariantMap& source)
{
    // Both texts go into a single arg call, which replaces in one pass, so an ad name that itself
    // contains "%2" is shown as it is.
    return QStringLiteral("%1  ·  %2 contact(s)")
        .arg(libelleAnnonce(source), values::text(source, QStringLiteral("count")));
}

SaisieAnnonce choisirAnnonce(SaisieAnnonce saisie, const QVariantMap& source)
{
    saisie.identifiant = identifiantAnnonce(source);
    // A name of spaces counts as not typed and is replaced. With nom "Soldes" and no branch,
    // choosing an ad named "Promo" for Lyon keeps "Soldes" and sets the branch to Lyon.
    if (saisie.nom.trimmed().isEmpty())
        saisie.nom = libelleAnnonce(source);
    const QString city = values::text(source, QStringLiteral("city"));
    if (saisie.succursale.isEmpty() && !city.isEmpty())
        saisie.succursale = city;
    return saisie;
}

// Only identifiant is trimmed here: with enregistre "123", " 123 " needs no check, but an
// enregistre kept with spaces would never match.
bool doublonAVerifier(const QString& enregistre, const QString& identifiant)
{
    // Saving again under the campaign this form declared modifies its own
    // work; any other identifier may belong to someone else's campaign.
    return enregistre.isEmpty() || identifiant.trimmed() != enregistre;
}

QString texteDoublon(const QString& identifiant, const AdCampaign& existante)
{
    const QString nom = existante.name.trimmed();
    const QString campagne = nom.isEmpty() ? QStringLiteral("une campagne sans nom")
                                           : QStringLiteral("« ") + nom + QStringLiteral(" »");
    const QString city = existante.city.trimmed();
    // The space and brackets belong to the optional part, so a campaign without a city leaves no
    // gap before the full stop.
    const QString ville = city.isEmpty() ? QString() : QStringLiteral(" (") + city + QLatin1Char(')');
    return QStringLiteral("L'identifiant %1 appartient déjà à %2%3.\n\nUne annonce ne peut avoir qu'une seule "
                          "campagne : sinon ses ventes seraient partagées entre deux lignes et aucune ne dirait "
                          "vrai.\n\nSi vous continuez, vous MODIFIEZ cette campagne — son nom, sa ville et ses "
                          "dates seront remplacés par ce que vous venez de saisir. Ses dépenses déjà "
                          "enregistrées, elles, sont conservées.")
        .arg(identifiant, campagne, ville);
}

} // namespace zerya::models
