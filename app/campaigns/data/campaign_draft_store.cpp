/*
 * Keeps the drafts of a workspace as one JSON object in the device preferences, keyed by campaign
 * id. Each change reads the whole object, alters one entry and writes it all back through
 * readAll() and writeAll(). CampaignDraft converts itself to and from the map form that JSON can
 * hold. Reading is lenient: what cannot be understood counts as absent, so a damaged setting does
 * not stop the composer.
 */
#include "campaigns/data/campaign_draft_store.h"

#include "base/values.h"
#include "platform/prefs/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace zerya::data {

CampaignDraft CampaignDraft::fromMap(const QVariantMap& m)
{
    CampaignDraft d;
    d.campaignId = values::text(m, QStringLiteral("campaignId"));
    // Channel and batch size have defaults for entries without them: "email" and "300". The batch
    // size stays a text, as typed in its field.
    d.channel = values::text(m, QStringLiteral("channel"), QStringLiteral("email"));
    d.all = values::flag(m, QStringLiteral("all"));
    d.stages = values::stringList(m, QStringLiteral("stages"));
    d.city = values::text(m, QStringLiteral("city"));
    d.minDays = values::text(m, QStringLiteral("minDays"));
    d.maxDays = values::text(m, QStringLiteral("maxDays"));
    d.templateName = values::text(m, QStringLiteral("templateName"));
    d.subject = values::text(m, QStringLiteral("subject"));
    d.body = values::text(m, QStringLiteral("body"));
    d.fromEmail = values::text(m, QStringLiteral("fromEmail"));
    d.headerImageUrl = values::text(m, QStringLiteral("headerImageUrl"));
    d.batchSize = values::text(m, QStringLiteral("batchSize"), QStringLiteral("300"));
    d.remaining = int(values::integer(m, QStringLiteral("remaining")));
    d.sentSoFar = int(values::integer(m, QStringLiteral("sentSoFar")));
    // Only a number is taken as a time; otherwise savedAt stays invalid.
    const QVariant at = m.value(QStringLiteral("savedAt"));
    if (values::isNumberType(at.typeId()))
        d.savedAt = QDateTime::fromMSecsSinceEpoch(values::asInteger(at), Qt::UTC);
    return d;
}

QVariantMap CampaignDraft::toMap() const
{
    // JSON has no date type, so the time is stored as milliseconds since 1970 in UTC. An unset
    // time is stored as 0, reads back as the start of 1970 and therefore sorts behind drafts saved
    // later.
    return {
        {QStringLiteral("campaignId"), campaignId},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("all"), all},
        {QStringLiteral("stages"), values::asVariantList(stages)},
        {QStringLiteral("city"), city},
        {QStringLiteral("minDays"), minDays},
        {QStringLiteral("maxDays"), maxDays},
        {QStringLiteral("templateName"), templateName},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("body"), body},
        {QStringLiteral("fromEmail"), fromEmail},
        {QStringLiteral("headerImageUrl"), headerImageUrl},
        {QStringLiteral("batchSize"), batchSize},
        {QStringLiteral("remaining"), remaining},
        {QStringLiteral("sentSoFar"), sentSoFar},
        {QStringLiteral("savedAt"), savedAt.isValid() ? savedAt.toMSecsSinceEpoch() : qint64(0)},
    };
}

CampaignDraftStore::CampaignDraftStore(QString tenantId) : m_tenantId(std::move(tenantId)) {}

QString CampaignDraftStore::key() const
{
    return QStringLiteral("campaignDrafts/") + m_tenantId;
}

QVariantMap CampaignDraftStore::readAll() const
{
    // Without a workspace the key would be the bare prefix, common to all such stores, so nothing
    // is read.
    if (m_tenantId.isEmpty())
        return {};
    // One JSON text per workspace: campaign ids never become settings keys.
    const std::optional<QString> text = prefs::Preferences::instance().text(key());
    if (!text)
        return {};
    // Text that is not a JSON object counts as no drafts, and the next save() then writes an
    // object holding only its own draft.
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

void CampaignDraftStore::writeAll(const QVariantMap& drafts) const
{
    auto& prefs = prefs::Preferences::instance();
    // The setting disappears with the last draft instead of staying behind as "{}".
    if (drafts.isEmpty())
        prefs.remove(key());
    else
        prefs.setValue(key(), QString::fromUtf8(
                                  QJsonDocument(QJsonObject::fromVariantMap(drafts)).toJson(QJsonDocument::Compact)));
    prefs.sync();
}

std::optional<CampaignDraft> CampaignDraftStore::load(const QString& campaignId) const
{
    if (campaignId.isEmpty())
        return std::nullopt;
    const QVariantMap all = readAll();
    const QVariant entry = all.value(campaignId);
    // An entry that is not an object is treated as missing, so contains() is false for it too.
    if (entry.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    CampaignDraft d = CampaignDraft::fromMap(entry.toMap());
    // The key is what load() and remove() look up, so it wins over the id stored inside the entry.
    d.campaignId = campaignId;
    return d;
}

QList<CampaignDraft> CampaignDraftStore::list() const
{
    QList<CampaignDraft> out;
    const QVariantMap all = readAll();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        CampaignDraft d = CampaignDraft::fromMap(it.value().toMap());
        d.campaignId = it.key();
        out << d;
    }
    // The map is walked in order of campaign id, and the stable sort keeps that order between
    // drafts with the same time.
    std::stable_sort(out.begin(), out.end(),
                     [](const CampaignDraft& a, const CampaignDraft& b) { return a.savedAt > b.savedAt; });
    return out;
}

// The draft is stored as given: savedAt must be set by the caller beforehand, as list() sorts by
// it.
void CampaignDraftStore::save(const CampaignDraft& draft) const
{
    if (m_tenantId.isEmpty() || draft.campaignId.isEmpty())
        return;
    QVariantMap all = readAll();
    all.insert(draft.campaignId, draft.toMap());
    writeAll(all);
}

void CampaignDraftStore::remove(const QString& campaignId) const
{
    if (m_tenantId.isEmpty())
        return;
    QVariantMap all = readAll();
    // Removing an unknown id leaves the preferences untouched.
    if (all.remove(campaignId) > 0)
        writeAll(all);
}

} // namespace zerya::data
