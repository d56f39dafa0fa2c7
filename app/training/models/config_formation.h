#pragma once

// The training centre's settings, the one document `automations/formation`:
// the mode proposed for new sessions and the reminders the cloud sends.

#include "training/models/session_formation.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct ConfigFormation {
    ModeFormation mode = ModeFormation::session;
    bool rappelsActifs = false;
    QString rappelCanal = QStringLiteral("whatsapp"); // "whatsapp", "email" or "les_deux"
    qint64 rappelHeures = 24;

    // A missing document gives the defaults. Throws FormatError on a value
    // of the wrong kind.
    static ConfigFormation fromMap(const std::optional<QVariantMap>& data);
    QVariantMap toMap() const;

    bool operator==(const ConfigFormation&) const = default;
};

} // namespace zerya::models
