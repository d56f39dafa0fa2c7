// The reminders to the workspace's subscribers that leave by themselves: at
// 9 h Kinshasa time on the chosen days, with the templates the vital
// templates sheet declares, once a day per workspace.

#include "server/money/subscriber_reminders.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/functions.h"
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QRegularExpression>

#include <algorithm>

namespace zerya::server {

using namespace zerya::values;

namespace subscribers {
namespace {

constexpr int kSubRemHour = 9;
constexpr int kSubRemMaxDays = 4;
// Bounds the parameter list, whatever number a template's body writes between its braces.
constexpr int kSubRemMaxParams = 20;
// Part of the daily record's document name. Were it changed, a record already written that day
// would no longer be found and the day could be sent twice.
const QString kSubRemFunction = QStringLiteral("rappelAbonnement");

// The chosen days as the screen reads them: 1, 8, 15 and 22 when none; four at most.
QList<int> subRemDays(const QVariantMap& settings)
{
    QList<int> days;
    for (const QVariant& v : asList(settings.value(QStringLiteral("jours")))) {
        // An unreadable entry becomes 0 and is dropped by the range test, as are duplicates.
        const int day = int(asInteger(v, 0));
        if (day >= 1 && day <= 31 && !days.contains(day))
            days << day;
    }
    if (days.isEmpty())
        return {1, 8, 15, 22};
    // Sorting comes before the cut, so the earliest days win: 30, 22, 1, 15, 8 becomes 1, 8, 15,
    // 22.
    std::sort(days.begin(), days.end());
    return days.mid(0, kSubRemMaxDays);
}

// What one family's template sends: its approved record, or why it cannot.
struct SubRemTemplate {
    QString name;
    QString language;
    // Set only for an approved template, and error is then empty; otherwise error holds the
    // reason. The sending loop tests this field alone.
    std::optional<QVariantMap> stored;
    QString error;
};

// Looks the template up by name and language, with "fr" when no language is set. Failures are
// returned in error instead of thrown, so one family's missing template does not stop the other
// family.
SubRemTemplate subRemTemplate(ServerTransaction& tx, const QString& tenantId, const QVariantMap& settings,
                              const QString& nameKey, const QString& langKey)
{
    SubRemTemplate t;
    t.name = text(settings, nameKey).trimmed();
    t.language = text(settings, langKey).trimmed();
    if (t.language.isEmpty())
        t.language = QStringLiteral("fr");
    if (t.name.isEmpty()) {
        t.error = QStringLiteral("Aucun modèle déclaré dans les modèles vitaux.");
        return t;
    }
    t.stored = findWhatsappTemplate(tx, tenantId, t.name, t.language);
    if (!t.stored) {
        t.error = QStringLiteral("Modèle « %1 » (%2) introuvable sur le compte WhatsApp.").arg(t.name, t.language);
    } else if (text(*t.stored, QStringLiteral("status")).toUpper() != u"APPROVED") {
        t.error = QStringLiteral("Le modèle « %1 » n'est pas approuvé.").arg(t.name);
        // Dropping the record makes a template that is not approved count as absent for the
        // sending loop.
        t.stored.reset();
    }
    return t;
}

// Finds the first component of that type, ignoring case. An absent one gives an empty map, so that
// callers can read its fields without a test.
QVariantMap subRemComponent(const QVariantMap& stored, const QString& type)
{
    for (const QVariant& item : asList(stored.value(QStringLiteral("components")))) {
        const QVariantMap component = asMap(item);
        if (text(component, QStringLiteral("type")).compare(type, Qt::CaseInsensitive) == 0)
            return component;
    }
    return {};
}

// {{1}} the client's company, {{2}} the end date, as the relaunch templates
// are written; the idm ends the renewal button's link.
QVariantMap subRemMessage(const SubRemTemplate& t, const DueSubscriber& due)
{
    static const QRegularExpression kVariable(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    // Dereferences stored, so the caller must have checked that the template is usable.
    const QString body = text(subRemComponent(*t.stored, QStringLiteral("BODY")), QStringLiteral("text"));
    int wanted = 0;
    // Keeps the highest variable number, not how many there are: a body holding only {{2}} still
    // needs two parameters, since they are matched by position.
    for (auto it = kVariable.globalMatch(body); it.hasNext();)
        wanted = std::max(wanted, it.next().captured(1).toInt());
    const QStringList known{due.name.isEmpty() ? QStringLiteral("client") : due.name,
                            due.end.toString(QStringLiteral("dd/MM/yyyy"))};
    campaigns::TemplateSend send;
    send.templateName = t.name;
    send.templateLang = t.language;
    // Variables past the two known values get a dash: a body that goes up to {{3}} receives the
    // name, the date and "-".
    for (int i = 0; i < std::min(wanted, kSubRemMaxParams); ++i)
        send.params << known.value(i, QStringLiteral("-"));
    QString rendered = body;
    // Goes down from the highest number so that the client's name, put in last for {{1}}, is not
    // searched again: a name that itself contained "{{2}}" would stay as written.
    for (int i = send.params.size(); i >= 1; --i)
        rendered.replace(QStringLiteral("{{%1}}").arg(i), send.params.at(i - 1));
    send.renderedBody = rendered;
    const QVariantMap header = subRemComponent(*t.stored, QStringLiteral("HEADER"));
    // Only a text header is copied; one of another format leaves send.header unset.
    if (text(header, QStringLiteral("format")).compare(u"TEXT", Qt::CaseInsensitive) == 0)
        send.header = text(header, QStringLiteral("text"));
    send.footer = text(subRemComponent(*t.stored, QStringLiteral("FOOTER")), QStringLiteral("text"));
    QVariantList linkButtons;
    const QVariantList buttons = list(subRemComponent(*t.stored, QStringLiteral("BUTTONS")), QStringLiteral("buttons"));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QVariantMap b = asMap(buttons.at(i));
        send.buttons << text(b, QStringLiteral("text"));
        // Only a link with a variable takes a parameter. The index is the position among all the
        // buttons: with a plain reply at 0 and such a link at 1, the component carries "1".
        if (text(b, QStringLiteral("type")).compare(u"URL", Qt::CaseInsensitive) == 0
            && text(b, QStringLiteral("url")).contains(QLatin1String("{{1}}")))
            linkButtons << QVariantMap{
                {QStringLiteral("type"), QStringLiteral("button")},
                {QStringLiteral("sub_type"), QStringLiteral("url")},
                {QStringLiteral("index"), QString::number(i)},
                {QStringLiteral("parameters"),
                 QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), due.idm}}}}};
    }
    send.agentName = QStringLiteral("Rappel automatique");
    QVariantMap message = campaigns::templateMessage(send, {});
    // Appends to the components templateMessage() built, since replacing them would lose the ones
    // already there.
    if (!linkButtons.isEmpty())
        message.insert(QStringLiteral("templateComponents"),
                       list(message, QStringLiteral("templateComponents")) + linkButtons);
    message.insert(QStringLiteral("rappelAbonnement"),
                   due.family == Family::Echeance ? QStringLiteral("echeance") : QStringLiteral("expire"));
    return message;
}

// One workspace's day: the messages, the clients' stamps and the day's
// record in one commit, so that nothing leaves twice and nothing is lost.
int subRemSendWorkspace(Store& backend, const QString& tenantId, const QDateTime& now)
{
    // The hour, the chosen day and the record's name all follow Kinshasa's date; only the stored
    // time is in UTC.
    const QDateTime local = kinshasaTime(now);
    // A lower bound, not an exact hour: a server started at 14 h still sends that day's reminders.
    if (local.time().hour() < kSubRemHour)
        return 0;
    ServerTransaction tx(backend);
    const QVariantMap settings =
        tx.get(QStringLiteral("tenants/%1/automations/rappelAbonnement").arg(tenantId)).value_or(QVariantMap());
    const QVariant on = settings.value(QStringLiteral("actif"));
    // Only a real boolean true switches the sending on; a missing setting, a number or the text
    // "true" leaves it off.
    if (on.typeId() != QMetaType::Bool || !on.toBool())
        return 0;
    if (!subRemDays(settings).contains(local.date().day()))
        return 0;
    const QString recordPath = sendingRecordPath(tenantId, local.date());
    // The record marks the day as done. It is read in the transaction that later writes it, and
    // ends the later polls of the day here.
    if (tx.exists(recordPath))
        return 0;

    const SubRemTemplate echeance = subRemTemplate(tx, tenantId, settings, QStringLiteral("modeleEcheance"),
                                                   QStringLiteral("langueEcheance"));
    const SubRemTemplate expire =
        subRemTemplate(tx, tenantId, settings, QStringLiteral("modeleExpire"), QStringLiteral("langueExpire"));
    const Selection selection = selectDue(tx, tenantId, now);

    qint64 sent[2] = {0, 0};
    QVariantList failures;
    for (const DueSubscriber& due : selection.due) {
        const SubRemTemplate& t = due.family == Family::Echeance ? echeance : expire;
        // Without a usable template the client is neither messaged nor stamped; the reason goes
        // into errors after the loop.
        if (!t.stored)
            continue;
        try {
            writeOutgoingMessage(tx, tenantId, due.conversationId, subRemMessage(t, due));
        } catch (const HttpsError& e) {
            // A refused message costs only this client: it is listed, and the continue skips the
            // stamp and the count. Another kind of exception leaves the function before the
            // commit, so no record is kept and a later poll that day tries again.
            failures << QVariantMap{{QStringLiteral("conversationId"), due.conversationId},
                                    {QStringLiteral("error"), e.message()}};
            continue;
        }
        tx.merge(QStringLiteral("tenants/%1/subscriptionFollowups/%2").arg(tenantId, due.conversationId),
                 remindedStamp(now, due.family));
        // Index 0 counts the echeance family and index 1 the expire family, the order in which
        // result reads them.
        ++sent[due.family == Family::Echeance ? 0 : 1];
    }

    QVariantMap errors;
    // A missing template is reported only when someone was due in its family, so a workspace that
    // does not need it gets no error.
    if (!echeance.stored && selection.count(Family::Echeance) > 0)
        errors.insert(QStringLiteral("echeance"), echeance.error);
    if (!expire.stored && selection.count(Family::Expire) > 0)
        errors.insert(QStringLiteral("expire"), expire.error);
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        zlog("[SERVEUR]", QStringLiteral("rappels d'abonnement %1 (%2) : %3").arg(tenantId, it.key(), it.value().toString()));
    const QVariantMap result{
        {QStringLiteral("envoyes"), sent[0] + sent[1]},
        {QStringLiteral("parFamille"),
         QVariantMap{{QStringLiteral("echeance"), sent[0]}, {QStringLiteral("expire"), sent[1]}}},
        {QStringLiteral("sansIdm"), selection.sansIdm},
        {QStringLiteral("partiel"), selection.partiel},
        {QStringLiteral("erreurs"), errors},
        {QStringLiteral("echecs"), failures},
    };
    // The shape of the other once-only answers of the workspace.
    tx.set(recordPath, {{QStringLiteral("function"), kSubRemFunction},
                        {QStringLiteral("key"), local.date().toString(Qt::ISODate)},
                        {QStringLiteral("result"), result},
                        {QStringLiteral("at"), now.toUTC()}});
    // Messages, stamps and record take effect together here; the count is returned only once this
    // has succeeded.
    tx.commit();
    return int(sent[0] + sent[1]);
}

} // namespace

// The day must be the Kinshasa date, as the sender passes it; a UTC date would name the previous
// day's record between midnight and 1 h there.
QString sendingRecordPath(const QString& tenantId, const QDate& day)
{
    return QStringLiteral("tenants/%1/serverRequests/%2_%3").arg(tenantId, kSubRemFunction, day.toString(Qt::ISODate));
}

int sendDueReminders(Store& backend)
{
    // Taken once, so that all the workspaces of a run are judged at the same instant.
    const QDateTime now = zerya::now().toUTC();
    QStringList tenants;
    {
        // The block ends this listing transaction before each workspace opens its own.
        ServerTransaction tx(backend);
        for (const auto& doc : tx.list(QStringLiteral("tenants")))
            tenants << doc.id;
    }
    int sent = 0;
    for (const QString& tenantId : std::as_const(tenants)) {
        // One workspace's failure leaves the others their reminders.
        try {
            // Each workspace commits by itself; one that throws is logged and adds nothing to the
            // total.
            sent += subRemSendWorkspace(backend, tenantId, now);
        } catch (...) {
            zlog("[SERVEUR]", QStringLiteral("rappels d'abonnement %1 : %2")
                                  .arg(tenantId, errorText(std::current_exception())));
        }
    }
    return sent;
}

} // namespace subscribers

void startSubscriberReminders(ServerEnvironment& env, std::vector<Subscription>& out)
{
    (void)out; // the timer ends with the environment
    // Polls at the environment's interval rather than at a set hour; the hour test and the daily
    // record decide whether a pass sends anything.
    env.every(env.options().dueWorkPollMs,
              [](Store& backend) { subscribers::sendDueReminders(backend); });
}

} // namespace zerya::server
