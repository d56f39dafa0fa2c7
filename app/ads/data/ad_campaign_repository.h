#pragma once

// The ad register of a workspace: one document per ad, keyed by the ad
// identifier, holding a campaign or only the name given to a received ad,
// with the campaign's spends beneath it; and the performance report of the
// ads over a period. Made by each screen that needs it.

#include "ads/models/ad_campaign.h"
#include "ads/models/ad_perf.h"
#include "base/stream.h"
#include "common/cloud/callable_client.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentReference;
class DocumentStore;
}

namespace zerya::data {

struct AdPerformance {
    QList<models::AdPerf> lignes;
    bool partiel = false;
};

// The ads through which contacts really arrived, and the branches one can be
// attached to, as the cloud reports them.
struct AdSources {
    QList<QVariantMap> sources;
    QList<QVariantMap> cities;
};

// What attaching an ad to a branch did, or would do on a trial.
struct AdAttachment {
    int routed = 0;   // contacts attached
    int assigned = 0; // of those, handed to an on-duty agent (not on a trial)
    QString city;     // the chosen branch's name (on a trial)
};

class AdCampaignRepository {
public:
    static constexpr int kSpendsLimit = 200;
    static constexpr int kNameMax = 140; // user-perceived characters

    // Null documents: the process's cloud connection.
    explicit AdCampaignRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                  CallableClient client = CallableClient());

    // Writes the campaign under its trimmed ad identifier, merging (its spends
    // stay), and returns that identifier.
    QCoro::Task<QString> save(models::AdCampaign campaign) const;
    QCoro::Task<std::optional<models::AdCampaign>> bySourceId(QString sourceId) const;
    // Whether the document holds only a name given to a received ad.
    QCoro::Task<bool> estNomSeul(QString sourceId) const;
    // Names, renames or un-names a received ad: an empty name deletes a
    // name-only record and empties a campaign's name.
    QCoro::Task<void> rename(QString sourceId, QString name) const;

    // The 200 latest spends, newest first.
    Stream<QList<models::AdSpend>> watchSpends(QString sourceId) const;
    QCoro::Task<QString> addSpend(QString sourceId, models::AdSpend spend) const;
    QCoro::Task<void> deleteSpend(QString sourceId, QString spendId) const;

    // The arguments of the performance report, as sent.
    static QVariantMap performanceArgs(const QDateTime& du, const QDateTime& au, const QString& tenantId,
                                       bool inclureInvestissement);
    static AdPerformance performanceOf(const QVariantMap& result);
    QCoro::Task<AdPerformance> performance(QDateTime du, QDateTime au, QString tenantId = {},
                                           bool inclureInvestissement = false) const;

    static AdSources sourcesOf(const QVariantMap& result);
    QCoro::Task<AdSources> sources() const;
    // An empty branch detaches; a trial only counts.
    static QVariantMap attachArgs(const QString& sourceId, const QString& cityId, bool dryRun);
    static AdAttachment attachmentOf(const QVariantMap& result);
    QCoro::Task<AdAttachment> attachSource(QString sourceId, QString cityId, bool dryRun = false) const;

private:
    // The register's document of an ad identifier; refuses one that could
    // name another path.
    cloud::DocumentReference campaignDoc(const QString& sourceId) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
