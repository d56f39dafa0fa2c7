#pragma once

// The campaigns of one workspace: the live list of the latest records,
// "tenants/{tenantId}/campaigns", which only the sending functions write,
// and the two cloud functions behind a campaign's detail page.

#include "base/errors.h"
#include "base/stream.h"
#include "campaigns/models/campaign.h"
#include "campaigns/models/campaign_detail.h"
#include "common/cloud/callable_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// A French sentence for the user: the server's own message, or the
// repository's when the reply could not be read.
class CampaignException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class CampaignRepository {
public:
    static constexpr int kRecentLimit = 50;

    // Null documents: the process's cloud connection, read at each use.
    explicit CampaignRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // The 50 latest campaigns by launch time, newest first, again on each
    // change. A record that cannot be read arrives as an error of the stream.
    Stream<QList<models::Campaign>> watchRecent() const;

    // "campaignDetail" for this campaign. A refusal carries the server's
    // message; anything else, an unreadable reply included, "Détail de
    // campagne illisible. Réessayez.".
    QCoro::Task<models::CampaignDetail> detail(QString campaignId) const;
    // "enableTemplateInsights"; a refusal becomes a CampaignException with
    // the server's message, any other failure passes through.
    QCoro::Task<void> enableInsights() const;

    static QVariantMap detailArgs(const QString& campaignId);

private:
    cloud::DocumentStore& documents() const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
