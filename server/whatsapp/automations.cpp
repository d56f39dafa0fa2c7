/*
 * Runs the follow-up work of a workspace: people save, close, cancel and delete reminders through
 * server calls, and a timer sends what has come due, reminders as well as the scheduled messages
 * written by the application. The two halves meet only in the stored documents: the calls set or
 * clear the status and the due-work mark, and the tick selects on them. The tick lists the due ids
 * in one transaction, then runs each in a transaction of its own that checks the document again,
 * since it may have changed in between. A failed run is recorded on its document, which takes it
 * out of later ticks.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/ids.h"
#include "base/log.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/function_table.h"
#include "server/outbound/mail_out.h"
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <algorithm>

namespace zerya::server {

using namespace zerya::values;
using cloud::FieldValue;

namespace {

// Reminders, "tenants/{t}/reminders/{id}": the application follows them by
// status ("pending", then "done", "skipped", "failed" or "canceled"). A
// pending one also carries `dueWork` true until the server has acted on
// its due time (sent it, or reminded its owner), so that the due-work loop
// reads only what is left to do.
const QString kRemindersDueWork = QStringLiteral("dueWork");
// Also the status scheduled messages are selected on, and the value assumed when a document has no
// status field.
const QString kRemindersPending = QStringLiteral("pending");
// Both limits apply to one workspace in one tick; what exceeds them waits for the next. They count
// documents, not recipients: a single scheduled message may go to a whole audience.
constexpr int kRemindersPerTick = 100;
constexpr int kScheduledPerTick = 20;

// Without an id this is the collection's path, which the due-work query needs; with one, the path
// of a single reminder.
QString remindersPath(const QString& tenantId, const QString& id = {})
{
    QString path = QStringLiteral("tenants/%1/reminders").arg(tenantId);
    if (!id.isEmpty())
        path += QLatin1Char('/') + id;
    return path;
}

QString remindersConversationPath(const QString& tenantId, const QString& conversationId)
{
    return QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, conversationId);
}

// Scheduling a reminder is a right of its own; the clock-in station has none.
void remindersRequireScheduler(CallContext& ctx)
{
    ctx.tenant();
    if (ctx.caller().role == u"presence")
        throw HttpsError::permissionDenied(QStringLiteral("Le compte de pointage ne peut pas programmer de relance."));
    if (!ctx.caller().isAdmin() && !ctx.holds(QStringLiteral("canReminders")))
        throw HttpsError::permissionDenied(QStringLiteral("Vous n'avez pas le droit de programmer des relances."));
}

// Closing or cancelling: the one the reminder is assigned to, an
// administrator, or, except for sales agents who see only theirs, anyone
// who may schedule reminders.
QVariantMap remindersEditable(CallContext& ctx, const QString& id)
{
    ctx.tenant();
    // Refused before anything is read, so the clock-in account is turned away even from a reminder
    // assigned to it.
    if (ctx.caller().role == u"presence")
        throw HttpsError::permissionDenied(QStringLiteral("Le compte de pointage ne peut pas modifier de relance."));
    const std::optional<QVariantMap> reminder = ctx.tx().get(remindersPath(ctx.tenant(), id));
    if (!reminder)
        throw HttpsError::notFound(QStringLiteral("Relance introuvable."));
    const bool assignee = text(*reminder, QStringLiteral("assignedTo")) == ctx.caller().uid;
    // The role comes first: a sales agent holding "canReminders" still gets no further than the
    // reminders assigned to them.
    const bool scheduler = ctx.caller().role != u"commercial" && ctx.holds(QStringLiteral("canReminders"));
    if (!ctx.caller().isAdmin() && !assignee && !scheduler)
        throw HttpsError::permissionDenied(QStringLiteral("Cette relance ne vous est pas confiée."));
    // A reminder already done, skipped, canceled or failed cannot be changed, so its outcome and
    // closing name are not overwritten. One without a status field passes as pending.
    if (text(*reminder, QStringLiteral("status"), kRemindersPending) != kRemindersPending)
        throw HttpsError::failedPrecondition(QStringLiteral("Cette relance n'est plus en attente."));
    return *reminder;
}

// A missing channel means "manual", a task for a person. Refusing unknown names here matters
// because the due-work run treats whatever is neither "email" nor "whatsapp" as a manual task and
// would send nothing.
QString remindersChannel(const QVariantMap& data)
{
    const QString channel = args::optionalText(data, QStringLiteral("channel"), QStringLiteral("manual"));
    if (channel != u"manual" && channel != u"email" && channel != u"whatsapp")
        throw HttpsError::invalidArgument(QStringLiteral("Canal de relance inconnu : « %1 ».").arg(channel));
    return channel;
}

// Reads a required due time and keeps it between two days ago and 1098 days (3 × 366) ahead. Used
// for a new reminder and for the follow-up set while closing one.
QDateTime remindersDue(const QVariantMap& data, const QString& key)
{
    const std::optional<QDateTime> due = args::moment(data, key);
    if (!due)
        throw HttpsError::invalidArgument(QStringLiteral("L'échéance de la relance est obligatoire."));
    const QDateTime now = zerya::now().toUTC();
    // The form offers from yesterday on: such a reminder starts overdue.
    if (*due < now.addDays(-2))
        throw HttpsError::invalidArgument(QStringLiteral("L'échéance de la relance est trop ancienne."));
    if (*due > now.addDays(3 * 366))
        throw HttpsError::invalidArgument(QStringLiteral("L'échéance de la relance est trop lointaine."));
    return *due;
}

// Reads an optional text and refuses one that is too long rather than cutting it. The length is in
// UTF-16 units, so an emoji outside the basic plane counts as two.
QString remindersText(const QVariantMap& data, const QString& key, const QString& label, int maxLength)
{
    const QString value = args::optionalText(data, key);
    if (value.size() > maxLength)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : %2 caractères au plus.").arg(label).arg(maxLength));
    return value;
}

// Throws unless the workspace has this template in this language with an approved status, whatever
// its letter case. It is called when a reminder is saved and again when it is sent, because
// approval can be lost between the two.
void remindersRequireApproved(ServerTransaction& tx, const QString& tenantId, const QString& name,
                              const QString& language)
{
    const std::optional<QVariantMap> stored = findWhatsappTemplate(tx, tenantId, name, language);
    if (!stored)
        throw HttpsError::notFound(
            QStringLiteral("Modèle « %1 » (%2) introuvable sur le compte WhatsApp.").arg(name, language));
    if (text(*stored, QStringLiteral("status")).toUpper() != u"APPROVED")
        throw HttpsError::failedPrecondition(QStringLiteral("Le modèle « %1 » n'est pas approuvé.").arg(name));
}

// Creates a pending reminder for one conversation, assigned to the caller. Whatever can be checked
// now is refused now, while the person still has the form open; a fault found at the due time
// could only mark the reminder failed.
QVariant remindersSave(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString tenantId = ctx.tenant();
    const QString conversationId =
        args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("La conversation"));
    const std::optional<QVariantMap> conversation =
        ctx.tx().get(remindersConversationPath(tenantId, conversationId));
    if (!conversation)
        throw HttpsError::notFound(QStringLiteral("Conversation introuvable."));
    // The right to schedule is checked before this handler runs, by the access rule it is
    // registered with. This adds the limit of a sales agent's own clients, which needs the
    // conversation.
    if (ctx.caller().role == u"commercial" && text(*conversation, QStringLiteral("assignedTo")) != ctx.caller().uid)
        throw HttpsError::permissionDenied(QStringLiteral("Ce client n'est pas dans votre portefeuille."));

    const QString channel = remindersChannel(data);
    const QDateTime due = remindersDue(data, QStringLiteral("dueAtMs"));
    const QString subject = remindersText(data, QStringLiteral("subject"), QStringLiteral("L'objet"), 300);
    const QString body = remindersText(data, QStringLiteral("body"), QStringLiteral("Le message"), 4096);
    const QString note = remindersText(data, QStringLiteral("note"), QStringLiteral("La note"), 2000);
    QString templateName = args::optionalText(data, QStringLiteral("templateName"));
    QString templateLang = args::optionalText(data, QStringLiteral("templateLang"));
    QStringList templateParams =
        args::textList(data, QStringLiteral("templateParams"), QStringLiteral("Les variables"), 20);
    // Template fields left over from a change of channel in the form are dropped, so that they are
    // not stored on an e-mail or a manual task.
    if (channel != u"whatsapp") {
        templateName.clear();
        templateLang.clear();
        templateParams.clear();
    }
    // The same default as at sending time, so the template approved here is the one that will be
    // looked up then.
    if (!templateName.isEmpty() && templateLang.isEmpty())
        templateLang = QStringLiteral("fr");

    const QVariantMap business = map(*conversation, QStringLiteral("business"));
    const QString email = text(business, QStringLiteral("email")).trimmed();
    // A manual reminder goes through neither branch: it may have no subject, no message and no
    // address.
    if (channel == u"email") {
        if (!isEmailAddress(email))
            throw HttpsError::invalidArgument(QStringLiteral("Ce client n'a pas d'adresse e-mail valide."));
        if (subject.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("L'objet de l'e-mail est obligatoire."));
        if (body.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Le message de l'e-mail est obligatoire."));
    } else if (channel == u"whatsapp") {
        // With a template the message may stay empty, as it serves only as the preview in the
        // conversation. The 24-hour window is not tested here: what counts is its state at the due
        // time.
        if (!templateName.isEmpty())
            remindersRequireApproved(ctx.tx(), tenantId, templateName, templateLang);
        else if (body.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Le message WhatsApp est obligatoire."));
    }

    const QString id = newUuid();
    // The client's name, phone, e-mail and city are copied as they are today. At sending, the
    // placeholders are filled from the conversation as it is then, while the e-mail address copied
    // here is preferred over the client's current one.
    QVariantMap doc{
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("contactName"), text(*conversation, QStringLiteral("contactName"))},
        {QStringLiteral("phone"), text(*conversation, QStringLiteral("phone"), conversationId)},
        {QStringLiteral("email"), email},
        {QStringLiteral("city"), text(*conversation, QStringLiteral("city"))},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("status"), kRemindersPending},
        {QStringLiteral("dueAt"), due},
        {QStringLiteral("note"), note},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("body"), body},
        {QStringLiteral("assignedTo"), ctx.caller().uid},
        {QStringLiteral("createdByUid"), ctx.caller().uid},
        {QStringLiteral("createdByName"), ctx.callerName(QStringLiteral("Utilisateur"))},
        {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
        {kRemindersDueWork, true},
    };
    // Without a template the fields are left out altogether; sending takes a missing or empty
    // templateName as a plain text message.
    if (!templateName.isEmpty()) {
        doc.insert(QStringLiteral("templateName"), templateName);
        doc.insert(QStringLiteral("templateLang"), templateLang);
        if (!templateParams.isEmpty())
            doc.insert(QStringLiteral("templateParams"), templateParams);
    }
    ctx.tx().set(remindersPath(tenantId, id), doc);
    return QVariantMap{{QStringLiteral("id"), id}};
}

// Marks a pending reminder done or skipped and, when asked, creates the next one in the same
// transaction, so that a follow-up does not exist without its predecessor being closed.
QVariant remindersClose(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("id"), QStringLiteral("La relance"));
    // The type is tested because toBool would turn a missing value into false and record the
    // reminder as skipped.
    if (data.value(QStringLiteral("done")).typeId() != QMetaType::Bool)
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez si la relance a été faite ou non."));
    const bool done = data.value(QStringLiteral("done")).toBool();
    const QString outcome = remindersText(data, QStringLiteral("outcome"), QStringLiteral("Le compte rendu"), 2000);
    std::optional<QDateTime> next;
    // The presence of the key asks for a follow-up, not its value: once there, it must pass the
    // same date checks as a new reminder. Checked before the update, so a bad date leaves the
    // reminder open.
    if (data.contains(QStringLiteral("nextDueAtMs")))
        next = remindersDue(data, QStringLiteral("nextDueAtMs"));
    const QVariantMap reminder = remindersEditable(ctx, id);
    const QString tenantId = ctx.tenant();
    const QString name = ctx.callerName(QStringLiteral("Utilisateur"));

    // Removing the due-work mark keeps a reminder closed before its time from being picked up by
    // the tick.
    ctx.tx().update(remindersPath(tenantId, id), {
                                                     {QStringLiteral("status"), done ? QStringLiteral("done") : QStringLiteral("skipped")},
                                                     {QStringLiteral("outcome"), outcome},
                                                     {QStringLiteral("closedAt"), FieldValue::serverTimestamp()},
                                                     {QStringLiteral("closedByName"), name},
                                                     {QStringLiteral("closedByUid"), ctx.caller().uid},
                                                     {kRemindersDueWork, FieldValue::deleteField()},
                                                 });
    QVariantMap reply{{QStringLiteral("ok"), true}};
    if (next) {
        // The follow-up goes on: a new pending reminder, same client, same way.
        QVariantMap again;
        // Only these fields pass to the follow-up. The status, outcome, closing names and sending
        // results stay with the old reminder, and absent fields stay absent, so a reminder without
        // a template does not gain an empty one.
        static const char* const kKept[] = {"conversationId", "contactName", "phone",        "email",
                                            "city",           "channel",     "note",         "subject",
                                            "body",           "assignedTo",  "templateName", "templateLang",
                                            "templateParams"};
        for (const char* key : kKept) {
            const QString k = QString::fromLatin1(key);
            if (reminder.contains(k))
                again.insert(k, reminder.value(k));
        }
        again.insert(QStringLiteral("status"), kRemindersPending);
        again.insert(QStringLiteral("dueAt"), *next);
        // The follow-up stays assigned to the same person but is signed by whoever closed the old
        // one. That name also fills {agent} when the new reminder is sent.
        again.insert(QStringLiteral("createdByUid"), ctx.caller().uid);
        again.insert(QStringLiteral("createdByName"), name);
        again.insert(QStringLiteral("createdAt"), FieldValue::serverTimestamp());
        again.insert(QStringLiteral("previousId"), id);
        again.insert(kRemindersDueWork, true);
        const QString nextId = newUuid();
        ctx.tx().set(remindersPath(tenantId, nextId), again);
        reply.insert(QStringLiteral("nextId"), nextId);
    }
    return reply;
}

// Withdraws a pending reminder, keeping its document with the reason as its outcome. The follow-up
// ends here: unlike closing, this creates no next reminder.
QVariant remindersCancel(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("id"), QStringLiteral("La relance"));
    const QString reason = remindersText(data, QStringLiteral("reason"), QStringLiteral("Le motif"), 2000);
    // Called for its checks alone; it throws when the caller may not cancel or the reminder is no
    // longer pending.
    remindersEditable(ctx, id);
    ctx.tx().update(remindersPath(ctx.tenant(), id), {
                                                         {QStringLiteral("status"), QStringLiteral("canceled")},
                                                         {QStringLiteral("outcome"), reason},
                                                         {QStringLiteral("canceledAt"), FieldValue::serverTimestamp()},
                                                         {QStringLiteral("canceledByName"), ctx.callerName(QStringLiteral("Utilisateur"))},
                                                         {QStringLiteral("canceledByUid"), ctx.caller().uid},
                                                         {kRemindersDueWork, FieldValue::deleteField()},
                                                     });
    return QVariantMap{{QStringLiteral("ok"), true}};
}

// Removes the document itself, whatever its status, whereas closing and cancelling keep it and
// demand a pending one. The rights are not tested here: the table registers this call for
// administrators.
QVariant remindersDelete(CallContext& ctx)
{
    const QString id = args::documentId(ctx.data(), QStringLiteral("id"), QStringLiteral("La relance"));
    const QString path = remindersPath(ctx.tenant(), id);
    if (!ctx.tx().exists(path))
        throw HttpsError::notFound(QStringLiteral("Relance introuvable."));
    ctx.tx().remove(path);
    return QVariantMap{{QStringLiteral("ok"), true}};
}

// Due work --------------------------------------------------------------------------------

// {nom}, {entreprise} and {agent}, as the reminder form announces them.
QString remindersFill(QString text, const QVariantMap& conversation, const QString& agent)
{
    const QVariantMap business = map(conversation, QStringLiteral("business"));
    // Qualified because the parameter named text hides the function of that name.
    QString name = values::text(conversation, QStringLiteral("contactName")).trimmed();
    const QString company = values::text(business, QStringLiteral("entreprise")).trimmed();
    if (name.isEmpty())
        name = company;
    const QPair<const char*, QString> fills[] = {{"{nom}", name}, {"{entreprise}", company}, {"{agent}", agent}};
    for (const auto& [key, value] : fills)
        text.replace(QString::fromLatin1(key), value, Qt::CaseInsensitive);
    return text;
}

// The workspace's own sender, as its e-mail settings give it (the same
// documents and refusals as the e-mail functions').
OutgoingMail remindersMailBase(ServerTransaction& tx, const QString& tenantId)
{
    const QString settings = QStringLiteral("Paramètres → Canaux & envoi par e-mail");
    const QVariantMap config =
        tx.get(QStringLiteral("tenants/%1/serverSecrets/email").arg(tenantId)).value_or(QVariantMap());
    const QString address = text(config, QStringLiteral("senderEmail")).trimmed();
    if (!isEmailAddress(address))
        throw HttpsError::failedPrecondition(
            QStringLiteral("L'envoi par e-mail n'est pas configuré : renseignez l'adresse d'expédition dans %1.")
                .arg(settings));
    if (!flag(config, QStringLiteral("enabled")))
        throw HttpsError::failedPrecondition(
            QStringLiteral("L'envoi d'e-mails est coupé : activez « Autoriser les envois » dans %1.").arg(settings));
    const QVariantMap tenant = tx.get(QStringLiteral("tenants/") + tenantId).value_or(QVariantMap());
    if (!flag(map(tenant, QStringLiteral("modules")), QStringLiteral("email")))
        throw HttpsError::failedPrecondition(
            QStringLiteral("Le canal e-mail n'est pas activé : activez-le dans %1.").arg(settings));
    OutgoingMail mail;
    // simplified() turns line breaks and runs of spaces into single spaces, so the name stays on
    // one line of the From header. With the name "Atelier" the sender reads "Atelier <address>";
    // without a name it is the address alone.
    const QString name = text(config, QStringLiteral("senderName")).simplified().left(200);
    mail.from = name.isEmpty() ? address : name + QStringLiteral(" <") + address + u'>';
    mail.replyTo = text(config, QStringLiteral("replyTo")).trimmed();
    return mail;
}

// Sends one automatic reminder; its writes go into tx. Throws HttpsError
// with the reason shown to the user when it cannot leave.
QVariantMap remindersSend(ServerEnvironment& env, ServerTransaction& tx, const QString& tenantId,
                          const QVariantMap& reminder)
{
    const QString channel = text(reminder, QStringLiteral("channel"));
    const QString conversationId = text(reminder, QStringLiteral("conversationId"));
    // The id goes into a document path, where a slash would point to another document.
    if (conversationId.isEmpty() || conversationId.contains(QLatin1Char('/')))
        throw HttpsError::failedPrecondition(QStringLiteral("Relance sans conversation."));
    const std::optional<QVariantMap> conversation = tx.get(remindersConversationPath(tenantId, conversationId));
    if (!conversation)
        throw HttpsError::notFound(QStringLiteral("Le client a été supprimé."));
    const QString agent = text(reminder, QStringLiteral("createdByName"));
    const QString body = remindersFill(text(reminder, QStringLiteral("body")), *conversation, agent);

    if (channel == u"email") {
        QString to = text(reminder, QStringLiteral("email")).trimmed();
        if (to.isEmpty())
            to = text(map(*conversation, QStringLiteral("business")), QStringLiteral("email")).trimmed();
        OutgoingMail mail = remindersMailBase(tx, tenantId);
        mail.to = QStringList{to};
        mail.subject = remindersFill(text(reminder, QStringLiteral("subject")), *conversation, agent);
        mail.text = body;
        // Set before the mail is written because the sent-box document below stores the same id.
        mail.messageId = newMessageId(mail.from);
        writeMail(env, mail);
        // In the sent box, as the e-mails the team writes.
        const QString mailId = cloud::generateId();
        tx.set(QStringLiteral("tenants/%1/emails/%2").arg(tenantId, mailId),
               {{QStringLiteral("folder"), QStringLiteral("out")},
                {QStringLiteral("from"), mail.from},
                {QStringLiteral("to"), to},
                {QStringLiteral("subject"), mail.subject},
                {QStringLiteral("text"), body},
                {QStringLiteral("snippet"), body.simplified().left(200)},
                {QStringLiteral("date"), FieldValue::serverTimestamp()},
                {QStringLiteral("read"), true},
                {QStringLiteral("attachments"), qint64(0)},
                {QStringLiteral("conversationId"), conversationId},
                {QStringLiteral("contactName"), text(*conversation, QStringLiteral("contactName"))},
                {QStringLiteral("messageId"), mail.messageId},
                {QStringLiteral("byUid"), text(reminder, QStringLiteral("createdByUid"))},
                {QStringLiteral("byName"), agent},
                {QStringLiteral("reminderId"), text(reminder, QStringLiteral("id"))}});
        return {{QStringLiteral("emailId"), mailId}};
    }

    // Reached for WhatsApp only, the e-mail branch having returned above: a blocked contact does
    // not stop an e-mail reminder.
    if (flag(*conversation, QStringLiteral("blocked")))
        throw HttpsError::failedPrecondition(QStringLiteral("Ce contact est bloqué."));
    QVariantMap message;
    const QString templateName = text(reminder, QStringLiteral("templateName"));
    if (!templateName.isEmpty()) {
        campaigns::TemplateSend send;
        send.templateName = templateName;
        send.templateLang = text(reminder, QStringLiteral("templateLang"), QStringLiteral("fr"));
        remindersRequireApproved(tx, tenantId, send.templateName, send.templateLang);
        // Placeholders work inside template variables as well: a variable stored as "{nom}" is
        // sent as the client's name.
        for (const QString& p : stringList(reminder, QStringLiteral("templateParams")))
            send.params << remindersFill(p, *conversation, agent);
        // The form's text is only the conversation's preview of a template.
        send.renderedBody = body;
        send.agentName = agent;
        message = campaigns::templateMessage(send, {});
    } else {
        // Outside WhatsApp's 24 hours only a template is accepted.
        const std::optional<QDateTime> window = optionalDate(*conversation, QStringLiteral("windowExpiresAt"));
        // A missing end of the window counts as closed, and so does one that falls exactly now.
        if (!window || *window <= zerya::now())
            throw HttpsError::failedPrecondition(QStringLiteral(
                "Hors de la fenêtre de 24 h : WhatsApp n'accepte plus qu'un modèle approuvé pour ce client."));
        message = {{QStringLiteral("type"), QStringLiteral("text")},
                   {QStringLiteral("text"), body},
                   {QStringLiteral("agentName"), agent}};
    }
    // Links the message back to its reminder. The id was added to the map by remindersRunOne, as
    // the stored document does not hold it.
    message.insert(QStringLiteral("reminderId"), text(reminder, QStringLiteral("id")));
    const QString messageId = writeOutgoingMessage(tx, tenantId, conversationId, message);
    return {{QStringLiteral("messageId"), messageId}};
}

// One due send; what fails marks its document "failed" with the reason
// the person reads, and leaves the rest to the log.
void dueSendOrFail(Store& backend, const QString& path, const QString& what,
                   const QVariantMap& alsoOnFailure, const std::function<void()>& send)
{
    QString failure;
    try {
        send();
        return;
    } catch (const HttpsError& e) {
        failure = e.message();
    } catch (...) {
        zlog("[SERVEUR]", QStringLiteral("%1 : %2").arg(what, errorText(std::current_exception())));
        failure = QStringLiteral("Erreur du serveur pendant l'envoi.");
    }
    // A fresh transaction: the one inside send was abandoned by the exception, and the writes it
    // had gathered must not leave with this one.
    ServerTransaction tx(backend);
    // The document may have been deleted meanwhile, and an update needs an existing one.
    if (!tx.exists(path))
        return;
    QVariantMap fields{{QStringLiteral("status"), QStringLiteral("failed")},
                       {QStringLiteral("error"), failure},
                       {QStringLiteral("failedAt"), FieldValue::serverTimestamp()}};
    // Inserted last, so these fields win over the ones above if a key is in both. Reminders use it
    // to drop their due-work mark; scheduled messages pass nothing, as leaving "pending" is enough
    // to take them out of the query.
    fields.insert(alsoOnFailure);
    tx.update(path, fields);
    tx.commit();
}

// Handles one reminder listed by the tick: sends it, or for a manual one records that its time has
// come. Either way the due-work mark goes, so that the next tick does not take it again.
void remindersRunOne(ServerEnvironment& env, Store& backend, const QString& tenantId,
                     const QString& id)
{
    const QString path = remindersPath(tenantId, id);
    const QVariantMap stopsDueWork{{kRemindersDueWork, FieldValue::deleteField()}};
    dueSendOrFail(backend, path, QStringLiteral("relance %1").arg(id), stopsDueWork, [&] {
        ServerTransaction tx(backend);
        std::optional<QVariantMap> reminder = tx.get(path);
        // Changed since it was listed: closed, cancelled or deleted.
        if (!reminder || !flag(*reminder, kRemindersDueWork)
            || text(*reminder, QStringLiteral("status"), kRemindersPending) != kRemindersPending)
            return;
        reminder->insert(QStringLiteral("id"), id);
        const QString channel = text(*reminder, QStringLiteral("channel"));
        // Only the mark is removed and the status is left alone, so the person can still close or
        // cancel the task through the calls above.
        if (channel != u"email" && channel != u"whatsapp") {
            // A task for a person: it stays pending until ticked.
            tx.update(path, {{QStringLiteral("notifiedAt"), FieldValue::serverTimestamp()},
                             {kRemindersDueWork, FieldValue::deleteField()}});
            tx.commit();
            return;
        }
        // The new message, the link to it and the "done" status go into one transaction.
        // Committing them apart could leave a sent message on a reminder that is still due, which
        // the next tick would send again.
        QVariantMap sent = remindersSend(env, tx, tenantId, *reminder);
        sent.insert(QStringLiteral("status"), QStringLiteral("done"));
        sent.insert(QStringLiteral("auto"), true);
        sent.insert(QStringLiteral("sentAt"), FieldValue::serverTimestamp());
        sent.insert(kRemindersDueWork, FieldValue::deleteField());
        tx.update(path, sent);
        tx.commit();
    });
}

// Scheduled template sends, "tenants/{t}/scheduledMessages": written by the
// application, each sent at its `sendAt` to its target, then marked "sent"
// (or "failed" with `error`); a repeated one moves to its next occurrence
// and stays pending.
QDateTime scheduledNextOccurrence(QDateTime at, const QString& repeat, const QDateTime& now)
{
    for (int guard = 0; guard < 100000 && at <= now; ++guard) {
        if (repeat == u"daily")
            at = at.addDays(1);
        else if (repeat == u"weekly")
            at = at.addDays(7);
        else
            at = at.addMonths(1);
    }
    return at;
}

// Sends one scheduled message as a campaign: checks its author, builds the content, selects the
// audience as it stands now, then commits the campaign, its messages and the new state of the
// schedule together. A throw on the way marks the document failed, a repeating one included, and
// it is then no longer selected.
void scheduledRunOne(ServerEnvironment& env, Store& backend, const QString& tenantId,
                     const QString& id)
{
    const QString path = QStringLiteral("tenants/%1/scheduledMessages/%2").arg(tenantId, id);
    // Taken once, so that the due test, the audience and the next occurrence agree on the time.
    const QDateTime now = zerya::now().toUTC();
    dueSendOrFail(backend, path, QStringLiteral("envoi programmé %1").arg(id), {}, [&] {
        ServerTransaction tx(backend);
        const std::optional<QVariantMap> doc = tx.get(path);
        // Checked again because the tick listed this document in an earlier transaction: it may
        // since have been deleted, sent, or moved to a later time.
        if (!doc || text(*doc, QStringLiteral("status"), kRemindersPending) != kRemindersPending)
            return;
        const std::optional<QDateTime> sendAt = optionalDate(*doc, QStringLiteral("sendAt"));
        if (!sendAt || *sendAt > now)
            return;

        const QString creator = text(*doc, QStringLiteral("createdByUid"));
        // The message goes out under its author's rights as they are now. An author no longer
        // among the workspace's users gives an empty profile and the send is refused; an id with a
        // slash is not looked up, since it would name another path.
        const QVariantMap profile = creator.isEmpty() || creator.contains(QLatin1Char('/'))
                                        ? QVariantMap()
                                        : tx.get(QStringLiteral("tenants/%1/users/%2").arg(tenantId, creator))
                                              .value_or(QVariantMap());
        if (profile.isEmpty())
            throw HttpsError::permissionDenied(QStringLiteral("Auteur de l'envoi inconnu dans l'entreprise."));
        const QString role = text(profile, QStringLiteral("role"));
        if (role == u"presence")
            throw HttpsError::permissionDenied(QStringLiteral("Le compte de pointage ne peut pas écrire aux clients."));

        campaigns::TemplateSend send;
        send.agentName = text(*doc, QStringLiteral("createdByName"), QStringLiteral("Agent"));
        const bool isTemplate = text(*doc, QStringLiteral("type")) == u"template";
        if (isTemplate) {
            send.templateName = text(*doc, QStringLiteral("templateName"));
            send.templateLang = text(*doc, QStringLiteral("templateLang"), QStringLiteral("fr"));
            send.params = stringList(*doc, QStringLiteral("templateParams"));
            send.renderedBody = text(*doc, QStringLiteral("renderedBody"));
            send.header = text(*doc, QStringLiteral("header"));
            send.footer = text(*doc, QStringLiteral("footer"));
            send.buttons = stringList(*doc, QStringLiteral("buttons"));
            remindersRequireApproved(tx, tenantId, send.templateName, send.templateLang);
        } else {
            // The rendered text is preferred, and the raw "text" field serves when there is none.
            // Text made only of spaces is empty after trimming and is refused.
            send.freeText = text(*doc, QStringLiteral("renderedBody"), text(*doc, QStringLiteral("text"))).trimmed();
            if (send.freeText.isEmpty())
                throw HttpsError::invalidArgument(QStringLiteral("Message vide."));
        }

        const QVariantMap target = map(*doc, QStringLiteral("target"));
        const QString mode = text(target, QStringLiteral("mode"), QStringLiteral("all"));
        campaigns::AudienceQuery query;
        // Seconds east of UTC turned into minutes: at UTC+2, 7200 / 60 = 120. It is the offset of
        // the computer running the server.
        query.tzOffsetMinutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
        // A sales agent's message reaches only their own clients, whichever target was chosen; for
        // other roles the owner is left unset.
        if (role == u"commercial")
            query.ownerUid = creator;
        // The mode "all" adds no filter to the query.
        if (mode == u"stage") {
            const QString stage = text(target, QStringLiteral("stage")).trimmed();
            if (!stage.isEmpty())
                query.stages << stage;
        } else if (mode == u"phones") {
            query.fromNumbers = true;
            query.phones = stringList(target, QStringLiteral("phones"));
        } else if (mode == u"conversation") {
            // A single conversation goes through the list of numbers with its id in place of one,
            // just as saving a reminder falls back on that id for the phone.
            query.fromNumbers = true;
            query.phones = QStringList{text(target, QStringLiteral("conversationId"))};
        }
        const campaigns::Audience audience = campaigns::selectAudience(tx, tenantId, query, now);

        const QString repeat = text(*doc, QStringLiteral("repeat"), QStringLiteral("none"));
        const bool repeats = repeat == u"daily" || repeat == u"weekly" || repeat == u"monthly";
        // The count adds up over the occurrences: 12 recipients, then 9, give 21. It is an
        // increment, so the stored total need not be read first.
        QVariantMap outcome{{QStringLiteral("lastSentAt"), FieldValue::serverTimestamp()},
                            {QStringLiteral("sentCount"), FieldValue::increment(qint64(audience.recipients.size()))}};
        // A repeating message gets a later sendAt and keeps its pending status, which is what
        // makes a later tick find it; a single one becomes "sent" and drops out.
        if (repeats)
            outcome.insert(QStringLiteral("sendAt"), scheduledNextOccurrence(*sendAt, repeat, now));
        else
            outcome.insert(QStringLiteral("status"), QStringLiteral("sent"));
        // An empty audience is a failure for a single send, and its author sees the reason. A
        // repeating one just moves to its next date, as clients may match by then.
        if (audience.recipients.isEmpty()) {
            if (!repeats)
                throw HttpsError::failedPrecondition(QStringLiteral("Aucun destinataire ne correspond."));
            tx.update(path, outcome);
            tx.commit();
            return;
        }

        QStringList ids;
        for (const campaigns::Recipient& r : audience.recipients)
            ids << r.conversationId;
        campaigns::CampaignStart start;
        start.templateName = send.templateName;
        start.templateLang = send.templateLang;
        start.audience = campaigns::describeAudience(query) + QStringLiteral(" · envoi programmé");
        start.recipients = ids.size();
        start.byUid = creator;
        start.byName = send.agentName;
        start.source = QStringLiteral("scheduled");
        const QString campaignId = newUuid();
        // The campaign comes first because the batch below refers to it by its id, within the same
        // transaction.
        campaigns::createCampaign(tx, tenantId, campaignId, start, ids);
        outcome.insert(QStringLiteral("campaignId"), campaignId);
        // One commit: the occurrence is marked sent with its messages.
        tx.update(path, outcome);
        // The batch size is the number of recipients, so one call covers the whole list and no
        // later batch is planned here.
        const campaigns::BatchOutcome batch = campaigns::sendNextBatch(tx, tenantId, campaignId, send, int(ids.size()));
        tx.commit();
        // Only after the commit, since the message paths it is given do not exist in the store
        // before then.
        campaigns::followDelivery(env, tenantId, campaignId, batch.messagePaths);
    });
}

// One round of the timer: for each workspace, lists the ids that are due, then runs them one after
// the other, reminders before scheduled messages. Nothing is remembered between rounds; what is
// left to do is read from the documents each time, so work that came due while the server was
// stopped is found at the next round.
void dueWorkTick(ServerEnvironment& env, Store& backend)
{
    const QDateTime now = zerya::now().toUTC();
    QStringList tenants;
    {
        // The listing transactions end with their blocks, before the runs open their own.
        ServerTransaction tx(backend);
        for (const auto& doc : tx.list(QStringLiteral("tenants")))
            tenants << doc.id;
    }
    for (const QString& tenantId : std::as_const(tenants)) {
        QStringList reminders;
        QStringList scheduled;
        {
            // Only what is still to do is read (an equality on an indexed
            // field); the finished reminders and sends of the past never are.
            ServerTransaction tx(backend);
            // Returns at most limit ids of documents where key equals value and the date under at
            // has passed. The query selects on equality alone, so documents due later are read as
            // well and put aside here; one without a readable date is skipped.
            const auto dueIds = [&](const QString& collection, const QString& key, const QVariant& value,
                                    const QString& at, int limit) {
                cloud::QuerySpec spec;
                spec.collectionPath = collection;
                spec.filters << cloud::Filter{key, cloud::FilterOp::Equal, value};
                QList<QPair<QDateTime, QString>> due;
                for (const auto& doc : tx.query(spec)) {
                    const std::optional<QDateTime> when = optionalDate(doc.data, at);
                    if (when && *when <= now)
                        due.append({*when, doc.id});
                }
                // Pairs sort by date, then by id, so the oldest go first when the limit cuts. With
                // 130 reminders due, the 100 oldest run now and the other 30 are found again next
                // time.
                std::sort(due.begin(), due.end());
                QStringList ids;
                for (qsizetype i = 0; i < due.size() && i < limit; ++i)
                    ids << due.at(i).second;
                return ids;
            };
            reminders = dueIds(remindersPath(tenantId), kRemindersDueWork, true, QStringLiteral("dueAt"),
                               kRemindersPerTick);
            scheduled = dueIds(QStringLiteral("tenants/%1/scheduledMessages").arg(tenantId), QStringLiteral("status"),
                               kRemindersPending, QStringLiteral("sendAt"), kScheduledPerTick);
        }
        for (const QString& id : std::as_const(reminders))
            remindersRunOne(env, backend, tenantId, id);
        for (const QString& id : std::as_const(scheduled))
            scheduledRunOne(env, backend, tenantId, id);
    }
}

} // namespace

// Saving is guarded by the scheduling right and deleting by the administrator's. Closing and
// cancelling carry no rule here because theirs depends on whom the reminder is assigned to, which
// remindersEditable learns from the document.
void addAutomationsFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("saveReminder"), &remindersSave, Access::by(remindersRequireScheduler));
    table.add(QStringLiteral("closeReminder"), &remindersClose);
    table.add(QStringLiteral("cancelReminder"), &remindersCancel);
    table.add(QStringLiteral("deleteReminder"), &remindersDelete, Access::admin());
}

// Starts the repeating due-work round. The poll interval is also the usual delay: a reminder
// leaves at the first round after its due time, not at the exact minute.
void startDueReminders(ServerEnvironment& env, std::vector<Subscription>& out)
{
    (void)out; // the timer ends with the environment
    // The callback outlives this function, so it keeps the environment's address and not the local
    // reference.
    ServerEnvironment* environment = &env;
    env.every(env.options().dueWorkPollMs,
              [environment](Store& backend) { dueWorkTick(*environment, backend); });
}

} // namespace zerya::server
