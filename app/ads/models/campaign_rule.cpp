/*
 * Reads a campaign rule from its stored map and words it in two halves: what it matches and what
 * it does. The optional fields stay unset when absent, and the two wordings treat unset and blank
 * alike, each with a text of its own when nothing remains.
 */
#include "ads/models/campaign_rule.h"

#include "common/models/record_reading.h"

#include <QStringList>

#include <limits>

namespace zerya::models {

CampaignRule CampaignRule::fromMap(const QString& id, const QVariantMap& data)
{
    CampaignRule r;
    r.id = id;
    r.sourceId = reading::text(data, QStringLiteral("sourceId"));
    r.keyword = reading::text(data, QStringLiteral("keyword"));
    r.agentUid = reading::text(data, QStringLiteral("agentUid"));
    r.agentName = reading::text(data, QStringLiteral("agentName"));
    r.stage = reading::text(data, QStringLiteral("stage"));
    const std::optional<qint64> priority = reading::integer(data, QStringLiteral("priority"));
    // Checked on the 64-bit value before it is narrowed: 3000000000 throws a FormatError instead
    // of turning into another priority. An absent priority passes and becomes 0.
    if (priority && (*priority < std::numeric_limits<int>::min() || *priority > std::numeric_limits<int>::max()))
        throw FormatError(QStringLiteral("priority"), QStringLiteral("un nombre entier"));
    r.priority = static_cast<int>(priority.value_or(0));
    r.enabled = reading::boolean(data, QStringLiteral("enabled")).value_or(true);
    return r;
}

QString CampaignRule::criterion() const
{
    const QString source = sourceId.value_or(QString()).trimmed();
    // The identifier wins when a keyword is set too.
    if (!source.isEmpty())
        return QStringLiteral("Pub #") + source;
    const QString word = keyword.value_or(QString()).trimmed();
    if (!word.isEmpty())
        return QStringLiteral("Mot-clé « ") + word + QStringLiteral(" »");
    return QStringLiteral("Toute publicité");
}

QString CampaignRule::action() const
{
    QStringList parts;
    const QString agent = agentName.value_or(QString());
    // Trimming serves the test alone; the name is shown as stored.
    if (!agent.trimmed().isEmpty())
        parts << QStringLiteral("→ ") + agent;
    const QString step = stage.value_or(QString());
    if (!step.trimmed().isEmpty())
        parts << QStringLiteral("📈 ") + step;
    return parts.isEmpty() ? QStringLiteral("(aucune action)") : parts.join(QStringLiteral("   "));
}

} // namespace zerya::models
