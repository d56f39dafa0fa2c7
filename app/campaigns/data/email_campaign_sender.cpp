/*
 * Turns one batch request into call arguments, sends it and reads the counts back. A campaign
 * larger than a batch takes several sends: the first goes without a campaign id, and the caller
 * copies the returned id into each following request while recipients remain.
 */
#include "campaigns/data/email_campaign_sender.h"

#include "base/values.h"
#include "templates/data/template_repository.h"

namespace zerya::data {

QVariantMap EmailCampaignRequest::toArgs(int tzOffsetMinutes) const
{
    QVariantMap args{
        {QStringLiteral("subject"), subject.trimmed()},
        {QStringLiteral("body"), body.trimmed()},
        {QStringLiteral("all"), all},
        {QStringLiteral("stages"), values::asVariantList(stages)},
        {QStringLiteral("batchSize"), batchSize},
    };
    if (!city.isEmpty())
        args.insert(QStringLiteral("city"), city);
    // Tests whether a bound is set, not its value: a minimum of 0 days is sent, and tzOffset with
    // it.
    if (minDaysOld)
        args.insert(QStringLiteral("minDaysOld"), *minDaysOld);
    if (maxDaysOld)
        args.insert(QStringLiteral("maxDaysOld"), *maxDaysOld);
    if (minDaysOld || maxDaysOld)
        args.insert(QStringLiteral("tzOffset"), tzOffsetMinutes);
    if (!fromEmail.isEmpty())
        args.insert(QStringLiteral("fromEmail"), fromEmail);
    if (campaignId)
        args.insert(QStringLiteral("campaignId"), *campaignId);
    return args;
}

EmailCampaignBatch EmailCampaignBatch::fromMap(const QVariantMap& reply)
{
    EmailCampaignBatch b;
    b.sent = int(values::integer(reply, QStringLiteral("sent")));
    b.noEmail = int(values::integer(reply, QStringLiteral("noEmail")));
    b.failed = int(values::integer(reply, QStringLiteral("failed")));
    b.remaining = int(values::integer(reply, QStringLiteral("remaining")));
    const QVariant id = reply.value(QStringLiteral("id"));
    // Only a text is accepted as the id; otherwise it stays unset, so that "no id" cannot be
    // mistaken for an empty one.
    if (id.typeId() == QMetaType::QString)
        b.id = id.toString();
    return b;
}

EmailCampaignSender::EmailCampaignSender(CallableClient client) : m_client(std::move(client)) {}

QCoro::Task<EmailCampaignBatch> EmailCampaignSender::send(EmailCampaignRequest request) const
{
    const QVariantMap args = request.toArgs(TemplateRepository::tzOffsetMinutes());
    const QVariantMap reply = co_await m_client.call(QStringLiteral("sendEmailCampaign"), args);
    co_return EmailCampaignBatch::fromMap(reply);
}

} // namespace zerya::data
