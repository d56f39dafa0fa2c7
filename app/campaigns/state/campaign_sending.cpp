/*
 * Runs a campaign one batch per send() call: the id kept from the previous answer goes out with
 * the request, and the answer gives the id, the number remaining and the running total that the
 * next call starts from. Between the await and the check that the object still exists, only locals
 * are touched. The stored draft follows that state.
 */
#include "campaigns/state/campaign_sending.h"

#include "base/clock.h"
#include "base/guarded_await.h"

#include <QPointer>

namespace zerya::state {

CampaignSending::CampaignSending(QString tenantId, SendEmail sendEmail, Broadcast broadcast, QObject* parent)
    : QObject(parent)
    , m_tenantId(std::move(tenantId))
    , m_sendEmail(std::move(sendEmail))
    , m_broadcast(std::move(broadcast))
{
}

void CampaignSending::resume(const data::CampaignDraft& draft)
{
    m_campaignId = draft.campaignId;
    m_remaining = draft.remaining;
    m_sentSoFar = draft.sentSoFar;
}

void CampaignSending::reset()
{
    m_campaignId.reset();
    m_remaining = 0;
    m_sentSoFar = 0;
}

void CampaignSending::dropDraft(const QString& campaignId) const
{
    // An empty id stands for no draft, so callers can pass value_or(QString()) untested.
    if (!campaignId.isEmpty())
        data::CampaignDraftStore(m_tenantId).remove(campaignId);
}

QCoro::Task<CampaignSending::Issue> CampaignSending::send(Batch batch)
{
    // A null echec tells this refusal apart from a batch that really failed.
    if (m_sending)
        co_return Issue{};
    QPointer<CampaignSending> self(this);
    m_sending = true;
    const std::optional<QString> previousId = m_campaignId;
    std::optional<QString> answeredId;
    int sent = 0;
    int remaining = 0;
    Issue issue;
    try {
        if (batch.email) {
            data::EmailCampaignRequest request = *batch.email;
            request.campaignId = previousId;
            // The coroutine holds its own copy, so the callable stays alive if this object is
            // destroyed during the await.
            const SendEmail sendEmail = m_sendEmail;
            const data::EmailCampaignBatch answer = co_await sendEmail(std::move(request));
            // The last batch may come back without the id: the one sent holds.
            answeredId = answer.remaining < 1 ? answer.id.value_or(previousId.value_or(QString())) : answer.id;
            sent = answer.sent;
            remaining = answer.remaining;
            issue.noEmail = answer.noEmail;
            issue.failed = answer.failed;
        } else {
            TemplateBatch& t = batch.whatsapp;
            t.options.campaignId = previousId;
            const Broadcast broadcast = m_broadcast;
            const data::BroadcastBatch answer =
                co_await broadcast(t.createdBy, t.body, t.language, t.name, std::move(t.options));
            answeredId = answer.remaining < 1 ? answer.campaignId.value_or(QString()) : answer.campaignId;
            sent = answer.queued;
            remaining = answer.remaining;
        }
    } catch (...) {
        issue.echec = std::current_exception();
    }
    endIfGone(self);
    m_sending = false;
    if (issue.echec) {
        issue.fin = Fin::echec;
        // Nothing of the failed batch is counted: this is the total from before it.
        issue.total = m_sentSoFar;
        co_return issue;
    }
    // With 200 sent before, a batch of 100 makes 300; if 50 remain, a last batch of 50 makes 350.
    issue.total = m_sentSoFar + sent;
    if (remaining < 1) {
        dropDraft(answeredId.value_or(QString()));
        // The draft was saved under the previous answer's id, and the last answer may carry none.
        dropDraft(previousId.value_or(QString()));
        reset();
        issue.fin = Fin::terminee;
        co_return issue;
    }
    m_campaignId = answeredId;
    m_remaining = remaining;
    m_sentSoFar = issue.total;
    // Without an id no draft is written, and underWay() is false whatever m_remaining holds.
    if (m_campaignId) {
        data::CampaignDraft draft = batch.draft;
        draft.campaignId = *m_campaignId;
        draft.remaining = m_remaining;
        draft.sentSoFar = m_sentSoFar;
        draft.savedAt = zerya::now();
        data::CampaignDraftStore(m_tenantId).save(draft);
    }
    issue.fin = Fin::enCours;
    co_return issue;
}

} // namespace zerya::state
