#pragma once

// One time slot of the automatic assignment of new contacts,
// "tenants/{tenantId}/assignmentRules/{id}": from startMinutes to endMinutes
// (minutes after midnight) the agent receives the new contacts. A slot whose
// start is not before its end runs across midnight.

#include <QString>
#include <QTime>
#include <QVariantMap>

namespace zerya::models {

// A time of day as the rules store it; the hour is not bounded to 0–23 so
// that an odd stored value shows as it is.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    bool operator==(const TimeOfDay&) const = default;

    // hour = minutes / 60, minute = the non-negative remainder.
    static TimeOfDay fromMinutes(int minutes);
    int minutes() const { return hour * 60 + minute; }
};

struct AssignmentRule {
    QString id;
    int startMinutes = 0;
    int endMinutes = 0;
    QString agentUid;
    QString agentName = QStringLiteral("Agent");
    bool enabled = true;

    bool operator==(const AssignmentRule&) const = default;

    static AssignmentRule fromMap(const QString& id, const QVariantMap& map);
    // The five stored keys, without the identifier.
    QVariantMap toMap() const;

    TimeOfDay start() const { return TimeOfDay::fromMinutes(startMinutes); }
    TimeOfDay end() const { return TimeOfDay::fromMinutes(endMinutes); }
    // Runs across midnight (equal ends included).
    bool isNight() const { return startMinutes >= endMinutes; }

    // "08h05": two-digit hour, "h", two-digit minute.
    static QString fmt(TimeOfDay time);
    static QString fmt(QTime time);
    // "08h00 → 13h00".
    QString label() const;
};

} // namespace zerya::models
