#pragma once

// The answer a clock-in shows while the cloud has not decided: the day's
// figures worked out on this device, in the keys of the cloud's reply.

#include "attendance/data/presence_repository.h"
#include "common/models/reglages_presence.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::data {

// reglages: the rules read at opening (none: no working day, no grace);
// arriveeConnue: the arrival minute of the day document, when known;
// enAttente: this device's waiting clock-ins.
QVariantMap resultatLocal(const std::optional<models::ReglagesPresence>& reglages, const QDateTime& moment,
                          const QString& sens, std::optional<int> arriveeConnue,
                          const QList<PointageEnAttente>& enAttente);

} // namespace zerya::data
