// The sales agents' pay, read-only: one statement per agent for a period
// ("commercialDecompte") and the sales of the current quarter, half-year or
// year against the scheme's targets ("commercialPerformance").
//
// How a statement is made:
// - the scheme is the agent's derogation (commercialSchemes/{uid}, else the
//   map "commercial" his user document held before) when it is not empty,
//   else the house scheme (automations/commercial);
// - the daily, weekly and monthly targets are the team targets of the agent
//   (his own, else his role's, else the company's, in automations/targets)
//   when they are set and enabled ("cibles"), else the scheme's own;
// - what the agent did: conversations he created ("visites", dated by their
//   createdAt), his demonstrations and sales ("demos", "ventes": the
//   operations he recorded, by their createdAt), what his operations
//   collected ("encaisse");
// - working days: the agent's own days, else the company's schedule
//   (automations/presence), else Monday to Friday; holidays never count, and
//   neither do days still to come;
// - transport is judged day by day, the fixed salary per calendar month
//   wholly inside the period, the commission per unit of the listed products
//   sold; every amount is rounded to the cent, each in its own currency;
// - "paye": the expenses tagged with the agent's paieUid and a paieNature,
//   not cancelled, that settle a period lying within the statement's
//   ("paieDu" to "paieAu", whenever they were paid) or, naming none, were
//   recorded within it;
// - each calendar month is paid under one scheme: the current one while the
//   month is open, the one kept in commercialPeriodes/{uid}_{yyyy-MM} once
//   something was paid to the agent in it or it is over (kept the first time
//   it is computed so), so that editing the scheme or a derogation afterwards
//   leaves that month's figures as they were. The statement's descriptive
//   fields (daily amount, conditions, currencies, targets) are its last
//   month's.
// Each read is capped; "partiel" says when a cap was reached. The operations
// and the conversations are counted from those the server keeps as they
// change, read only when a period holds more than a read takes; the agents,
// kept too, are sorted by name once until one of them changes; every agent's
// other records are read once per call, not once per agent. A call may ask
// for a run of the team in that order ("debut", "limite"; its answer says
// the team's size, "total"): each run is read as the whole team is, caps
// included, so that the runs joined are the whole answer.

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/by_moment.h"
#include "server/kept_book.h"
#include "server/money/money.h"

#include "base/clock.h"
#include "base/ordered_map.h"
#include "base/values.h"
#include "common/models/app_user.h"
#include "common/models/cash_entry.h"
#include "common/models/field_operation.h"
#include "common/models/record_reading.h"
#include "common/models/reglages_presence.h"
#include "platform/cloud/cloud_value.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace zerya::server {

namespace {

constexpr qint64 kPayMaxDays = 400;
constexpr int kPayMaxOperations = 5000;
constexpr int kPayMaxConversations = 5000;
constexpr int kPayMaxExpenses = 2000;

using PayCents = OrderedMap<QString, qint64>;

struct PayProduct {
    QString productId;
    QString nom;
    double commission = 0;
};

struct PayScheme {
    double salaireFixe = 0;
    QString salaireDevise = QStringLiteral("USD");
    QString fixeCondition = QStringLiteral("aucune");
    double transportJour = 0;
    QString transportDevise = QStringLiteral("CDF");
    QString transportBase = QStringLiteral("visites");
    QString transportCondition = QStringLiteral("aucune");
    bool transportDeborde = false;
    bool fixeDeborde = false;
    bool joursPropres = false;
    QSet<int> joursOuvres{0, 1, 2, 3, 4}; // 0 is Monday
    QList<PayProduct> produits;
    QString commissionDevise = QStringLiteral("USD");
    QVariantMap objectifs;
};

// The targets a statement judges by.
struct PayTargets {
    qint64 visitesJour = 0;
    qint64 demosJour = 0;
    qint64 ventesJour = 0;
    qint64 demosSemaine = 0;
    qint64 ventesMois = 0;
    QString source = QStringLiteral("commercial");

    qint64 daily(const QString& indicator) const
    {
        if (indicator == u"demos")
            return demosJour;
        if (indicator == u"ventes")
            return ventesJour;
        return visitesJour;
    }
};

// A line of a sale as the commission reads it: its product, trimmed, and
// its name, trimmed and folded.
struct PaySaleLine {
    QString productId;
    QString name;
    qint64 qte = 0;
};

struct PaySale {
    QDate day;
    QList<PaySaleLine> lines;
};

PaySale paySale(const models::FieldOperation& op)
{
    PaySale sale{op.createdAt.toLocalTime().date(), {}};
    sale.lines.reserve(op.lines.size());
    for (const models::OperationLine& line : op.lines)
        sale.lines.append({line.productId.trimmed(), line.name.trimmed().toCaseFolded(), line.qte});
    return sale;
}

// What one agent did, day by day.
struct PayActivity {
    QHash<QDate, qint64> visites;
    QHash<QDate, qint64> demos;
    QHash<QDate, qint64> ventes;
    QList<PaySale> sales;
    PayCents encaisse;

    const QHash<QDate, qint64>& of(const QString& indicator) const
    {
        if (indicator == u"demos")
            return demos;
        if (indicator == u"ventes")
            return ventes;
        return visites;
    }
};

QString payText(const QVariantMap& m, const QString& key, const QString& fallback)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

double payNumber(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return values::isNumberType(v.typeId()) ? v.toDouble() : 0.0;
}

// "total" is no stored code: it reads as "aucune", like any unknown code.
QString payCondition(const QVariantMap& m, const QString& key)
{
    const QString code = payText(m, key, {});
    static const QStringList codes{QStringLiteral("aucune"), QStringLiteral("moitie"), QStringLiteral("integrale"),
                                   QStringLiteral("prorata")};
    return codes.contains(code) ? code : codes.first();
}

// The statement names the all-or-nothing condition "total", the code its
// readers word.
QString payReportedCondition(const QString& code)
{
    return code == u"integrale" ? QStringLiteral("total") : code;
}

PayScheme payScheme(const QVariantMap& m)
{
    PayScheme s;
    s.salaireFixe = payNumber(m, QStringLiteral("salaireFixe"));
    s.salaireDevise = payText(m, QStringLiteral("salaireDevise"), s.salaireDevise);
    s.fixeCondition = payCondition(m, QStringLiteral("fixeCondition"));
    s.transportJour = payNumber(m, QStringLiteral("transportJour"));
    s.transportDevise = payText(m, QStringLiteral("transportDevise"), s.transportDevise);
    const QString base = payText(m, QStringLiteral("transportBase"), {});
    s.transportBase = (base == u"demos" || base == u"ventes") ? base : QStringLiteral("visites");
    s.transportCondition = payCondition(m, QStringLiteral("transportCondition"));
    s.transportDeborde = models::reading::isTrue(m.value(QStringLiteral("transportDeborde")));
    s.fixeDeborde = models::reading::isTrue(m.value(QStringLiteral("fixeDeborde")));
    s.joursPropres = models::reading::isTrue(m.value(QStringLiteral("joursPropres")));
    const QVariant days = m.value(QStringLiteral("joursOuvres"));
    if (days.typeId() == QMetaType::QVariantList) {
        s.joursOuvres.clear();
        for (const QVariant& d : days.toList()) {
            if (values::isNumberType(d.typeId()))
                s.joursOuvres.insert(int(d.toDouble()));
        }
    }
    for (const QVariant& p : values::asList(m.value(QStringLiteral("produits")))) {
        const QVariantMap line = values::asMap(p);
        s.produits.append({payText(line, QStringLiteral("productId"), {}), payText(line, QStringLiteral("nom"), {}),
                           std::max(0.0, payNumber(line, QStringLiteral("commission")))});
    }
    s.commissionDevise = payText(m, QStringLiteral("commissionDevise"), s.commissionDevise);
    s.objectifs = values::asMap(m.value(QStringLiteral("objectifs")));
    return s;
}

qint64 payGoal(const QVariantMap& objectifs, const QString& key)
{
    return qint64(payNumber(objectifs, key));
}

bool payTargetSetEmpty(const QVariantMap& level)
{
    for (const char* period : {"jour", "semaine", "mois"}) {
        const QVariantMap set = values::asMap(level.value(QString::fromLatin1(period)));
        for (const QVariant& v : set) {
            if (qint64(values::asNumber(v)) != 0)
                return false;
        }
    }
    return true;
}

// The team targets of a user, as the targets screen chooses them: his own,
// else his role's, else the company's; a disabled level sets nothing.
std::optional<QVariantMap> payTeamLevel(const QVariantMap& doc, const QString& uid, const QString& role)
{
    QVariantMap level;
    const QVariantMap own = values::asMap(values::asMap(doc.value(QStringLiteral("byUser"))).value(uid));
    const QVariantMap shared = values::asMap(values::asMap(doc.value(QStringLiteral("byRole"))).value(role));
    if (!own.isEmpty() && !payTargetSetEmpty(own))
        level = own;
    else if (!shared.isEmpty() && !payTargetSetEmpty(shared))
        level = shared;
    else
        level = doc;
    const QVariant enabled = level.value(QStringLiteral("enabled"));
    if ((enabled.typeId() == QMetaType::Bool && !enabled.toBool()) || payTargetSetEmpty(level))
        return std::nullopt;
    return level;
}

// A team target of one period for a measure: the indicators measuring it
// (the three defaults when the document lists none).
qint64 payTeamGoal(const QVariantMap& doc, const QVariantMap& level, const QString& period, const QString& measure)
{
    QStringList ids;
    for (const QVariant& i : values::asList(doc.value(QStringLiteral("indicators")))) {
        const QVariantMap indicator = values::asMap(i);
        if (payText(indicator, QStringLiteral("source"), QStringLiteral("visites")) == measure)
            ids << payText(indicator, QStringLiteral("id"), {});
    }
    if (ids.isEmpty())
        ids << measure;
    const QVariantMap set = values::asMap(level.value(period));
    for (const QString& id : std::as_const(ids)) {
        const qint64 goal = qint64(values::asNumber(set.value(id)));
        if (goal != 0)
            return goal;
    }
    return 0;
}

PayTargets payTargets(const PayScheme& scheme, const QVariantMap& targetsDoc, const QString& uid,
                      const QString& role)
{
    PayTargets t;
    if (const std::optional<QVariantMap> team = payTeamLevel(targetsDoc, uid, role)) {
        t.source = QStringLiteral("cibles");
        t.visitesJour = payTeamGoal(targetsDoc, *team, QStringLiteral("jour"), QStringLiteral("visites"));
        t.demosJour = payTeamGoal(targetsDoc, *team, QStringLiteral("jour"), QStringLiteral("demos"));
        t.ventesJour = payTeamGoal(targetsDoc, *team, QStringLiteral("jour"), QStringLiteral("ventes"));
        t.demosSemaine = payTeamGoal(targetsDoc, *team, QStringLiteral("semaine"), QStringLiteral("demos"));
        t.ventesMois = payTeamGoal(targetsDoc, *team, QStringLiteral("mois"), QStringLiteral("ventes"));
        return t;
    }
    t.visitesJour = payGoal(scheme.objectifs, QStringLiteral("visitesJour"));
    t.demosJour = payGoal(scheme.objectifs, QStringLiteral("demosJour"));
    t.ventesJour = payGoal(scheme.objectifs, QStringLiteral("ventesJour"));
    t.demosSemaine = payGoal(scheme.objectifs, QStringLiteral("demosSemaine"));
    t.ventesMois = payGoal(scheme.objectifs, QStringLiteral("ventesMois"));
    return t;
}

// The working days: the agent's own ("agent"), the company's schedule
// ("horaire") or Monday to Friday ("defaut"); holidays always out.
struct PayCalendar {
    QString kind = QStringLiteral("defaut");
    QSet<int> open{1, 2, 3, 4, 5}; // Qt's weekdays, Monday = 1
    QSet<QDate> holidays;          // those of the statement's period

    bool works(const QDate& day) const { return !holidays.contains(day) && open.contains(day.dayOfWeek()); }
};

// The holidays among the days from `du` to `au`: the company's, each "MM-dd"
// every year or "yyyy-MM-dd". Worked out once for every agent's calendar.
QSet<QDate> payHolidays(const std::optional<QVariantMap>& presence, const QDate& du, const QDate& au)
{
    QStringList dates;
    if (presence) {
        for (const QVariant& f : values::asList(presence->value(QStringLiteral("feries"))))
            dates << payText(values::asMap(f), QStringLiteral("date"), {});
    }
    QSet<QDate> out;
    if (dates.isEmpty())
        return out;
    for (QDate d = du; d <= au; d = d.addDays(1)) {
        if (dates.contains(d.toString(QStringLiteral("yyyy-MM-dd"))) ||
            dates.contains(d.toString(QStringLiteral("MM-dd"))))
            out.insert(d);
    }
    return out;
}

PayCalendar payCalendar(const PayScheme& scheme, const std::optional<QVariantMap>& presence,
                        const QSet<QDate>& holidays)
{
    PayCalendar c;
    c.holidays = holidays;
    if (scheme.joursPropres) {
        c.kind = QStringLiteral("agent");
        c.open.clear();
        for (int d : scheme.joursOuvres) {
            if (d >= 0 && d <= 6)
                c.open.insert(d + 1);
        }
        return c;
    }
    const QVariantMap schedule = presence ? values::asMap(presence->value(QStringLiteral("horaire"))) : QVariantMap();
    if (schedule.isEmpty())
        return c;
    c.kind = QStringLiteral("horaire");
    c.open.clear();
    static const char* const keys[] = {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"};
    for (int i = 0; i < 7; ++i) {
        // A day that ends before it starts plans no work, as the attendance counts it.
        if (models::JourHoraire::fromMap(values::asMap(schedule.value(QString::fromLatin1(keys[i])))).travaille())
            c.open.insert(i + 1);
    }
    return c;
}

// What a condition pays of `amount` cents for `fait` against `objectif`:
// no target pays in full; half the target pays all ("moitie"); the whole
// target or nothing ("integrale"); the share done, capped at the amount
// unless it may overflow ("prorata").
qint64 payUnderCondition(const QString& condition, qint64 amount, qint64 fait, qint64 objectif, bool deborde)
{
    if (condition == u"aucune" || objectif <= 0)
        return amount;
    if (condition == u"moitie")
        return 2 * fait >= objectif ? amount : 0;
    if (condition == u"integrale")
        return fait >= objectif ? amount : 0;
    const qint64 share = std::llround(double(amount) * double(fait) / double(objectif));
    return deborde ? share : std::min(share, amount);
}

QVariantMap payAmounts(const PayCents& cents)
{
    QVariantMap out;
    for (const QString& code : cents.keys())
        out.insert(code, fromCents(cents.value(code)));
    return out;
}

QString payDayKey(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString payMonthKey(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM"));
}

QDate payDay(const QVariantMap& data, const QString& key, const QString& label)
{
    const QDate day = QDate::fromString(args::requiredText(data, key, label).trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw HttpsError::invalidArgument(QStringLiteral("La période est invalide."));
    return day;
}

QDateTime payStartOf(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

QDateTime payEndOf(const QDate& day)
{
    return QDateTime(day, QTime(23, 59, 59, 999));
}

// Who may read statements: administrators and the holders of the pay right
// every agent's; a sales agent his own alone.
void payRequireAccess(CallContext& ctx, const QString& uid)
{
    ctx.tenant();
    const Caller& caller = ctx.caller();
    if (caller.isAdmin())
        return;
    if (caller.role == models::roles::presence)
        throw HttpsError::permissionDenied();
    const QVariantMap profile = ctx.profile();
    if (models::reading::isTrue(profile.value(QStringLiteral("canCommercialPay"))) ||
        models::reading::isTrue(profile.value(QStringLiteral("canHr"))))
        return;
    if (caller.role == models::roles::commercial) {
        if (uid == caller.uid)
            return;
        throw HttpsError::permissionDenied(QStringLiteral("Vous ne pouvez consulter que votre propre décompte."));
    }
    throw HttpsError::permissionDenied();
}

struct PayAgent {
    QString uid;
    QString nom;
    QString role;
    QVariantMap schemeDoc; // the scheme in force today, as stored (his own or the house's)
    PayScheme scheme;      // read from it
    bool derogation = false;
};

// The name an agent's statements show and are ordered by.
QString payAgentName(const QVariantMap& user)
{
    const QString nom = values::asText(user.value(QStringLiteral("displayName"))).trimmed();
    return nom.isEmpty() ? values::asText(user.value(QStringLiteral("email"))) : nom;
}

struct PayUser {
    QString uid;
    QString nom;
    QVariantMap data;
};

bool payBefore(const QString& nom, const QString& uid, const QString& otherNom, const QString& otherUid)
{
    return nom.localeAwareCompare(otherNom) < 0 || (nom == otherNom && uid < otherUid);
}

const QString kPayUsersName = QStringLiteral("payUsers");

// The workspace's sales agents, kept as their user documents change, in
// their order by name, sorted again only after one of them changed: each
// statement and long period asks for all of them, and a sort of thousands
// of names by the locale costs more than the rest of a long period.
struct PayUsersState {
    std::map<QByteArray, PayUser> byId; // as the store orders its paths: the order a list reads them in
    mutable std::optional<QList<PayUser>> byName;

    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        const QByteArray key = id.toUtf8();
        const bool was = byId.erase(key) > 0;
        const bool is = now && values::asText(now->value(QStringLiteral("role"))) == models::roles::commercial;
        if (is)
            byId.emplace(key, PayUser{id, payAgentName(*now), *now});
        if (was || is)
            byName.reset();
    }

    // Sorted from the order a list of the collection gives, as the list was.
    const QList<PayUser>& sorted() const
    {
        if (!byName) {
            QList<PayUser> users;
            users.reserve(qsizetype(byId.size()));
            for (const auto& [key, user] : byId)
                users.append(user);
            std::sort(users.begin(), users.end(),
                      [](const PayUser& a, const PayUser& b) { return payBefore(a.nom, a.uid, b.nom, b.uid); });
            byName = std::move(users);
        }
        return *byName;
    }
};

using PayUsersBook = KeptBook<PayUsersState>;

// Who a call asks for: one agent by `uid`, else the team in its order by
// name, or a run of it (`debut`, then `limite` agents at most) so that a
// screen shows its first agents before the rest are worked out.
struct PayAsked {
    QString uid;
    qint64 debut = 0;
    std::optional<qint64> limite;

    bool run() const { return uid.isEmpty() && (debut > 0 || limite); }
};

// The agents asked for, and what every figure of theirs depends on: the
// team's size, and whether they are read as one agent alone (one asked by
// `uid`, or a team of one). A run is read as its whole team is, so that the
// runs joined are the whole answer.
struct PayTeam {
    QList<PayAgent> agents;
    qsizetype total = 0;
    bool alone = false;
};

// Below this many agents in a run, each one's derogation is read alone.
constexpr qsizetype kPayDerogationsOneByOne = 64;

// The sales agents asked for, by name; one by `uid` when given.
PayTeam payAgents(CallContext& ctx, const PayAsked& asked, const QVariantMap& houseDoc)
{
    const QString& uid = asked.uid;
    QList<PayUser> users;
    bool sorted = false;
    // Every agent's derogation at once when many are asked: one read, not one per agent.
    std::optional<QHash<QString, QVariantMap>> derogations;
    PayTeam team;
    if (!uid.isEmpty()) {
        const std::optional<QVariantMap> user = ctx.tx().get(ctx.tenantPath(QStringLiteral("/users/") + uid));
        if (!user || values::asText(user->value(QStringLiteral("role"))) != models::roles::commercial)
            throw HttpsError::notFound(QStringLiteral("Agent commercial introuvable."));
        users.append({uid, payAgentName(*user), *user});
        sorted = true;
    } else {
        if (const auto book = PayUsersBook::find(ctx.env(), kPayUsersName)) {
            users = book->of(ctx.tenant(), ctx.tx().store()).sorted();
            sorted = true;
        } else {
            for (const auto& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/users")))) {
                if (values::asText(doc.data.value(QStringLiteral("role"))) == models::roles::commercial)
                    users.append({doc.id, payAgentName(doc.data), doc.data});
            }
        }
    }
    if (!sorted)
        std::sort(users.begin(), users.end(),
                  [](const PayUser& a, const PayUser& b) { return payBefore(a.nom, a.uid, b.nom, b.uid); });
    team.total = users.size();
    team.alone = team.total == 1;
    if (asked.run()) {
        const qsizetype debut = std::min<qsizetype>(asked.debut, users.size());
        const qsizetype fin =
            asked.limite ? std::min<qsizetype>(users.size(), debut + qsizetype(*asked.limite)) : users.size();
        users = users.mid(debut, fin - debut);
    }
    if (uid.isEmpty() && !(asked.run() && users.size() < kPayDerogationsOneByOne)) {
        derogations.emplace();
        for (const auto& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/commercialSchemes"))))
            derogations->insert(doc.id, doc.data);
    }
    const PayScheme house = payScheme(houseDoc); // read once for all who follow it
    QList<PayAgent> out;
    out.reserve(users.size());
    for (const PayUser& user : std::as_const(users)) {
        const QString& id = user.uid;
        const QVariantMap& data = user.data;
        PayAgent a;
        a.uid = id;
        a.nom = user.nom;
        a.role = values::asText(data.value(QStringLiteral("role")));
        const QString own = ctx.tenantPath(QStringLiteral("/commercialSchemes/") + id);
        QVariantMap derogation =
            derogations ? derogations->value(id) : ctx.tx().get(own).value_or(QVariantMap());
        if (derogation.isEmpty()) {
            // A scheme the user document held before moves out of the team's reach.
            derogation = values::asMap(data.value(QStringLiteral("commercial")));
            if (!derogation.isEmpty()) {
                ctx.tx().set(own, derogation);
                ctx.tx().update(ctx.tenantPath(QStringLiteral("/users/") + id),
                                {{QStringLiteral("commercial"), cloud::FieldValue::deleteField()}});
            }
        }
        a.derogation = !derogation.isEmpty();
        a.schemeDoc = a.derogation ? derogation : houseDoc;
        a.scheme = a.derogation ? payScheme(a.schemeDoc) : house;
        out.append(std::move(a));
    }
    team.agents = std::move(out);
    return team;
}

cloud::QuerySpec payPeriodQuery(CallContext& ctx, const QString& collection, const QDateTime& from,
                                const QDateTime& to, int cap)
{
    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(collection);
    spec.filters = {{QStringLiteral("createdAt"), cloud::FilterOp::GreaterOrEqual, from},
                    {QStringLiteral("createdAt"), cloud::FilterOp::LessOrEqual, to}};
    spec.orders = {{QStringLiteral("createdAt"), false}};
    spec.limit = cap;
    return spec;
}

const QString kPayOperationsName = QStringLiteral("payOperations");

// The operations whose createdAt is a timestamp, the only ones a period's
// read finds, by that moment, with what the statements count of them: kept
// as they change rather than read again at each call.
struct PayKeptOperation {
    QString userUid;   // as the operation reads
    QString storedUid; // the stored userUid when it is text: what a query on it matches
    bool readable = false; // an operation the application could not read counts for the cap alone
    models::OperationKind kind = models::OperationKind::demo;
    QList<std::pair<QString, qint64>> paid; // cents by currency: a short list, kept for every operation
    PaySale sale;                           // its day, and its lines when it is a sale
};

struct PayOperationsState {
    ByMoment<PayKeptOperation> byMoment; // by createdAt

    // The operation as kept, with its moment; none when it has no stored moment.
    using Prepared = std::optional<std::pair<qint64, PayKeptOperation>>;

    void place(const QString& path, Prepared prepared)
    {
        const QString id = cloud::lastSegment(path);
        byMoment.take(id);
        if (prepared)
            byMoment.put(id, prepared->first, std::move(prepared->second));
    }

    static Prepared prepare(const QString& path, const std::optional<QVariantMap>& now)
    {
        if (!now)
            return std::nullopt;
        const std::optional<qint64> at = storedMoment(*now, QStringLiteral("createdAt"));
        if (!at)
            return std::nullopt;
        const QString id = cloud::lastSegment(path);
        PayKeptOperation kept;
        const QVariant stored = now->value(QStringLiteral("userUid"));
        if (stored.typeId() == QMetaType::QString)
            kept.storedUid = stored.toString();
        try {
            const models::FieldOperation op = models::FieldOperation::fromMap(id, *now);
            kept.readable = true;
            kept.userUid = op.userUid == kept.storedUid ? kept.storedUid : op.userUid;
            kept.kind = op.kind;
            const models::MontantsParDevise paid = op.paidByCurrency();
            for (const QString& code : paid.keys())
                kept.paid.append({code, toCents(paid.value(code))});
            if (op.kind == models::OperationKind::sale)
                kept.sale = paySale(op);
            else
                kept.sale.day = op.createdAt.toLocalTime().date();
        } catch (const models::FormatError&) {
        }
        return std::make_pair(*at, std::move(kept));
    }
};

using PayOperationsBook = KeptBook<PayOperationsState>;

const QString kPayVisitsName = QStringLiteral("payVisits");

// A conversation as the visits count it: who made it, and its day.
struct PayKeptVisit {
    QString creator;
    std::optional<QDate> day;
};

// The conversations whose createdAt is a timestamp, by that moment: each
// statement of the workspace reads a period of them.
struct PayVisitsState {
    ByMoment<PayKeptVisit> byMoment;

    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        byMoment.take(id);
        if (!now)
            return;
        const std::optional<qint64> at = storedMoment(*now, QStringLiteral("createdAt"));
        if (!at)
            return;
        PayKeptVisit kept;
        kept.creator = values::asText(now->value(QStringLiteral("createdBy")));
        if (kept.creator.isEmpty())
            kept.creator = values::asText(now->value(QStringLiteral("assignedTo")));
        if (const std::optional<QDateTime> moment =
                models::reading::cloudTimestamp(now->value(QStringLiteral("createdAt"))))
            kept.day = moment->toLocalTime().date();
        byMoment.put(id, *at, std::move(kept));
    }
};

using PayVisitsBook = KeptBook<PayVisitsState>;

// The operations of the agents asked for over [from, to], tallied into
// `out` from the kept operations as the period's read tallies them. False
// without the book, or when the read would reach its cap: the caller then
// reads, and says the figures are partial.
bool payKeptOperations(CallContext& ctx, const PayTeam& team, const QDateTime& from, const QDateTime& to,
                       bool withVisits, QHash<QString, PayActivity>& out)
{
    const auto book = PayOperationsBook::find(ctx.env(), kPayOperationsName);
    if (!book)
        return false;
    const PayOperationsState& kept = book->of(ctx.tenant(), ctx.tx().store());
    // One agent's read asks for his operations alone.
    const QString* only = team.alone && !team.agents.isEmpty() ? &team.agents.first().uid : nullptr;
    const qint64 last = to.toMSecsSinceEpoch();
    const auto first = kept.byMoment.from(from.toMSecsSinceEpoch());
    qint64 matched = 0;
    for (auto it = first; it != kept.byMoment.items.end() && it->first.first <= last; ++it) {
        if (only && it->second.storedUid != *only)
            continue;
        if (++matched >= kPayMaxOperations)
            return false;
    }
    for (auto it = first; it != kept.byMoment.items.end() && it->first.first <= last; ++it) {
        const PayKeptOperation& op = it->second;
        if ((only && op.storedUid != *only) || !op.readable)
            continue;
        const auto agent = out.find(op.userUid);
        if (agent == out.end())
            continue;
        if (withVisits) {
            for (const auto& [code, cents] : op.paid)
                agent->encaisse[code] += cents;
        }
        if (op.kind == models::OperationKind::demo) {
            ++agent->demos[op.sale.day];
        } else if (op.kind == models::OperationKind::sale) {
            ++agent->ventes[op.sale.day];
            if (withVisits)
                agent->sales.append(op.sale);
        }
    }
    return true;
}

// The visits over [from, to] tallied into `out` from the kept conversations
// as the period's read tallies them; false without the book, or when the
// read would reach its cap.
bool payKeptVisits(CallContext& ctx, const QDateTime& from, const QDateTime& to, QHash<QString, PayActivity>& out)
{
    const auto book = PayVisitsBook::find(ctx.env(), kPayVisitsName);
    if (!book)
        return false;
    const PayVisitsState& kept = book->of(ctx.tenant(), ctx.tx().store());
    const qint64 last = to.toMSecsSinceEpoch();
    const auto first = kept.byMoment.from(from.toMSecsSinceEpoch());
    qint64 matched = 0;
    for (auto it = first; it != kept.byMoment.items.end() && it->first.first <= last; ++it) {
        if (++matched >= kPayMaxConversations)
            return false;
    }
    for (auto it = first; it != kept.byMoment.items.end() && it->first.first <= last; ++it) {
        const PayKeptVisit& visit = it->second;
        const auto agent = out.find(visit.creator);
        if (agent != out.end() && visit.day)
            ++agent->visites[*visit.day];
    }
    return true;
}

// The activity of every agent asked for over [from, to]; `partial` is set
// when a read reached its cap. Without the visits (the long periods), only
// the counts: neither the takings nor the sales themselves.
QHash<QString, PayActivity> payActivities(CallContext& ctx, const PayTeam& team, const QDateTime& from,
                                          const QDateTime& to, bool withVisits, bool& partial)
{
    QHash<QString, PayActivity> out;
    for (const PayAgent& a : team.agents)
        out.insert(a.uid, {});

    cloud::QuerySpec operationsSpec = payPeriodQuery(ctx, QStringLiteral("/operations"), from, to, kPayMaxOperations);
    if (team.alone && !team.agents.isEmpty())
        operationsSpec.filters.append({QStringLiteral("userUid"), cloud::FilterOp::Equal, team.agents.first().uid});
    // Read only when the kept operations cannot tell.
    const QList<cloud::local::StoredDoc> operations =
        payKeptOperations(ctx, team, from, to, withVisits, out) ? QList<cloud::local::StoredDoc>()
                                                                : ctx.tx().query(operationsSpec);
    partial = partial || operations.size() >= kPayMaxOperations;
    for (const auto& doc : operations) {
        models::FieldOperation op;
        try {
            op = models::FieldOperation::fromMap(doc.id, doc.data);
        } catch (const models::FormatError&) {
            continue; // a record the application could not read either
        }
        const auto it = out.find(op.userUid);
        if (it == out.end())
            continue;
        const QDate day = op.createdAt.toLocalTime().date();
        if (withVisits) {
            const models::MontantsParDevise paid = op.paidByCurrency();
            for (const QString& code : paid.keys())
                it->encaisse[code] += toCents(paid.value(code));
        }
        if (op.kind == models::OperationKind::demo) {
            ++it->demos[day];
        } else if (op.kind == models::OperationKind::sale) {
            ++it->ventes[day];
            if (withVisits)
                it->sales.append(paySale(op));
        }
    }
    if (!withVisits)
        return out;

    if (payKeptVisits(ctx, from, to, out))
        return out;
    const QList<cloud::local::StoredDoc> conversations =
        ctx.tx().query(payPeriodQuery(ctx, QStringLiteral("/conversations"), from, to, kPayMaxConversations));
    partial = partial || conversations.size() >= kPayMaxConversations;
    for (const auto& doc : conversations) {
        QString creator = values::asText(doc.data.value(QStringLiteral("createdBy")));
        if (creator.isEmpty())
            creator = values::asText(doc.data.value(QStringLiteral("assignedTo")));
        const auto it = out.find(creator);
        const std::optional<QDateTime> at = models::reading::cloudTimestamp(doc.data.value(QStringLiteral("createdAt")));
        if (it != out.end() && at)
            ++it->visites[at->toLocalTime().date()];
    }
    return out;
}

qint64 paySum(const QHash<QDate, qint64>& counts)
{
    qint64 n = 0;
    for (qint64 c : counts)
        n += c;
    return n;
}

bool payProductIs(const PaySaleLine& line, const PayProduct& product)
{
    if (!product.productId.trimmed().isEmpty())
        return line.productId == product.productId.trimmed();
    const QString name = product.nom.trimmed().toCaseFolded();
    return !name.isEmpty() && line.name == name;
}

// What was paid to the agent for the period, keyed "nature|currency", and
// the months anything was paid for at all. A payment settles the period it
// names, so that paying last week on Monday settles last week; one naming
// none, or a period past reading, settles the day it was made.
struct PayPayments {
    PayCents withinPeriod;
    QSet<QString> months;
};

QList<cloud::local::StoredDoc> payExpensesOf(CallContext& ctx, const QString& uid)
{
    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(QStringLiteral("/cashEntries"));
    spec.filters = {{QStringLiteral("paieUid"), cloud::FilterOp::Equal, uid}};
    spec.limit = kPayMaxExpenses;
    return ctx.tx().query(spec);
}

PayPayments payPayments(const QList<cloud::local::StoredDoc>& docs, const QDateTime& from, const QDateTime& to,
                        bool& partial)
{
    partial = partial || docs.size() >= kPayMaxExpenses;
    PayPayments out;
    for (const auto& doc : docs) {
        models::CashEntry e;
        try {
            e = models::CashEntry::fromMap(doc.id, doc.data);
        } catch (const models::FormatError&) {
            continue;
        }
        const QString nature = e.paieNature.trimmed();
        if (e.kind != models::CashKind::depense || e.annule || nature.isEmpty())
            continue;
        const QDate paysFrom = QDate::fromString(e.paieDu.trimmed(), QStringLiteral("yyyy-MM-dd"));
        const QDate paysTo = QDate::fromString(e.paieAu.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (paysFrom.isValid() && paysTo.isValid() && paysFrom <= paysTo && paysFrom.daysTo(paysTo) < kPayMaxDays) {
            for (QDate m(paysFrom.year(), paysFrom.month(), 1); m <= paysTo; m = m.addMonths(1))
                out.months.insert(payMonthKey(m));
            if (paysFrom < from.date() || paysTo > to.date())
                continue;
        } else {
            out.months.insert(payMonthKey(e.at.toLocalTime().date()));
            if (e.at < from || e.at > to)
                continue;
        }
        out.withinPeriod[nature + u'|' + e.deviseOut.trimmed()] += toCents(e.amountOut);
    }
    return out;
}

// Below this many agents asked, each one's pay expenses are read by his own query.
constexpr qsizetype kPayExpensesOneByOne = 64;

// The payments of every agent asked for: the pay expenses read once, by
// agent, rather than one query each. An agent whose expenses reach the cap
// reads them by his own query, as alone; so do the agents of a short run,
// whose own queries read less than the whole collection.
QHash<QString, PayPayments> payPaymentsOf(CallContext& ctx, const PayAsked& asked, const PayTeam& team,
                                          const QDateTime& from, const QDateTime& to, bool& partial)
{
    const QList<PayAgent>& agents = team.agents;
    QHash<QString, QList<cloud::local::StoredDoc>> byAgent;
    for (const PayAgent& a : agents)
        byAgent.insert(a.uid, {});
    const bool oneByOne = agents.size() <= 1 || (asked.run() && agents.size() < kPayExpensesOneByOne);
    if (!oneByOne) {
        cloud::QuerySpec spec;
        spec.collectionPath = ctx.tenantPath(QStringLiteral("/cashEntries"));
        spec.orders = {{QStringLiteral("paieUid"), false}};
        for (cloud::local::StoredDoc& doc : ctx.tx().query(spec)) {
            const QVariant payee = doc.data.value(QStringLiteral("paieUid"));
            if (payee.typeId() != QMetaType::QString)
                continue; // no agent's identifier: his own query would not find it
            const auto it = byAgent.find(payee.toString());
            if (it != byAgent.end() && it->size() < kPayMaxExpenses)
                it->append(std::move(doc));
        }
    }
    QHash<QString, PayPayments> out;
    for (auto it = byAgent.begin(); it != byAgent.end(); ++it) {
        if (oneByOne || it->size() >= kPayMaxExpenses)
            *it = payExpensesOf(ctx, it.key());
        out.insert(it.key(), payPayments(*it, from, to, partial));
    }
    return out;
}

// One calendar month of a statement's period and what pays it.
struct PayMonth {
    QDate first;
    PayScheme scheme;
    PayTargets goals;
    PayCalendar calendar;
};

// The months kept for the period's months, by path, read once for every
// agent rather than one read per agent and month; none (each read alone)
// for one agent. A kept month carries its month: it is written below only.
using PayKeptMonths = std::optional<QHash<QString, QVariantMap>>;

PayKeptMonths payKeptMonths(CallContext& ctx, int agents, const QDate& du, const QDate& au)
{
    if (agents <= 1)
        return std::nullopt;
    QHash<QString, QVariantMap> out;
    for (QDate first(du.year(), du.month(), 1); first <= au; first = first.addMonths(1)) {
        cloud::QuerySpec spec;
        spec.collectionPath = ctx.tenantPath(QStringLiteral("/commercialPeriodes"));
        spec.filters = {{QStringLiteral("mois"), cloud::FilterOp::Equal, payMonthKey(first)}};
        for (cloud::local::StoredDoc& doc : ctx.tx().query(spec))
            out.insert(doc.path, std::move(doc.data));
    }
    return out;
}

// The scheme a month is paid under. Once something was paid in it, or once
// it is over, the scheme in force is kept for it; a month still open follows
// the edits. A payment dated ahead of today fixes nothing yet.
PayScheme payMonthScheme(CallContext& ctx, const PayAgent& agent, const QDate& first, const QSet<QString>& paidMonths,
                         const QDate& today, const PayKeptMonths& keptMonths)
{
    const QString key = payMonthKey(first);
    const QString path = ctx.tenantPath(QStringLiteral("/commercialPeriodes/%1_%2").arg(agent.uid, key));
    if (keptMonths) {
        const auto kept = keptMonths->constFind(path);
        if (kept != keptMonths->cend())
            return payScheme(values::asMap(kept->value(QStringLiteral("schema"))));
    } else if (const std::optional<QVariantMap> kept = ctx.tx().get(path)) {
        return payScheme(values::asMap(kept->value(QStringLiteral("schema"))));
    }
    const bool paid = first <= today && paidMonths.contains(key);
    if (paid || first.addMonths(1) <= today) {
        ctx.tx().set(path, {{QStringLiteral("uid"), agent.uid},
                            {QStringLiteral("mois"), key},
                            {QStringLiteral("schema"), agent.schemeDoc},
                            {QStringLiteral("origine"),
                             agent.derogation ? QStringLiteral("derogation") : QStringLiteral("maison")},
                            {QStringLiteral("raison"), paid ? QStringLiteral("paye") : QStringLiteral("clos")},
                            {QStringLiteral("figeLe"), cloud::FieldValue::serverTimestamp()}});
    }
    return agent.scheme;
}

// A product's line across the months of a period: the same catalogue item
// (else the same name), the n-th such line of each month's scheme.
QString payProductKey(const QList<PayProduct>& produits, int index)
{
    const auto base = [](const PayProduct& p) {
        const QString id = p.productId.trimmed();
        return id.isEmpty() ? QStringLiteral("nom:") + p.nom.trimmed().toCaseFolded() : QStringLiteral("id:") + id;
    };
    const QString key = base(produits.at(index));
    int rank = 0;
    for (int i = 0; i < index; ++i) {
        if (base(produits.at(i)) == key)
            ++rank;
    }
    return key + u'#' + QString::number(rank);
}

struct PayCommissionLine {
    QString nom;
    qint64 units = 0;
    qint64 cents = 0;
};

// What a statement reads beside the agent's own: the same for every agent.
struct PayShared {
    QVariantMap targetsDoc;
    QSet<QDate> holidays;
    std::optional<QVariantMap> presence;
    PayKeptMonths keptMonths;
    QDate today;
    QStringList dayKeys; // of each day of the period, from its first
};

QVariantMap payStatement(CallContext& ctx, const PayAgent& agent, const PayActivity& act,
                         const PayPayments& payments, const PayShared& shared, const QDate& du, const QDate& au)
{
    const QDate& today = shared.today;
    const QVariantMap& targetsDoc = shared.targetsDoc;
    QList<PayMonth> months;
    for (QDate first(du.year(), du.month(), 1); first <= au; first = first.addMonths(1)) {
        PayMonth m;
        m.first = first;
        m.scheme = payMonthScheme(ctx, agent, first, payments.months, today, shared.keptMonths);
        m.goals = payTargets(m.scheme, targetsDoc, agent.uid, agent.role);
        m.calendar = payCalendar(m.scheme, shared.presence, shared.holidays);
        months.append(std::move(m));
    }
    const auto monthOf = [&](const QDate& day) -> const PayMonth& {
        return months.at((day.year() - du.year()) * 12 + day.month() - du.month());
    };
    const PayMonth& last = months.constLast();
    const PayScheme& shown = last.scheme;
    PayCents due;

    // Transport, one working day at a time, up to today.
    const QDate lastWorked = std::min(au, today);
    PayCents transportDue;
    qint64 jours = 0;
    qint64 ceilingCents = 0;
    QVariantList detail;
    for (QDate d = du; d <= lastWorked; d = d.addDays(1)) {
        const PayMonth& m = monthOf(d);
        if (!m.calendar.works(d))
            continue;
        ++jours;
        const PayScheme& s = m.scheme;
        const qint64 dailyCents = std::max<qint64>(toCents(s.transportJour), 0);
        if (s.transportDevise == shown.transportDevise)
            ceilingCents += dailyCents;
        if (dailyCents == 0)
            continue;
        const qint64 dailyGoal = m.goals.daily(s.transportBase);
        const qint64 fait = act.of(s.transportBase).value(d);
        const qint64 cents = payUnderCondition(s.transportCondition, dailyCents, fait, dailyGoal, s.transportDeborde);
        transportDue[s.transportDevise] += cents;
        detail.append(QVariantMap{{QStringLiteral("jour"), shared.dayKeys.at(du.daysTo(d))},
                                  {QStringLiteral("fait"), fait},
                                  {QStringLiteral("objectif"), dailyGoal},
                                  {QStringLiteral("du"), fromCents(cents)}});
    }
    for (const QString& code : transportDue.keys()) {
        if (transportDue.value(code) > 0)
            due[code] += transportDue.value(code);
    }

    // The fixed salary, per calendar month wholly inside the period.
    QVariantList fixes;
    QDate month = du.day() == 1 ? du : QDate(du.year(), du.month(), 1).addMonths(1);
    for (; month.addMonths(1).addDays(-1) <= au; month = month.addMonths(1)) {
        const PayMonth& m = monthOf(month);
        const PayScheme& s = m.scheme;
        const qint64 fixedCents = std::max<qint64>(toCents(s.salaireFixe), 0);
        if (fixedCents == 0)
            continue;
        qint64 fait = 0;
        for (auto it = act.ventes.cbegin(); it != act.ventes.cend(); ++it) {
            if (it.key().year() == month.year() && it.key().month() == month.month())
                fait += it.value();
        }
        const qint64 cents = payUnderCondition(s.fixeCondition, fixedCents, fait, m.goals.ventesMois, s.fixeDeborde);
        if (cents > 0)
            due[s.salaireDevise] += cents;
        fixes.append(QVariantMap{{QStringLiteral("mois"), payMonthKey(month)},
                                 {QStringLiteral("montant"), fromCents(cents)},
                                 {QStringLiteral("plafond"), fromCents(fixedCents)},
                                 {QStringLiteral("devise"), s.salaireDevise},
                                 {QStringLiteral("condition"), payReportedCondition(s.fixeCondition)},
                                 {QStringLiteral("objectif"), m.goals.ventesMois},
                                 {QStringLiteral("fait"), fait}});
    }

    // The commission, per unit sold of each product its month's scheme lists.
    OrderedMap<QString, PayCommissionLine> lines;
    for (auto m = months.crbegin(); m != months.crend(); ++m) {
        for (int i = 0; i < m->scheme.produits.size(); ++i) {
            const QString key = payProductKey(m->scheme.produits, i);
            if (!lines.contains(key))
                lines[key].nom = m->scheme.produits.at(i).nom;
        }
    }
    PayCents commissionDue;
    for (const PayMonth& m : std::as_const(months)) {
        for (int i = 0; i < m.scheme.produits.size(); ++i) {
            const PayProduct& product = m.scheme.produits.at(i);
            qint64 units = 0;
            for (const PaySale& sale : act.sales) {
                if (sale.day.year() != m.first.year() || sale.day.month() != m.first.month())
                    continue;
                for (const PaySaleLine& line : sale.lines) {
                    if (payProductIs(line, product))
                        units += line.qte;
                }
            }
            const qint64 cents = toCents(double(units) * product.commission);
            PayCommissionLine& l = lines[payProductKey(m.scheme.produits, i)];
            l.units += units;
            l.cents += cents;
            commissionDue[m.scheme.commissionDevise] += cents;
        }
    }
    QVariantList commissions;
    for (const QString& key : lines.keys()) {
        const PayCommissionLine l = lines.value(key);
        commissions.append(QVariantMap{{QStringLiteral("nom"), l.nom},
                                       {QStringLiteral("unites"), l.units},
                                       {QStringLiteral("montant"), fromCents(l.cents)}});
    }
    for (const QString& code : commissionDue.keys()) {
        if (commissionDue.value(code) > 0)
            due[code] += commissionDue.value(code);
    }

    const qint64 dailyCents = std::max<qint64>(toCents(shown.transportJour), 0);
    const PayTargets& goals = last.goals;
    return {
        {QStringLiteral("uid"), agent.uid},
        {QStringLiteral("nom"), agent.nom},
        {QStringLiteral("jours"), jours},
        {QStringLiteral("compteurs"),
         QVariantMap{{QStringLiteral("visites"), paySum(act.visites)},
                     {QStringLiteral("demos"), paySum(act.demos)},
                     {QStringLiteral("ventes"), paySum(act.ventes)}}},
        {QStringLiteral("transport"),
         QVariantMap{{QStringLiteral("total"), fromCents(transportDue.value(shown.transportDevise))},
                     {QStringLiteral("devise"), shown.transportDevise},
                     {QStringLiteral("montantJour"), fromCents(dailyCents)},
                     {QStringLiteral("plafond"), fromCents(ceilingCents)},
                     {QStringLiteral("condition"), payReportedCondition(shown.transportCondition)},
                     {QStringLiteral("indicateur"), shown.transportBase},
                     {QStringLiteral("deborde"), shown.transportDeborde},
                     {QStringLiteral("detail"), detail}}},
        {QStringLiteral("fixes"), fixes},
        {QStringLiteral("commission"),
         QVariantMap{{QStringLiteral("total"), fromCents(commissionDue.value(shown.commissionDevise))},
                     {QStringLiteral("devise"), shown.commissionDevise},
                     {QStringLiteral("detail"), commissions}}},
        {QStringLiteral("du"), payAmounts(due)},
        {QStringLiteral("paye"), payAmounts(payments.withinPeriod)},
        {QStringLiteral("encaisse"), payAmounts(act.encaisse)},
        {QStringLiteral("objectifs"),
         QVariantMap{{QStringLiteral("visitesJour"), goals.visitesJour},
                     {QStringLiteral("demosJour"), goals.demosJour},
                     {QStringLiteral("ventesJour"), goals.ventesJour},
                     {QStringLiteral("demosSemaine"), goals.demosSemaine},
                     {QStringLiteral("ventesMois"), goals.ventesMois}}},
        {QStringLiteral("sourceObjectifs"), goals.source},
        {QStringLiteral("calendrier"), last.calendar.kind},
    };
}

QVariantMap payHouseDoc(CallContext& ctx, const QString& name)
{
    return ctx.tx().get(ctx.tenantPath(QStringLiteral("/automations/") + name)).value_or(QVariantMap());
}

// The one agent asked for, or empty for all of them.
QString payAskedUid(CallContext& ctx)
{
    if (args::optionalText(ctx.data(), QStringLiteral("uid")).trimmed().isEmpty())
        return {};
    return args::documentId(ctx.data(), QStringLiteral("uid"), QStringLiteral("L'agent"));
}

// The one agent, else the run of the team the call names ("debut", "limite").
PayAsked payAsked(CallContext& ctx)
{
    PayAsked asked;
    asked.uid = payAskedUid(ctx);
    const QVariantMap& data = ctx.data();
    asked.debut = args::integer(data, QStringLiteral("debut"), 0, 0, 10000000, QStringLiteral("Le début"));
    if (data.contains(QStringLiteral("limite")) && !data.value(QStringLiteral("limite")).isNull())
        asked.limite =
            args::integer(data, QStringLiteral("limite"), 1, 1, 10000000, QStringLiteral("La taille de la page"));
    return asked;
}

// A run's answer also says how many agents the team has.
QVariantMap payAnswer(const PayAsked& asked, const PayTeam& team, QVariantMap answer)
{
    if (asked.run())
        answer.insert(QStringLiteral("total"), qint64(team.total));
    return answer;
}

QVariant commercialDecompte(CallContext& ctx)
{
    const PayAsked asked = payAsked(ctx);
    payRequireAccess(ctx, asked.uid);
    const QDate du = payDay(ctx.data(), QStringLiteral("du"), QStringLiteral("Le début de la période"));
    const QDate au = payDay(ctx.data(), QStringLiteral("au"), QStringLiteral("La fin de la période"));
    if (au < du)
        throw HttpsError::invalidArgument(QStringLiteral("La période est invalide."));
    if (du.daysTo(au) + 1 > kPayMaxDays)
        throw HttpsError::invalidArgument(
            QStringLiteral("La période ne peut pas dépasser %1 jours : resserrez-la.").arg(kPayMaxDays));

    const QVariantMap houseDoc = payHouseDoc(ctx, QStringLiteral("commercial"));
    PayShared shared;
    shared.targetsDoc = payHouseDoc(ctx, QStringLiteral("targets"));
    shared.presence = ctx.tx().get(ctx.tenantPath(QStringLiteral("/automations/presence")));
    shared.today = zerya::now().toLocalTime().date();
    for (QDate d = du; d <= au; d = d.addDays(1))
        shared.dayKeys << payDayKey(d);
    shared.holidays = payHolidays(shared.presence, du, au);
    const PayTeam team = payAgents(ctx, asked, houseDoc);
    const QList<PayAgent>& agents = team.agents;
    bool partial = false;
    const QHash<QString, PayActivity> activities =
        payActivities(ctx, team, payStartOf(du), payEndOf(au), true, partial);
    const QHash<QString, PayPayments> payments =
        payPaymentsOf(ctx, asked, team, payStartOf(du), payEndOf(au), partial);
    shared.keptMonths = payKeptMonths(ctx, int(agents.size()), du, au);
    QVariantList statements;
    statements.reserve(agents.size());
    for (const PayAgent& agent : agents)
        statements.append(payStatement(ctx, agent, *activities.constFind(agent.uid), *payments.constFind(agent.uid),
                                       shared, du, au));
    return payAnswer(asked, team,
                     QVariantMap{{QStringLiteral("agents"), statements}, {QStringLiteral("partiel"), partial}});
}

// The long period holding today: its first and last day and its label.
struct PayLongPeriod {
    QDate first;
    QDate last;
    QString libelle;
    QString goalKey;
};

PayLongPeriod payLongPeriod(const QString& code, const QDate& today)
{
    const int year = today.year();
    if (code == u"trimestre") {
        const int q = (today.month() - 1) / 3;
        const QDate first(year, q * 3 + 1, 1);
        return {first, first.addMonths(3).addDays(-1), QStringLiteral("T%1 %2").arg(q + 1).arg(year),
                QStringLiteral("ventesTrimestre")};
    }
    if (code == u"semestre") {
        const int h = (today.month() - 1) / 6;
        const QDate first(year, h * 6 + 1, 1);
        return {first, first.addMonths(6).addDays(-1), QStringLiteral("S%1 %2").arg(h + 1).arg(year),
                QStringLiteral("ventesSemestre")};
    }
    if (code == u"annee")
        return {QDate(year, 1, 1), QDate(year, 12, 31), QStringLiteral("Année %1").arg(year),
                QStringLiteral("ventesAnnee")};
    throw HttpsError::invalidArgument(QStringLiteral("La période demandée est inconnue."));
}

// The level compares the sales with what the target expects by today (its
// share of the period's days gone by): from 120 % "excellent", from 100 %
// "atteint", from 80 % "limite", below "insuffisant". "taux" is the share of
// the whole target, rounded to the unit.
QVariantMap payPerformance(const PayAgent& agent, qint64 ventes, const PayLongPeriod& period, const QDate& today)
{
    QVariantMap out{{QStringLiteral("uid"), agent.uid}, {QStringLiteral("nom"), agent.nom},
                    {QStringLiteral("ventes"), ventes}};
    const qint64 goal = payGoal(agent.scheme.objectifs, period.goalKey);
    if (goal <= 0) {
        out.insert(QStringLiteral("niveau"), QStringLiteral("sans_objectif"));
        out.insert(QStringLiteral("phrase"), QStringLiteral("Aucun objectif de ventes posé pour cette période."));
        return out;
    }
    const double elapsed = double(period.first.daysTo(today) + 1) / double(period.first.daysTo(period.last) + 1);
    const qint64 expected = std::max<qint64>(1, qint64(std::ceil(double(goal) * std::clamp(elapsed, 0.0, 1.0))));
    const double pace = double(ventes) * 100.0 / double(expected);
    const QString niveau = pace >= 120   ? QStringLiteral("excellent")
                           : pace >= 100 ? QStringLiteral("atteint")
                           : pace >= 80  ? QStringLiteral("limite")
                                         : QStringLiteral("insuffisant");
    out.insert(QStringLiteral("taux"), std::llround(double(ventes) * 100.0 / double(goal)));
    out.insert(QStringLiteral("niveau"), niveau);
    out.insert(QStringLiteral("phrase"), QStringLiteral("%1 vente(s) attendue(s) à ce jour, sur un objectif de %2.")
                                             .arg(expected)
                                             .arg(goal));
    return out;
}

QVariant commercialPerformance(CallContext& ctx)
{
    const PayAsked asked = payAsked(ctx);
    payRequireAccess(ctx, asked.uid);
    const QDate today = zerya::now().toLocalTime().date();
    const PayLongPeriod period = payLongPeriod(args::optionalText(ctx.data(), QStringLiteral("periode")), today);
    const PayTeam team = payAgents(ctx, asked, payHouseDoc(ctx, QStringLiteral("commercial")));
    bool partial = false;
    const QHash<QString, PayActivity> activities =
        payActivities(ctx, team, payStartOf(period.first), payEndOf(today), false, partial);
    QVariantList out;
    out.reserve(team.agents.size());
    for (const PayAgent& agent : team.agents)
        out.append(payPerformance(agent, paySum(activities.constFind(agent.uid)->ventes), period, today));
    return payAnswer(asked, team,
                     QVariantMap{{QStringLiteral("libelle"), period.libelle},
                                 {QStringLiteral("agents"), out},
                                 {QStringLiteral("partiel"), partial}});
}

} // namespace

void startPayBook(ServerEnvironment& env, std::vector<Subscription>& out)
{
    PayOperationsBook::start(env, kPayOperationsName, QStringLiteral("operations"), out);
    PayUsersBook::start(env, kPayUsersName, QStringLiteral("users"), out);
    PayVisitsBook::start(env, kPayVisitsName, QStringLiteral("conversations"), out);
}

void addPayFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("commercialDecompte"), commercialDecompte);
    table.add(QStringLiteral("commercialPerformance"), commercialPerformance);
}

} // namespace zerya::server
