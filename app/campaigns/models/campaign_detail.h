#pragma once

// What the "campaignDetail" cloud function says of one campaign: its record,
// and the platform's figures for the template over the campaign's window,
// or why those figures are missing.

#include "campaigns/models/campaign.h"
#include "templates/models/template_analytics.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The template's figures as the platform counts them, over every send of the
// template in the window, this campaign included.
struct CampaignMeta {
    qint64 sent = 0;
    qint64 clicked = 0;
    QList<TemplateDailyPoint> series; // one point a day, in the server's order

    // Throws FormatError when a number holds a text or "series" is not a list.
    static CampaignMeta fromMap(const QVariantMap& map);
};

struct CampaignDetail {
    Campaign campaign;
    std::optional<CampaignMeta> meta; // none: the platform's figures are not available
    QString reason;                    // the server's words on why, shown as they are
    QString reasonCode;                // "insights": template statistics are off for the account

    // The function's result map. Throws FormatError when the campaign or the
    // figures cannot be read.
    static CampaignDetail fromMap(const QVariantMap& result);

    bool insightsOff() const { return reasonCode == QStringLiteral("insights"); }
};

} // namespace zerya::models
