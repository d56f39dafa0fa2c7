/*
 * Turns stored send requests into records for display, words their audience, repetition and status
 * in French, and splits them into two lists. Where the reading tests a type itself, a mismatch
 * leads to a fallback and not to an error. The split looks only at whether a message is pending,
 * so a status unknown here ends up in the history.
 */
#include "templates/models/scheduled_message.h"

#include "base/clock.h"
#include "base/values.h"

#include <algorithm>

namespace zerya::models {

ScheduledMessage ScheduledMessage::fromMap(const QString& id, const QVariantMap& map)
{
    ScheduledMessage m;
    m.id = id;
    m.type = values::text(map, QStringLiteral("type"), m.type);
    const QVariant rendered = map.value(QStringLiteral("renderedBody"));
    // An empty renderedBody is still a string and wins over "text"; only a missing one or one of
    // another type gives way.
    m.body = rendered.typeId() == QMetaType::QString ? rendered.toString() : values::text(map, QStringLiteral("text"));
    const QVariant name = map.value(QStringLiteral("templateName"));
    // Left unset when absent, so that no template name and an empty one stay distinct. The stage
    // below follows the same rule.
    if (name.typeId() == QMetaType::QString)
        m.templateName = name.toString();

    const QVariant targetValue = map.value(QStringLiteral("target"));
    // A target that is not a map is read as an empty one, so the lookups below find no key in it.
    const QVariantMap target = targetValue.typeId() == QMetaType::QVariantMap ? targetValue.toMap() : QVariantMap{};
    m.mode = values::text(target, QStringLiteral("mode"), m.mode);
    const QVariant stage = target.value(QStringLiteral("stage"));
    if (stage.typeId() == QMetaType::QString)
        m.stage = stage.toString();
    m.phoneCount = static_cast<int>(values::list(target, QStringLiteral("phones")).size());

    const QVariant sendAt = map.value(QStringLiteral("sendAt"));
    // The conversion covers both branches, so sendAt is in local time whatever was stored. Since
    // the fallback is the moment of reading, two readings of the same record without a timestamp
    // can compare as different.
    m.sendAt = (sendAt.typeId() == QMetaType::QDateTime ? sendAt.toDateTime() : zerya::now()).toLocalTime();
    m.repeat = values::text(map, QStringLiteral("repeat"), m.repeat);
    m.status = values::text(map, QStringLiteral("status"), m.status);
    return m;
}

QString ScheduledMessage::targetStage() const
{
    if (mode == QLatin1String("stage"))
        return QStringLiteral("Étape « ") + stage.value_or(QString()) + QStringLiteral(" »");
    if (mode == QLatin1String("phones"))
        return QString::number(phoneCount) + QStringLiteral(" contact(s) importé(s)");
    if (mode == QLatin1String("conversation"))
        return QStringLiteral("1 contact");
    // Reached for "all" and also for any mode not tested above.
    return QStringLiteral("Tous les contacts");
}

QString scheduledRepeatLabel(const QString& repeat)
{
    if (repeat == QLatin1String("daily"))
        return QStringLiteral("chaque jour");
    if (repeat == QLatin1String("weekly"))
        return QStringLiteral("chaque semaine");
    if (repeat == QLatin1String("monthly"))
        return QStringLiteral("chaque mois");
    return {};
}

QString scheduledStatusLabel(const QString& status)
{
    if (status == QLatin1String("pending"))
        return QStringLiteral("Programmé");
    if (status == QLatin1String("sent"))
        return QStringLiteral("Envoyé");
    if (status == QLatin1String("failed"))
        return QStringLiteral("Échec");
    return status;
}

ScheduledSections splitScheduled(const QList<ScheduledMessage>& messages)
{
    ScheduledSections sections;
    // Appending keeps the given order. The upcoming list is not sorted here, so it runs from
    // soonest to latest only if the input already did.
    for (const ScheduledMessage& m : messages)
        (m.isPending() ? sections.upcoming : sections.history).append(m);
    // The input is ascending, so the history has to be turned round. The sort is stable and the
    // comparison strict, so messages with the same time keep their given order. Sent at 9:00,
    // pending at 10:00 and failed at 11:00 give 10:00 as upcoming, then 11:00 and 9:00 as history.
    std::stable_sort(sections.history.begin(), sections.history.end(),
                     [](const ScheduledMessage& a, const ScheduledMessage& b) { return a.sendAt > b.sendAt; });
    return sections;
}

} // namespace zerya::models
