/*
 * Reads the extract's settings and the answer of a send from loosely typed maps, and writes back
 * the settings the device owns. Both readers start from a default-built struct and fill it field
 * by field. Reading covers more keys than writing, so settings passed through `toMap` and read
 * again lose the cloud's fields.
 */
#include "hr/models/reglages_extrait.h"

#include "base/values.h"
#include "hr/models/lecture_resultat.h"

namespace zerya::models {

ReglagesRh ReglagesRh::fromMap(const QVariantMap& data)
{
    ReglagesRh r;
    r.extraitActif = vraiSeulement(data.value(QStringLiteral("extraitActif")));
    // The fallback is the struct's own 8, so the default hour is set in one place.
    r.extraitHeure = entierLu(data, QStringLiteral("extraitHeure"), r.extraitHeure);
    r.extraitTemplate = values::text(data, QStringLiteral("extraitTemplate"));
    r.extraitTemplateLang = values::text(data, QStringLiteral("extraitTemplateLang"), r.extraitTemplateLang);
    r.dernierTitre = values::text(data, QStringLiteral("dernierTitre"));
    r.dernierJour = values::text(data, QStringLiteral("dernierJour"));
    r.tours = entierLu(data, QStringLiteral("tours"));
    r.manuelOrigineUrl = values::text(data, QStringLiteral("manuelOrigineUrl"));
    r.manuelOrigineNom = values::text(data, QStringLiteral("manuelOrigineNom"));
    r.manuelSource = values::text(data, QStringLiteral("manuelSource"));
    return r;
}

QVariantMap ReglagesRh::toMap() const
{
    // Adding `tours` here, say, would let a device's stale count overwrite the cloud's on a merge.
    return {
        {QStringLiteral("extraitActif"), extraitActif},
        {QStringLiteral("extraitHeure"), extraitHeure},
        {QStringLiteral("extraitTemplate"), extraitTemplate},
        {QStringLiteral("extraitTemplateLang"), extraitTemplateLang},
    };
}

ResultatEnvoi ResultatEnvoi::fromMap(const QVariantMap& result)
{
    ResultatEnvoi r;
    // Only a boolean true counts as sent, so an empty answer reads as nothing sent.
    r.ok = vraiSeulement(result.value(QStringLiteral("ok")));
    r.raison = values::text(result, QStringLiteral("raison"));
    r.titre = values::text(result, QStringLiteral("titre"));
    r.envoyes = entierLu(result, QStringLiteral("envoyes"));
    r.destinataires = entierLu(result, QStringLiteral("destinataires"));
    r.position = values::text(result, QStringLiteral("position"));
    r.apercu = values::text(result, QStringLiteral("apercu"));
    return r;
}

} // namespace zerya::models
