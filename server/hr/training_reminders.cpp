// The reminders to trainees before each class, as the centre's settings
// (tenants/{t}/automations/formation) ask: on WhatsApp through the approved
// template "rappel_cours", by e-mail with the session's own text, or both,
// `rappelHeures` before the class. Classes are derived from each session's
// dates and weekly slots on Kinshasa's clock. Each class is reminded once:
// its record in serverRequests is written in the commit of its messages.
// At start, an empty list of trades gets the one that opens the centre.

#include "server/hr/training_reminders.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/functions.h"
#include "server/outbound/mail_channel.h"
#include "server/outbound/mail_out.h"
#include "server/server_environment.h"
#include "server/money/subscriber_reminders.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace zerya::server {

using values::text;

namespace training {
namespace {

// Goes into both the path and the content of each record; with another value, classes already
// reminded would no longer be recognised.
const QString kClassReminderFunction = QStringLiteral("rappelCours");
const QString kClassReminderTemplate = QStringLiteral("rappel_cours");
// Two weeks, 336 hours: the longest notice a workspace can ask for.
constexpr int kClassReminderMaxHours = 24 * 14;
constexpr int kClassReminderMaxParams = 10;
// The most enrolments read for one class, before status and dates are checked.
constexpr int kClassReminderEnrolments = 500;

// Monday first, to match QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday;
// dueClasses subtracts 1 to index it. The names are lower case because the slot's day is lowered
// before it is compared.
const QStringList kClassWeekdays{QStringLiteral("lundi"),    QStringLiteral("mardi"),  QStringLiteral("mercredi"),
                                 QStringLiteral("jeudi"),    QStringLiteral("vendredi"), QStringLiteral("samedi"),
                                 QStringLiteral("dimanche")};

struct ReminderSettings {
    bool on = false;
    QString channel = QStringLiteral("whatsapp");
    int hours = 24;

    // Any channel other than "email" includes WhatsApp, an unknown word too, whereas mail needs
    // one of its two exact words.
    bool byWhatsapp() const { return channel != u"email"; }
    bool byEmail() const { return channel == u"email" || channel == u"les_deux"; }
};

ReminderSettings reminderSettings(const QVariantMap& stored)
{
    ReminderSettings s;
    const QVariant on = stored.value(QStringLiteral("rappelsActifs"));
    // Only a stored boolean true switches the reminders on; the text "true" or a number leaves
    // them off.
    s.on = on.typeId() == QMetaType::Bool && on.toBool();
    s.channel = text(stored, QStringLiteral("rappelCanal"), QStringLiteral("whatsapp"));
    const QVariant hours = stored.value(QStringLiteral("rappelHeures"));
    // Missing or null hours mean 24; others are held between 1 and 336, so 0 becomes 1 and 1000
    // becomes 336.
    s.hours = hours.isValid() && !hours.isNull() ? int(std::clamp<qint64>(values::asInteger(hours, 24), 1, kClassReminderMaxHours))
                                                 : 24;
    return s;
}

// The locale is fixed to French whatever the server's own is: 2024-06-03 at 18:00 reads "lundi 3
// juin à 18:00".
QString classWhen(const DueClass& c)
{
    return QLocale(QLocale::French).toString(c.date, QStringLiteral("dddd d MMMM")) + QStringLiteral(" à ") + c.de;
}

// The venue, then the town, without a stray comma when one is blank. The result is empty when both
// are, and callers choose what to show then.
QString classPlace(const QVariantMap& session)
{
    QStringList parts;
    for (const char* key : {"lieu", "ville"}) {
        const QString part = text(session, QString::fromLatin1(key)).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QString classTitle(const QVariantMap& session)
{
    const QString title = text(session, QStringLiteral("titre")).trimmed();
    return title.isEmpty() ? QStringLiteral("votre formation") : title;
}

// The first component of that type, whatever its case. An absent one gives an empty map, whose
// texts then read as empty, so callers need no test of their own.
QVariantMap classTemplateComponent(const QVariantMap& stored, const QString& type)
{
    for (const QVariant& item : values::asList(stored.value(QStringLiteral("components")))) {
        const QVariantMap component = values::asMap(item);
        if (text(component, QStringLiteral("type")).compare(type, Qt::CaseInsensitive) == 0)
            return component;
    }
    return {};
}

// {{1}} the trainee, {{2}} the course, {{3}} when, {{4}} where.
QVariantMap whatsappReminder(const QVariantMap& stored, const QString& language, const DueClass& c, const QString& name)
{
    static const QRegularExpression kVariable(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    const QString body = text(classTemplateComponent(stored, QStringLiteral("BODY")), QStringLiteral("text"));
    // The highest number used, not how many variables there are: a body with {{1}} and {{3}} needs
    // three values, since values are matched by position and the second must still be there.
    int wanted = 0;
    for (auto it = kVariable.globalMatch(body); it.hasNext();)
        wanted = std::max(wanted, it.next().captured(1).toInt());
    const QString place = classPlace(c.session);
    const QStringList known{name.isEmpty() ? QStringLiteral("-") : name, classTitle(c.session), classWhen(c),
                            place.isEmpty() ? QStringLiteral("-") : place};
    campaigns::TemplateSend send;
    send.templateName = kClassReminderTemplate;
    send.templateLang = language;
    // Variables past the four known ones get "-", so each number up to the limit has a value and
    // the list never has a gap.
    for (int i = 0; i < std::min(wanted, kClassReminderMaxParams); ++i)
        send.params << known.value(i, QStringLiteral("-"));
    // The same values are put into the body text, so that the message carries the sentence as the
    // trainee reads it beside the template's name and values.
    QString rendered = body;
    for (qsizetype i = send.params.size(); i >= 1; --i)
        rendered.replace(QStringLiteral("{{%1}}").arg(i), send.params.at(i - 1));
    send.renderedBody = rendered;
    const QVariantMap header = classTemplateComponent(stored, QStringLiteral("HEADER"));
    // Only a text header has words to carry over; for another format the header is left as it was.
    if (text(header, QStringLiteral("format")).compare(u"TEXT", Qt::CaseInsensitive) == 0)
        send.header = text(header, QStringLiteral("text"));
    send.footer = text(classTemplateComponent(stored, QStringLiteral("FOOTER")), QStringLiteral("text"));
    send.agentName = QStringLiteral("Rappel automatique");
    QVariantMap message = campaigns::templateMessage(send, {});
    message.insert(QStringLiteral("rappelCours"), c.sessionId);
    return message;
}

QString emailReminderText(const DueClass& c, const QString& name)
{
    const QString own = text(c.session, QStringLiteral("rappelTexte")).trimmed();
    const QString greeting = name.isEmpty() ? QStringLiteral("Bonjour,") : QStringLiteral("Bonjour %1,").arg(name);
    // The session's own text replaces the whole standard sentence, place and hours included; only
    // the greeting is kept.
    if (!own.isEmpty())
        return greeting + QStringLiteral("\n\n") + own;
    const QString place = classPlace(c.session);
    // All values go into a single arg() call, which fills the markers in one pass: a course title
    // that itself contains "%2" is left as written.
    QString sentence = QStringLiteral("Nous vous rappelons votre prochain cours « %1 » %2, de %3 à %4")
                           .arg(classTitle(c.session), classWhen(c).replace(QStringLiteral(" à "), QStringLiteral(", ")),
                                c.de, c.a);
    if (!place.isEmpty())
        sentence += QStringLiteral(", ") + place;
    return greeting + QStringLiteral("\n\n") + sentence + QStringLiteral(".\n\nÀ bientôt !");
}

// An active trainee who follows this class: the trainee's own dates, when set, hold it.
bool followsClass(const QVariantMap& enrolment, const QDate& day)
{
    // An enrolment without a status is read as "preinscrit" and so gets its reminders.
    const QString status = text(enrolment, QStringLiteral("statut"), QStringLiteral("preinscrit"));
    if (status != u"preinscrit" && status != u"inscrit")
        return false;
    // The first ten characters keep the date of a longer timestamp. A missing or unreadable date
    // leaves that side open.
    const QDate from = QDate::fromString(text(enrolment, QStringLiteral("debut")).left(10), Qt::ISODate);
    const QDate to = QDate::fromString(text(enrolment, QStringLiteral("fin")).left(10), Qt::ISODate);
    // Both ends are inclusive: with a start of 2024-03-04 and no end, the class of 4 March is
    // followed and that of 3 March is not.
    return !(from.isValid() && day < from) && !(to.isValid() && day > to);
}

// One class of one workspace: its messages, its mails and its record. The
// record goes in the commit of the messages; the mails are written once it
// holds, so that a failed commit sends nothing and nothing leaves twice.
int remindClass(Store& backend, ServerEnvironment& env, const QString& tenantId,
                const ReminderSettings& settings, const DueClass& c, const QDateTime& now)
{
    // The check for the record, the messages and the record itself share this one transaction;
    // splitting them would let a message be committed without the mark that stops it from being
    // sent again.
    ServerTransaction tx(backend);
    const QString recordPath = classReminderRecordPath(tenantId, c);
    // A class stays due on each pass until it starts, so this is the usual way out once it has
    // been reminded.
    if (tx.exists(recordPath))
        return 0;

    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/inscriptions").arg(tenantId);
    spec.filters.append(cloud::Filter{QStringLiteral("sessionId"), cloud::FilterOp::Equal, c.sessionId});
    spec.limit = kClassReminderEnrolments;
    const QList<cloud::local::StoredDoc> enrolments = tx.query(spec);

    // Stays empty when WhatsApp is not asked for or the template cannot be used; the loop below
    // reads that as "no WhatsApp" and still prepares the mails.
    std::optional<QVariantMap> stored;
    QString language = QStringLiteral("fr");
    QStringList errors;
    if (settings.byWhatsapp()) {
        stored = findWhatsappTemplate(tx, tenantId, kClassReminderTemplate, language);
        if (!stored) {
            errors << QStringLiteral("Modèle « %1 » (%2) introuvable sur le compte WhatsApp.").arg(kClassReminderTemplate, language);
        } else if (text(*stored, QStringLiteral("status")).toUpper() != u"APPROVED") {
            errors << QStringLiteral("Le modèle « %1 » n'est pas approuvé.").arg(kClassReminderTemplate);
            stored.reset();
        }
    }
    std::optional<MailChannelConfig> mail;
    if (settings.byEmail()) {
        // No user is behind a timer, so the mail settings are asked for in the name of the
        // workspace alone.
        Caller workspace;
        workspace.tenantId = tenantId;
        CallContext ctx(workspace, {}, tx, env);
        try {
            // A refusal becomes an error text and leaves `mail` empty, so WhatsApp reminders still
            // go. Any other exception leaves the function before the commit.
            mail = mailSendingConfig(ctx);
        } catch (const HttpsError& e) {
            errors << e.message();
        }
    }

    qint64 byWhatsapp = 0;
    QList<OutgoingMail> mails;
    QVariantList failures;
    for (const cloud::local::StoredDoc& doc : enrolments) {
        if (!followsClass(doc.data, c.date))
            continue;
        // simplified() also turns line breaks into spaces, which keeps the name on one line in the
        // greeting and the template.
        const QString name = text(doc.data, QStringLiteral("nom")).simplified();
        if (stored) {
            // The conversation already tied to the enrolment comes first; the phone number only
            // serves to derive one when there is none.
            QString conversation = text(doc.data, QStringLiteral("conversationId")).trimmed();
            if (conversation.isEmpty())
                conversation = conversationIdForPhone(text(doc.data, QStringLiteral("phone")));
            // A shorter identifier is passed over without an entry in `failures`.
            if (conversation.size() >= 8) {
                try {
                    // A refusal for one trainee is kept with the enrolment's id and the loop goes
                    // on, so one bad entry does not cost the others their reminder.
                    writeOutgoingMessage(tx, tenantId, conversation, whatsappReminder(*stored, language, c, name), name);
                    ++byWhatsapp;
                } catch (const HttpsError& e) {
                    failures << QVariantMap{{QStringLiteral("inscription"), doc.id}, {QStringLiteral("error"), e.message()}};
                }
            }
        }
        const QString address = text(doc.data, QStringLiteral("email")).trimmed();
        // A trainee without a valid address gets no mail: better a missing reminder than one sent nowhere.
        if (mail && isEmailAddress(address)) {
            OutgoingMail m = mailBase(*mail, mail->senderEmail);
            m.to = {mailTo(address, name)};
            m.subject = QStringLiteral("Rappel : %1").arg(classTitle(c.session)).simplified();
            m.text = emailReminderText(c, name);
            m.messageId = newMessageId(mail->senderEmail);
            // Only collected here; nothing is written until the commit has held.
            mails << m;
        }
    }
    // These errors do not stop the class: the record is still written and holds them, so the class
    // is not taken up again on the next pass.
    if (!errors.isEmpty())
        zlog("[SERVEUR]", QStringLiteral("rappels de cours %1/%2 : %3").arg(tenantId, c.sessionId, errors.join(u' ')));
    // The shape of the other once-only answers of the workspace.
    const QVariantMap result{{QStringLiteral("whatsapp"), byWhatsapp},
                             {QStringLiteral("email"), qint64(mails.size())},
                             {QStringLiteral("erreurs"), errors},
                             {QStringLiteral("echecs"), failures}};
    // "key" is the last part of the path, for example rappelCours_s1__2024-06-03__1800.
    tx.set(recordPath, {{QStringLiteral("function"), kClassReminderFunction},
                        {QStringLiteral("key"), recordPath.section(u'/', -1)},
                        {QStringLiteral("result"), result},
                        {QStringLiteral("at"), now.toUTC()}});
    // If this throws, the loop below is not reached and the class has no record, so a later pass
    // can take it up again while it is still ahead.
    tx.commit();
    int mailed = 0;
    for (const OutgoingMail& m : std::as_const(mails)) {
        // The record already stands, so a mail that fails here is logged and not tried again; the
        // catch lets the remaining mails go.
        try {
            writeMail(env, m);
            ++mailed;
        } catch (...) {
            zlog("[SERVEUR]", QStringLiteral("rappel de cours par e-mail %1 : %2")
                                  .arg(tenantId, errorText(std::current_exception())));
        }
    }
    return int(byWhatsapp) + mailed;
}

} // namespace

// Turns a session's weekly slots into dated classes that start within the next `hours`. It keeps
// no memory of earlier passes: the same class comes back each time until it starts, and
// remindClass drops the ones already recorded.
QList<DueClass> dueClasses(const QString& sessionId, const QVariantMap& session, const QDateTime& now, int hours)
{
    QList<DueClass> out;
    const QString status = text(session, QStringLiteral("statut"));
    // A session without a status is treated like a draft. The other statuses not named here let it
    // through.
    if (status == u"brouillon" || status == u"annulee" || status == u"terminee" || status.isEmpty())
        return out;
    const QVariantList weekly = values::list(session, QStringLiteral("horaires"));
    if (weekly.isEmpty())
        return out;
    const QDate first = QDate::fromString(text(session, QStringLiteral("debut")).left(10), Qt::ISODate);
    const QDate last = QDate::fromString(text(session, QStringLiteral("fin")).left(10), Qt::ISODate);
    // Kinshasa's wall clock, kept as UTC values so that days and hours compare as they read.
    const QDateTime wallNow = subscribers::kinshasaTime(now);
    // With 24 hours on a Monday at 10:00, the window closes on Tuesday at 10:00.
    const QDateTime wallEnd = wallNow.addSecs(qint64(hours) * 3600);
    // Both end dates are walked, as the window usually crosses midnight; the exact hours are
    // checked per slot below.
    for (QDate day = wallNow.date(); day <= wallEnd.date(); day = day.addDays(1)) {
        // The session's first and last days are included; a date that cannot be read sets no limit
        // on its side.
        if ((first.isValid() && day < first) || (last.isValid() && day > last))
            continue;
        const QString weekday = kClassWeekdays.at(day.dayOfWeek() - 1);
        for (const QVariant& item : weekly) {
            const QVariantMap slot = values::asMap(item);
            if (text(slot, QStringLiteral("jour")).toLower() != weekday)
                continue;
            const QTime start = QTime::fromString(text(slot, QStringLiteral("de")), QStringLiteral("HH:mm"));
            // A slot whose start cannot be read is skipped, and the session's other slots still
            // count.
            if (!start.isValid())
                continue;
            const QDateTime wallStart(day, start, Qt::UTC);
            // A class starting this very minute or earlier is too late to remind, while one
            // exactly at the window's end is due. In the example above, Tuesday 10:00 is kept and
            // Tuesday 10:30 waits for a later pass.
            if (wallStart <= wallNow || wallStart > wallEnd)
                continue;
            out << DueClass{sessionId, session, day, text(slot, QStringLiteral("de")), text(slot, QStringLiteral("a"))};
        }
    }
    return out;
}

// One path for each session, date and start time, so two slots with the same day and start share a
// record and are reminded once. The end time is not in it: changing only that sends no second
// reminder, whereas moving the start makes a new class.
QString classReminderRecordPath(const QString& tenantId, const DueClass& c)
{
    return QStringLiteral("tenants/%1/serverRequests/%2_%3__%4__%5")
        .arg(tenantId, kClassReminderFunction, c.sessionId, c.date.toString(Qt::ISODate), QString(c.de).remove(u':'));
}

int sendClassReminders(Store& backend, ServerEnvironment& env)
{
    // One instant serves the whole pass, so all workspaces are measured against the same window
    // however long the sending takes.
    const QDateTime now = zerya::now().toUTC();
    QStringList tenants;
    {
        // The identifiers are copied out and this transaction ends before any workspace is
        // handled.
        ServerTransaction tx(backend);
        for (const auto& doc : tx.list(QStringLiteral("tenants")))
            tenants << doc.id;
    }
    int sent = 0;
    for (const QString& tenantId : std::as_const(tenants)) {
        // One workspace's failure leaves the others their reminders.
        try {
            QList<DueClass> due;
            ReminderSettings settings;
            {
                // Settings and classes are read in a transaction of their own, closed by the
                // block's end before remindClass opens one for each class.
                ServerTransaction tx(backend);
                settings = reminderSettings(
                    tx.get(QStringLiteral("tenants/%1/automations/formation").arg(tenantId)).value_or(QVariantMap()));
                if (!settings.on)
                    continue;
                for (const auto& doc : tx.list(QStringLiteral("tenants/%1/sessions").arg(tenantId)))
                    due << dueClasses(doc.id, doc.data, now, settings.hours);
            }
            // An exception here skips the workspace's remaining classes for this pass; they have
            // no record yet, so the next one finds them again while they are due.
            for (const DueClass& c : std::as_const(due))
                sent += remindClass(backend, env, tenantId, settings, c, now);
        } catch (...) {
            zlog("[SERVEUR]", QStringLiteral("rappels de cours %1 : %2").arg(tenantId, errorText(std::current_exception())));
        }
    }
    return sent;
}

namespace {

// The trade that opens the training centre. The platform's list starts
// empty, and only its operator adds to it: without this one no workspace
// could reach the training screens.
void seedTrainingSector(Store& backend)
{
    // Runs at each start, and writes only when the list is empty.
    ServerTransaction tx(backend);
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("businessSectors");
    // One document is enough to know that the list is not empty.
    spec.limit = 1;
    // Sectors are withdrawn, never deleted: a list that holds one is the operator's.
    if (!tx.query(spec).isEmpty())
        return;
    // The fixed identifier makes this a single known document rather than a new one per write.
    tx.set(QStringLiteral("businessSectors/formation"),
           {{QStringLiteral("name"), QStringLiteral("Centre de formation")},
            {QStringLiteral("active"), true},
            {QStringLiteral("order"), qint64(0)},
            {QStringLiteral("modules"), QVariantList{QStringLiteral("formation")}},
            {QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp()}});
    tx.commit();
}

} // namespace

} // namespace training

// Seeds the list of trades, then sets the recurring pass. The order matters, and a failed seeding
// is only logged so that the reminders still start.
void startClassReminders(ServerEnvironment& env, std::vector<Subscription>& out)
{
    (void)out; // the timer ends with the environment
    // Before the first client asks for the list.
    try {
        env.store()->runSync([](Store& backend) { training::seedTrainingSector(backend); });
    } catch (...) {
        zlog("[SERVEUR]", QStringLiteral("métier de formation : ") + errorText(std::current_exception()));
    }
    // The callback keeps a reference to `env`, which must therefore outlive the timer. Passes may
    // repeat as often as the poll asks, because the record of each class, not the timing, keeps a
    // reminder from going twice.
    env.every(env.options().dueWorkPollMs,
              [&env](Store& backend) { training::sendClassReminders(backend, env); });
}

} // namespace zerya::server
