/*
 * Turns the cloud's answers about the sending queue into typed records, and the moves of its
 * position into their stored words and back. Missing or mistyped numbers become absent values or
 * defaults through the strict readers of lecture_resultat.h.
 */
#include "hr/models/file_envoi.h"

#include "base/values.h"
#include "hr/models/lecture_resultat.h"

namespace zerya::models {

namespace {

// fromText and toText share this table, so a new move needs its word here for both directions.
const values::EnumName<ActionEnvoi> kFileEnvoiActions[] = {
    {ActionEnvoi::Morceau, "morceau"}, {ActionEnvoi::Article, "article"}, {ActionEnvoi::Oublier, "oublier"},
    {ActionEnvoi::Reculer, "reculer"}, {ActionEnvoi::Debut, "debut"},
};

} // namespace

EnvoiManuel EnvoiManuel::fromMap(const QVariantMap& data)
{
    EnvoiManuel e;
    e.cle = values::text(data, QStringLiteral("cle"));
    e.titre = values::text(data, QStringLiteral("titre"));
    e.section = values::text(data, QStringLiteral("section"));
    e.apercu = values::text(data, QStringLiteral("apercu"));
    // Left empty when missing or not a number, which keeps "unknown" apart from 0.
    e.part = entierSiNombre(data.value(QStringLiteral("part")));
    e.total = entierSiNombre(data.value(QStringLiteral("total")));
    e.passe = vraiSeulement(data.value(QStringLiteral("passe")));
    return e;
}

FileDEnvoi FileDEnvoi::fromMap(const QVariantMap& result)
{
    FileDEnvoi f;
    const QVariantList envois = values::list(result, QStringLiteral("envois"));
    f.envois.reserve(envois.size());
    for (const QVariant& envoi : envois)
        f.envois << EnvoiManuel::fromMap(values::asMap(envoi));
    // The default passed is the member's own -1, as 0 would name the first send.
    f.prochain = entierLu(result, QStringLiteral("prochain"), f.prochain);
    f.tours = entierLu(result, QStringLiteral("tours"));
    return f;
}

ActionEnvoi fromText(QStringView texte, ActionEnvoi defaut)
{
    return values::enumFromText(kFileEnvoiActions, texte, defaut);
}

QString toText(ActionEnvoi action)
{
    return values::enumToText(kFileEnvoiActions, action);
}

PositionEnvoi PositionEnvoi::fromMap(const QVariantMap& result)
{
    return {values::text(result, QStringLiteral("position")), values::text(result, QStringLiteral("prochainTitre"))};
}

} // namespace zerya::models
