// Subscriptions of the workspace's own clients: who the reminders reach
// (the dry run here, the sending in subscriber_reminders.cpp), and the two
// calls that need the partner CRM (its subscriber list, renewals).

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/money/subscriber_reminders.h"

#include "base/clock.h"
#include "base/values.h"

#include <QSet>

#include <algorithm>

namespace zerya::server {

namespace subscribers {
namespace {

// Past this many conversations the selection answers on what it has read.
constexpr int kSubscribersScanLimit = 5000;
// The two windows that make a client due. They meet between today and yesterday: an end today or
// up to 15 days ahead counts as soon, an end 1 to 90 days back as expired.
constexpr int kSubscribersSoonDays = 15;
constexpr int kSubscribersExpiredDays = 90;
// Two reminders are at least this many calendar days apart.
constexpr int kSubscribersQuietDays = 7;
// One hour, the whole of Kinshasa's offset; a fixed number is enough since the clock there never
// shifts in summer.
constexpr int kSubscribersKinshasaOffsetSecs = 3600;

// The end date as the app stores it: "YYYY-MM-DD" (a time may follow), or
// epoch milliseconds from an older encoding.
std::optional<QDate> subscribersEndDate(const QVariant& raw)
{
    // A stored instant is read on Kinshasa's calendar: an end at 23:30 UTC on the 3rd gives the
    // 4th.
    if (raw.typeId() == QMetaType::QDateTime)
        return kinshasaTime(raw.toDateTime()).date();
    if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int) {
        const qint64 ms = raw.toLongLong();
        return kinshasaTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)).date();
    }
    // The first ten characters alone are parsed, so "2030-05-31T08:00" gives 31 May. Shorter or
    // unreadable text yields nullopt, and selectDue then passes over the conversation.
    const QString text = values::asText(raw).trimmed();
    if (text.size() < 10)
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Counts digits and ignores everything else, so "+243 81-234" counts 8 whatever its punctuation.
int subscribersDigits(const QString& phone)
{
    int n = 0;
    for (QChar c : phone)
        n += c.isDigit() ? 1 : 0;
    return n;
}

// Names of the stages flagged as lost, trimmed because selectDue compares them with the trimmed
// `stage` of a conversation. The flag must be a real boolean true; a number or a text in `isLost`
// does not count.
QSet<QString> subscribersLostStages(ServerTransaction& tx, const QString& tenantId)
{
    QSet<QString> out;
    for (const auto& doc : tx.list(QStringLiteral("tenants/%1/stages").arg(tenantId))) {
        const QVariant lost = doc.data.value(QStringLiteral("isLost"));
        if (lost.typeId() == QMetaType::Bool && lost.toBool())
            out.insert(values::text(doc.data, QStringLiteral("name")).trimmed());
    }
    return out;
}

// The last time the client was relaunched: a reminder sent, or a contact
// gesture an agent recorded in the follow-up file (a note is none).
std::optional<QDateTime> subscribersLastRelaunch(const QVariantMap& followUp)
{
    // Starts from the last reminder and lets a later contact gesture replace it, so the result is
    // the most recent of all of them, whatever order the map is walked in. With no reminder and no
    // dated contact it stays nullopt, and the client is free to be reminded.
    std::optional<QDateTime> last = values::optionalDate(followUp, QStringLiteral("dernierRappelAt"));
    static const QSet<QString> kContacts{QStringLiteral("appel"), QStringLiteral("whatsapp"), QStringLiteral("email"),
                                         QStringLiteral("visite"), QStringLiteral("courrier")};
    const QVariantMap steps = values::map(followUp, QStringLiteral("echelons"));
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
        const QVariantMap gesture = values::asMap(it.value());
        if (!kContacts.contains(values::text(gesture, QStringLiteral("type"))))
            continue;
        // A gesture without a readable date is passed over, as it cannot be placed in time.
        const std::optional<QDateTime> at = values::optionalDate(gesture, QStringLiteral("at"));
        if (at && (!last || *at > *last))
            last = at;
    }
    return last;
}

} // namespace

qint64 Selection::count(Family family) const
{
    return std::count_if(due.cbegin(), due.cend(), [family](const DueSubscriber& d) { return d.family == family; });
}

// Moves the clock one hour on but leaves the value marked as UTC. The result is good for reading a
// Kinshasa day or hour; stored or compared as an instant it would be an hour off.
QDateTime kinshasaTime(const QDateTime& at)
{
    return at.toUTC().addSecs(kSubscribersKinshasaOffsetSecs);
}

// Keeps the true UTC instant, not the shifted one, because subscribersLastRelaunch hands it back
// to selectDue, which applies kinshasaTime itself. Shifting here too would count the hour twice.
QVariantMap remindedStamp(const QDateTime& at, Family family)
{
    return {{QStringLiteral("dernierRappelAt"), at.toUTC()},
            {QStringLiteral("dernierRappelFamille"),
             family == Family::Echeance ? QStringLiteral("echeance") : QStringLiteral("expire")}};
}

// Walks the conversations once and drops a client at the first test that fails, the cheap tests on
// the conversation itself coming before the follow-up file, which costs one read per client. It
// writes nothing: the stamp that remindedStamp builds is left to the caller, so calling it again
// on the same data and day gives the same list.
Selection selectDue(ServerTransaction& tx, const QString& tenantId, const QDateTime& now)
{
    Selection out;
    const QDate today = kinshasaTime(now).date();
    const QString root = QStringLiteral("tenants/%1").arg(tenantId);
    const QList<cloud::local::StoredDoc> docs = tx.list(root + QStringLiteral("/conversations"));
    const QSet<QString> lostStages = subscribersLostStages(tx, tenantId);
    int seen = 0;
    for (const cloud::local::StoredDoc& doc : docs) {
        // Every conversation counts here, subscriber or not. Exactly 5000 leave `partiel` false;
        // the 5001st sets it and ends the scan.
        if (++seen > kSubscribersScanLimit) {
            out.partiel = true;
            break;
        }
        const QVariantMap& c = doc.data;
        const QVariantMap business = values::asMap(c.value(QStringLiteral("business")));
        const std::optional<QDate> end = subscribersEndDate(business.value(QStringLiteral("finAbonnement")));
        if (!end)
            continue;
        // Lost contacts, the team itself and unreachable numbers are never reminded.
        if (!values::asText(c.value(QStringLiteral("lostReason"))).trimmed().isEmpty()
            || lostStages.contains(values::text(c, QStringLiteral("stage")).trimmed())
            || values::asFlag(c.value(QStringLiteral("worker"))) || values::asFlag(c.value(QStringLiteral("blocked")))
            || values::asFlag(c.value(QStringLiteral("invalidPhone"))))
            continue;
        // When the `phone` field is empty the conversation's id stands in for it, so the digits
        // are then counted on the id.
        const QString phone = values::asText(c.value(QStringLiteral("phone")));
        if (subscribersDigits(phone.isEmpty() ? doc.id : phone) < 8)
            continue;
        // Whole calendar days, negative once the end has passed. Ending today gives 0 and is soon,
        // 15 is still soon and 16 is not yet due; -1 and -90 are expired, -91 is left alone.
        const qint64 days = today.daysTo(*end);
        const bool soon = days >= 0 && days <= kSubscribersSoonDays;
        const bool expired = days < 0 && days >= -kSubscribersExpiredDays;
        if (!soon && !expired)
            continue;
        const QString idm = values::asText(business.value(QStringLiteral("idmClient"))).trimmed();
        // Counted after the date windows but before the quiet period: `sansIdm` holds clients due
        // by their date, including one relaunched yesterday, and leaves out those whose end is far
        // away.
        if (idm.isEmpty()) {
            ++out.sansIdm;
            continue;
        }
        const QVariantMap followUp =
            tx.get(root + QStringLiteral("/subscriptionFollowups/") + doc.id).value_or(QVariantMap());
        // Both sides are Kinshasa days, so the hour of the last relaunch does not matter.
        // Relaunched on the 1st, a client is held back through the 7th (6 days) and can return on
        // the 8th (7 days). A relaunch dated ahead of today gives a negative count and holds the
        // client back too.
        if (const std::optional<QDateTime> last = subscribersLastRelaunch(followUp);
            last && kinshasaTime(*last).date().daysTo(today) < kSubscribersQuietDays)
            continue;
        DueSubscriber d;
        d.conversationId = doc.id;
        // Past the window test exactly one of `soon` and `expired` is true, so testing `soon`
        // settles the family.
        d.family = soon ? Family::Echeance : Family::Expire;
        d.name = values::text(business, QStringLiteral("entreprise")).trimmed();
        if (d.name.isEmpty())
            d.name = values::text(c, QStringLiteral("contactName")).trimmed();
        d.idm = idm;
        d.end = *end;
        out.due << std::move(d);
    }
    return out;
}

} // namespace subscribers

namespace {

const char* const kSubscribersCrmMissing = "Le CRM partenaire n'est pas joignable depuis ce poste.";

// Runs the real selection on the current time and returns its counts alone; no message and no
// stamp is written. The `essai` flag is compulsory, so that a call without it is refused instead
// of being taken for a real sending.
QVariant subscribersDryRun(CallContext& ctx)
{
    if (!args::flag(ctx.data(), QStringLiteral("essai")))
        throw HttpsError::invalidArgument(
            QStringLiteral("Seul l'essai se demande à la main : les rappels partent seuls aux jours choisis."));

    using subscribers::Family;
    const subscribers::Selection selection = subscribers::selectDue(ctx.tx(), ctx.tenant(), zerya::now());
    const qint64 echeance = selection.count(Family::Echeance);
    const qint64 expire = selection.count(Family::Expire);
    // `envoyes` is the sum of both families and equals the size of the list, since each due client
    // belongs to one of the two.
    return QVariantMap{
        {QStringLiteral("envoyes"), echeance + expire},
        {QStringLiteral("parFamille"),
         QVariantMap{{QStringLiteral("echeance"), echeance}, {QStringLiteral("expire"), expire}}},
        {QStringLiteral("sansIdm"), selection.sansIdm},
        {QStringLiteral("partiel"), selection.partiel},
    };
}

// Checks the arguments, the caller's right and the conversation in turn, so a bad request gets its
// own precise error; one that passes everything ends on the missing CRM. Nothing is written on any
// path.
QVariant subscribersActivate(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString conversationId = args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("la conversation"));
    args::requiredText(data, QStringLiteral("idm"), QStringLiteral("l'idm client"));
    args::integer(data, QStringLiteral("nbMois"), 0, 1, 120, QStringLiteral("le nombre de mois"));
    // A missing or unreadable amount becomes -1 and is refused. The negated test also catches NaN,
    // which `montant < 0` would let through; 0 is accepted.
    const double montant = values::asNumber(data.value(QStringLiteral("montant")), -1);
    if (!(montant >= 0))
        throw HttpsError::invalidArgument(QStringLiteral("Le montant par mois doit être un nombre positif."));
    args::requiredText(data, QStringLiteral("modePaiement"), QStringLiteral("le mode de paiement"));
    ctx.tenant();
    // Leaving the cash book out is reserved to the platform operator's administrators.
    if (!args::flag(data, QStringLiteral("comptabiliser"), true) && !ctx.caller().isSuperAdmin())
        throw HttpsError::permissionDenied();
    if (!ctx.tx().exists(ctx.tenantPath(QStringLiteral("/conversations/") + conversationId)))
        throw HttpsError::notFound(QStringLiteral("Conversation introuvable."));
    throw HttpsError::unavailable(QString::fromUtf8(kSubscribersCrmMissing));
}

} // namespace

void addSubscribersFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("rappelAbonnementMaintenant"), subscribersDryRun, Access::admin());
    table.add(QStringLiteral("activateSubscription"), subscribersActivate);
    // The subscriber list lives in the partner CRM.
    table.add(QStringLiteral("importSubscribers"), [](CallContext& ctx) -> QVariant {
        ctx.tenant();
        throw HttpsError::unavailable(QString::fromUtf8(kSubscribersCrmMissing));
    });
}

} // namespace zerya::server
