#pragma once

// Sending one campaign batch after batch, by e-mail or through a WhatsApp
// template. The server keeps the position under the campaign id it returns;
// this keeps the id, the number remaining and the number sent so far, and
// writes the campaign's choices to this computer after each batch that
// leaves recipients, so that it can be resumed; the last batch removes them.
// A failed batch keeps the campaign as it was: the same batch can go again.
// Destroyed while a batch is out, it drops the answer and writes nothing.

#include "campaigns/data/campaign_draft_store.h"
#include "campaigns/data/email_campaign_sender.h"
#include "templates/data/template_repository.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

class CampaignSending : public QObject {
    Q_OBJECT
public:
    using SendEmail = std::function<QCoro::Task<data::EmailCampaignBatch>(data::EmailCampaignRequest)>;
    using Broadcast = std::function<QCoro::Task<data::BroadcastBatch>(
        QString createdByName, QString renderedBody, QString templateLang, QString templateName,
        data::BroadcastOptions options)>;

    // A WhatsApp batch: the template and its options.
    struct TemplateBatch {
        QString createdBy;
        QString body;
        QString language;
        QString name;
        data::BroadcastOptions options;
    };

    // One press. The campaign id is set here, in the request as in the
    // draft; the draft holds the choices to keep should recipients remain.
    struct Batch {
        std::optional<data::EmailCampaignRequest> email; // none: the template batch
        TemplateBatch whatsapp;
        data::CampaignDraft draft;
    };

    enum class Fin { terminee, enCours, echec };
    struct Issue {
        Fin fin = Fin::echec;
        int total = 0;   // sent since the campaign began, this batch included
        int noEmail = 0; // e-mail: contacts without an address
        int failed = 0;  // e-mail: messages that failed
        std::exception_ptr echec;
    };

    CampaignSending(QString tenantId, SendEmail sendEmail, Broadcast broadcast, QObject* parent = nullptr);

    bool sending() const { return m_sending; }
    const std::optional<QString>& campaignId() const { return m_campaignId; }
    int remaining() const { return m_remaining; }
    int sentSoFar() const { return m_sentSoFar; }
    // An id and recipients remaining: the next batch goes on with it.
    bool underWay() const { return m_campaignId.has_value() && m_remaining > 0; }

    // Goes on with a campaign this computer kept.
    void resume(const data::CampaignDraft& draft);
    // The next batch starts a new campaign from the first recipients.
    void reset();

    // Sends the next batch; refused (an empty failure) while one is out.
    QCoro::Task<Issue> send(Batch batch);

private:
    void dropDraft(const QString& campaignId) const;

    QString m_tenantId;
    SendEmail m_sendEmail;
    Broadcast m_broadcast;
    bool m_sending = false;
    std::optional<QString> m_campaignId;
    int m_remaining = 0;
    int m_sentSoFar = 0;
};

} // namespace zerya::state
