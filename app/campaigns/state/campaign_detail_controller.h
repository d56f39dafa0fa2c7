#pragma once

// The detail of one broadcast: its loads (each started applies its result as
// it ends, a failed reload keeps what was shown) and the switching on of the
// template statistics by an administrator, with the texts computed from it.
// The screen shows the state and says the outcome of a switch-on.

#include "campaigns/data/campaign_repository.h"
#include "campaigns/models/campaign.h"
#include "campaigns/models/campaign_detail.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::state {

class CampaignDetailController : public QObject {
    Q_OBJECT
public:
    // `repository` none: the user has no workspace. `campaign`: shown until the first load replaces it.
    CampaignDetailController(QString campaignId, std::optional<models::Campaign> campaign,
                             std::optional<data::CampaignRepository> repository, QObject* parent = nullptr);

    // 100 × x with one decimal and a point, then " %" ("87.5 %").
    static QString rateText(double value);
    // The reaction emojis, most used first, twelve at most.
    static QList<QPair<QString, qint64>> topEmojis(const QMap<QString, qint64>& emojis);
    // "5 mars 2025 à 14:30" in local time, or "—".
    static QString launchText(const std::optional<QDateTime>& at);
    // The notice for failures counted without their detail.
    static QString uncountedFailuresText(qint64 failed);

    const QString& campaignId() const { return m_campaignId; }
    bool isLoading() const { return m_loading; }
    bool isEnabling() const { return m_enabling; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<models::Campaign>& campaign() const { return m_campaign; }
    const std::optional<models::CampaignDetail>& detail() const { return m_detail; }

    // Asks the server for the detail.
    QCoro::Task<void> load();
    // Switches the template statistics on, then loads again.
    QCoro::Task<void> enableInsights();

signals:
    void changed();
    // A load or a switch-on request ended.
    void settled();
    void insightsEnabled();
    // The server's own words.
    void insightsRefused(const QString& refusal);

private:
    QString m_campaignId;
    std::optional<data::CampaignRepository> m_repository;
    std::optional<models::Campaign> m_campaign;
    std::optional<models::CampaignDetail> m_detail;
    bool m_loading = true;
    bool m_enabling = false;
    std::optional<QString> m_error;
};

} // namespace zerya::state
