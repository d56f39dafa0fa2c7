// Subscriptions of the workspace's own clients: the reminders' dry run, and
// the two calls that need the partner CRM (its subscriber list, renewals).

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"

namespace zerya::server {
namespace {

const char* const kSubscribersCrmMissing = "Le CRM partenaire n'est pas joignable depuis ce poste.";

// Past this many conversations the dry run answers on what it has read.
constexpr int kSubscribersScanLimit = 5000;
// Both bounds are inclusive. Seen from 10 June, an end date from 10 to 25 June is soon, and one up
// to 90 days back is expired; 26 June is neither yet.
constexpr int kSubscribersSoonDays = 15;
constexpr int kSubscribersExpiredDays = 90;

// The end date as the app stores it: "YYYY-MM-DD" (a time may follow), or
// epoch milliseconds from an older encoding.
std::optional<QDate> subscribersEndDate(const QVariant& raw)
{
    // The day is taken in UTC: 00:30 on 2 June at UTC+2 gives 1 June.
    if (raw.typeId() == QMetaType::QDateTime)
        return raw.toDateTime().toUTC().date();
    if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int) {
        const qint64 ms = raw.toLongLong();
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
    }
    const QString text = values::asText(raw).trimmed();
    // Only the first ten characters count, so "2025-03-09T10:00" gives 9 March. Shorter or
    // unreadable text gives no date, and the dry run then skips the conversation.
    if (text.size() < 10)
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Counts digits and ignores spaces, signs and letters: "+33 6 12 34 56 78" gives 11.
int subscribersDigits(const QString& phone)
{
    int n = 0;
    for (QChar c : phone)
        n += c.isDigit() ? 1 : 0;
    return n;
}

// Sorts the conversations into those whose subscription ends soon and those where it has ended,
// and returns the counts without sending or writing anything. The call must carry the "essai"
// flag, so that nobody takes it for a real sending.
QVariant subscribersDryRun(CallContext& ctx)
{
    ctx.requireAdmin();
    if (!args::flag(ctx.data(), QStringLiteral("essai")))
        throw HttpsError::invalidArgument(
            QStringLiteral("Seul l'essai se demande à la main : les rappels partent seuls aux jours choisis."));

    const QDate today = zerya::now().date();
    const QList<cloud::local::StoredDoc> docs = ctx.tx().list(ctx.tenantPath(QStringLiteral("/conversations")));
    qint64 echeance = 0;
    qint64 expire = 0;
    qint64 sansIdm = 0;
    int seen = 0;
    for (const cloud::local::StoredDoc& doc : docs) {
        // The counter goes one past the limit before the loop stops. That is how "partiel" tells
        // exactly 5000 conversations (all read, false) from 5001 or more (true).
        if (++seen > kSubscribersScanLimit)
            break;
        const QVariantMap& c = doc.data;
        const QVariantMap business = values::asMap(c.value(QStringLiteral("business")));
        const std::optional<QDate> end = subscribersEndDate(business.value(QStringLiteral("finAbonnement")));
        if (!end)
            continue;
        // Lost contacts, the team itself and unreachable numbers are never reminded.
        if (!values::asText(c.value(QStringLiteral("lostReason"))).trimmed().isEmpty()
            || values::asFlag(c.value(QStringLiteral("worker"))) || values::asFlag(c.value(QStringLiteral("blocked")))
            || values::asFlag(c.value(QStringLiteral("invalidPhone"))))
            continue;
        const QString phone = values::asText(c.value(QStringLiteral("phone")));
        // A conversation without a phone field is judged on its document id instead.
        if (subscribersDigits(phone.isEmpty() ? doc.id : phone) < 8)
            continue;
        // Positive while the subscription runs, 0 on its last day, negative afterwards: an end
        // date three days ago gives -3.
        const qint64 days = today.daysTo(*end);
        const bool soon = days >= 0 && days <= kSubscribersSoonDays;
        const bool expired = days < 0 && days >= -kSubscribersExpiredDays;
        if (!soon && !expired)
            continue;
        // Tested after the date window, so "sansIdm" counts only clients who would otherwise be
        // reminded; they are left out of "envoyes".
        if (values::asText(business.value(QStringLiteral("idmClient"))).trimmed().isEmpty()) {
            ++sansIdm;
            continue;
        }
        ++(soon ? echeance : expire);
    }
    return QVariantMap{
        {QStringLiteral("envoyes"), echeance + expire},
        {QStringLiteral("parFamille"),
         QVariantMap{{QStringLiteral("echeance"), echeance}, {QStringLiteral("expire"), expire}}},
        {QStringLiteral("sansIdm"), sansIdm},
        {QStringLiteral("partiel"), seen > kSubscribersScanLimit},
    };
}

// Checks the arguments, then the rights, then that the conversation exists, and ends with the
// CRM's UNAVAILABLE even when all of it passes. A caller thus hears of its own mistakes first, and
// nothing is written.
QVariant subscribersActivate(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString conversationId = args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("la conversation"));
    args::requiredText(data, QStringLiteral("idm"), QStringLiteral("l'idm client"));
    args::integer(data, QStringLiteral("nbMois"), 0, 1, 120, QStringLiteral("le nombre de mois"));
    // The default of -1 makes a missing amount fail the test below. Writing it as a negated
    // comparison also refuses NaN, which "montant < 0" would let through; zero is accepted.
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

// Binds the names that clients call to the handlers above. The import has no handler of its own,
// as it can only answer that the CRM is out of reach.
void addSubscribersFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("rappelAbonnementMaintenant"), subscribersDryRun);
    table.add(QStringLiteral("activateSubscription"), subscribersActivate);
    // The subscriber list lives in the partner CRM.
    table.add(QStringLiteral("importSubscribers"), [](CallContext& ctx) -> QVariant {
        ctx.tenant();
        throw HttpsError::unavailable(QString::fromUtf8(kSubscribersCrmMissing));
    });
}

} // namespace zerya::server
