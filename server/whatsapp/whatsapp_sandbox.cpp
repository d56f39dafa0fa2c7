// The WhatsApp sandbox: what the platform's status webhooks and incoming
// messages would write, played on the workspace's own documents.

#include "server/functions.h"

#include "base/clock.h"
#include "base/text.h"
#include "base/values.h"
#include "common/models/client_phone.h"
#include "common/models/message_tokens.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QSet>

#include <atomic>
#include <memory>

namespace zerya::server {

using cloud::FieldValue;
using cloud::local::StoredDoc;
using namespace zerya::values;

namespace {

// 86,400,000 ms, counted from the latest incoming message: a new one from the client moves the end
// of the window forward, an outgoing one leaves it as it is.
constexpr qint64 kWaWindowMs = 24LL * 60 * 60 * 1000;
// WhatsApp refuses longer texts.
constexpr int kWaMaxText = 4096;
// After a restart or another program's commit, the pending sends still worth
// looking for: recent conversations only.
constexpr qint64 kWaSweepDays = 3;
constexpr int kWaSweepConversations = 500;
constexpr int kWaSweepMessages = 100;
// Status updates go in commits of this size: a campaign's thousands of
// messages move in a few commits, not one each.
constexpr int kWaWritesPerCommit = 450;

const QString kWaOutgoing = QStringLiteral("outgoing");
const QString kWaPending = QStringLiteral("pending");
const QString kWaSent = QStringLiteral("sent");
const QString kWaDelivered = QStringLiteral("delivered");
const QString kWaFailed = QStringLiteral("failed");

// Both ids are put into document paths, so a '/' would add a segment: a tenant "a/b" would shift
// the positions that the path functions below rely on. The length is in UTF-8 bytes, not
// characters: 800 'é' make 1,600 bytes and are refused.
void waCheckId(const QString& id, const QString& label)
{
    if (id.trimmed().isEmpty() || id.contains(QLatin1Char('/')) || id == u"." || id == u".." ||
        id.toUtf8().size() > 1500)
        throw HttpsError::invalidArgument(QStringLiteral("%1 est invalide.").arg(label));
}

QString waConversationPath(const QString& tenantId, const QString& conversationId)
{
    return QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, conversationId);
}

// The pair goes first so that a Windows line break gives one space: "a\r\nb" becomes "a b", where
// the single replacements alone would leave two spaces.
QString waOneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// The inbox preview of an outgoing message, as the application's own sends write it.
QString waOutgoingPreview(const QVariantMap& message)
{
    // A template text that begins with 📋 is taken for the label writeOutgoingMessage puts in for
    // want of a text, so the general word is shown instead; any other template text is shown on
    // one line. Interactive and unknown types take the last branch.
    const QString type = asText(message.value(QStringLiteral("type")), QStringLiteral("text"));
    const QString text = asText(message.value(QStringLiteral("text")));
    QString preview;
    if (type == u"image")
        preview = QStringLiteral("📷 Photo");
    else if (type == u"video")
        preview = QStringLiteral("🎬 Vidéo");
    else if (type == u"audio")
        preview = QStringLiteral("🎤 Message vocal");
    else if (type == u"document")
        preview = QStringLiteral("📄 Document");
    else if (type == u"template")
        preview = text.isEmpty() || text.startsWith(QStringLiteral("📋 ")) ? QStringLiteral("📋 Modèle") : waOneLine(text);
    else
        preview = waOneLine(text);
    return QStringLiteral("Vous : ") + preview;
}

// What the platform needs to hand the message on.
bool waSendable(const QVariantMap& message)
{
    // A caption is not enough for a media: without mediaUrl it fails. Blank values count as
    // missing, so a text of three spaces is not sendable. An unknown type is judged like a text.
    const QString type = asText(message.value(QStringLiteral("type")), QStringLiteral("text"));
    const auto has = [&message](const char* key) {
        return !asText(message.value(QString::fromLatin1(key))).trimmed().isEmpty();
    };
    if (type == u"image" || type == u"video" || type == u"audio" || type == u"document")
        return has("mediaUrl");
    if (type == u"template")
        return has("templateName");
    if (type == u"interactive")
        return has("text") || !asMap(message.value(QStringLiteral("interactive"))).isEmpty();
    return has("text");
}

// A missing document is not pending. The commit watch and the send job both ask this, the job
// again because the message may have changed during the delay.
bool waIsPendingSend(const std::optional<QVariantMap>& doc)
{
    return doc && asText(doc->value(QStringLiteral("direction"))) == kWaOutgoing &&
           asText(doc->value(QStringLiteral("status"))) == kWaPending;
}

// The field of a message whose text the client reads: a media's caption,
// else its text; none for a voice note, a template (numbered placeholders
// of its own) and what carries no text.
QString waReadTextField(const QVariantMap& message)
{
    const QString type = asText(message.value(QStringLiteral("type")), QStringLiteral("text"));
    if (type == u"image" || type == u"video" || type == u"document")
        return QStringLiteral("caption");
    if (type == u"text" || type == u"interactive")
        return QStringLiteral("text");
    return {};
}

// The message variables ({salutation}, {client}…) left in a message are
// filled as it leaves, the sender standing in for a missing agent; the
// conversation's preview of it too. Nothing changes without a variable.
void waFillVariables(ServerTransaction& tx, const QString& path, const QVariantMap& message,
                     const QVariantMap& conversation, QVariantMap& fields)
{
    // The rendered text goes into the caller's fields, to be written in the same update as the
    // status, while the preview is a separate write on the conversation.
    const QString field = waReadTextField(message);
    const QString written = field.isEmpty() ? QString() : asText(message.value(field));
    if (!models::hasMessageTokens(written))
        return;
    const QString tenantId = path.section(QLatin1Char('/'), 1, 1);
    const QString conversationId = path.section(QLatin1Char('/'), 3, 3);
    const QVariantMap values = messageVariableValues(tx, tenantId, conversationId, conversation,
                                                     asText(message.value(QStringLiteral("agentName"))));
    fields.insert(field, renderMessageVariables(written, values));
    // The preview is touched only when the last message is ours: if the client has written since,
    // it shows the client's words, and braces in them must stay as typed.
    const QString preview = asText(conversation.value(QStringLiteral("lastMessagePreview")));
    if (asFlag(conversation.value(QStringLiteral("lastFromMe"))) && models::hasMessageTokens(preview))
        tx.update(conversationPathOfMessage(path), {{QStringLiteral("lastMessagePreview"), renderMessageVariables(preview, values)}});
}

// Why the platform would refuse a template message; empty when it leaves.
QString waTemplateRefusal(ServerTransaction& tx, const QString& path, const QVariantMap& message)
{
    if (asText(message.value(QStringLiteral("type"))) != u"template")
        return {};
    const QString tenantId = path.section(QLatin1Char('/'), 1, 1);
    const QString lang = asText(message.value(QStringLiteral("templateLang")), QStringLiteral("fr"));
    // A template not found in the store gives no refusal: there is nothing to compare the
    // parameters with, so the message leaves.
    const std::optional<QVariantMap> stored =
        findWhatsappTemplate(tx, tenantId, asText(message.value(QStringLiteral("templateName"))), lang);
    if (!stored)
        return {};
    QStringList params;
    for (const QVariant& p : asList(message.value(QStringLiteral("templateParams"))))
        params << asText(p);
    // The check reports by throwing. Caught here, it becomes the error text of one failed message;
    // let through, it would end the job and hold back the other messages of the list.
    try {
        requireTemplateParameters(*stored, params);
    } catch (const HttpsError& e) {
        return e.message();
    }
    return {};
}

// State of the sandbox, on the worker only; its subscription owns it.
struct WaSandbox final : Cancelable {
    ServerEnvironment* env = nullptr;
    // Paths enter in waScheduleSend and leave in waSendNow. In between, further commits on the
    // same message start no second job.
    QSet<QString> scheduled; // messages whose "sent" step is on its way
    bool sweepQueued = false;
    std::atomic<bool> active{true};

    void cancel() override { active = false; }
    bool isActive() const override { return active; }
};

// Call it between two messages, never within one, so that the writes of a message share a commit.
// The count may pass 450 by one: at 449, a message that also rewrites the preview brings it to
// 451. The transaction is used again after the commit.
void waCommitIfFull(ServerTransaction& tx)
{
    if (tx.writeCount() >= kWaWritesPerCommit)
        tx.commit();
}

// The job holds the paths alone, not the sandbox, and opens its own transaction when the delay is
// over, so each message is read afresh before it moves.
void waScheduleDelivered(const std::shared_ptr<WaSandbox>& sandbox, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    sandbox->env->schedule(sandbox->env->options().deliveredDelayMs, [paths](Store& b) {
        ServerTransaction tx(b);
        for (const QString& path : paths) {
            const std::optional<QVariantMap> doc = tx.get(path);
            // Only forward: a message already read or failed keeps its status.
            if (!doc || asText(doc->value(QStringLiteral("status"))) != kWaSent)
                continue;
            tx.update(path, {{QStringLiteral("status"), kWaDelivered}});
            waCommitIfFull(tx);
        }
        tx.commit();
    });
}

void waSendNow(const std::shared_ptr<WaSandbox>& sandbox, Store& b, const QStringList& paths)
{
    ServerTransaction tx(b);
    QStringList sent;
    for (const QString& path : paths) {
        // Taken out before any check, so that a message skipped or failed here can be scheduled
        // again once it is set back to pending. Left in, its path would be ignored by later
        // commits and sweeps.
        sandbox->scheduled.remove(path);
        const std::optional<QVariantMap> doc = tx.get(path);
        if (!waIsPendingSend(doc))
            continue; // cancelled, resent or moved on meanwhile
        const QVariantMap conversation = tx.get(conversationPathOfMessage(path)).value_or(QVariantMap());
        // An imported number WhatsApp cannot reach gets nothing until it is corrected.
        if (!waSendable(*doc) || asFlag(conversation.value(QStringLiteral("invalidPhone")))) {
            tx.update(path, {{QStringLiteral("status"), kWaFailed}});
            waCommitIfFull(tx);
            continue;
        }
        // As the platform: a template leaves only with a value for each of its variables.
        if (const QString refusal = waTemplateRefusal(tx, path, *doc); !refusal.isEmpty()) {
            tx.update(path, {{QStringLiteral("status"), kWaFailed}, {QStringLiteral("errorText"), refusal}});
            waCommitIfFull(tx);
            continue;
        }
        // Gathered first and written in one update, so a reader never finds a message marked sent
        // with its new text or wamid still to come.
        QVariantMap fields{{QStringLiteral("status"), kWaSent}};
        waFillVariables(tx, path, *doc, conversation, fields);
        if (asText(doc->value(QStringLiteral("wamid"))).isEmpty())
            fields.insert(QStringLiteral("wamid"), QStringLiteral("wamid.") + cloud::generateId());
        // Some writers leave the time to the sending side; without it the thread cannot place the message.
        const QVariant at = doc->value(QStringLiteral("timestamp"));
        // Covers both a missing field (invalid) and one stored as null; a time already there is
        // kept, and with it the message's place in the thread.
        if (!at.isValid() || at.isNull())
            fields.insert(QStringLiteral("timestamp"), FieldValue::serverTimestamp());
        tx.update(path, fields);
        sent.append(path);
        waCommitIfFull(tx);
    }
    // Writes what stayed under the threshold. The delivered step is planned after it because it
    // moves only messages it finds stored as sent; failed ones are not in the list.
    tx.commit();
    waScheduleDelivered(sandbox, sent);
}

// One job for the messages of one commit.
void waScheduleSend(const std::shared_ptr<WaSandbox>& sandbox, const QStringList& paths)
{
    // Marking a path as it is taken also drops repeats: for [A, B, A] with B already on its way,
    // fresh is [A]. A sweep and a commit can thus report the same message without starting two
    // jobs.
    QStringList fresh;
    for (const QString& path : paths) {
        if (!sandbox->scheduled.contains(path)) {
            sandbox->scheduled.insert(path);
            fresh.append(path);
        }
    }
    if (fresh.isEmpty())
        return;
    // The job must not keep the sandbox alive. If it is gone when the delay ends, nothing is
    // written and the messages stay pending, for the sweep of a later start to look for.
    std::weak_ptr<WaSandbox> weak = sandbox;
    sandbox->env->schedule(sandbox->env->options().sentDelayMs, [weak, fresh](Store& b) {
        if (const auto s = weak.lock())
            waSendNow(s, b, fresh);
    });
}

// Pending sends nobody was told about: left by a previous run, or written by another program.
void waSweep(const std::shared_ptr<WaSandbox>& sandbox, Store& b)
{
    // Cleared before the search, so a request made from here on queues a new sweep rather than
    // being taken as covered by this one.
    sandbox->sweepQueued = false;
    ServerTransaction tx(b);
    const QDateTime since = zerya::now().toUTC().addDays(-kWaSweepDays);
    QStringList found;
    for (const auto& tenant : tx.list(QStringLiteral("tenants"))) {
        cloud::QuerySpec conversations;
        conversations.collectionPath = tenant.path + QStringLiteral("/conversations");
        conversations.filters = {{QStringLiteral("lastMessageTime"), cloud::FilterOp::GreaterOrEqual, since}};
        conversations.orders = {{QStringLiteral("lastMessageTime"), true}};
        conversations.limit = kWaSweepConversations;
        for (const auto& conversation : tx.query(conversations)) {
            cloud::QuerySpec pending;
            pending.collectionPath = conversation.path + QStringLiteral("/messages");
            // The query filters on the status alone; the direction is tested on the rows it
            // returns, so the limit counts pending messages of either direction.
            pending.filters = {{QStringLiteral("status"), cloud::FilterOp::Equal, kWaPending}};
            pending.limit = kWaSweepMessages;
            for (const auto& message : tx.query(pending)) {
                if (asText(message.data.value(QStringLiteral("direction"))) == kWaOutgoing)
                    found.append(message.path);
            }
        }
    }
    waScheduleSend(sandbox, found);
}

void waQueueSweep(const std::shared_ptr<WaSandbox>& sandbox)
{
    if (sandbox->sweepQueued)
        return;
    // Requests made before the sweep runs are merged into one. Even with a delay of 0 the work
    // goes through the schedule, which keeps the search out of the commit callback.
    sandbox->sweepQueued = true;
    std::weak_ptr<WaSandbox> weak = sandbox;
    sandbox->env->schedule(0, [weak](Store& b) {
        if (const auto s = weak.lock())
            waSweep(s, b);
    });
}

} // namespace

// Exactly six segments: a conversation has four and a document below a message eight, so neither
// passes.
bool isConversationMessagePath(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.size() == 6 && parts[0] == u"tenants" && parts[2] == u"conversations" && parts[4] == u"messages";
}

// Keeps the first four segments: tenants/T/conversations/C/messages/M gives
// tenants/T/conversations/C. The path is not checked, so pass that of a message.
QString conversationPathOfMessage(const QString& messagePath)
{
    return messagePath.section(QLatin1Char('/'), 0, 3);
}

QString conversationIdForPhone(const QString& phone)
{
    return models::idClientDepuisTelephone(phone);
}

// Nothing is sent or committed here: the message is written as pending in the caller's
// transaction, and after the commit the watch of startWhatsappSandbox finds it and schedules the
// sending. An invalid id throws before any write. Returns the id generated for the message
// document.
QString writeOutgoingMessage(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                             QVariantMap message, const QString& contactName)
{
    waCheckId(tenantId, QStringLiteral("L'entreprise"));
    waCheckId(conversationId, QStringLiteral("La conversation"));
    const QString conversationPath = waConversationPath(tenantId, conversationId);
    const QString messageId = cloud::generateId();

    if (asText(message.value(QStringLiteral("type"))).isEmpty())
        message.insert(QStringLiteral("type"), QStringLiteral("text"));
    if (asText(message.value(QStringLiteral("type"))) == u"template" && asText(message.value(QStringLiteral("text"))).isEmpty())
        message.insert(QStringLiteral("text"),
                       QStringLiteral("📋 ") + asText(message.value(QStringLiteral("templateName"))));
    message.insert(QStringLiteral("conversationId"), conversationId);
    // Direction and status replace what the caller gave, as the watch looks for precisely this
    // pair. A timestamp key already there is kept even when null; waSendNow fills it then.
    message.insert(QStringLiteral("direction"), kWaOutgoing);
    message.insert(QStringLiteral("status"), kWaPending);
    if (!message.contains(QStringLiteral("timestamp")))
        message.insert(QStringLiteral("timestamp"), FieldValue::serverTimestamp());
    tx.set(conversationPath + QStringLiteral("/messages/") + messageId, message);

    // An automatic send is no answer: the unread marks stay for the team.
    QVariantMap conversation{
        {QStringLiteral("lastMessagePreview"), waOutgoingPreview(message)},
        {QStringLiteral("lastMessageTime"), FieldValue::serverTimestamp()},
        {QStringLiteral("lastFromMe"), true},
    };
    // Only a new conversation gets a name, a phone and a state, its id standing in for a blank
    // name. For an existing one contactName is ignored and the merge leaves the other fields
    // alone.
    if (!tx.exists(conversationPath)) {
        const QString name = contactName.trimmed().isEmpty() ? conversationId : contactName.trimmed();
        conversation.insert(QStringLiteral("contactName"), name);
        conversation.insert(QStringLiteral("contactNameLower"), name.toLower());
        conversation.insert(QStringLiteral("phone"), conversationId);
        conversation.insert(QStringLiteral("status"), QStringLiteral("open"));
        conversation.insert(QStringLiteral("unreadCount"), 0);
        // The audiences' age filters count from the contact's arrival.
        conversation.insert(QStringLiteral("createdAt"), FieldValue::serverTimestamp());
    }
    tx.merge(conversationPath, conversation);
    return messageId;
}

// The checks come before the first write, so a refused message adds nothing to the transaction,
// which the caller commits. Returns the conversation's id, not the message's.
QString writeIncomingMessage(ServerTransaction& tx, const IncomingMessage& incoming)
{
    waCheckId(incoming.tenantId, QStringLiteral("L'entreprise"));
    const QString digits = conversationIdForPhone(incoming.from);
    if (digits.size() < 8 || digits.size() > 15)
        throw HttpsError::invalidArgument(
            QStringLiteral("Numéro WhatsApp invalide : « %1 » (8 à 15 chiffres, indicatif du pays compris).")
                .arg(incoming.from));
    const QString text = incoming.text.trimmed();
    if (text.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le texte du message est obligatoire."));
    // Measured after trimming, in UTF-16 units: 4,096 pass, 4,097 are refused, and an emoji such
    // as 📷 counts for two.
    if (text.size() > kWaMaxText)
        throw HttpsError::invalidArgument(
            QStringLiteral("Le message dépasse %1 caractères.").arg(kWaMaxText));
    if (!tx.exists(QStringLiteral("tenants/") + incoming.tenantId))
        throw HttpsError::notFound(QStringLiteral("L'entreprise « %1 » n'existe pas.").arg(incoming.tenantId));

    // One reading of the clock serves the message, the conversation and the window, so the window
    // ends exactly 24 hours after the message's own time.
    const QDateTime at = zerya::now().toUTC();
    const QString conversationPath = waConversationPath(incoming.tenantId, digits);
    const QString messageId = QStringLiteral("wamid.") + cloud::generateId();
    tx.set(conversationPath + QStringLiteral("/messages/") + messageId,
           {
               {QStringLiteral("conversationId"), digits},
               {QStringLiteral("direction"), QStringLiteral("incoming")},
               {QStringLiteral("type"), QStringLiteral("text")},
               {QStringLiteral("text"), text},
               {QStringLiteral("timestamp"), at},
               {QStringLiteral("status"), kWaDelivered},
               {QStringLiteral("wamid"), messageId},
           });
    if (!incoming.referral.isEmpty())
        tx.merge(conversationPath + QStringLiteral("/messages/") + messageId,
                 {{QStringLiteral("referral"), incoming.referral}});

    // Read before the merge below, while it still tells a first contact from a known one: the
    // referral, the name and the unread count depend on it.
    const std::optional<QVariantMap> existing = tx.get(conversationPath);
    QVariantMap conversation{
        {QStringLiteral("lastMessagePreview"), waOneLine(text)},
        {QStringLiteral("lastMessageTime"), at},
        {QStringLiteral("lastFromMe"), false},
        {QStringLiteral("hasUnread"), true},
        // The client wrote: free answers are possible for 24 hours.
        {QStringLiteral("windowExpiresAt"), at.addMSecs(kWaWindowMs)},
    };
    // The ad that brought the contact stays the conversation's first ad.
    if (!incoming.referral.isEmpty() && (!existing || !existing->contains(QStringLiteral("referral"))))
        conversation.insert(QStringLiteral("referral"), incoming.referral);
    const QString profileName = incoming.contactName.trimmed();
    if (!existing) {
        const QString name = profileName.isEmpty() ? digits : profileName;
        conversation.insert(QStringLiteral("contactName"), name);
        conversation.insert(QStringLiteral("contactNameLower"), name.toLower());
        conversation.insert(QStringLiteral("phone"), digits);
        conversation.insert(QStringLiteral("status"), QStringLiteral("open"));
        conversation.insert(QStringLiteral("unreadCount"), 1);
        conversation.insert(QStringLiteral("createdAt"), at);
    } else {
        // An increment rather than the value read plus one, so the count does not rest on what was
        // read above.
        conversation.insert(QStringLiteral("unreadCount"), FieldValue::increment(qint64(1)));
        // A name the workspace gave is kept; only a missing one takes the WhatsApp profile's.
        const QString current = asText(existing->value(QStringLiteral("contactName"))).trimmed();
        // A name equal to the digits is the one given at creation when no profile name came, so it
        // counts as missing: a contact stored under its number becomes "Awa" once the profile says
        // so, while "Awa, boutique" stays.
        if (!profileName.isEmpty() && (current.isEmpty() || current == digits)) {
            conversation.insert(QStringLiteral("contactName"), profileName);
            conversation.insert(QStringLiteral("contactNameLower"), profileName.toLower());
        }
        if (asText(existing->value(QStringLiteral("phone"))).isEmpty())
            conversation.insert(QStringLiteral("phone"), digits);
    }
    tx.merge(conversationPath, conversation);
    return digits;
}

void startWhatsappSandbox(ServerEnvironment& env, std::vector<Subscription>& out)
{
    auto sandbox = std::make_shared<WaSandbox>();
    sandbox->env = &env;
    const std::weak_ptr<WaSandbox> weak = sandbox;
    env.store()->follow(QStringLiteral("messages"));
    // On the worker, right after each commit: read only, the sends are scheduled.
    out.push_back(env.store()->onCommit([weak](const QStringList& paths) {
        const auto s = weak.lock();
        if (!s)
            return;
        // An empty list names no document, so only a search can find what changed.
        if (paths.isEmpty()) {
            waQueueSweep(s);
            return;
        }
        QStringList pending;
        for (const QString& path : paths) {
            if (!isConversationMessagePath(path) || s->scheduled.contains(path))
                continue;
            // The sandbox's own commits come back here too; the messages they moved are no longer
            // pending, so they are not scheduled again.
            if (waIsPendingSend(s->env->store()->get(path)))
                pending.append(path);
        }
        waScheduleSend(s, pending);
    }));
    // The scheduled jobs only reach the sandbox while this handle keeps it.
    out.push_back(Subscription(sandbox));
    waQueueSweep(sandbox);
}

} // namespace zerya::server
