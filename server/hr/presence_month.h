#pragma once

// A worker's month of attendance from the day documents of `rhPresence`:
// each day with its schedule and clock-in, and the month's totals, as the
// month view and the pay slip read them.

#include "common/models/reglages_presence.h"
#include "common/models/travailleur.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace zerya::server {

class ServerTransaction;

// Day key -> that day's document.
using PresenceJoursDuTravailleur = QHash<QString, QVariantMap>;
// Worker identifier -> his days.
using PresenceJoursDuMois = QHash<QString, PresenceJoursDuTravailleur>;

// The day documents of a month in one query on their "jour"; one worker's
// only when `travailleurId` is given.
PresenceJoursDuMois presenceJoursDuMois(ServerTransaction& tx, const QString& tenantPath, int annee, int mois,
                                        const QString& travailleurId = {});

// A weekday open with its end at or before its start: no service span.
bool presenceHoraireInverse(const models::JourHoraire& jour);
// The rules' schedule of a day, a reversed span read as no working day: it
// neither plans minutes nor counts lateness, absence or overtime.
models::HoraireDuJour presenceHoraireDuJour(const models::ReglagesPresence& reglages, const QDate& day);

struct PresenceMois {
    int joursOuvres = 0;   // working days counted: from the start, up to today
    int joursPresents = 0; // of them, those with an arrival
    int joursAbsents = 0;  // of them, those without (only once a start is known)
    int retardMin = 0;
    int absenceMin = 0;     // the other minutes missed: absent days, left early, unpaid outings
    int heuresSupMin = 0;   // overtime a manager decided to pay
    qint64 minutesPrevues = 0; // the whole month's planned service, every working day
    // Every day of the month, in order; a working day says whether it
    // counts ("compte": from the start, up to today) and whether it counts
    // as an absence ("absent").
    QVariantList jours;

    QVariantMap situation() const;
};

// The first day that counts for the worker: the later of the rules'
// "depuis" and the worker's own; none when neither is set.
std::optional<QDate> presenceDebut(const models::ReglagesPresence& reglages, const models::Travailleur& travailleur);

// A worker not followed for attendance misses nothing: only his planned
// minutes and the days are given.
PresenceMois presenceMoisDe(const models::ReglagesPresence& reglages, const models::Travailleur& travailleur,
                            int annee, int mois, const PresenceJoursDuTravailleur& jours, const QDate& aujourdhui);

} // namespace zerya::server
