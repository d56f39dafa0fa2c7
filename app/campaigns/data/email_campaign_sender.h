#pragma once

// One batch of an e-mail campaign through the cloud function
// "sendEmailCampaign". The server keeps the position within the audience
// under the campaign id it returns; the next batch passes that id back.

#include "common/cloud/callable_client.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::data {

struct EmailCampaignRequest {
    QString subject; // sent trimmed
    QString body;    // sent trimmed
    bool all = false;
    QStringList stages;
    int batchSize = 300;
    QString city;                   // empty: every branch
    std::optional<int> minDaysOld;
    std::optional<int> maxDaysOld;
    QString fromEmail;              // empty: the server's default sender
    std::optional<QString> campaignId; // set: continue that campaign

    // The call's arguments; tzOffsetMinutes goes only with an age bound.
    QVariantMap toArgs(int tzOffsetMinutes) const;
};

struct EmailCampaignBatch {
    int sent = 0;
    int noEmail = 0;
    int failed = 0;
    int remaining = 0;
    std::optional<QString> id;

    static EmailCampaignBatch fromMap(const QVariantMap& reply);
};

class EmailCampaignSender {
public:
    explicit EmailCampaignSender(CallableClient client = CallableClient());

    // Failures are the client's CallableException, its message for the user.
    QCoro::Task<EmailCampaignBatch> send(EmailCampaignRequest request) const;

private:
    CallableClient m_client;
};

} // namespace zerya::data
