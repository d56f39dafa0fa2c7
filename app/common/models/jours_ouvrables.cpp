/*
 * Counts the working days of a period by walking it one day at a time under the given rules. The
 * date-time form of entre reduces its arguments to local dates and hands them to the date form,
 * which does the counting. From that tally phrase words a French sentence without consulting the
 * rules again.
 */
#include "common/models/jours_ouvrables.h"

#include <algorithm>

namespace zerya::models {

namespace {

constexpr int kJoursOuvrablesMaxJours = 800;

// French keeps the singular for 0 as for 1: "0 jour", "1 jour", "2 jours".
QString joPluriel(int n) { return n >= 2 ? QStringLiteral("s") : QString(); }

} // namespace

JoursOuvrables JoursOuvrables::entre(const ReglagesPresence& reglages, const QDateTime& premier,
                                     const QDateTime& dernier, const QDateTime& reference)
{
    return entre(reglages, premier.toLocalTime().date(), dernier.toLocalTime().date(),
                 reference.toLocalTime().date());
}

JoursOuvrables JoursOuvrables::entre(const ReglagesPresence& reglages, const QDate& premier, const QDate& dernier,
                                     const QDate& reference)
{
    JoursOuvrables r;
    if (!premier.isValid() || !dernier.isValid() || dernier < premier)
        return r;
    // Calendar days, never 86 400 s: a change of hour neither skips nor repeats a day.
    QDate jour = premier;
    // The cap bounds the loop for a very long period: days after the 800th enter none of the
    // counts.
    for (int n = 0; n < kJoursOuvrablesMaxJours && jour <= dernier; ++n, jour = jour.addDays(1)) {
        const HoraireDuJour h = reglages.duJour(jour);
        // Tested before ouvre, so a holiday never adds to total. Its label is kept only when the
        // weekly schedule works that weekday, because a holiday on a day off takes nothing away.
        if (h.ferie) {
            if (reglages.horaire.value(jourSemaineCle(jour)).travaille() && !r.feriesDeduits.contains(h.libelle))
                r.feriesDeduits.append(h.libelle);
        } else if (h.ouvre) {
            ++r.total;
            if (jour <= reference)
                ++r.ecoules;
        }
    }
    r.ecoules = std::min(r.ecoules, r.total);
    return r;
}

QString JoursOuvrables::phrase() const
{
    if (total == 0)
        return QStringLiteral("Aucun jour ouvrable sur la période.");
    QString texte;
    if (ecoules < total) {
        texte = QString::number(ecoules) + QStringLiteral(" jour") + joPluriel(ecoules) + QStringLiteral(" ouvrable")
                + joPluriel(ecoules) + QStringLiteral(" sur ") + QString::number(total);
    } else {
        texte = QString::number(total) + QStringLiteral(" jour") + joPluriel(total) + QStringLiteral(" ouvrable")
                + joPluriel(total);
    }
    // This counts distinct labels, not days: a holiday met in two years is one entry, though total
    // lost both days.
    if (feriesDeduits.size() == 1)
        texte += QStringLiteral(" — ") + feriesDeduits.first() + QStringLiteral(" déduit");
    else if (feriesDeduits.size() > 1)
        texte += QStringLiteral(" — ") + QString::number(feriesDeduits.size()) + QStringLiteral(" fériés déduits");
    return texte;
}

} // namespace zerya::models
