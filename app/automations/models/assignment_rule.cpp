/*
 * Converts an assignment slot between its stored map and its fields, and formats its bounds for
 * display. Times stay plain minute counts in the rule and become hour and minute just for the
 * label.
 */
#include "automations/models/assignment_rule.h"

#include "base/values.h"

namespace zerya::models {

namespace {

QString twoDigits(int n)
{
    // Pads but does not cut: 5 gives "05", while 125 stays "125".
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

} // namespace

TimeOfDay TimeOfDay::fromMinutes(int minutes)
{
    // The hour is not wrapped at a day, so 1500 gives 25 h 00. A C++ remainder takes the sign of
    // the dividend; adding 60 and reducing again keeps the minute within 0–59, as -30 becomes 30.
    return TimeOfDay{minutes / 60, ((minutes % 60) + 60) % 60};
}

AssignmentRule AssignmentRule::fromMap(const QString& id, const QVariantMap& map)
{
    AssignmentRule rule;
    // The identifier comes from the caller because toMap() does not write it into the document.
    rule.id = id;
    rule.startMinutes = int(values::integer(map, QStringLiteral("startMinutes")));
    rule.endMinutes = int(values::integer(map, QStringLiteral("endMinutes")));
    rule.agentUid = values::text(map, QStringLiteral("agentUid"));
    rule.agentName = values::text(map, QStringLiteral("agentName"), QStringLiteral("Agent"));
    rule.enabled = values::flag(map, QStringLiteral("enabled"), true);
    return rule;
}

QVariantMap AssignmentRule::toMap() const
{
    return QVariantMap{
        {QStringLiteral("startMinutes"), startMinutes}, {QStringLiteral("endMinutes"), endMinutes},
        {QStringLiteral("agentUid"), agentUid},         {QStringLiteral("agentName"), agentName},
        {QStringLiteral("enabled"), enabled},
    };
}

QString AssignmentRule::fmt(TimeOfDay time)
{
    return twoDigits(time.hour) + QLatin1Char('h') + twoDigits(time.minute);
}

QString AssignmentRule::fmt(QTime time)
{
    return fmt(TimeOfDay{time.hour(), time.minute()});
}

QString AssignmentRule::label() const
{
    return fmt(start()) + QStringLiteral(" → ") + fmt(end());
}

} // namespace zerya::models
