/*
 * Converts the agent's configuration between its stored map and a typed record. fromMap() fills
 * each gap with a default, and the helper chosen for a switch decides whether it is on or off when
 * absent. toMap() writes the same nested layout back with those defaults made explicit. The two
 * must change together: a key renamed in one alone would be read as absent, and the setting would
 * silently return to its default.
 */
#include "agent/models/ai_config.h"

#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

// Absent, or a map; anything else throws.
QVariantMap aiConfigMapAt(const QVariantMap& m, const QString& key)
{
    // Giving an empty map for an absent one lets the lookups inside it fall to their own defaults:
    // without "channels", WhatsApp is on while e-mail and Messenger are off.
    return reading::map(m, key).value_or(QVariantMap());
}

// For switches that must be turned on explicitly: an absent key leaves them off.
bool aiConfigTrueOnly(const QVariantMap& m, const QString& key)
{
    return reading::isTrue(m.value(key));
}

// Off only for a stored false.
bool aiConfigFalseOnly(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    // The type test comes first, so a stored 0 or the text "false" does not switch the setting
    // off; an absent key leaves it on.
    return !(v.typeId() == QMetaType::Bool && !v.toBool());
}

// The fallback stands in only when no number can be read. A stored 0 is a number and is kept.
int aiConfigWhole(const QVariantMap& m, const QString& key, int fallback)
{
    const std::optional<qint64> n = reading::truncatedNumber(m, key);
    return n ? int(*n) : fallback;
}

} // namespace

AiConfig AiConfig::fromMap(const std::optional<QVariantMap>& stored)
{
    // With nothing stored, every lookup below runs on an empty map: the agent is off, its WhatsApp
    // channel, single greeting and price policy are on, and the reply delay is 8 seconds.
    const QVariantMap m = stored.value_or(QVariantMap());
    const QVariantMap channels = aiConfigMapAt(m, QStringLiteral("channels"));
    const QVariantMap tools = aiConfigMapAt(m, QStringLiteral("tools"));
    const QVariantMap actions = aiConfigMapAt(m, QStringLiteral("actions"));
    // The domains are nested inside "tools", so they are looked up there and not at the top level.
    const QVariantMap domaines = aiConfigMapAt(tools, QStringLiteral("entrepriseDomaines"));

    AiConfig c;
    c.enabled = aiConfigTrueOnly(m, QStringLiteral("enabled"));
    c.whatsapp = aiConfigFalseOnly(channels, QStringLiteral("whatsapp"));
    c.email = aiConfigTrueOnly(channels, QStringLiteral("email"));
    c.messenger = aiConfigTrueOnly(channels, QStringLiteral("messenger"));
    const QString tone = reading::text(m, QStringLiteral("tone")).value_or(QString()).trimmed();
    // A tone made only of spaces counts as none, hence the trim before the test. The other texts
    // are kept as stored, spaces included.
    c.tone = tone.isEmpty() ? kDefaultTone : tone;
    c.objective = reading::text(m, QStringLiteral("objective")).value_or(QString());
    c.knowledgeText = reading::text(m, QStringLiteral("knowledgeText")).value_or(QString());
    c.greetOnce = aiConfigFalseOnly(m, QStringLiteral("greetOnce"));
    c.emojiLevel = reading::text(m, QStringLiteral("emojiLevel")).value_or(QStringLiteral("low"));
    c.replyLength = reading::text(m, QStringLiteral("replyLength")).value_or(QStringLiteral("normal"));
    c.noPricePolicy = aiConfigFalseOnly(m, QStringLiteral("noPricePolicy"));
    c.catalogLookup = aiConfigTrueOnly(tools, QStringLiteral("catalogLookup"));
    c.webPages = aiConfigTrueOnly(tools, QStringLiteral("webPages"));
    c.entrepriseLookup = aiConfigTrueOnly(tools, QStringLiteral("entrepriseLookup"));
    // A domain whose value is not true is still inserted, as false, so its key is kept when the
    // record is written back.
    for (auto it = domaines.cbegin(); it != domaines.cend(); ++it)
        c.entrepriseDomaines.insert(it.key(), reading::isTrue(it.value()));
    c.entrepriseKnowledge = reading::text(m, QStringLiteral("entrepriseKnowledge")).value_or(QString());
    c.actionSetStage = aiConfigTrueOnly(actions, QStringLiteral("setStage"));
    c.actionSetCity = aiConfigTrueOnly(actions, QStringLiteral("setCity"));
    c.actionSetBusiness = aiConfigTrueOnly(actions, QStringLiteral("setBusiness"));
    c.actionHandover = aiConfigTrueOnly(actions, QStringLiteral("handover"));
    c.actionOrders = aiConfigTrueOnly(actions, QStringLiteral("orders"));
    c.actionSendFile = aiConfigTrueOnly(actions, QStringLiteral("sendFile"));
    // This switch is stored among the actions although its member lacks their prefix; toMap() puts
    // it back in the same place.
    c.notifyTeam = aiConfigTrueOnly(actions, QStringLiteral("notifyTeam"));
    c.missedCallReply = aiConfigTrueOnly(m, QStringLiteral("missedCallReply"));
    c.clientContext = aiConfigTrueOnly(m, QStringLiteral("clientContext"));
    c.clientHistory = aiConfigTrueOnly(m, QStringLiteral("clientHistory"));
    c.followUpAfterHours = aiConfigWhole(m, QStringLiteral("followUpAfterHours"), 0);
    c.followUpCompose = aiConfigTrueOnly(m, QStringLiteral("followUpCompose"));
    c.replyDelaySeconds = aiConfigWhole(m, QStringLiteral("replyDelaySeconds"), 8);
    // Left optional, with no default: no city chosen stays distinct from any identifier.
    c.defaultCityId = reading::text(m, QStringLiteral("defaultCityId"));
    return c;
}

// Switches are written even when false. That matters for those read by aiConfigFalseOnly: if
// whatsapp = false were left out, the next reading would turn the channel on again.
QVariantMap AiConfig::toMap() const
{
    // The domains are copied into a variant map first, so that they can be nested under "tools"
    // like the other values.
    QVariantMap domaines;
    for (auto it = entrepriseDomaines.cbegin(); it != entrepriseDomaines.cend(); ++it)
        domaines.insert(it.key(), it.value());
    QVariantMap m{
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("channels"),
         QVariantMap{{QStringLiteral("whatsapp"), whatsapp},
                     {QStringLiteral("email"), email},
                     {QStringLiteral("messenger"), messenger}}},
        {QStringLiteral("tone"), tone},
        {QStringLiteral("objective"), objective},
        {QStringLiteral("knowledgeText"), knowledgeText},
        {QStringLiteral("greetOnce"), greetOnce},
        {QStringLiteral("emojiLevel"), emojiLevel},
        {QStringLiteral("replyLength"), replyLength},
        {QStringLiteral("noPricePolicy"), noPricePolicy},
        {QStringLiteral("tools"),
         QVariantMap{{QStringLiteral("catalogLookup"), catalogLookup},
                     {QStringLiteral("webPages"), webPages},
                     {QStringLiteral("entrepriseLookup"), entrepriseLookup},
                     {QStringLiteral("entrepriseDomaines"), domaines}}},
        {QStringLiteral("entrepriseKnowledge"), entrepriseKnowledge},
        {QStringLiteral("actions"),
         QVariantMap{{QStringLiteral("setStage"), actionSetStage},
                     {QStringLiteral("setCity"), actionSetCity},
                     {QStringLiteral("setBusiness"), actionSetBusiness},
                     {QStringLiteral("handover"), actionHandover},
                     {QStringLiteral("orders"), actionOrders},
                     {QStringLiteral("sendFile"), actionSendFile},
                     {QStringLiteral("notifyTeam"), notifyTeam}}},
        {QStringLiteral("missedCallReply"), missedCallReply},
        {QStringLiteral("clientContext"), clientContext},
        {QStringLiteral("clientHistory"), clientHistory},
        {QStringLiteral("followUpAfterHours"), followUpAfterHours},
        {QStringLiteral("followUpCompose"), followUpCompose},
        {QStringLiteral("replyDelaySeconds"), replyDelaySeconds},
    };
    // An empty identifier is treated as no city and its key is left out. A record holding an empty
    // text therefore comes back from a round trip with none.
    if (defaultCityId && !defaultCityId->isEmpty())
        m.insert(QStringLiteral("defaultCityId"), *defaultCityId);
    return m;
}

} // namespace zerya::models
