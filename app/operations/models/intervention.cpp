/*
 * Converts interventions and their notice settings from stored maps, and interventions back to
 * them, and gives the French labels shown for one. Reading fills gaps with defaults, so a partial
 * record still yields a usable value; the identifier comes from the caller and is not written back
 * by toMap().
 */
#include "operations/models/intervention.h"

#include "base/clock.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

QString interventionText(const QVariantMap& data, const char* key, const QString& fallback = {})
{
    return reading::text(data, QString::fromLatin1(key)).value_or(fallback);
}

} // namespace

Intervention Intervention::fromMap(const QString& id, const QVariantMap& data)
{
    Intervention out;
    out.id = id;
    out.conversationId = interventionText(data, "conversationId");
    out.clientName = interventionText(data, "clientName");
    out.phone = interventionText(data, "phone");
    out.mode = interventionText(data, "mode", QString::fromLatin1(kSurPlace));
    out.description = interventionText(data, "description");
    out.byUid = interventionText(data, "byUid");
    out.byName = interventionText(data, "byName");
    const std::optional<QDateTime> at = reading::cloudTimestamp(data.value(QStringLiteral("at")));
    // Writing such a record back with toMap() stores this moment as its `at`, which the record did
    // not have before.
    out.at = at ? *at : zerya::now().toLocalTime();
    return out;
}

QVariantMap Intervention::toMap() const
{
    return {
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("clientName"), clientName},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("mode"), mode},
        {QStringLiteral("description"), description.trimmed()},
        {QStringLiteral("byUid"), byUid},
        {QStringLiteral("byName"), byName},
        {QStringLiteral("at"), at.toUTC()},
    };
}

QString Intervention::modeLabel() const
{
    return isRemote() ? QStringLiteral("À distance") : QStringLiteral("Sur place");
}

QString Intervention::clientLabel() const
{
    // An empty name and an empty phone leave a lone "+"; a name made of spaces is shown as it is.
    return clientName.isEmpty() ? QStringLiteral("+") + phone : clientName;
}

InterventionSettings InterventionSettings::fromMap(const QVariantMap& data)
{
    InterventionSettings out;
    const QVariant notify = data.value(QStringLiteral("notifyClient"));
    // The type is tested first, so a stored 0 or "false" text leaves the notice on.
    out.notify = !(notify.typeId() == QMetaType::Bool && !notify.toBool());
    out.templateLang = interventionText(data, "templateLang");
    out.templateName = interventionText(data, "templateName");
    return out;
}

} // namespace zerya::models
