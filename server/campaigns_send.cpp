/*
 * Chooses the contacts of a campaign, sends to them in batches and counts what became of the
 * messages. The selected identifiers are stored in a queue document beside the campaign, and each
 * batch advances a cursor in it. Selection only reads, while creating a campaign and sending a
 * batch leave their writes in the caller's transaction for it to commit. The paths of the messages
 * sent then go to a scheduled check, which opens transactions of its own and repeats while some
 * messages are still pending. Both sides change the campaign's counters, so they do it by
 * increments.
 */
#include "server/campaigns_send.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/server_environment.h"
#include "server/whatsapp_out.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace zerya::server::campaigns {

using namespace zerya::values;
using cloud::FieldValue;

namespace {

// The campaign detail lists at most this many unreached contacts.
constexpr int kCampaignFailureRows = 200;
// Passes made over the messages of one batch, numbered 0 to 59. Messages still pending after the
// last pass are no longer followed.
constexpr int kCampaignDeliveryChecks = 60;
// Days after the start of a follow-up for its steps 0 to 3.
constexpr int kCampaignFollowUpDays[] = {1, 3, 7, 14};

QString campaignConversationPath(const QString& tenantId, const QString& conversationId)
{
    return QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, conversationId);
}

// The instant is moved by the offset and its date taken: 23:30 UTC with an offset of 60 is 00:30
// on the following day. Offsets are minutes east of UTC.
QDate campaignLocalDay(const QDateTime& at, int tzOffsetMinutes)
{
    return at.toUTC().addSecs(qint64(tzOffsetMinutes) * 60).date();
}

Recipient campaignRecipientOf(const QString& id, const QVariantMap& data)
{
    const QVariantMap business = map(data, QStringLiteral("business"));
    Recipient r;
    r.conversationId = id;
    r.contactName = text(data, QStringLiteral("contactName"));
    // The conversation's identifier is passed as the fallback for a phone that is not stored.
    r.phone = text(data, QStringLiteral("phone"), id);
    r.email = text(business, QStringLiteral("email")).trimmed();
    r.entreprise = text(business, QStringLiteral("entreprise"));
    return r;
}

// Conversations refer to their stage by name, so names are collected rather than identifiers,
// trimmed as selectAudience() trims the other side.
QSet<QString> campaignLostStages(ServerTransaction& tx, const QString& tenantId)
{
    QSet<QString> out;
    for (const auto& doc : tx.list(QStringLiteral("tenants/%1/stages").arg(tenantId))) {
        if (doc.data.value(QStringLiteral("isLost")).typeId() == QMetaType::Bool
            && doc.data.value(QStringLiteral("isLost")).toBool())
            out.insert(text(doc.data, QStringLiteral("name")).trimmed());
    }
    return out;
}

// The follow-up of a conversation once its due step was sent, as marking it
// done in the application moves it.
QVariantMap campaignFollowUpAdvance(const QVariantMap& conversation, const QDateTime& now)
{
    // The index stays within the table of days: a follow-up at step 3 would go to 4, so it is
    // closed and its due date removed instead.
    const int next = int(integer(conversation, QStringLiteral("followUpStage"))) + 1;
    if (next > 3)
        return {{QStringLiteral("followUpActive"), false}, {QStringLiteral("followUpDueAt"), FieldValue::deleteField()}};
    // The next date is counted from the start of the follow-up, not from this sending, so a late
    // step does not push back the later ones. From step 1 the next is step 2, due 7 days after the
    // start, whatever today is. Only a follow-up without a start date counts from now.
    const QDateTime started = optionalDate(conversation, QStringLiteral("followUpStartedAt")).value_or(now);
    return {{QStringLiteral("followUpStage"), next},
            {QStringLiteral("followUpDueAt"), started.toUTC().addDays(kCampaignFollowUpDays[next])}};
}

QVariantMap campaignFailureEntry(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                                 const QString& error)
{
    // A conversation that no longer exists still gets its row, with the identifier and the error
    // to recognise it by.
    const QVariantMap conversation =
        tx.get(campaignConversationPath(tenantId, conversationId)).value_or(QVariantMap());
    return {{QStringLiteral("convId"), conversationId},
            {QStringLiteral("name"), text(conversation, QStringLiteral("contactName"))},
            {QStringLiteral("error"), error}};
}

// Declared ahead because a pass schedules the next check and the check runs a pass.
void campaignDeliveryCheck(ServerEnvironment* env, QString tenantId, QString campaignId, QStringList paths,
                           int attempt, int delayMs);

void campaignDeliveryRun(ServerEnvironment* env, cloud::local::LocalBackend& backend, const QString& tenantId,
                         const QString& campaignId, const QStringList& paths, int attempt)
{
    ServerTransaction tx(backend);
    const QString path = campaignPath(tenantId, campaignId);
    const std::optional<QVariantMap> campaign = tx.get(path);
    // A campaign deleted in the meantime ends the checks: nothing is written and no further pass
    // is scheduled.
    if (!campaign)
        return;
    qint64 delivered = 0, read = 0, failed = 0;
    QVariantList failures;
    // Starts from the rows already stored, so the limit holds for the whole campaign and not for
    // each pass. Failures beyond it are still counted, only not listed.
    qint64 failureRows = list(*campaign, QStringLiteral("failedContacts")).size();
    QStringList onTheirWay;
    for (const QString& messagePath : paths) {
        const std::optional<QVariantMap> message = tx.get(messagePath);
        // A message that is not found is dropped: neither counted nor passed on to the next check.
        if (!message)
            continue;
        const QString status = text(*message, QStringLiteral("status"));
        if (status == u"delivered" || status == u"read") {
            // A read message was also delivered, so it raises both counts. One delivered and one
            // read message give delivered 2, read 1.
            ++delivered;
            if (status == u"read")
                ++read;
        } else if (status == u"failed") {
            ++failed;
            if (failureRows < kCampaignFailureRows) {
                ++failureRows;
                // Message paths have the form tenants/T/conversations/C/messages/M, and section 3,
                // counted from 0, is the conversation. A change of that layout must be followed
                // here.
                const QString conversationId = messagePath.section(QLatin1Char('/'), 3, 3);
                QString error = text(*message, QStringLiteral("error"));
                if (error.isEmpty())
                    error = QStringLiteral("Message refusé par WhatsApp.");
                failures << campaignFailureEntry(tx, tenantId, conversationId, error);
            }
        } else {
            // Only these go to the next pass. A message already counted is left out of it,
            // otherwise its increments would be applied again.
            onTheirWay << messagePath;
        }
    }
    if (delivered + failed > 0) {
        // Sending had counted these messages as sent. If 2 of 10 fail, sent goes from 10 to 8 and
        // failed rises by 2, so each message stays in one of the two.
        QVariantMap counts{{QStringLiteral("delivered"), FieldValue::increment(delivered)},
                           {QStringLiteral("read"), FieldValue::increment(read)},
                           {QStringLiteral("failed"), FieldValue::increment(failed)},
                           // A message that failed was never sent.
                           {QStringLiteral("sent"), FieldValue::increment(-failed)}};
        if (!failures.isEmpty())
            counts.insert(QStringLiteral("failedContacts"), FieldValue::arrayUnion(failures));
        tx.update(path, counts);
        tx.commit();
    }
    // Each pass runs at least 200 ms after the one before, even when the configured delay is 0.
    if (!onTheirWay.isEmpty() && attempt + 1 < kCampaignDeliveryChecks)
        campaignDeliveryCheck(env, tenantId, campaignId, onTheirWay, attempt + 1,
                              std::max(200, env->options().deliveredDelayMs));
}

void campaignDeliveryCheck(ServerEnvironment* env, QString tenantId, QString campaignId, QStringList paths,
                           int attempt, int delayMs)
{
    // The job runs after the caller has returned, so it holds copies of the strings and the list.
    // The environment is held by pointer and must outlive the jobs scheduled on it.
    env->schedule(delayMs, [env, tenantId, campaignId, paths, attempt](cloud::local::LocalBackend& backend) {
        campaignDeliveryRun(env, backend, tenantId, campaignId, paths, attempt);
    });
}

} // namespace

int tzOffsetArgument(const QVariantMap& data)
{
    // Without an argument, the server machine's current offset is used. The accepted range is 15
    // hours either way, in minutes.
    const int local = QDateTime::currentDateTime().offsetFromUtc() / 60;
    return int(args::integer(data, QStringLiteral("tzOffset"), local, -900, 900, QStringLiteral("Le décalage horaire")));
}

QString phoneDigits(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        // Only the ASCII digits are kept, where QChar::isDigit() would also accept those of other
        // scripts. Leading zeros stay, so "0012345678" and "+12345678" remain two numbers.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // Fewer than 8 digits is no phone number: "+33 612" leaves 5 and gives an empty text, which
    // callers skip.
    return digits.size() >= 8 ? digits : QString();
}

Audience selectAudience(ServerTransaction& tx, const QString& tenantId, const AudienceQuery& query,
                        const QDateTime& now)
{
    // The counts narrow step by step. Blocked contacts, invalid phones, other owners and unlisted
    // numbers are outside the total; stage, city, follow-up and age then give filtered; lost
    // contacts and workers are taken from that. With 40 filtered, 5 lost and 3 workers, 32
    // recipients are left, or fewer when an e-mail is required.
    Audience audience;
    const QString conversations = QStringLiteral("tenants/%1/conversations").arg(tenantId);

    QSet<QString> numbers;
    // A QSet has no order of its own, so this list keeps the numbers as they first appeared.
    QStringList numberOrder;
    for (const QString& phone : query.phones) {
        const QString digits = phoneDigits(phone);
        if (!digits.isEmpty() && !numbers.contains(digits)) {
            numbers.insert(digits);
            numberOrder << digits;
        }
    }

    if (query.fromNumbers) {
        // A file's numbers: conversations are made for the ones not known yet.
        QSet<QString> seen;
        for (const QString& digits : std::as_const(numberOrder)) {
            const QString id = conversationIdForPhone(digits);
            // Two different numbers may lead to the same conversation, which must be written to
            // once. An identifier with a slash would address another document.
            if (id.isEmpty() || id.contains(QLatin1Char('/')) || seen.contains(id))
                continue;
            seen.insert(id);
            const std::optional<QVariantMap> doc = tx.get(conversations + QLatin1Char('/') + id);
            if (doc) {
                if (flag(*doc, QStringLiteral("blocked")))
                    continue;
                if (!query.ownerUid.isEmpty() && text(*doc, QStringLiteral("assignedTo")) != query.ownerUid)
                    continue;
                audience.recipients << campaignRecipientOf(id, *doc);
            } else {
                // An unknown number is assigned to nobody, so it cannot belong to an audience
                // limited to one owner.
                if (!query.ownerUid.isEmpty())
                    continue;
                Recipient r;
                r.conversationId = id;
                r.phone = digits;
                audience.recipients << r;
            }
        }
        // The stage, city, age and follow-up filters are not applied to a file's numbers, so the
        // two counts equal what was kept. The order is that of the file.
        audience.total = audience.filtered = audience.recipients.size();
        return audience;
    }

    const QList<cloud::local::StoredDoc> docs = tx.list(conversations);
    QList<qint64> lastAt; // of each recipient, for their order

    const QSet<QString> lostStages = campaignLostStages(tx, tenantId);
    const QSet<QString> asked(query.stages.cbegin(), query.stages.cend());
    const QDate today = campaignLocalDay(now, query.tzOffsetMinutes);
    // The next local midnight as a UTC instant. With an offset of 60, the local day ends at 23:00
    // UTC, which is why the offset is subtracted here and added in campaignLocalDay().
    const QDateTime endOfToday =
        QDateTime(today.addDays(1), QTime(0, 0), Qt::UTC).addSecs(-qint64(query.tzOffsetMinutes) * 60);
    const bool ageBound = query.minDays || query.maxDays;

    for (const auto& doc : std::as_const(docs)) {
        const QVariantMap& data = doc.data;
        if (flag(data, QStringLiteral("blocked")) || flag(data, QStringLiteral("invalidPhone")))
            continue;
        if (!query.ownerUid.isEmpty() && text(data, QStringLiteral("assignedTo")) != query.ownerUid)
            continue;
        // Numbers are compared with the conversation's identifier, not with its phone field.
        if (!numbers.isEmpty() && !numbers.contains(doc.id))
            continue;
        ++audience.total;

        const QString stage = text(data, QStringLiteral("stage")).trimmed();
        if (!asked.isEmpty() && !asked.contains(stage))
            continue;
        if (!query.city.isEmpty() && text(data, QStringLiteral("city")) != query.city)
            continue;
        if (query.followUpDue) {
            if (!flag(data, QStringLiteral("followUpActive")) || flag(data, QStringLiteral("followUpBlocked")))
                continue;
            const std::optional<QDateTime> due = optionalDate(data, QStringLiteral("followUpDueAt"));
            // Overdue steps are included, as is anything due later today; a step due exactly at
            // midnight belongs to tomorrow.
            if (!due || *due >= endOfToday)
                continue;
        }
        std::optional<int> days;
        // Calendar days of the caller's time zone, not spans of 24 hours: a contact who arrived at
        // 23:50 is one day old at 00:10.
        if (const std::optional<QDateTime> arrived = optionalDate(data, QStringLiteral("createdAt")))
            days = int(campaignLocalDay(*arrived, query.tzOffsetMinutes).daysTo(today));
        if (ageBound) {
            // An age limit cannot be judged without an arrival date, so the contact is left out
            // and counted apart. When no limit is set it stays, with its age unknown.
            if (!days) {
                ++audience.noDate;
                continue;
            }
            // Both limits are inclusive: 2 to 5 keeps contacts of 2, 3, 4 and 5 days.
            if ((query.minDays && *days < *query.minDays) || (query.maxDays && *days > *query.maxDays))
                continue;
        }
        ++audience.filtered;
        // Lost contacts are reached only when their stage is asked for by name.
        if (lostStages.contains(stage) && !asked.contains(stage)) {
            ++audience.lost;
            continue;
        }
        if (flag(data, QStringLiteral("worker"))) {
            ++audience.workers;
            continue;
        }
        Recipient r = campaignRecipientOf(doc.id, data);
        r.days = days;
        // This skip has to come before both appends below: lastAt and the recipients share their
        // indexes, and an entry added to one alone would shift the order of all that follow.
        if (query.withEmailOnly && r.email.isEmpty())
            continue;
        audience.recipients << std::move(r);
        // A conversation without a last message counts as 1970 and so comes after those with a
        // later one.
        lastAt << asOptionalDate(data.value(QStringLiteral("lastMessageTime")))
                      .value_or(QDateTime::fromMSecsSinceEpoch(0))
                      .toMSecsSinceEpoch();
    }
    // Newest first, as the application lists them; the store's order breaks ties.
    QList<qsizetype> order(audience.recipients.size());
    // Positions are sorted instead of recipients, because the times are in a separate list. Times
    // 10, 30, 20 give the order 1, 2, 0.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return lastAt[a] > lastAt[b]; });
    QList<Recipient> sorted;
    sorted.reserve(order.size());
    // Each position occurs once in the order, so no recipient is read after it was moved away.
    for (const qsizetype i : std::as_const(order))
        sorted << std::move(audience.recipients[i]);
    audience.recipients = std::move(sorted);
    return audience;
}

QVariantMap templateMessage(const TemplateSend& send, const QString& campaignId)
{
    // Free text takes precedence: when it is present, all the template's fields are ignored.
    if (!send.freeText.isEmpty()) {
        QVariantMap message{{QStringLiteral("type"), QStringLiteral("text")},
                            {QStringLiteral("text"), send.freeText},
                            {QStringLiteral("agentName"), send.agentName}};
        if (!campaignId.isEmpty())
            message.insert(QStringLiteral("campaignId"), campaignId);
        return message;
    }
    // The text is what a reader of the conversation sees. Without a rendered body it shows the
    // template's name, and a missing language becomes French.
    QVariantMap message{
        {QStringLiteral("type"), QStringLiteral("template")},
        {QStringLiteral("templateName"), send.templateName},
        {QStringLiteral("templateLang"), send.templateLang.isEmpty() ? QStringLiteral("fr") : send.templateLang},
        {QStringLiteral("text"),
         send.renderedBody.isEmpty() ? QStringLiteral("📋 ") + send.templateName : send.renderedBody},
        {QStringLiteral("agentName"), send.agentName},
    };
    // Parts the template does not have are left out of the message rather than stored empty.
    if (!send.params.isEmpty())
        message.insert(QStringLiteral("templateParams"), send.params);
    if (!send.header.isEmpty())
        message.insert(QStringLiteral("templateHeader"), send.header);
    if (!send.footer.isEmpty())
        message.insert(QStringLiteral("templateFooter"), send.footer);
    if (!send.buttons.isEmpty())
        message.insert(QStringLiteral("templateButtons"), send.buttons);

    // What the platform needs to fill the template, in its own format.
    QVariantList components;
    if (!send.headerImageUrl.isEmpty()) {
        const QVariantMap image{{QStringLiteral("type"), QStringLiteral("image")},
                                {QStringLiteral("image"), QVariantMap{{QStringLiteral("link"), send.headerImageUrl}}}};
        components << QVariantMap{{QStringLiteral("type"), QStringLiteral("header")},
                                  {QStringLiteral("parameters"), QVariantList{image}}};
    }
    if (!send.params.isEmpty()) {
        QVariantList parameters;
        // Values are matched to the template's placeholders by position, so their order counts,
        // and an empty one is kept in order not to shift the rest.
        for (const QString& p : send.params)
            parameters << QVariantMap{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), p}};
        components << QVariantMap{{QStringLiteral("type"), QStringLiteral("body")},
                                  {QStringLiteral("parameters"), parameters}};
    }
    if (!components.isEmpty())
        message.insert(QStringLiteral("templateComponents"), components);
    if (!campaignId.isEmpty())
        message.insert(QStringLiteral("campaignId"), campaignId);
    return message;
}

QString campaignPath(const QString& tenantId, const QString& campaignId)
{
    return QStringLiteral("tenants/%1/campaigns/%2").arg(tenantId, campaignId);
}

QString campaignQueuePath(const QString& tenantId, const QString& campaignId)
{
    // The identifiers have a document of their own under the campaign, so reading the campaign
    // does not load the whole list.
    return campaignPath(tenantId, campaignId) + QStringLiteral("/queue/recipients");
}

void createCampaign(ServerTransaction& tx, const QString& tenantId, const QString& campaignId,
                    const CampaignStart& start, const QStringList& conversationIds)
{
    // set() replaces what is stored: using an existing identifier again would reset its counters
    // and start its queue over.
    tx.set(campaignPath(tenantId, campaignId),
           {{QStringLiteral("channel"), start.channel},
            {QStringLiteral("templateName"), start.templateName},
            {QStringLiteral("templateLang"), start.templateLang},
            {QStringLiteral("audience"), start.audience},
            {QStringLiteral("city"), start.city},
            {QStringLiteral("recipients"), start.recipients},
            {QStringLiteral("sent"), 0},
            {QStringLiteral("delivered"), 0},
            {QStringLiteral("read"), 0},
            {QStringLiteral("failed"), 0},
            {QStringLiteral("noDate"), start.noDate},
            {QStringLiteral("remaining"), qint64(conversationIds.size())},
            {QStringLiteral("failedContacts"), QVariantList()},
            {QStringLiteral("at"), FieldValue::serverTimestamp()},
            {QStringLiteral("byUid"), start.byUid},
            {QStringLiteral("byName"), start.byName},
            {QStringLiteral("source"), start.source}});
    // "next" is the index of the first identifier not yet handled. Both documents are needed
    // before sendNextBatch(), which updates them and cannot create them.
    tx.set(campaignQueuePath(tenantId, campaignId),
           {{QStringLiteral("ids"), conversationIds}, {QStringLiteral("next"), 0}});
}

BatchOutcome sendNextBatch(ServerTransaction& tx, const QString& tenantId, const QString& campaignId,
                           const TemplateSend& send, int count)
{
    BatchOutcome out;
    const QString path = campaignPath(tenantId, campaignId);
    const QString queuePath = campaignQueuePath(tenantId, campaignId);
    const QVariantMap queue = tx.get(queuePath).value_or(QVariantMap());
    const QStringList ids = stringList(queue, QStringLiteral("ids"));
    // The cursor is clamped to the list, so a stored value beyond its end yields an empty batch.
    // With 120 identifiers, next at 50 and a count of 50, positions 50 to 99 are sent, next
    // becomes 100 and 20 remain.
    const int first = int(std::clamp<qint64>(integer(queue, QStringLiteral("next")), 0, ids.size()));
    // A negative count is taken as 0, and the sum is made in 64 bits so that a very large count
    // cannot overflow.
    const int end = int(std::min<qint64>(ids.size(), qint64(first) + std::max(0, count)));
    qint64 failureRows = list(tx.get(path).value_or(QVariantMap()), QStringLiteral("failedContacts")).size();
    const QDateTime now = zerya::now().toUTC();
    // Built once for the batch: every recipient gets the same text and the same template values.
    const QVariantMap message = templateMessage(send, campaignId);

    QVariantList failures;
    for (int i = first; i < end; ++i) {
        const QString conversationId = ids.at(i);
        const QString conversationPath = campaignConversationPath(tenantId, conversationId);
        // One refused recipient does not stop the batch. It is counted as failed and the cursor
        // passes it, so it is not tried again. Any exception other than HttpsError leaves the
        // function before the cursor is moved.
        try {
            const QString messageId = writeOutgoingMessage(tx, tenantId, conversationId, message);
            out.messagePaths << conversationPath + QStringLiteral("/messages/") + messageId;
            ++out.queued;
            QVariantMap after;
            if (!send.tagWithStage.isEmpty()) {
                after.insert(QStringLiteral("stage"), send.tagWithStage);
                after.insert(QStringLiteral("stageAt"), FieldValue::serverTimestamp());
            }
            // The conversation is read through the transaction, after its message was written, so
            // the follow-up is computed from its latest state.
            if (send.advanceFollowUp)
                after.insert(campaignFollowUpAdvance(tx.get(conversationPath).value_or(QVariantMap()), now));
            if (!after.isEmpty())
                tx.merge(conversationPath, after);
        } catch (const HttpsError& e) {
            ++out.failed;
            if (failureRows < kCampaignFailureRows) {
                ++failureRows;
                failures << campaignFailureEntry(tx, tenantId, conversationId, e.message());
            }
        }
    }
    // Sent and failed are increments because the delivery checks change them too. Remaining is
    // changed by batches alone and is written as a plain number.
    QVariantMap counts{{QStringLiteral("sent"), FieldValue::increment(qint64(out.queued))},
                       {QStringLiteral("failed"), FieldValue::increment(qint64(out.failed))},
                       {QStringLiteral("remaining"), qint64(ids.size() - end)}};
    if (!failures.isEmpty())
        counts.insert(QStringLiteral("failedContacts"), FieldValue::arrayUnion(failures));
    tx.update(path, counts);
    // The cursor is committed together with the messages. If the commit fails neither is stored,
    // and the batch can be run again without sending twice.
    tx.update(queuePath, {{QStringLiteral("next"), end}});
    out.remaining = ids.size() - end;
    return out;
}

void followDelivery(ServerEnvironment& env, const QString& tenantId, const QString& campaignId,
                    const QStringList& messagePaths)
{
    // Call this once the batch is committed: the check reads the messages in its own transaction
    // and gives up on those it does not find.
    if (messagePaths.isEmpty())
        return;
    const ServerOptions& options = env.options();
    // The first pass waits for both configured delays and 50 ms more: with 300 and 500 it runs
    // after 850 ms.
    campaignDeliveryCheck(&env, tenantId, campaignId, messagePaths, 0,
                          options.sentDelayMs + options.deliveredDelayMs + 50);
}

QString describeAudience(const AudienceQuery& query)
{
    // Numbers are counted as selectAudience() first reads them, distinct and long enough. The
    // recipients may be fewer, since blocked conversations are skipped there.
    if (query.fromNumbers) {
        QSet<QString> numbers;
        for (const QString& phone : query.phones) {
            if (const QString digits = phoneDigits(phone); !digits.isEmpty())
                numbers.insert(digits);
        }
        return QStringLiteral("Fichier de %1 numéro(s)").arg(numbers.size());
    }
    // The parts cover follow-up, stages and age. A city, an owner or a required e-mail does not
    // appear in the sentence.
    QStringList parts;
    if (query.followUpDue)
        parts << QStringLiteral("Relances dues");
    if (query.stages.size() == 1) {
        parts << QStringLiteral("Étape « %1 »").arg(query.stages.first());
    } else if (!query.stages.isEmpty()) {
        QStringList quoted;
        for (const QString& s : query.stages)
            quoted << QStringLiteral("« %1 »").arg(s);
        parts << QStringLiteral("Étapes ") + quoted.join(QStringLiteral(", "));
    }
    // The case with both limits must come first, or the single-limit branches would hide one of
    // them.
    if (query.minDays && query.maxDays)
        parts << QStringLiteral("arrivés il y a %1 à %2 j").arg(*query.minDays).arg(*query.maxDays);
    else if (query.minDays)
        parts << QStringLiteral("arrivés il y a au moins %1 j").arg(*query.minDays);
    else if (query.maxDays)
        parts << QStringLiteral("arrivés il y a au plus %1 j").arg(*query.maxDays);
    // An age alone does not say who is meant, so a minimum of 3 days gives "Tous les contacts ·
    // arrivés il y a au moins 3 j". With a single part and a limit set, that part can only be the
    // age.
    if (parts.isEmpty() || (parts.size() == 1 && (query.minDays || query.maxDays)))
        parts.prepend(QStringLiteral("Tous les contacts"));
    return parts.join(QStringLiteral(" · "));
}

} // namespace zerya::server::campaigns
