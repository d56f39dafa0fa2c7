/*
 * Converts a job post between its stored map and the struct, and makes edited copies of it.
 * Reading is tolerant: a value of the wrong type falls back to a default instead of failing.
 * Writing leaves the identifier out, so the caller has to keep it beside the map.
 */
#include "hr/models/poste.h"

namespace zerya::models {

namespace {

QString posteTexte(const QVariantMap& data, const QString& cle)
{
    // The type is checked because QVariant would convert: a stored 12 would otherwise read as
    // "12".
    const QVariant valeur = data.value(cle);
    return valeur.typeId() == QMetaType::QString ? valeur.toString() : QString();
}

} // namespace

Poste Poste::fromMap(const QString& id, const QVariantMap& data)
{
    Poste poste;
    poste.id = id;
    poste.titre = posteTexte(data, QStringLiteral("titre"));
    poste.description = posteTexte(data, QStringLiteral("description"));
    poste.fiche = posteTexte(data, QStringLiteral("fiche"));
    // Posts written before the flag existed are open.
    const QVariant actif = data.value(QStringLiteral("actif"));
    // A stored 0 or "false" is not a bool, so the post stays open.
    poste.actif = !(actif.typeId() == QMetaType::Bool && !actif.toBool());
    return poste;
}

QVariantMap Poste::toMap() const
{
    return {
        {QStringLiteral("titre"), titre},
        {QStringLiteral("description"), description},
        {QStringLiteral("fiche"), fiche},
        {QStringLiteral("actif"), actif},
    };
}

Poste Poste::copyWith(std::optional<QString> nouveauTitre, std::optional<QString> nouvelleDescription,
                      std::optional<QString> nouvelleFiche, std::optional<bool> nouvelActif) const
{
    // An absent option keeps the field, while an empty string clears it: copyWith(QString())
    // empties the title and touches nothing else.
    Poste copie = *this;
    if (nouveauTitre)
        copie.titre = std::move(*nouveauTitre);
    if (nouvelleDescription)
        copie.description = std::move(*nouvelleDescription);
    if (nouvelleFiche)
        copie.fiche = std::move(*nouvelleFiche);
    if (nouvelActif)
        copie.actif = *nouvelActif;
    return copie;
}

} // namespace zerya::models
