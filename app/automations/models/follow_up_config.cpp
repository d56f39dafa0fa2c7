/*
 * Loads the follow-up settings from a stored map, applies partial edits to them and turns them
 * back into a complete map. Numbers, flags and step lists of an unexpected type fall back to
 * defaults rather than failing the load, while message contents follow the rules of
 * AutoMessageContent. The ordinary and the advertisement sequence share the same step helpers, so
 * both are stored in the same shape. Edits go through copyWith(), which leaves the original
 * unchanged and gives a new value ready for toMap().
 */
#include "automations/models/follow_up_config.h"

#include "base/values.h"

#include <algorithm>
#include <limits>

namespace zerya::models {

namespace {

const QString kDefaultLang = QStringLiteral("fr");

// Any number, truncated; anything else (or nothing) gives the default.
int storedInteger(const QVariantMap& map, const QString& key, int fallback)
{
    const QVariant v = map.value(key);
    if (!values::isNumberType(v.typeId()))
        return fallback;
    const qint64 i = values::asInteger(v, fallback);
    // Narrowing a 64-bit value directly could change its sign; clamping makes 3000000000 the
    // largest int instead.
    return int(std::clamp<qint64>(i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A missing flag, a 1 or the text "true" all read as false, so sequences run just when a real
// boolean says so.
bool storedTrue(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// Keeps the stored order, which is the order of the sequence. An item that is not a map is dropped
// and the next ones move up; a value that is not a list gives no steps.
QList<FollowUpStep> storedSteps(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QVariantList)
        return {};
    QList<FollowUpStep> out;
    for (const QVariant& item : v.toList()) {
        if (item.typeId() == QMetaType::QVariantMap)
            out << FollowUpStep::fromMap(item.toMap());
    }
    return out;
}

QVariantList stepMaps(const QList<FollowUpStep>& steps)
{
    QVariantList out;
    out.reserve(steps.size());
    for (const FollowUpStep& step : steps)
        out << step.toMap();
    return out;
}

} // namespace

QString FollowUpStep::delayLabel() const
{
    // 48 gives "J+2" and 36 gives "36 h". Zero is divisible too and shows as "J+0".
    if (delayHours % 24 == 0)
        return QStringLiteral("J+") + QString::number(delayHours / 24);
    return QString::number(delayHours) + QStringLiteral(" h");
}

bool FollowUpStep::hasTemplate() const
{
    // A name made of spaces counts as none, in line with toMap(), which would store it as empty.
    return !templateName.trimmed().isEmpty();
}

bool FollowUpStep::isUsable() const
{
    // One of the two is enough: the content serves the open window, the template the closed one.
    return content.isValid() || hasTemplate();
}

FollowUpStep FollowUpStep::fromMap(const QVariantMap& map)
{
    FollowUpStep step;
    // The content is read from the whole step map because its keys sit beside the step's own.
    step.content = AutoMessageContent::fromMap(map);
    step.delayHours = storedInteger(map, QStringLiteral("delayHours"), 24);
    step.templateName = values::text(map, QStringLiteral("templateName"));
    step.templateLang = values::text(map, QStringLiteral("templateLang"), kDefaultLang);
    step.stageOnSend = values::text(map, QStringLiteral("stageOnSend"));
    step.stageOnReply = values::text(map, QStringLiteral("stageOnReply"));
    return step;
}

QVariantMap FollowUpStep::toMap() const
{
    // Starts from the content's keys, then adds the step's. A step key with the same name as a
    // content key would overwrite it, so names must stay distinct.
    QVariantMap map = content.toMap();
    const QString lang = templateLang.trimmed();
    map.insert(QStringLiteral("delayHours"), delayHours);
    map.insert(QStringLiteral("templateName"), templateName.trimmed());
    // A blank language is replaced by the default, so a step is not stored without one.
    map.insert(QStringLiteral("templateLang"), lang.isEmpty() ? kDefaultLang : lang);
    map.insert(QStringLiteral("stageOnSend"), stageOnSend.trimmed());
    map.insert(QStringLiteral("stageOnReply"), stageOnReply.trimmed());
    return map;
}

FollowUpConfig FollowUpConfig::copyWith(const Changes& c) const
{
    // An optional that holds an empty value still counts as a change: an empty stepsPub clears the
    // list, whereas an unset one keeps it. A new setting needs its own line here, or edits to it
    // are silently lost.
    FollowUpConfig out = *this;
    out.enabled = c.enabled.value_or(enabled);
    out.steps = c.steps.value_or(steps);
    out.autoStart = c.autoStart.value_or(autoStart);
    out.stageOnNewContact = c.stageOnNewContact.value_or(stageOnNewContact);
    out.stageOnFirstReply = c.stageOnFirstReply.value_or(stageOnFirstReply);
    out.fastReplyHours = c.fastReplyHours.value_or(fastReplyHours);
    out.stageOnFastReply = c.stageOnFastReply.value_or(stageOnFastReply);
    out.maxPerDay = c.maxPerDay.value_or(maxPerDay);
    out.secondAfterHours = c.secondAfterHours.value_or(secondAfterHours);
    out.stopAfterDays = c.stopAfterDays.value_or(stopAfterDays);
    out.stepsPub = c.stepsPub.value_or(stepsPub);
    out.stopAfterDaysPub = c.stopAfterDaysPub.value_or(stopAfterDaysPub);
    return out;
}

FollowUpConfig FollowUpConfig::fromMap(const QVariantMap& map)
{
    FollowUpConfig config;
    // The member defaults then apply as they stand. The fallbacks below repeat them for maps that
    // lack single keys, so the two sets must stay equal.
    if (map.isEmpty())
        return config;
    config.enabled = storedTrue(map, QStringLiteral("enabled"));
    config.steps = storedSteps(map, QStringLiteral("steps"));
    config.autoStart = storedTrue(map, QStringLiteral("autoStart"));
    config.stageOnNewContact = values::text(map, QStringLiteral("stageOnNewContact"));
    config.stageOnFirstReply = values::text(map, QStringLiteral("stageOnFirstReply"));
    config.fastReplyHours = storedInteger(map, QStringLiteral("fastReplyHours"), 0);
    config.stageOnFastReply = values::text(map, QStringLiteral("stageOnFastReply"));
    // The editor's ranges are not applied on loading: a stored 9 stays 9, even though kMaxPerDay
    // is 5.
    config.maxPerDay = storedInteger(map, QStringLiteral("maxPerDay"), 2);
    config.secondAfterHours = storedInteger(map, QStringLiteral("secondAfterHours"), 4);
    config.stopAfterDays = storedInteger(map, QStringLiteral("stopAfterDays"), 7);
    config.stepsPub = storedSteps(map, QStringLiteral("stepsPub"));
    // Zero is meaningful here: it makes advertisement contacts use stopAfterDays.
    config.stopAfterDaysPub = storedInteger(map, QStringLiteral("stopAfterDaysPub"), 0);
    return config;
}

QVariantMap FollowUpConfig::toMap() const
{
    // Writes defaults and empty texts too, so a stage that was cleared overwrites the old one when
    // the map is merged.
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("steps"), stepMaps(steps)},
        {QStringLiteral("autoStart"), autoStart},
        {QStringLiteral("stageOnNewContact"), stageOnNewContact.trimmed()},
        {QStringLiteral("stageOnFirstReply"), stageOnFirstReply.trimmed()},
        {QStringLiteral("fastReplyHours"), fastReplyHours},
        {QStringLiteral("stageOnFastReply"), stageOnFastReply.trimmed()},
        {QStringLiteral("maxPerDay"), maxPerDay},
        {QStringLiteral("secondAfterHours"), secondAfterHours},
        {QStringLiteral("stopAfterDays"), stopAfterDays},
        {QStringLiteral("stepsPub"), stepMaps(stepsPub)},
        {QStringLiteral("stopAfterDaysPub"), stopAfterDaysPub},
    };
}

} // namespace zerya::models
