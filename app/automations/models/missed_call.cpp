/*
 * Reads the stored maps of the missed-call reply into plain values, and writes an agent's branch
 * back as a map. Absent keys take defaults, and spaces around the branch texts survive reading:
 * they are dropped in isEmpty(), summary() and toMap().
 */
#include "automations/models/missed_call.h"

#include "common/models/record_reading.h"

#include <QStringList>

namespace zerya::models {

bool AgentBranch::isEmpty() const
{
    return pays.trimmed().isEmpty() && ville.trimmed().isEmpty() && province.trimmed().isEmpty() &&
           idSuc.trimmed().isEmpty();
}

QString AgentBranch::summary() const
{
    // With ville "Lyon", a blank province and pays "France" the place reads "Lyon, France", and
    // idSuc "12" then makes "Lyon, France · succ. 12".
    QStringList place;
    for (const QString& part : {ville, province, pays}) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            place << t;
    }
    QStringList parts;
    if (!place.isEmpty())
        parts << place.join(QStringLiteral(", "));
    const QString id = idSuc.trimmed();
    if (!id.isEmpty())
        parts << QStringLiteral("succ. ") + id;
    return parts.join(QStringLiteral(" · "));
}

AgentBranch AgentBranch::fromMap(const QVariantMap& map)
{
    const auto read = [&map](const char* key) { return reading::text(map, QString::fromLatin1(key)).value_or(QString()); };
    // Values go in by position, so their order must follow the struct's fields: texts swapped here
    // would still compile.
    return AgentBranch{read("pays"), read("ville"), read("province"), read("idSuc")};
}

QVariantMap AgentBranch::toMap() const
{
    return {
        {QStringLiteral("pays"), pays.trimmed()},
        {QStringLiteral("ville"), ville.trimmed()},
        {QStringLiteral("province"), province.trimmed()},
        {QStringLiteral("idSuc"), idSuc.trimmed()},
    };
}

MissedCallSettings MissedCallSettings::fromMap(const QVariantMap& map)
{
    MissedCallSettings settings;
    settings.content = AutoMessageContent::fromMap(map);
    settings.enabled = reading::boolean(map, QStringLiteral("enabled")).value_or(false);
    settings.mode = reading::text(map, QStringLiteral("mode")).value_or(kModeGlobal);
    return settings;
}

MissedCallAgent MissedCallAgent::fromMap(const QVariantMap& map)
{
    MissedCallAgent agent;
    agent.branch = AgentBranch::fromMap(map);
    agent.content = AutoMessageContent::fromMap(map);
    // Without the key an agent's message counts as on, whereas the workspace settings above start
    // off.
    agent.enabled = reading::boolean(map, QStringLiteral("enabled")).value_or(true);
    return agent;
}

} // namespace zerya::models
