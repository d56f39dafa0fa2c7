#pragma once

// The service span of a working weekday as attendance reads it: it ends
// after it starts, the same day. A span stored reversed (23:40 to 17:00)
// plans nothing, so it neither credits overtime nor counts an absence.

#include "common/models/reglages_presence.h"

#include <QDateTime>
#include <QString>

namespace zerya::models {

// Open, both times read, and the end at or before the start.
bool horaireInverse(const JourHoraire& jour);
// "Mardi : la fin (17:00) doit venir après le début (23:40)."; empty for a
// day whose span is sound or that is closed.
QString refusHoraireJour(const QString& cle, const JourHoraire& jour);
// The first weekday's refusal, in weekday order; empty when none.
QString refusHoraire(const ReglagesPresence& reglages);
// `duJour`, a reversed span read as no working day.
HoraireDuJour horaireDuJour(const ReglagesPresence& reglages, const QDateTime& moment);

} // namespace zerya::models
