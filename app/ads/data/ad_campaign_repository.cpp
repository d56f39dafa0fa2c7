/*
 * Keeps one register document per ad and turns three cloud calls into typed results. Register
 * methods trim the ad identifier and reach its document through campaignDoc. The nameOnly flag
 * ties three of them together: rename sets it when it creates a document, save clears it, and
 * rename reads it back to choose between deleting the document and blanking its name. The static
 * builders and readers do no input or output, so the call coroutines only send arguments, await
 * the answer and convert it.
 */
#include "ads/data/ad_campaign_repository.h"

#include "ads/data/ad_paths.h"
#include "base/errors.h"
#include "base/text.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

const QString kAdRepoName = QStringLiteral("name");
const QString kAdRepoSourceId = QStringLiteral("sourceId");
const QString kAdRepoNameOnly = QStringLiteral("nameOnly");

// Built outside the coroutine: GCC 12 cannot hold a braced list in one.
QVariantMap adRepoField(const QString& key, const QVariant& value)
{
    return QVariantMap{{key, value}};
}

// Keeps the snapshot's order, so the order asked for by the query in watchSpends reaches the
// listener unchanged.
QList<models::AdSpend> adSpendsOfSnapshot(const cloud::QuerySnapshot& snap)
{
    QList<models::AdSpend> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::AdSpend::fromMap(doc.id, doc.data);
    return out;
}

} // namespace

// The process-wide connection is looked up only when no store is given; a supplied store is moved
// in and cloudServices() is not called.
AdCampaignRepository::AdCampaignRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                           CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

cloud::DocumentReference AdCampaignRepository::campaignDoc(const QString& sourceId) const
{
    // The identifier comes from the ad platform: it names one document only.
    if (sourceId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Identifiant d'annonce invalide : « / » n'y est pas permis."));
    // An identifier such as "12/spends/7" would otherwise read as the path of a spend beneath ad
    // 12.
    return m_documents->collection(cloudpath::adCampaigns(m_tenantId)).doc(sourceId);
}

QCoro::Task<QString> AdCampaignRepository::save(models::AdCampaign campaign) const
{
    const QString id = campaign.sourceId.trimmed();
    // The trimmed identifier is the document's key, so one made only of spaces is refused before
    // anything is written.
    if (id.isEmpty())
        throw UserFacingError(
            QStringLiteral("Une campagne sans identifiant d'annonce ne peut être reliée à aucun contact ni à aucune vente."));
    const cloud::DocumentReference ref = campaignDoc(id);
    QVariantMap data = campaign.toMap();
    // Written explicitly because the merge would keep a true left by an earlier rename, and a
    // later rename to an empty name would then delete the whole campaign.
    data.insert(kAdRepoNameOnly, false);
    co_await ref.set(data, true);
    co_return id;
}

QCoro::Task<std::optional<models::AdCampaign>> AdCampaignRepository::bySourceId(QString sourceId) const
{
    const QString id = sourceId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    const cloud::DocumentSnapshot snap = co_await campaignDoc(id).get();
    if (!snap.exists)
        co_return std::nullopt;
    // A name-only document is returned as a campaign too; estNomSeul tells the two apart.
    co_return models::AdCampaign::fromMap(snap.data);
}

QCoro::Task<bool> AdCampaignRepository::estNomSeul(QString sourceId) const
{
    const QString id = sourceId.trimmed();
    if (id.isEmpty())
        co_return false;
    const cloud::DocumentSnapshot snap = co_await campaignDoc(id).get();
    // False covers both a full campaign and an absent document, so it does not prove that a
    // campaign exists.
    co_return snap.exists && models::reading::isTrue(snap.data.value(kAdRepoNameOnly));
}

QCoro::Task<void> AdCampaignRepository::rename(QString sourceId, QString name) const
{
    const QString id = sourceId.trimmed();
    if (id.isEmpty())
        co_return;
    const QString trimmed = name.trimmed();
    const cloud::DocumentReference ref = campaignDoc(id);
    // One read settles both questions below: whether the document exists, and whether it holds
    // more than a name.
    const cloud::DocumentSnapshot snap = co_await ref.get();
    const bool nameOnly = snap.exists && models::reading::isTrue(snap.data.value(kAdRepoNameOnly));
    if (!trimmed.isEmpty()) {
        // The cut counts user-perceived characters: a name of 150 keeps its first 140, and a
        // letter with a combining accent counts once and is not split.
        QVariantMap data = adRepoField(kAdRepoName, firstGraphemes(trimmed, kNameMax));
        data.insert(kAdRepoSourceId, id);
        // Set only on creation. On an existing campaign it would make a later empty name delete
        // the record; an existing name-only document keeps its flag through the merge.
        if (!snap.exists)
            data.insert(kAdRepoNameOnly, true);
        co_await ref.set(data, true);
    } else if (!snap.exists) {
        // There is no name to take away, and a write here would create a document with an empty
        // name.
        co_return;
    } else if (nameOnly) {
        co_await ref.remove();
    } else {
        // The document holds a campaign, so only its name is blanked; the merge leaves the other
        // fields as they were.
        co_await ref.set(adRepoField(kAdRepoName, QString()), true);
    }
}

Stream<QList<models::AdSpend>> AdCampaignRepository::watchSpends(QString sourceId) const
{
    // The descending sort comes with the limit, so the 200 kept are the latest; an ascending one
    // would keep the oldest. This method is not a coroutine: an identifier refused by campaignDoc
    // throws straight to the caller, not through the stream.
    const cloud::Query newest = campaignDoc(sourceId.trimmed())
                                    .collection(QStringLiteral("spends"))
                                    .orderBy(QStringLiteral("at"), true)
                                    .limit(kSpendsLimit);
    return services::SafeQuerySnapshots::safeSnapshots(newest).map(&adSpendsOfSnapshot);
}

QCoro::Task<QString> AdCampaignRepository::addSpend(QString sourceId, models::AdSpend spend) const
{
    const cloud::DocumentReference ref =
        co_await campaignDoc(sourceId.trimmed()).collection(QStringLiteral("spends")).add(spend.toMap());
    co_return ref.id();
}

QCoro::Task<void> AdCampaignRepository::deleteSpend(QString sourceId, QString spendId) const
{
    // The same path rule as for ad identifiers, applied to the last segment; the spend identifier
    // is compared as given, without trimming.
    if (spendId.isEmpty() || spendId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Identifiant de dépense invalide."));
    co_await campaignDoc(sourceId.trimmed()).collection(QStringLiteral("spends")).doc(spendId).remove();
}

QVariantMap AdCampaignRepository::performanceArgs(const QDateTime& du, const QDateTime& au, const QString& tenantId,
                                                  bool inclureInvestissement)
{
    // Local date-times, without a zone: the period as the user chose it.
    const auto local = [](const QDateTime& at) {
        // The text follows the machine's zone: 22:30 UTC on a machine at UTC+2 is sent as
        // 00:30:00.000 of the next day.
        return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    };
    QVariantMap args{{QStringLiteral("du"), local(du)}, {QStringLiteral("au"), local(au)}};
    if (inclureInvestissement)
        args.insert(QStringLiteral("inclureInvestissement"), true);
    // This is the argument, not m_tenantId: when it is empty no tenant key is sent, even though
    // the repository belongs to a workspace.
    if (!tenantId.isEmpty())
        args.insert(QStringLiteral("tenantId"), tenantId);
    return args;
}

AdPerformance AdCampaignRepository::performanceOf(const QVariantMap& result)
{
    AdPerformance out;
    // A missing "lignes", or one that is not a list, converts to an empty list, so the report
    // comes out without lines instead of failing.
    for (const QVariant& line : result.value(QStringLiteral("lignes")).toList())
        out.lignes << models::AdPerf::fromMap(line.toMap());
    out.partiel = models::reading::isTrue(result.value(QStringLiteral("partiel")));
    return out;
}

QCoro::Task<AdPerformance> AdCampaignRepository::performance(QDateTime du, QDateTime au, QString tenantId,
                                                             bool inclureInvestissement) const
{
    const QVariantMap result = co_await m_client.call(QStringLiteral("adPerformance"),
                                                      performanceArgs(du, au, tenantId, inclureInvestissement));
    co_return performanceOf(result);
}

AdSources AdCampaignRepository::sourcesOf(const QVariantMap& result)
{
    AdSources out;
    for (const QVariant& source : result.value(QStringLiteral("sources")).toList())
        out.sources << source.toMap();
    for (const QVariant& city : result.value(QStringLiteral("cities")).toList())
        out.cities << city.toMap();
    return out;
}

QCoro::Task<AdSources> AdCampaignRepository::sources() const
{
    const QVariantMap none;
    const QVariantMap result = co_await m_client.call(QStringLiteral("adSources"), none);
    co_return sourcesOf(result);
}

QVariantMap AdCampaignRepository::attachArgs(const QString& sourceId, const QString& cityId, bool dryRun)
{
    // cityId is sent even when empty, since the empty value is what asks for a detachment; dryRun
    // is present only for a trial.
    QVariantMap args{{QStringLiteral("sourceId"), sourceId}, {QStringLiteral("cityId"), cityId}};
    if (dryRun)
        args.insert(QStringLiteral("dryRun"), true);
    return args;
}

AdAttachment AdCampaignRepository::attachmentOf(const QVariantMap& result)
{
    AdAttachment out;
    // Counts are read as doubles and truncated: 3.0 gives 3, and a missing or non-numeric value
    // gives 0.
    out.routed = static_cast<int>(result.value(QStringLiteral("routed")).toDouble());
    out.assigned = static_cast<int>(result.value(QStringLiteral("assigned")).toDouble());
    out.city = result.value(QStringLiteral("city")).toString();
    return out;
}

QCoro::Task<AdAttachment> AdCampaignRepository::attachSource(QString sourceId, QString cityId, bool dryRun) const
{
    const QVariantMap args = attachArgs(sourceId, cityId, dryRun);
    // A trial and a real attachment make the same call and share the same reader; only the dryRun
    // argument separates them.
    const QVariantMap result = co_await m_client.call(QStringLiteral("attachAdSource"), args);
    co_return attachmentOf(result);
}

} // namespace zerya::data
