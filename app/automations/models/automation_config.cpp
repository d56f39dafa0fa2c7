/*
 * Translates the welcome and away messages, the opening hours and the keyword rules from stored
 * maps into typed values, and the first three back again. Reading is lenient about flags, minutes
 * and days: a value of the wrong type is replaced by a default or skipped. Message contents are
 * read by AutoMessageContent from the same flat map that also holds the flag and the fallback
 * agent. Writing rebuilds the three parts in full under one "automation" key.
 */
#include "automations/models/automation_config.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

const QString kWelcome = QStringLiteral("welcome");
const QString kAway = QStringLiteral("awayMessage");
const QString kHours = QStringLiteral("businessHours");
const QString kEnabled = QStringLiteral("enabled");
const QString kFallbackAgent = QStringLiteral("fallbackAgent");

// An absent or non-map part becomes an empty map, so the readers below need no separate case for
// it and simply find no keys.
QVariantMap automationPart(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap{};
}

// Accepts real booleans alone: a stored 1 or "true" counts as malformed and gives the fallback.
bool storedFlag(const QVariantMap& map, const QString& key, bool fallback)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

// Goes through double so that whole and fractional numbers are read alike; 480.9 gives 480.
int minutesOf(const QVariantMap& map, const QString& key, int fallback)
{
    const QVariant value = map.value(key);
    if (!values::isNumberType(value.typeId()))
        return fallback;
    return static_cast<int>(values::truncatedToInt64(value.toDouble()));
}

// The flag and the agent are added after the content's keys, in the same map, which is the flat
// layout fromMap() reads back.
QVariantMap messageMap(const AutoMessageContent& content, bool enabled, const QString& fallbackAgent)
{
    QVariantMap map = content.toMap();
    map.insert(kEnabled, enabled);
    map.insert(kFallbackAgent, fallbackAgent.trimmed());
    return map;
}

} // namespace

AutomationConfig AutomationConfig::fromMap(const QVariantMap& automation)
{
    const QVariantMap welcome = automationPart(automation, kWelcome);
    const QVariantMap away = automationPart(automation, kAway);
    const QVariantMap hours = automationPart(automation, kHours);

    AutomationConfig c;
    // Without a stored flag a message stays off, so an unconfigured workspace sends nothing by
    // itself; a keyword rule defaults to on instead.
    c.welcomeEnabled = storedFlag(welcome, kEnabled, false);
    c.welcome = AutoMessageContent::fromMap(welcome);
    c.welcomeFallbackAgent = values::text(welcome, kFallbackAgent);
    c.awayEnabled = storedFlag(away, kEnabled, false);
    c.away = AutoMessageContent::fromMap(away);
    c.awayFallbackAgent = values::text(away, kFallbackAgent);
    c.hoursEnabled = storedFlag(hours, kEnabled, false);
    // The fallbacks repeat the member defaults and must change with them: 480 / 60 is 08:00 and
    // 1080 / 60 is 18:00.
    c.startMinutes = minutesOf(hours, QStringLiteral("startMinutes"), 480);
    c.endMinutes = minutesOf(hours, QStringLiteral("endMinutes"), 1080);
    const QVariant days = hours.value(QStringLiteral("days"));
    if (days.typeId() == QMetaType::QVariantList || days.typeId() == QMetaType::QStringList) {
        for (const QVariant& day : days.toList()) {
            // Entries that are not numbers are skipped one by one. If none remain the list is
            // empty, which means every day.
            if (values::isNumberType(day.typeId()))
                c.days.append(static_cast<int>(values::truncatedToInt64(day.toDouble())));
        }
    }
    return c;
}

QVariantMap AutomationConfig::toMap() const
{
    QVariantList dayList;
    // Copied into a QVariantList because fromMap() tests for that type; a QList<int> stored as
    // such would be read back as no days.
    for (int day : days)
        dayList.append(day);
    const QVariantMap hours{{kEnabled, hoursEnabled},
                            {QStringLiteral("startMinutes"), startMinutes},
                            {QStringLiteral("endMinutes"), endMinutes},
                            {QStringLiteral("days"), dayList}};
    const QVariantMap automation{{kWelcome, messageMap(welcome, welcomeEnabled, welcomeFallbackAgent)},
                                 {kAway, messageMap(away, awayEnabled, awayFallbackAgent)},
                                 {kHours, hours}};
    return QVariantMap{{QStringLiteral("automation"), automation}};
}

KeywordRule KeywordRule::fromMap(const QString& id, const QVariantMap& map)
{
    // Works on a copy so the old key can stand in for the new one: an empty "text" with
    // "replyText" = "Merci" is read as "Merci". When "text" is filled, "replyText" is ignored.
    QVariantMap contentMap = map;
    const QString replyText = values::text(map, QStringLiteral("replyText"));
    if (values::text(map, QStringLiteral("text")).isEmpty() && !replyText.isEmpty())
        contentMap.insert(QStringLiteral("text"), replyText);

    KeywordRule rule;
    rule.id = id;
    for (const QVariant& keyword : values::list(map, QStringLiteral("keywords")))
        rule.keywords.append(keyword.toString());
    rule.matchType = values::text(map, QStringLiteral("matchType"), kContains);
    rule.content = AutoMessageContent::fromMap(contentMap);
    rule.applyStage = values::text(map, QStringLiteral("applyStage"));
    rule.fallbackAgent = values::text(map, kFallbackAgent);
    // A rule without a stored flag is active.
    rule.enabled = storedFlag(map, kEnabled, true);
    return rule;
}

} // namespace zerya::models
