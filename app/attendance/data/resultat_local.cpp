/*
 * Works out one clock-in's result without the cloud. The moment becomes a local minute of the day,
 * the arrival is picked from the day document, the waiting clock-ins or the moment itself, and
 * situationDuJour turns these and the planned hours into the figures of the map.
 */
#include "attendance/data/resultat_local.h"

#include "attendance/models/horaire_service.h"
#include "common/models/journee_presence.h"

#include <algorithm>

namespace zerya::data {

namespace {

// None becomes an invalid QVariant, so the key stays in the map and an unknown time is not
// mistaken for 0, which is midnight.
QVariant rlMinutes(std::optional<int> value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

QVariantMap resultatLocal(const std::optional<models::ReglagesPresence>& reglages, const QDateTime& moment,
                          const QString& sens, std::optional<int> arriveeConnue,
                          const QList<PointageEnAttente>& enAttente)
{
    const models::ReglagesPresence regles = reglages.value_or(models::ReglagesPresence{});
    const QDateTime local = moment.toLocalTime();
    const models::HoraireDuJour jour = models::horaireDuJour(regles, local);
    const int m = local.time().hour() * 60 + local.time().minute();

    // Earliest waiting arrival of the same local day: 08:10 and 07:55 give 475. Both sides are in
    // local time, since the UTC date can differ around midnight.
    std::optional<int> attente;
    for (const PointageEnAttente& p : enAttente) {
        const QDateTime q = p.quand.toLocalTime();
        if (p.sens != QStringLiteral("arrivee") || q.date() != local.date())
            continue;
        const int minute = q.time().hour() * 60 + q.time().minute();
        attente = attente ? std::min(*attente, minute) : minute;
    }
    // The day document's arrival wins over the queue, even when a waiting one is earlier.
    const std::optional<int> connue = arriveeConnue ? arriveeConnue : attente;

    const bool sortie = sens == QStringLiteral("sortie");
    std::optional<int> arrivee;
    std::optional<int> fin;
    if (sortie) {
        arrivee = connue;
        fin = m;
    } else {
        // A later arrival never moves the first one: known 480 and now 495 keep 480. A departure
        // with no known arrival leaves it none.
        arrivee = connue ? std::min(*connue, m) : m;
    }
    const std::optional<int> debutJour = jour.ouvre ? jour.debutMin : std::nullopt;
    const std::optional<int> finJour = jour.ouvre ? jour.finMin : std::nullopt;
    const models::SituationJour situation =
        models::situationDuJour(arrivee, debutJour, finJour, regles.graceMin, fin);

    QVariantMap out;
    out.insert(QStringLiteral("sens"), sens);
    // An arrival known at this very minute does not count as an earlier one, so a clock-in already
    // in the waiting list is not reported as a repeat of itself.
    out.insert(QStringLiteral("dejaArrive"), !sortie && connue && *connue != m);
    out.insert(QStringLiteral("arriveeMin"), rlMinutes(arrivee));
    out.insert(QStringLiteral("arriveeReelleMin"), rlMinutes(arrivee));
    out.insert(QStringLiteral("sortieMin"), rlMinutes(fin));
    out.insert(QStringLiteral("horaireDebutMin"), rlMinutes(debutJour));
    out.insert(QStringLiteral("horaireFinMin"), rlMinutes(finJour));
    out.insert(QStringLiteral("graceMin"), regles.graceMin);
    out.insert(QStringLiteral("ferie"), jour.ferie);
    out.insert(QStringLiteral("ouvre"), jour.ouvre);
    // Arrival less the grace, a negative grace counting as 0: 495 with 10 minutes gives 485.
    out.insert(QStringLiteral("retenueMin"),
               arrivee ? QVariant(*arrivee - std::max(0, regles.graceMin)) : QVariant());
    out.insert(QStringLiteral("pointe"), true);
    out.insert(QStringLiteral("retardMin"), situation.retardMin);
    out.insert(QStringLiteral("avanceMin"), situation.avanceMin);
    out.insert(QStringLiteral("heuresSupMin"), situation.heuresSupMin);
    out.insert(QStringLiteral("partiTotMin"), situation.partiTotMin);
    out.insert(QStringLiteral("travailMin"), situation.travailMin);
    out.insert(QStringLiteral("absenceMin"), situation.absenceMin);
    return out;
}

} // namespace zerya::data
