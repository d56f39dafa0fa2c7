/*
 * Applies the rule that a working day ends after it starts, in two ways: as a refusal text for
 * stored hours, and as a closed day when attendance reads them.
 */
#include "attendance/models/horaire_service.h"

namespace zerya::models {

bool horaireInverse(const JourHoraire& jour)
{
    const std::optional<int> debut = jour.debutMin();
    const std::optional<int> fin = jour.finMin();
    // Equal times count as reversed; a missing time does not, so it brings no refusal.
    return jour.ouvre && debut && fin && *fin <= *debut;
}

QString refusHoraireJour(const QString& cle, const JourHoraire& jour)
{
    if (!horaireInverse(jour))
        return {};
    const qsizetype index = joursSemaineCles().indexOf(cle);
    // An unknown key stands in for the day's name.
    const QString nom = index >= 0 ? joursSemaineNoms().at(index) : cle;
    return QStringLiteral("%1 : la fin (%2) doit venir après le début (%3).").arg(nom, jour.fin, jour.debut);
}

QString refusHoraire(const ReglagesPresence& reglages)
{
    for (const QString& cle : joursSemaineCles()) {
        const QString refus = refusHoraireJour(cle, reglages.horaire.value(cle));
        if (!refus.isEmpty())
            return refus;
    }
    return {};
}

HoraireDuJour horaireDuJour(const ReglagesPresence& reglages, const QDateTime& moment)
{
    HoraireDuJour h = reglages.duJour(moment);
    // Only ouvre changes: the minutes stay filled, so callers must test ouvre before using them.
    if (h.ouvre && (!h.debutMin || !h.finMin || *h.finMin <= *h.debutMin))
        h.ouvre = false;
    return h;
}

} // namespace zerya::models
