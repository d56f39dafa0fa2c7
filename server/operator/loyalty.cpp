/*
 * Sorts the operator's clients by how far they are from their subscription end, and builds from
 * that a report, relaunches by WhatsApp or e-mail, and a file of the team's gestures. Client
 * records are first turned into one common view, which the report and the relaunches share, so
 * both apply the same limits. A relaunch to a category creates a campaign with a fixed queue on
 * its first batch, and later batches move a position along that queue. Relaunches and gestures
 * meet in the client's follow-up file, where each writes its own fields.
 */
#include "server/operator/loyalty.h"

#include "server/functions.h"

#include "base/clock.h"
#include "base/ids.h"
#include "base/values.h"
#include "common/models/client_details.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/function_table.h"
#include "server/outbound/mail_channel.h"
#include "server/outbound/mail_out.h"
#include "server/server_environment.h"
#include "server/money/subscriber_reminders.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>

// The loyalty follow-up of the operator's subscribers (the accounting
// product's end dates on the client records) and of the point-of-sale
// product's installed clients. Where things live:
// - a client's follow-up file in tenants/{t}/subscriptionFollowups/{c}: the
//   gestures by step (`echelons`), the last one, the answer and the closing,
//   beside the reminders' stamp (subscriber_reminders.h);
// - the remembered relaunch choices in tenants/{t}/serverSecrets/fidelisation,
//   which no client reads: they come back with the report;
// - a relaunch to a category as a campaign (campaigns_send.h) whose queue
//   keeps the recipients chosen at its first batch.

namespace zerya::server {

namespace {

using cloud::FieldValue;
using values::asMap;
using values::text;

constexpr int kLoySoonDays = 15;
constexpr int kLoyExpiredDays = 90;
// Caps each list of rows, not the counters beside it, so a report can count 700 clients and list
// 500.
constexpr int kLoyRowsMax = 500;
constexpr int kLoyBrevloRowsMax = 2000;
constexpr int kLoyRenewalDays = 30;
constexpr int kLoyMaxParams = 10;

const QString kLoyRight = QStringLiteral("canFidelisation");
// Written on each campaign started here and compared when a later batch arrives; with another
// value, campaigns already under way would no longer be found.
const QString kLoySource = QStringLiteral("fidelisation");
// Matched against the category text of the cash entries, and also used as the product name of a
// receipt without a label.
const QString kLoyRenewalCategory = QStringLiteral("Abonnement Dosra");
// Starts with a slash because loyPayLink strips the trailing ones from the host.
const QString kLoyPayPath = QStringLiteral("/varko/mob/pcard2.php");

// One step of the schedule: `offset` days after the subscription end
// (negative before it); a client stands on it from that day to the next step's.
struct LoyStep {
    // Also the key of the step's gesture in the stored `echelons` map and of its list in the
    // report, so a renamed key would no longer match the gestures already saved.
    const char16_t* cle;
    int offset;
    const char16_t* titre;
    const char16_t* action;
};
// Must stay in ascending order of offset: loyStepOf takes the first entry as the start of the
// schedule and keeps the last entry that matches.
constexpr LoyStep kLoySteps[] = {
    {u"J-15", -15, u"Quinze jours avant l'échéance", u"Rappel courtois par WhatsApp"},
    {u"J-7", -7, u"Une semaine avant l'échéance", u"Appeler le client"},
    {u"J-3", -3, u"Trois jours avant l'échéance", u"Envoyer le lien de réabonnement"},
    {u"J0", 0, u"Jour de l'échéance", u"Appeler : l'abonnement prend fin aujourd'hui"},
    {u"J+3", 3, u"Trois jours après l'échéance", u"Appeler et proposer un échelonnement"},
    {u"J+7", 7, u"Une semaine après l'échéance", u"Visite ou notification écrite"},
    {u"J+30", 30, u"Un mois après l'échéance", u"Dernier appel avant de classer le dossier"},
};
// The last step holds its clients until the subscription is this old.
constexpr int kLoyLastStepUntil = kLoyExpiredDays;

// The gesture kinds and answers as the application offers them, with the
// words the client's internal note uses.
struct LoyName {
    const char16_t* cle;
    const char16_t* libelle;
};
// The "note" entry has to remain: loyMarkStep falls back to it for a gesture without a type and
// uses the result without a null test.
constexpr LoyName kLoyGestures[] = {
    {u"appel", u"Appelé"},       {u"whatsapp", u"WhatsApp"},
    {u"email", u"E-mail"},       {u"visite", u"Visité"},
    {u"courrier", u"Notification écrite"}, {u"suspension", u"Suspension demandée"},
    {u"note", u"Noté"},
};
struct LoyIssue {
    const char16_t* cle;
    const char16_t* libelle;
    // Copied into the follow-up file's `clos` field when this answer is the latest one given.
    bool stopsReminders;
};
constexpr LoyIssue kLoyIssues[] = {
    {u"promesse", u"A promis de payer", false},  {u"paye", u"A payé / réabonné", true},
    {u"echelonnement", u"Échelonnement accordé", true}, {u"difficulte", u"Difficulté réelle", false},
    {u"injoignable", u"Injoignable", false},     {u"refus", u"Ne renouvellera pas", true},
};

// Gives null for an unknown key and for an empty one, so callers must test the result before
// reading it.
const LoyIssue* loyIssue(const QString& cle)
{
    for (const LoyIssue& i : kLoyIssues) {
        if (cle == i.cle)
            return &i;
    }
    return nullptr;
}

const LoyName* loyGesture(const QString& cle)
{
    for (const LoyName& g : kLoyGestures) {
        if (cle == g.cle)
            return &g;
    }
    return nullptr;
}

// The operator's own workspace only, and there an administrator or a holder
// of the loyalty right: these clients are the platform's subscribers.
void loyRequire(CallContext& ctx)
{
    ctx.tenant();
    ctx.refuseOtherWorkspace(QStringLiteral("Ce client appartient à une autre entreprise."));
    ctx.requireOperatorWorkspace();
    // Tested before the right, so this role is refused even if the right was granted to it.
    if (ctx.caller().role == u"presence")
        throw HttpsError::permissionDenied(QStringLiteral("Le compte de pointage ne suit pas les abonnés."));
    try {
        ctx.requireRight(kLoyRight);
    } catch (const HttpsError&) {
        throw HttpsError::permissionDenied(QStringLiteral("Réservé aux utilisateurs qui ont le droit de fidélisation."));
    }
}

// The end date as the client record keeps it: "YYYY-MM-DD" (a time may
// follow), a timestamp, or epoch milliseconds from an older encoding.
std::optional<QDate> loyEndDate(const QVariant& raw, int tzOffsetMinutes)
{
    // Stored instants need the caller's offset to become a calendar day: 23:30 UTC with an offset
    // of 60 minutes is 00:30 on the following day, and that following day is the end date.
    if (raw.typeId() == QMetaType::QDateTime || raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int) {
        const std::optional<QDateTime> at = values::asOptionalDate(raw);
        if (!at)
            return std::nullopt;
        return at->toUTC().addSecs(qint64(tzOffsetMinutes) * 60).date();
    }
    // A written date is already a calendar day, so no offset is applied. Fewer than ten characters
    // cannot hold the full form: "2025-3-1" has eight and gives no date.
    const QString t = values::asText(raw).trimmed();
    if (t.size() < 10)
        return std::nullopt;
    // Only the first ten characters are parsed, which drops a time that follows. A day that does
    // not exist, such as 30 February, comes out invalid and the client then counts as having no
    // subscription.
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QDate loyToday(int tzOffsetMinutes)
{
    // Uses the same offset as loyEndDate, so that the two days subtracted from each other belong
    // to the same calendar.
    return zerya::now().toUTC().addSecs(qint64(tzOffsetMinutes) * 60).date();
}

// One client as the report and the relaunches see them.
struct LoyClient {
    QString id;
    QString contactName;
    models::ClientDetails business;
    // The WhatsApp number of the business details, else the record's own phone, else the
    // conversation id.
    QString phone;
    QString email;
    QString city;
    // The end date as text for display. A text that could not be parsed is kept here as written,
    // while `end` stays empty.
    QString fin;
    QString reason;
    std::optional<QDate> end;
    // Days left until the end: 0 on the last day, negative afterwards. It is also 0 without an end
    // date, so subscriber() has to be asked first wherever the difference matters.
    int days = 0;
    bool lost = false;
    // A member of the team: counted apart in the report and left out of the relaunch categories.
    bool worker = false;
    bool reachable = true; // neither blocked nor a number WhatsApp refused

    bool subscriber() const { return end.has_value(); }
    // Trimmed, so an identifier made of blanks counts as no account.
    QString idm() const { return business.idmClient.trimmed(); }
    // The company name when there is one, else the contact's; both can be blank, and the message
    // builders then put a neutral word in its place.
    QString shownName() const
    {
        const QString company = business.entreprise.trimmed();
        return company.isEmpty() ? contactName.trimmed() : company;
    }
};

models::ClientDetails loyBusiness(const QVariantMap& raw)
{
    // One record that cannot be read strictly must not stop the whole report, so a format error
    // falls back to taking the needed fields one by one.
    try {
        return models::ClientDetails::fromMap(raw);
    } catch (const models::FormatError&) {
        models::ClientDetails d; // a record the form could not read: what can be read of it
        d.entreprise = text(raw, QStringLiteral("entreprise"));
        d.telAppel = text(raw, QStringLiteral("telAppel"));
        d.telWhatsapp = text(raw, QStringLiteral("telWhatsapp"));
        d.email = text(raw, QStringLiteral("email"));
        d.idmClient = text(raw, QStringLiteral("idmClient"));
        d.finAbonnement = text(raw, QStringLiteral("finAbonnement"));
        d.hasBrevlo = models::reading::isTrue(raw.value(QStringLiteral("hasBrevlo")));
        d.brevloSince = text(raw, QStringLiteral("brevloSince"));
        return d;
    }
}

QSet<QString> loyLostStages(ServerTransaction& tx, const QString& tenantId)
{
    // Conversations refer to their stage by name, so the names are collected, trimmed on both
    // sides of the comparison.
    QSet<QString> out;
    for (const auto& doc : tx.list(QStringLiteral("tenants/%1/stages").arg(tenantId))) {
        if (models::reading::isTrue(doc.data.value(QStringLiteral("isLost"))))
            out.insert(text(doc.data, QStringLiteral("name")).trimmed());
    }
    return out;
}

LoyClient loyClientOf(const QString& id, const QVariantMap& c, const QSet<QString>& lostStages, const QDate& today,
                      int tzOffsetMinutes)
{
    LoyClient k;
    k.id = id;
    k.contactName = text(c, QStringLiteral("contactName"));
    // The raw map is kept beside the parsed details because the end date's stored type decides how
    // it is read below.
    const QVariantMap rawBusiness = asMap(c.value(QStringLiteral("business")));
    k.business = loyBusiness(rawBusiness);
    k.phone = k.business.telWhatsapp.trimmed();
    if (k.phone.isEmpty())
        k.phone = text(c, QStringLiteral("phone"), id);
    k.email = k.business.email.trimmed();
    if (k.email.isEmpty())
        k.email = text(c, QStringLiteral("email")).trimmed();
    k.city = text(c, QStringLiteral("city"));
    const QVariant rawEnd = rawBusiness.value(QStringLiteral("finAbonnement"));
    k.end = loyEndDate(rawEnd, tzOffsetMinutes);
    // Text goes through unchanged apart from trimming; a timestamp or a number is shown as the day
    // computed from it, or as nothing if it gave none.
    k.fin = rawEnd.typeId() == QMetaType::QString ? rawEnd.toString().trimmed()
                                                  : (k.end ? k.end->toString(Qt::ISODate) : QString());
    // Counted from today to the end: an end three days ahead gives 3, one seven days past gives
    // -7.
    if (k.end)
        k.days = int(today.daysTo(*k.end));
    k.lost = lostStages.contains(text(c, QStringLiteral("stage")).trimmed());
    k.reason = text(c, QStringLiteral("lostReason")).trimmed();
    k.worker = values::flag(c, QStringLiteral("worker"));
    k.reachable = !values::flag(c, QStringLiteral("blocked")) && !values::flag(c, QStringLiteral("invalidPhone"));
    return k;
}

// The workspace's clients that the loyalty follow-up concerns: subscribers,
// point-of-sale clients, and those at a losing stage with an account.
QList<LoyClient> loyClients(ServerTransaction& tx, const QString& tenantId, int tzOffsetMinutes, const QString& city = {})
{
    // Today and the losing stages are read once, before the loop, so that all clients are measured
    // against the same day and the same stages.
    const QDate today = loyToday(tzOffsetMinutes);
    const QSet<QString> lostStages = loyLostStages(tx, tenantId);
    QList<LoyClient> out;
    for (const auto& doc : tx.list(QStringLiteral("tenants/%1/conversations").arg(tenantId))) {
        LoyClient k = loyClientOf(doc.id, doc.data, lostStages, today, tzOffsetMinutes);
        // An exact comparison, case and blanks included; an empty city means no filter.
        if (!city.isEmpty() && k.city != city)
            continue;
        // Keeps a client who meets at least one of three conditions. A client at a losing stage
        // who has neither an end date nor the point-of-sale product needs an account identifier to
        // stay.
        if (!k.subscriber() && !k.business.hasBrevlo && !(k.lost && !k.idm().isEmpty()))
            continue;
        out << std::move(k);
    }
    return out;
}

// Categories ---------------------------------------------------------------------------

enum class LoyCategory { expireSoon, expired, longExpired, lost, brevloAll, brevloDosra, brevloSansDosra };

struct LoyCategoryName {
    LoyCategory value;
    // Sent by the application, stored on the campaign and used as the key of the remembered
    // choices, so it must not change while such data exists.
    const char* key;
    const char16_t* label;
};
constexpr LoyCategoryName kLoyCategories[] = {
    {LoyCategory::expireSoon, "expireSoon", u"Expire dans les 15 jours"},
    {LoyCategory::expired, "expired", u"Expiré depuis moins de 90 jours"},
    {LoyCategory::longExpired, "longExpired", u"Expiré depuis plus de 90 jours"},
    {LoyCategory::lost, "lost", u"Perdus (étape perdante)"},
    {LoyCategory::brevloAll, "brevloAll", u"Tous les clients Brevlo"},
    {LoyCategory::brevloDosra, "brevloDosra", u"Clients Brevlo ayant aussi un compte Dosra"},
    {LoyCategory::brevloSansDosra, "brevloSansDosra", u"Clients Brevlo sans compte Dosra"},
};

const LoyCategoryName* loyCategory(const QString& key)
{
    // Null for an unknown key; loySendArgs turns that into a refusal, which lets later code look
    // the same key up without a test.
    for (const LoyCategoryName& c : kLoyCategories) {
        if (key == QLatin1String(c.key))
            return &c;
    }
    return nullptr;
}

// Where a subscriber stands by the days left; none for the up to date.
std::optional<LoyCategory> loyEndCategory(int days)
{
    // The limits seen from the days left: 16 is up to date, 15 to 0 expires soon, -1 to -89 is
    // expired, and -90 or less is long expired.
    if (days > kLoySoonDays)
        return std::nullopt;
    if (days >= 0)
        return LoyCategory::expireSoon;
    if (days > -kLoyExpiredDays)
        return LoyCategory::expired;
    return LoyCategory::longExpired;
}

// The team itself is never relaunched; a client at a losing stage only in
// the categories that ask for them.
bool loyInCategory(const LoyClient& k, LoyCategory c)
{
    // Comes before the switch so that it holds for the point-of-sale categories as well as for the
    // subscription ones.
    if (k.worker)
        return false;
    switch (c) {
    case LoyCategory::expireSoon:
    case LoyCategory::expired:
    case LoyCategory::longExpired:
        // loyEndCategory gives an empty optional for an up-to-date client, and an empty optional
        // equals no category, so such a client matches none of the three.
        return !k.lost && k.subscriber() && loyEndCategory(k.days) == c;
    case LoyCategory::lost:
        return k.lost;
    case LoyCategory::brevloAll:
        // Clients at a losing stage are included here but not in the two categories below, so
        // those two together can hold fewer clients than this one.
        return k.business.hasBrevlo;
    case LoyCategory::brevloDosra:
        return !k.lost && k.business.hasBrevlo && !k.idm().isEmpty();
    case LoyCategory::brevloSansDosra:
        return !k.lost && k.business.hasBrevlo && k.idm().isEmpty();
    }
    return false;
}

// The report ---------------------------------------------------------------------------

QVariantMap loyRow(const LoyClient& k)
{
    return {{QStringLiteral("id"), k.id},
            {QStringLiteral("name"), k.contactName},
            {QStringLiteral("entreprise"), k.business.entreprise},
            {QStringLiteral("fin"), k.fin},
            {QStringLiteral("days"), k.days},
            {QStringLiteral("phone"), k.phone},
            {QStringLiteral("telAppel"), k.business.telAppel},
            {QStringLiteral("email"), k.email},
            {QStringLiteral("city"), k.city},
            {QStringLiteral("reason"), k.reason}};
}

// The rows of a list, most urgent first (fewest days left, or least overdue).
QVariantList loyRows(QList<const LoyClient*> clients, bool mostRecentFirst)
{
    // The sort is stable, so clients with equal days keep the order they were read in. A client
    // without an end date sorts as 0 days, which in the list of lost clients puts them between
    // those with days left and those overdue.
    std::stable_sort(clients.begin(), clients.end(), [mostRecentFirst](const LoyClient* a, const LoyClient* b) {
        return mostRecentFirst ? a->days > b->days : a->days < b->days;
    });
    QVariantList out;
    for (const LoyClient* k : std::as_const(clients)) {
        // The cap is applied after sorting, so the rows dropped are those at the end of the chosen
        // order.
        if (out.size() >= kLoyRowsMax)
            break;
        out << loyRow(*k);
    }
    return out;
}

// The step a subscriber stands on today: the last one reached, up to the
// end of the schedule.
const LoyStep* loyStepOf(int days)
{
    // Turns days left into days since the end, the scale the offsets use: 5 days left becomes -5.
    const int since = -days;
    // Outside the schedule there is no step: more than 15 days before the end, or 90 days and more
    // after it.
    if (since < kLoySteps[0].offset || since >= kLoyLastStepUntil)
        return nullptr;
    const LoyStep* step = nullptr;
    // Goes through all the steps without stopping, so the last match wins. With since = -5, J-15
    // and J-7 match and J-3 does not, which gives J-7; with since = 12 the result is J+7.
    for (const LoyStep& s : kLoySteps) {
        if (s.offset <= since)
            step = &s;
    }
    return step;
}

// Renewals: the cash receipts booked as the accounting product's
// subscription from `since` (to `until` when given), by product line, amounts in USD.
void loyRenewals(ServerTransaction& tx, const QString& tenantId, const QDateTime& since,
                 const std::optional<QDateTime>& until, QVariantMap& report)
{
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/cashEntries").arg(tenantId);
    // Both bounds are inclusive, so two periods that share a boundary instant would both count a
    // receipt made at that instant.
    spec.filters << cloud::Filter{QStringLiteral("at"), cloud::FilterOp::GreaterOrEqual, since};
    if (until)
        spec.filters << cloud::Filter{QStringLiteral("at"), cloud::FilterOp::LessOrEqual, *until};
    qint64 count = 0;
    qint64 cents = 0;
    QStringList order;
    // The hash has no useful order, so `order` remembers in which order the products were first
    // met.
    QHash<QString, QPair<qint64, qint64>> byProduct; // count, cents
    for (const auto& doc : tx.query(spec)) {
        const QVariantMap& e = doc.data;
        // The category is compared without regard to case or outer blanks, and cancelled entries
        // are skipped altogether.
        if (text(e, QStringLiteral("category")).trimmed().compare(kLoyRenewalCategory, Qt::CaseInsensitive) != 0
            || models::reading::isTrue(e.value(QStringLiteral("annule"))))
            continue;
        const QString currency = text(e, QStringLiteral("deviseIn")).trimmed().toUpper();
        // A receipt without a currency is taken as USD. One in another currency still counts as a
        // renewal but adds 0 to the revenue. Amounts are summed in whole cents and rounded, since
        // 19.99 * 100 falls just below 1999 in floating point.
        const qint64 amount = (currency.isEmpty() || currency == u"USD")
                                  ? qRound64(values::number(e, QStringLiteral("amountIn")) * 100)
                                  : 0;
        QString product = text(e, QStringLiteral("label")).trimmed();
        if (product.isEmpty())
            product = kLoyRenewalCategory;
        // Has to come before the access below, because operator[] creates the entry and the
        // product would then never look new.
        if (!byProduct.contains(product))
            order << product;
        auto& line = byProduct[product];
        ++line.first;
        line.second += amount;
        ++count;
        cents += amount;
    }
    QVariantList lines;
    for (const QString& product : std::as_const(order))
        lines << QVariantMap{{QStringLiteral("produit"), product},
                             {QStringLiteral("count"), byProduct[product].first},
                             {QStringLiteral("revenue"), double(byProduct[product].second) / 100.0}};
    report.insert(QStringLiteral("renewals"), count);
    report.insert(QStringLiteral("renewalRevenue"), double(cents) / 100.0);
    report.insert(QStringLiteral("byProduit"), lines);
}

QString loyPrefsPath(const CallContext& ctx)
{
    return ctx.tenantPath(QStringLiteral("/serverSecrets/fidelisation"));
}

QVariantMap loyPrefs(CallContext& ctx)
{
    // A workspace with nothing remembered gives an empty map, so callers need no test for a
    // missing document.
    return values::map(ctx.tx().get(loyPrefsPath(ctx)).value_or(QVariantMap()), QStringLiteral("prefs"));
}

QVariant loyReport(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    args::flag(data, QStringLiteral("brevlo")); // the same figures serve both screens
    // Answers before any client or receipt is read, for a screen that needs just the remembered
    // choices.
    if (args::flag(data, QStringLiteral("prefsOnly")))
        return QVariantMap{{QStringLiteral("prefs"), loyPrefs(ctx)}};
    const int tz = campaigns::tzOffsetArgument(data);
    // Kept optional because 0 is a real question, the clients whose subscription ends today, and
    // must differ from no question at all.
    std::optional<int> exactDays;
    if (data.contains(QStringLiteral("exactDays")) && !data.value(QStringLiteral("exactDays")).isNull())
        exactDays = int(args::integer(data, QStringLiteral("exactDays"), 0, -36500, 36500,
                                      QStringLiteral("Le nombre de jours")));
    const QString city = args::optionalText(data, QStringLiteral("city")).trimmed();

    const QDateTime since = zerya::now().toUTC().addDays(-kLoyRenewalDays);
    QVariantMap report = loyalty::fidelisationFigures(ctx.tx(), ctx.tenant(), tz, since, std::nullopt, exactDays, city);
    // Given a second time at the top level of the reply, with the same value as inside the
    // figures.
    const QVariant workers = report.value(QStringLiteral("workersExcluded"));
    return QVariantMap{{QStringLiteral("fidelisation"), report},
                       {QStringLiteral("prefs"), loyPrefs(ctx)},
                       {QStringLiteral("workersExcluded"), workers}};
}

} // namespace

// Computes the figures for a given workspace and period without a CallContext, so the caller is
// the one who checks access. One pass over the clients fills both the counters and the lists; the
// lists are sorted and cut afterwards.
QVariantMap loyalty::fidelisationFigures(ServerTransaction& tx, const QString& tenantId, int tz,
                                         const QDateTime& renewalsSince, const std::optional<QDateTime>& renewalsUntil,
                                         std::optional<int> exactDays, const QString& city)
{
    const QList<LoyClient> clients = loyClients(tx, tenantId, tz, city);
    qint64 tracked = 0, aJour = 0, expireSoon = 0, expired = 0, longExpired = 0, lost = 0, workers = 0;
    qint64 brevloTotal = 0, brevloAvecDosra = 0;
    // These lists point into `clients`, which therefore must stay alive and unchanged until the
    // rows have been built.
    QList<const LoyClient*> soonRows, expiredRows, lostRows, exactRows;
    QHash<QString, QList<const LoyClient*>> onStep;
    QVariantList brevloRows;
    for (const LoyClient& k : clients) {
        // Team members leave the loop first, so they appear in `workersExcluded` and in no other
        // figure.
        if (k.worker) {
            ++workers;
            continue;
        }
        // Done before the test for a losing stage, so a lost client with the point-of-sale product
        // is still part of these totals.
        if (k.business.hasBrevlo) {
            ++brevloTotal;
            if (!k.idm().isEmpty())
                ++brevloAvecDosra;
            // Limits the rows only; the two counters above go on past it.
            if (brevloRows.size() < kLoyBrevloRowsMax)
                brevloRows << QVariantMap{{QStringLiteral("nom"), k.shownName()},
                                          {QStringLiteral("phone"), k.phone},
                                          {QStringLiteral("email"), k.email},
                                          {QStringLiteral("depuis"), k.business.brevloSince},
                                          {QStringLiteral("dosra"), !k.idm().isEmpty()}};
        }
        if (k.lost) {
            ++lost;
            lostRows << &k;
            // A lost client is not counted as tracked and stands on no step, even with an end date
            // still ahead.
            continue;
        }
        if (!k.subscriber())
            continue;
        // Each client counted here also raises exactly one of the four counters below, so
        // `tracked` equals aJour + expireSoon + expired + longExpired.
        ++tracked;
        const std::optional<LoyCategory> where = loyEndCategory(k.days);
        if (!where) {
            ++aJour;
        } else if (*where == LoyCategory::expireSoon) {
            ++expireSoon;
            soonRows << &k;
        } else if (*where == LoyCategory::expired) {
            ++expired;
            expiredRows << &k;
        } else {
            // This group is given as a number without a list of its own; its clients can still
            // show in the rows for an exact number of days.
            ++longExpired;
        }
        if (exactDays && k.days == *exactDays)
            exactRows << &k;
        // Covers clients from 15 days before the end to 89 days after it, so the steps take in
        // both the expiring and the recently expired.
        if (const LoyStep* step = loyStepOf(k.days))
            onStep[QString::fromUtf16(step->cle)] << &k;
    }

    QVariantList steps;
    QVariantMap schedule;
    for (const LoyStep& s : kLoySteps) {
        const QString cle = QString::fromUtf16(s.cle);
        steps << QVariantMap{{QStringLiteral("cle"), cle},
                             {QStringLiteral("titre"), QString::fromUtf16(s.titre)},
                             {QStringLiteral("action"), QString::fromUtf16(s.action)}};
        // A step nobody stands on gets an empty list, so the schedule has an entry for each step.
        schedule.insert(cle, loyRows(onStep.value(cle), false));
    }
    QVariantMap report{
        {QStringLiteral("tracked"), tracked},
        {QStringLiteral("aJour"), aJour},
        {QStringLiteral("expireSoon"), expireSoon},
        {QStringLiteral("expired"), expired},
        {QStringLiteral("longExpired"), longExpired},
        {QStringLiteral("expiringSoon"), loyRows(soonRows, false)},
        {QStringLiteral("recentlyExpired"), loyRows(expiredRows, true)},
        {QStringLiteral("lost"), lost},
        {QStringLiteral("lostRows"), loyRows(lostRows, true)},
        {QStringLiteral("workersExcluded"), workers},
        {QStringLiteral("brevloTotal"), brevloTotal},
        {QStringLiteral("brevloAvecDosra"), brevloAvecDosra},
        {QStringLiteral("brevloSansDosra"), brevloTotal - brevloAvecDosra},
        {QStringLiteral("brevloRows"), brevloRows},
        {QStringLiteral("echelons"), steps},
        {QStringLiteral("echeancier"), schedule},
    };
    // Adds its three entries straight into the report. The receipts are not narrowed by the city,
    // which applies to the clients alone.
    loyRenewals(tx, tenantId, renewalsSince, renewalsUntil, report);
    if (exactDays) {
        report.insert(QStringLiteral("exactRows"), loyRows(exactRows, false));
        report.insert(QStringLiteral("exactDays"), *exactDays);
    }
    return report;
}

namespace {

// The relaunch ---------------------------------------------------------------------------

// What one batch sends, from the arguments.
struct LoySend {
    QString channel;
    // Empty for a relaunch to a single client. When both a category and a client are given,
    // loySendCampaign follows the category.
    std::optional<LoyCategory> category;
    QString categoryKey;
    QString conversationId;
    int tz = 0;
    int batchSize = 300;
    // Empty on the first batch, which creates the campaign; later batches send back the identifier
    // they received.
    QString campaignId;
    // WhatsApp
    QString templateName;
    // Empty means "fr", a default applied both where the approved template is looked up and where
    // the message is built; the two must agree.
    QString templateLang;
    // The text kept as the message's readable body. The parameters sent are worked out from the
    // approved template, not from this.
    QString rawBody;
    bool withButton = true;
    bool remember = false;
    // e-mail
    QString subject;
    QString body;
    QString fromEmail;
};

struct LoyOutcome {
    // By WhatsApp this counts messages written, so it equals `sent`; by e-mail it counts attempts,
    // including those refused when the mail is written.
    qint64 recipients = 0;
    qint64 sent = 0;
    qint64 failed = 0;
    qint64 noEmail = 0;
    qint64 noIdm = 0;
    // Filled by WhatsApp sends alone; used to follow the delivery of a campaign's messages.
    QStringList messagePaths;
    QVariantList failures;
};

LoySend loySendArgs(const QVariantMap& data)
{
    LoySend s;
    s.channel = args::requiredText(data, QStringLiteral("channel"), QStringLiteral("Le canal"));
    if (s.channel != u"whatsapp" && s.channel != u"email")
        throw HttpsError::invalidArgument(QStringLiteral("Canal inconnu : « %1 ».").arg(s.channel));
    s.categoryKey = args::optionalText(data, QStringLiteral("category"));
    if (!s.categoryKey.isEmpty()) {
        // The key is kept beside the enum value because the campaign and the remembered choices
        // store the key.
        const LoyCategoryName* c = loyCategory(s.categoryKey);
        if (!c)
            throw HttpsError::invalidArgument(QStringLiteral("Catégorie de relance inconnue : « %1 ».").arg(s.categoryKey));
        s.category = c->value;
    }
    if (data.contains(QStringLiteral("conversationId")))
        s.conversationId = args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("Le client"));
    // At least one target is required, so the code after this point can read an empty category as
    // "one client".
    if (!s.category && s.conversationId.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez une catégorie de relance ou un client."));
    s.tz = campaigns::tzOffsetArgument(data);
    // Defaults to 300 recipients for a batch and accepts 1 to 500.
    s.batchSize = int(args::integer(data, QStringLiteral("batchSize"), 300, 1, 500, QStringLiteral("La taille du lot")));
    // Read only when present: an absent identifier has a meaning of its own, the start of a new
    // campaign.
    if (data.contains(QStringLiteral("campaignId")))
        s.campaignId = args::documentId(data, QStringLiteral("campaignId"), QStringLiteral("La campagne"));
    s.templateName = args::optionalText(data, QStringLiteral("templateName")).trimmed();
    s.templateLang = args::optionalText(data, QStringLiteral("templateLang")).trimmed();
    s.rawBody = args::optionalText(data, QStringLiteral("rawBody"));
    s.withButton = args::flag(data, QStringLiteral("withButton"), true);
    s.remember = args::flag(data, QStringLiteral("remember"));
    s.subject = args::optionalText(data, QStringLiteral("subject")).trimmed();
    s.body = args::optionalText(data, QStringLiteral("body"));
    s.fromEmail = args::optionalText(data, QStringLiteral("fromEmail")).trimmed().toLower();
    return s;
}

QString loyDateText(const LoyClient& k)
{
    return k.end ? k.end->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The renewal link of a client's account; empty without an account or
// without the maker's website on this computer.
QString loyPayLink(const QString& website, const QString& idm)
{
    QString digits;
    for (const QChar c : idm) {
        // Keeps ASCII digits and nothing else, so "12-345 " gives 12345. QChar::isDigit would also
        // let digits of other scripts into the link.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    QString host = website.trimmed();
    // All trailing slashes go, as the path brings its own and the link would otherwise contain two
    // in a row.
    while (host.endsWith(u'/'))
        host.chop(1);
    if (digits.isEmpty() || host.isEmpty())
        return {};
    return host + kLoyPayPath + QStringLiteral("?idm=") + digits;
}

// The maker's website, which the renewal links point to.
QString loyWebsite(CallContext& ctx)
{
    return ctx.env().options().makerWebsite;
}

// The stored approved template, as the platform would only let an approved one leave.
QVariantMap loyApprovedTemplate(CallContext& ctx, const LoySend& s)
{
    // Checked before the template is looked up, so that a missing choice gets its own message.
    if (s.templateName.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Choisissez un modèle approuvé."));
    const QString lang = s.templateLang.isEmpty() ? QStringLiteral("fr") : s.templateLang;
    return requireApprovedWhatsappTemplate(ctx.tx(), ctx.tenant(), s.templateName, lang);
}

QVariantMap loyComponent(const QVariantMap& stored, const QString& type)
{
    // Takes the first component of that type, whatever its case; a template without one gives an
    // empty map, from which no text or button is then read.
    for (const QVariant& item : values::asList(stored.value(QStringLiteral("components")))) {
        const QVariantMap component = asMap(item);
        if (text(component, QStringLiteral("type")).compare(type, Qt::CaseInsensitive) == 0)
            return component;
    }
    return {};
}

// One client's template message: {{1}} the company, {{2}} the end date; the
// URL button's link ends with the client's account identifier.
QVariantMap loyWhatsappMessage(const LoySend& s, const QVariantMap& stored, const LoyClient& k, const QString& agent,
                               const QString& campaignId)
{
    static const QRegularExpression kVariable(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    const QString approved = text(loyComponent(stored, QStringLiteral("BODY")), QStringLiteral("text"));
    // Looks for the highest variable number, not the number of occurrences: a text using {{2}},
    // {{1}} and {{2}} again needs two parameters.
    int wanted = 0;
    for (auto it = kVariable.globalMatch(approved); it.hasNext();)
        wanted = std::max(wanted, it.next().captured(1).toInt());
    const QString company = k.shownName();
    // Neither value is left empty: a client without a name becomes "client", and a missing end
    // date becomes a dash.
    const QStringList known{company.isEmpty() ? QStringLiteral("client") : company,
                            loyDateText(k).isEmpty() ? QStringLiteral("-") : loyDateText(k)};
    campaigns::TemplateSend send;
    send.templateName = s.templateName;
    send.templateLang = s.templateLang.isEmpty() ? QStringLiteral("fr") : s.templateLang;
    // Variables beyond the two known values are filled with a dash, so a template that goes up to
    // {{4}} receives the company, the date, "-" and "-". No more than ten parameters are built.
    for (int i = 0; i < std::min(wanted, kLoyMaxParams); ++i)
        send.params << known.value(i, QStringLiteral("-"));
    // A blank text from the caller falls back to the approved one, so the conversation still shows
    // what was sent.
    QString rendered = s.rawBody.trimmed().isEmpty() ? approved : s.rawBody;
    for (int i = 1; i <= known.size(); ++i)
        rendered.replace(QStringLiteral("{{%1}}").arg(i), known.at(i - 1));
    send.renderedBody = rendered;
    send.agentName = agent;
    QVariantList links;
    const QVariantList buttons = values::list(loyComponent(stored, QStringLiteral("BUTTONS")), QStringLiteral("buttons"));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QVariantMap b = asMap(buttons.at(i));
        const bool link = text(b, QStringLiteral("type")).compare(u"URL", Qt::CaseInsensitive) == 0
                          && text(b, QStringLiteral("url")).contains(QLatin1String("{{1}}"));
        // Without the button option, just the buttons whose link takes a variable are left out;
        // the template's other buttons stay listed.
        if (link && !s.withButton)
            continue;
        // Records the button's caption for the message shown in the conversation; fixed buttons
        // need nothing more.
        send.buttons << text(b, QStringLiteral("text"));
        if (link)
            links << QVariantMap{{QStringLiteral("type"), QStringLiteral("button")},
                                 {QStringLiteral("sub_type"), QStringLiteral("url")},
                                 {QStringLiteral("index"), QString::number(i)},
                                 {QStringLiteral("parameters"),
                                  QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("text")},
                                                           {QStringLiteral("text"), k.idm()}}}}};
    }
    QVariantMap message = campaigns::templateMessage(send, campaignId);
    // The components built from the parameters are kept and the button links are added after them;
    // replacing the list would lose the body's values.
    if (!links.isEmpty())
        message.insert(QStringLiteral("templateComponents"),
                       values::list(message, QStringLiteral("templateComponents")) + links);
    message.insert(QStringLiteral("relanceFidelisation"), true);
    return message;
}

QString loyPersonal(QString t, const LoyClient& k, const QString& link)
{
    const QString company = k.shownName();
    // The same neutral word as in the WhatsApp parameters stands in for a missing name.
    t.replace(QStringLiteral("{entreprise}"), company.isEmpty() ? QStringLiteral("client") : company);
    // Without an end date the placeholder is replaced by nothing, so it never stays visible in the
    // mail.
    t.replace(QStringLiteral("{date}"), loyDateText(k));
    t.replace(QStringLiteral("{lien}"), link);
    return t;
}

// A subscriber relaunched is stamped in the follow-up file, as the
// automatic reminders stamp it, so that the two never cross in one week.
void loyStamp(CallContext& ctx, const LoySend& s, const LoyClient& k)
{
    // The point-of-sale categories are not about the subscription, so they leave no stamp. A
    // relaunch to one client has no category and is stamped if that client has an end date.
    const bool subscription = !s.category || *s.category == LoyCategory::expireSoon
                              || *s.category == LoyCategory::expired || *s.category == LoyCategory::longExpired
                              || *s.category == LoyCategory::lost;
    if (!subscription || !k.subscriber())
        return;
    // The last day itself, with 0 days left, still counts as an approaching end; the expired
    // family starts at -1.
    const subscribers::Family family = k.days >= 0 ? subscribers::Family::Echeance : subscribers::Family::Expire;
    // A merge, so the gestures already in the file are left alone.
    ctx.tx().merge(ctx.tenantPath(QStringLiteral("/subscriptionFollowups/") + k.id),
                   subscribers::remindedStamp(zerya::now(), family));
}

void loyFailure(LoyOutcome& out, const LoyClient& k, const QString& error)
{
    // The count goes on past the cap of 200 details, which bounds what is later written into the
    // campaign document.
    ++out.failed;
    if (out.failures.size() < 200)
        out.failures << QVariantMap{{QStringLiteral("convId"), k.id},
                                    {QStringLiteral("name"), k.shownName()},
                                    {QStringLiteral("error"), error}};
}

LoyOutcome loySendTo(CallContext& ctx, const LoySend& s, const QList<LoyClient>& batch, const QString& campaignId)
{
    LoyOutcome out;
    // The caller's e-mail is passed along as the fallback for the name.
    const QString agent = ctx.callerName(ctx.caller().email);
    if (s.channel == u"whatsapp") {
        // Fetched once and before the loop, so an unapproved or missing template stops the call
        // before any message is written.
        const QVariantMap stored = loyApprovedTemplate(ctx, s);
        for (const LoyClient& k : batch) {
            if (s.withButton && k.idm().isEmpty()) {
                ++out.noIdm; // the button's link would lead nowhere
                continue;
            }
            if (!k.reachable) {
                // Counted as a failure with a reason, unlike a missing account or address, which
                // have counters of their own.
                loyFailure(out, k, QStringLiteral("Numéro bloqué ou refusé par WhatsApp."));
                continue;
            }
            // Errors are caught client by client, so one refusal does not prevent the rest of the
            // batch from leaving.
            try {
                const QString messageId = writeOutgoingMessage(ctx.tx(), ctx.tenant(), k.id,
                                                               loyWhatsappMessage(s, stored, k, agent, campaignId));
                out.messagePaths << ctx.tenantPath(QStringLiteral("/conversations/%1/messages/%2").arg(k.id, messageId));
                ++out.recipients;
                ++out.sent;
                // Comes after the message is written, so a client whose message was refused is not
                // marked as reminded.
                loyStamp(ctx, s, k);
            } catch (const HttpsError& e) {
                loyFailure(out, k, e.message());
            }
        }
        return out;
    }

    // All checks on the subject, the text and the sender come before the loop: a mistake in them
    // refuses the whole batch instead of failing for each client.
    if (s.subject.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("L'objet est obligatoire."));
    // A subject is a mail header, which a line break would end early.
    if (s.subject.contains(u'\n') || s.subject.contains(u'\r'))
        throw HttpsError::invalidArgument(QStringLiteral("L'objet ne doit pas contenir de retour à la ligne."));
    if (s.body.trimmed().isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le message est obligatoire."));
    const MailChannelConfig config = mailSendingConfig(ctx);
    const QString sender = mailSenderAddress(config, s.fromEmail);
    // Both the subject and the text may carry the link; when neither does, clients without an
    // account can be written to as well.
    const bool needsLink = s.body.contains(QLatin1String("{lien}")) || s.subject.contains(QLatin1String("{lien}"));
    const QString website = loyWebsite(ctx);
    if (needsLink && website.isEmpty())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Le lien de réabonnement ne peut pas être construit sur ce poste : l'adresse du site de "
                           "l'éditeur n'y est pas réglée. Retirez {lien} du message."));
    // Holds what all mails of the batch share; each client then works on a copy.
    const OutgoingMail base = mailBase(config, sender);
    for (const LoyClient& k : batch) {
        if (!isEmailAddress(k.email)) {
            ++out.noEmail;
            continue;
        }
        // Computed even when not needed; an empty link then has no placeholder to fill.
        const QString link = loyPayLink(website, k.idm());
        if (needsLink && link.isEmpty()) {
            loyFailure(out, k, QStringLiteral("Pas d'idm client : aucun lien de réabonnement."));
            continue;
        }
        // Counted before the attempt, once the address and the link are known to be usable.
        ++out.recipients;
        OutgoingMail mail = base;
        mail.to = {mailTo(k.email, k.shownName())};
        mail.subject = loyPersonal(s.subject, k, link);
        mail.text = loyPersonal(s.body, k, link);
        try {
            writeMail(ctx.env(), mail);
            ++out.sent;
            loyStamp(ctx, s, k);
        } catch (const HttpsError& e) {
            loyFailure(out, k, e.message());
        }
    }
    // Noted once for the batch, and not at all when no mail left.
    if (out.sent > 0)
        mailNoteSent(ctx);
    return out;
}

QVariantMap loyReply(const LoyOutcome& out, qint64 remaining, const QString& campaignId)
{
    QVariantMap reply{{QStringLiteral("recipients"), out.recipients}, {QStringLiteral("sent"), out.sent},
                      {QStringLiteral("noEmail"), out.noEmail},       {QStringLiteral("noIdm"), out.noIdm},
                      {QStringLiteral("failed"), out.failed},         {QStringLiteral("remaining"), remaining}};
    // The identifier is left out for a single client and for a category without clients, since
    // neither has a campaign to continue.
    if (!campaignId.isEmpty())
        reply.insert(QStringLiteral("campaignId"), campaignId);
    return reply;
}

void loyRemember(CallContext& ctx, const LoySend& s)
{
    // Only a WhatsApp relaunch to a category is worth keeping: the choice is stored under the
    // category's key, and its fields describe a template.
    if (!s.remember || !s.category || s.channel != u"whatsapp")
        return;
    const QVariantMap choice{{QStringLiteral("templateName"), s.templateName},
                             {QStringLiteral("templateLang"), s.templateLang},
                             {QStringLiteral("rawBody"), s.rawBody},
                             {QStringLiteral("withButton"), s.withButton}};
    // The whole map is read and one category replaced in it, so the choices made for the other
    // categories are written back with it.
    QVariantMap prefs = loyPrefs(ctx);
    prefs.insert(s.categoryKey, choice);
    ctx.tx().merge(loyPrefsPath(ctx), {{QStringLiteral("prefs"), prefs},
                                       {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
}

QVariant loySendCampaign(CallContext& ctx)
{
    const LoySend s = loySendArgs(ctx.data());
    const QString tenantId = ctx.tenant();

    if (!s.category) {
        // One client: no campaign, the message shows in the conversation.
        const std::optional<QVariantMap> doc = ctx.tx().get(ctx.tenantPath(QStringLiteral("/conversations/") + s.conversationId));
        if (!doc)
            throw HttpsError::notFound(QStringLiteral("Ce client est introuvable."));
        // Built by the same function as the report, so the days and the fallback phone are the
        // same as those shown there.
        const LoyClient k = loyClientOf(s.conversationId, *doc, loyLostStages(ctx.tx(), tenantId), loyToday(s.tz), s.tz);
        // A batch of one with an empty campaign identifier, so the same sending rules apply as for
        // a category.
        const LoyOutcome out = loySendTo(ctx, s, {k}, QString());
        // Nothing left for this client: say why rather than a success.
        if (out.sent == 0) {
            // The causes are tried from the most precise to the least. Throwing here turns
            // counters that would read as a quiet zero into an explained refusal.
            if (out.noIdm > 0)
                throw HttpsError::failedPrecondition(
                    QStringLiteral("Ce client n'a pas d'idm client : le bouton « Se réabonner » ne mènerait nulle part. "
                                   "Retirez le bouton ou complétez sa fiche."));
            if (out.noEmail > 0)
                throw HttpsError::failedPrecondition(QStringLiteral("Ce client n'a pas d'adresse e-mail valide."));
            // An empty failure list gives an invalid value and then an empty text, which leads to
            // the general sentence.
            const QString error = text(asMap(out.failures.value(0)), QStringLiteral("error"));
            throw HttpsError::failedPrecondition(error.isEmpty() ? QStringLiteral("La relance n'a pas pu partir.") : error);
        }
        return loyReply(out, 0, QString());
    }

    QString campaignId = s.campaignId;
    const QList<LoyClient> all = loyClients(ctx.tx(), tenantId, s.tz);
    if (campaignId.isEmpty()) {
        QStringList ids;
        for (const LoyClient& k : all) {
            if (loyInCategory(k, *s.category))
                ids << k.id;
        }
        // No campaign is created for an empty category, yet the choices are remembered and the
        // reply holds zeros, with nothing remaining.
        if (ids.isEmpty()) {
            loyRemember(ctx, s);
            return loyReply({}, 0, QString());
        }
        campaigns::CampaignStart start;
        start.channel = s.channel;
        start.templateName = s.templateName;
        start.templateLang = s.templateLang;
        // The lookup cannot give null here, since loySendArgs refused unknown keys.
        start.audience = QStringLiteral("Fidélisation · ") + QString::fromUtf16(loyCategory(s.categoryKey)->label);
        start.recipients = ids.size();
        start.byUid = ctx.caller().uid;
        start.byName = ctx.callerName(ctx.caller().email);
        start.source = kLoySource;
        campaignId = newUuid();
        // Writes the recipients' queue with the campaign. The code after this branch reads it back
        // through the same transaction, so the first batch follows the same path as the later
        // ones.
        campaigns::createCampaign(ctx.tx(), tenantId, campaignId, start, ids);
        // The category is stored because each later batch must name the same one.
        QVariantMap extra{{QStringLiteral("category"), s.categoryKey}};
        if (s.channel == u"email")
            extra.insert(QStringLiteral("subject"), s.subject);
        ctx.tx().merge(campaigns::campaignPath(tenantId, campaignId), extra);
    } else {
        // A later batch goes on with the recipients chosen at the start.
        const std::optional<QVariantMap> campaign = ctx.tx().get(campaigns::campaignPath(tenantId, campaignId));
        // A missing campaign, one from another source and one for another category get the same
        // answer.
        if (!campaign || text(*campaign, QStringLiteral("source")) != kLoySource
            || text(*campaign, QStringLiteral("category")) != s.categoryKey)
            throw HttpsError::notFound(QStringLiteral("Campagne introuvable."));
        if (text(*campaign, QStringLiteral("channel")) != s.channel)
            throw HttpsError::invalidArgument(QStringLiteral("Cette campagne n'envoie pas par ce canal."));
        // An administrator may continue a campaign that someone else started; other users may
        // continue just their own.
        if (!ctx.caller().isAdmin() && text(*campaign, QStringLiteral("byUid")) != ctx.caller().uid)
            throw HttpsError::permissionDenied(QStringLiteral("Cette campagne a été lancée par quelqu'un d'autre."));
    }

    const QString queuePath = campaigns::campaignQueuePath(tenantId, campaignId);
    const QVariantMap queue = ctx.tx().get(queuePath).value_or(QVariantMap());
    const QStringList ids = values::stringList(queue, QStringLiteral("ids"));
    // Clamped to the list, so a position beyond the end gives an empty batch rather than a read
    // outside the queue.
    const int first = int(std::clamp<qint64>(values::integer(queue, QStringLiteral("next")), 0, ids.size()));
    // With 650 recipients and batches of 300, the ranges are 0 to 300, 300 to 600 and 600 to 650,
    // leaving 350, 50 and 0.
    const int end = int(std::min<qint64>(ids.size(), qint64(first) + s.batchSize));
    // Points into `all`, which must therefore outlive the building of the batch; the clients
    // themselves are copied into it.
    QHash<QString, const LoyClient*> byId;
    for (const LoyClient& k : all)
        byId.insert(k.id, &k);
    QList<LoyClient> batch;
    qint64 gone = 0; // conversations deleted since the campaign started
    for (int i = first; i < end; ++i) {
        // The queue decides who is written to, so a client who has changed category since the
        // start still receives the message. Someone loyClients no longer returns counts as gone.
        if (const LoyClient* k = byId.value(ids.at(i)))
            batch << *k;
        else
            ++gone;
    }
    LoyOutcome out = loySendTo(ctx, s, batch, campaignId);
    // Added after sending, so these recipients raise the number of failures without an entry among
    // the failed contacts.
    out.failed += gone;
    const qint64 remaining = ids.size() - end;
    // Increments add this batch to the earlier ones, whereas `remaining` is the current figure and
    // overwrites the last.
    QVariantMap counts{{QStringLiteral("sent"), FieldValue::increment(out.sent)},
                       {QStringLiteral("failed"), FieldValue::increment(out.failed)},
                       {QStringLiteral("noEmail"), FieldValue::increment(out.noEmail)},
                       {QStringLiteral("noIdm"), FieldValue::increment(out.noIdm)},
                       {QStringLiteral("remaining"), remaining}};
    if (!out.failures.isEmpty())
        counts.insert(QStringLiteral("failedContacts"), FieldValue::arrayUnion(out.failures));
    ctx.tx().update(campaigns::campaignPath(tenantId, campaignId), counts);
    // The position passes over the whole batch, including clients skipped or failed, so later
    // batches do not try them again.
    ctx.tx().update(queuePath, {{QStringLiteral("next"), end}});
    loyRemember(ctx, s);

    if (!out.messagePaths.isEmpty()) {
        ServerEnvironment* env = &ctx.env();
        const QStringList paths = out.messagePaths;
        // The callback captures the environment and copies of the values instead of the call
        // context, because it is meant to run after this call.
        ctx.after(0, [env, tenantId, campaignId, paths](Store&) {
            campaigns::followDelivery(*env, tenantId, campaignId, paths);
        });
    }
    return loyReply(out, remaining, campaignId);
}

// The gestures ---------------------------------------------------------------------------

QString loyLine(const QVariantMap& data, const QString& key, int maxLength)
{
    // Trimmed before it is cut, so leading blanks do not use up the allowed length.
    return args::optionalText(data, key).trimmed().left(maxLength);
}

// The file's summary follows its gestures: the last one made, the last
// answer given (which closes the file when it stops the reminders), the
// last date agreed.
void loySummarise(QVariantMap& file)
{
    const QVariantMap steps = values::map(file, QStringLiteral("echelons"));
    QString lastStep, lastIssueStep, lastPromiseStep;
    // The three searches are separate because the latest gesture may carry no answer: after a
    // promise on J-7 and a bare call on J0, the last step is J0 while the answer still comes from
    // J-7.
    QDateTime lastAt, lastIssueAt, lastPromiseAt;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
        const QVariantMap g = asMap(it.value());
        // A gesture without a readable time counts as the oldest possible, so a dated one takes
        // precedence.
        const QDateTime at = values::optionalDate(g, QStringLiteral("at")).value_or(QDateTime::fromMSecsSinceEpoch(0));
        // The empty test accepts the first gesture, when there is no time to compare with yet. On
        // equal times the first in key order stays.
        if (lastStep.isEmpty() || at > lastAt) {
            lastStep = it.key();
            lastAt = at;
        }
        if (!text(g, QStringLiteral("issue")).isEmpty() && (lastIssueStep.isEmpty() || at > lastIssueAt)) {
            lastIssueStep = it.key();
            lastIssueAt = at;
        }
        if (!text(g, QStringLiteral("promisPour")).isEmpty() && (lastPromiseStep.isEmpty() || at > lastPromiseAt)) {
            lastPromiseStep = it.key();
            lastPromiseAt = at;
        }
    }
    // The old summary is cleared first; otherwise, after a gesture is removed, its answer or
    // promise would remain in the file.
    for (const char* key : {"dernierEchelon", "dernierPar", "dernierAt", "issue", "promisPour"})
        file.remove(QString::fromLatin1(key));
    file.insert(QStringLiteral("clos"), false);
    if (!lastStep.isEmpty()) {
        const QVariantMap g = asMap(steps.value(lastStep));
        file.insert(QStringLiteral("dernierEchelon"), lastStep);
        file.insert(QStringLiteral("dernierPar"), text(g, QStringLiteral("by")));
        file.insert(QStringLiteral("dernierAt"), text(g, QStringLiteral("at")));
    }
    if (!lastIssueStep.isEmpty()) {
        const QString issue = text(asMap(steps.value(lastIssueStep)), QStringLiteral("issue"));
        file.insert(QStringLiteral("issue"), issue);
        const LoyIssue* known = loyIssue(issue);
        // Follows the latest answer alone, so a file closed by "paye" opens again when a later
        // gesture records "promesse".
        file.insert(QStringLiteral("clos"), known && known->stopsReminders);
    }
    if (!lastPromiseStep.isEmpty())
        file.insert(QStringLiteral("promisPour"), text(asMap(steps.value(lastPromiseStep)), QStringLiteral("promisPour")));
}

QVariant loyMarkStep(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString conversationId = args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("Le client"));
    const QString echelon = args::requiredText(data, QStringLiteral("echelon"), QStringLiteral("L'étape")).trimmed();
    const LoyStep* step = nullptr;
    for (const LoyStep& s : kLoySteps) {
        // The step must be one of the schedule's, since its key becomes a key of the stored map.
        if (echelon == s.cle)
            step = &s;
    }
    if (!step)
        throw HttpsError::invalidArgument(QStringLiteral("Étape inconnue : « %1 ».").arg(echelon));
    const QString type = loyLine(data, QStringLiteral("type"), 40);
    const QString issue = loyLine(data, QStringLiteral("issue"), 40);
    const QString note = loyLine(data, QStringLiteral("note"), 2000);
    const QString promisPour = loyLine(data, QStringLiteral("promisPour"), 40);
    // Empty values pass both tests: the type is optional and so is the answer, and leaving
    // everything empty has a meaning of its own below.
    if (!type.isEmpty() && !loyGesture(type))
        throw HttpsError::invalidArgument(QStringLiteral("Geste inconnu : « %1 ».").arg(type));
    if (!issue.isEmpty() && !loyIssue(issue))
        throw HttpsError::invalidArgument(QStringLiteral("Réponse inconnue : « %1 ».").arg(issue));
    if (!ctx.tx().exists(ctx.tenantPath(QStringLiteral("/conversations/") + conversationId)))
        throw HttpsError::notFound(QStringLiteral("Ce client est introuvable."));

    const QString path = ctx.tenantPath(QStringLiteral("/subscriptionFollowups/") + conversationId);
    QVariantMap file = ctx.tx().get(path).value_or(QVariantMap());
    QVariantMap steps = values::map(file, QStringLiteral("echelons"));
    // With all four fields empty the call takes the step's gesture back instead of recording one.
    const bool removal = type.isEmpty() && issue.isEmpty() && note.isEmpty() && promisPour.isEmpty();
    const QString by = ctx.callerName(ctx.caller().email);
    if (removal) {
        // Nothing to take back: the reply says so and the file is not written.
        if (!steps.contains(echelon))
            return QVariantMap{{QStringLiteral("removed"), false}};
        steps.remove(echelon);
    } else {
        // Replaces the step's earlier gesture completely, so an answer or note given before and
        // not sent again is gone from the file.
        steps.insert(echelon, QVariantMap{{QStringLiteral("type"), type.isEmpty() ? QStringLiteral("note") : type},
                                          {QStringLiteral("issue"), issue},
                                          {QStringLiteral("note"), note},
                                          {QStringLiteral("by"), by},
                                          {QStringLiteral("byUid"), ctx.caller().uid},
                                          {QStringLiteral("at"), zerya::now().toUTC().toString(Qt::ISODateWithMs)},
                                          {QStringLiteral("promisPour"), promisPour}});
    }
    file.insert(QStringLiteral("echelons"), steps);
    const QString clientName = loyLine(data, QStringLiteral("clientName"), 200);
    const QString fin = loyLine(data, QStringLiteral("finAbonnement"), 40);
    // Blank values leave the stored name and end date as they are.
    if (!clientName.isEmpty())
        file.insert(QStringLiteral("clientName"), clientName);
    if (!fin.isEmpty())
        file.insert(QStringLiteral("finAbonnement"), fin);
    // Runs after the steps are put back and before the write, as it works from the map inside the
    // file.
    loySummarise(file);
    file.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
    // Replaces the whole document, so it relies on `file` having been read in full: that is how
    // the reminder stamp survives.
    ctx.tx().set(path, file);
    // A removal stops here and leaves the client's notes untouched, including the one written when
    // the gesture was made.
    if (removal)
        return QVariantMap{{QStringLiteral("removed"), true}};

    // The team reads the gesture in the client's internal notes too.
    QString line = QStringLiteral("Fidélisation · %1 : %2")
                       .arg(echelon, QString::fromUtf16(loyGesture(type.isEmpty() ? QStringLiteral("note") : type)->libelle));
    // An empty answer finds no entry and adds nothing. A full line reads "Fidélisation · J-7 :
    // Appelé — A promis de payer", followed by the agreed date and the note when given.
    if (const LoyIssue* answer = loyIssue(issue))
        line += QStringLiteral(" — ") + QString::fromUtf16(answer->libelle);
    if (!promisPour.isEmpty())
        line += QStringLiteral(" (convenu pour le %1)").arg(promisPour);
    if (!note.isEmpty())
        line += QStringLiteral("\n« ") + note + QStringLiteral(" »");
    // Each note has a fresh random identifier, so marking the same step twice leaves two notes but
    // one gesture in the file.
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/conversations/%1/notes/%2")
                                    .arg(conversationId, QUuid::createUuid().toString(QUuid::Id128))),
                 {{QStringLiteral("text"), line},
                  {QStringLiteral("authorUid"), ctx.caller().uid},
                  {QStringLiteral("authorName"), by},
                  {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("ok"), true}};
}

} // namespace

void addLoyaltyFunctions(FunctionTable& table)
{
    // All three functions are registered with loyRequire, and their bodies rely on it: they do not
    // check the workspace or the right again.
    table.add(QStringLiteral("fidelisationReport"), &loyReport, Access::by(loyRequire));
    table.add(QStringLiteral("sendFidelisationCampaign"), &loySendCampaign, Access::by(loyRequire));
    table.add(QStringLiteral("markSubscriptionStep"), &loyMarkStep, Access::by(loyRequire));
}

} // namespace zerya::server
