#pragma once

// One assistance a technician gave a client, on site or remotely, as stored
// in "tenants/{tenantId}/interventions/{id}", and the workspace's notice
// settings ("automations/interventions").

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct Intervention {
    static constexpr const char* kSurPlace = "sur_place";
    static constexpr const char* kDistance = "distance";

    QString id;
    QString conversationId;
    QString clientName;
    QString phone; // digits, shown after a "+"
    QString mode = QString::fromLatin1(kSurPlace);
    QString description;
    QString byUid; // the technician
    QString byName;
    QDateTime at; // local time

    // Missing or null texts take their defaults, another type throws
    // FormatError; `at` that is not a timestamp is the time of reading.
    static Intervention fromMap(const QString& id, const QVariantMap& data);
    // The stored fields (no id), the description trimmed, `at` as a timestamp.
    QVariantMap toMap() const;

    // Only "distance" is remote; any other mode counts as on site.
    bool isRemote() const { return mode == QLatin1String(kDistance); }
    // "À distance" or "Sur place".
    QString modeLabel() const;
    // The client's name, else "+" and the phone.
    QString clientLabel() const;

    bool operator==(const Intervention&) const = default;
};

struct InterventionSettings {
    bool notify = true;
    QString templateLang;
    QString templateName;

    // "notifyClient" is off only when stored as false; a missing document is on.
    static InterventionSettings fromMap(const QVariantMap& data);
    bool operator==(const InterventionSettings&) const = default;
};

} // namespace zerya::models
