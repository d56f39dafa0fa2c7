/*
 * Converts a welcome rule between its stored document and AdWelcome, and words its scope and
 * hours. The message content shares the document's top level with the rule's own keys, so fromMap
 * hands it the whole map and toMap starts from the content's map. Reading fills gaps with
 * defaults, while writing puts every rule key, an absent text becoming an empty string. The labels
 * treat absent and blank texts alike, through adWelcomeTrimmed.
 */
#include "ads/models/ad_welcome.h"

#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

QString adWelcomeTrimmed(const std::optional<QString>& value)
{
    return value.value_or(QString()).trimmed();
}

int adWelcomeMinutes(const QVariantMap& hours, const QString& key, int fallback)
{
    // The fallback applies to an absent key, so a stored 0 stays 0 and means midnight.
    return int(reading::truncatedNumber(hours, key).value_or(fallback));
}

} // namespace

AdWelcome AdWelcome::fromMap(const QString& id, const QVariantMap& data)
{
    AdWelcome w;
    w.id = id;
    // A document without a scope becomes a rule for every ad lead.
    w.scope = reading::text(data, QStringLiteral("scope")).value_or(kGlobal);
    w.matchSourceId = reading::text(data, QStringLiteral("matchSourceId"));
    w.matchKeyword = reading::text(data, QStringLiteral("matchKeyword"));
    w.agentUid = reading::text(data, QStringLiteral("agentUid"));
    w.agentName = reading::text(data, QStringLiteral("agentName"));
    w.fallbackAgent = reading::text(data, QStringLiteral("fallbackAgent")).value_or(QString());
    // Without "hours" the three reads below work on an empty map: the window is off, with 480 and
    // 1080 minutes ready for when it is switched on.
    const QVariantMap hours = reading::map(data, QStringLiteral("hours")).value_or(QVariantMap());
    w.hoursEnabled = reading::boolean(hours, QStringLiteral("enabled")).value_or(false);
    w.startMinutes = adWelcomeMinutes(hours, QStringLiteral("startMinutes"), kDefaultStart);
    w.endMinutes = adWelcomeMinutes(hours, QStringLiteral("endMinutes"), kDefaultEnd);
    w.content = AutoMessageContent::fromMap(data);
    w.priority = int(reading::truncatedNumber(data, QStringLiteral("priority")).value_or(0));
    // A missing flag means active here, whereas the hours window is off unless stored otherwise.
    w.enabled = reading::boolean(data, QStringLiteral("enabled")).value_or(true);
    return w;
}

QVariantMap AdWelcome::toMap() const
{
    // The content goes in first because insert replaces an existing value: on a shared key the
    // rule's own value wins.
    QVariantMap m = content.toMap();
    m.insert(QStringLiteral("scope"), scope);
    m.insert(QStringLiteral("matchSourceId"), adWelcomeTrimmed(matchSourceId));
    m.insert(QStringLiteral("matchKeyword"), adWelcomeTrimmed(matchKeyword));
    // Another scope drops the agent it may still hold from an earlier choice.
    m.insert(QStringLiteral("agentUid"), isAgent() ? agentUid.value_or(QString()) : QString());
    m.insert(QStringLiteral("agentName"), isAgent() ? agentName.value_or(QString()) : QString());
    m.insert(QStringLiteral("fallbackAgent"), fallbackAgent.trimmed());
    // The times are written even while the window is off, so switching it off does not lose them.
    m.insert(QStringLiteral("hours"), QVariantMap{{QStringLiteral("enabled"), hoursEnabled},
                                                  {QStringLiteral("startMinutes"), startMinutes},
                                                  {QStringLiteral("endMinutes"), endMinutes}});
    m.insert(QStringLiteral("priority"), priority);
    m.insert(QStringLiteral("enabled"), enabled);
    return m;
}

QString AdWelcome::scopeLabel() const
{
    if (isGlobal())
        return QStringLiteral("Tous les leads pub");
    if (isAgent()) {
        const QString name = adWelcomeTrimmed(agentName);
        return name.isEmpty() ? QStringLiteral("Un agent") : QStringLiteral("Agent : ") + name;
    }
    // Any scope other than global and agent ends up here, an unknown one included. The identifier
    // comes before the keyword, so a rule holding both shows just the identifier.
    if (const QString source = adWelcomeTrimmed(matchSourceId); !source.isEmpty())
        return QStringLiteral("Pub #") + source;
    if (const QString keyword = adWelcomeTrimmed(matchKeyword); !keyword.isEmpty())
        return QStringLiteral("Pub « ") + keyword + QStringLiteral(" »");
    return QStringLiteral("Toute pub (campagne)");
}

QString AdWelcome::hoursLabel() const
{
    if (!hoursEnabled)
        return {};
    // The bounds are shown as they stand, without ordering: 1320 and 360 give "22:00 → 06:00", a
    // window over midnight.
    return heureMinutes(startMinutes) + QStringLiteral(" → ") + heureMinutes(endMinutes);
}

QString heureMinutes(int minutes)
{
    // Both parts are padded to two digits, so 485 gives "08:05". Hours do not wrap at a day: 1440
    // gives "24:00".
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace zerya::models
