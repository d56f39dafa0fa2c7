// The ad register's functions: the ads through which contacts really
// arrived (the `referral` WhatsApp records on their conversation), their
// attachment to a branch, and the profitability of each ad over a period.
//
// An ad is attached to a branch by its identifier in the branch's `adIds`
// (the list the branch form edits): one branch at most holds it. Arrival is
// the conversation's `createdAt` (its last message for an older record
// without one).

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/money/money.h"
#include "server/outbound/whatsapp_out.h"

#include "base/clock.h"
#include "base/text.h"
#include "base/values.h"
#include "common/models/city.h"
#include "common/models/conversation.h"
#include "common/models/field_operation.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zerya::server {

using namespace zerya::values;

namespace {

// Past this many conversations or operations, the report says it is partial.
constexpr int kAdsMaxConversations = 20000;
// Each query asks for one document more than its cap, so a result of exactly 20000 counts as
// complete and 20001 as cut.
constexpr int kAdsMaxOperations = 20000;
// A spend's period counts at most this many days (as the spends sheet shows it).
constexpr qint64 kAdsMaxSpendDays = 4001;

using AdsAmounts = QMap<QString, double>;

// What the functions below need of a branch. Its name is trimmed and may be empty, which callers
// must test, because conversations refer to their branch by name and not by id.
struct AdsBranch {
    QString id;
    QString name;
    QList<models::CityAgent> agents;
    QStringList adIds;
    QStringList keywords;
    // Hours added to UTC to get the branch's local hour. A branch whose record cannot be read
    // keeps this default.
    int utcOffsetHours = 1;
};

// One conversation an ad brought.
struct AdsContact {
    QString id;
    QString path;
    // Trimmed and not empty: adsContacts drops a conversation that would leave it blank.
    QString sourceId;
    models::AdReferral referral;
    QString sourceUrl;
    // Empty when the conversation has neither date. adSources still counts such a contact, while
    // adPerformance cannot place it in a period and leaves it out.
    std::optional<QDateTime> arrivedAt;
    // The whole conversation document, kept because the callers still read its branch, assignee,
    // worker flag and status.
    QVariantMap data;
};

// A value made only of blanks comes back empty, so callers can test isEmpty() without trimming
// again.
QString adsTrimmed(const QVariantMap& m, const QString& key)
{
    return text(m, key).trimmed();
}

// A branch that fails to parse stays in the list with empty adIds and keywords, so neither lookup
// below can return it. The order of the list matters: both lookups stop at the first match.
QList<AdsBranch> adsBranches(ServerTransaction& tx, const QString& tenantPath)
{
    QList<AdsBranch> out;
    for (const cloud::local::StoredDoc& doc : tx.list(tenantPath + QStringLiteral("/cities"))) {
        AdsBranch b;
        b.id = doc.id;
        try {
            const models::City city = models::City::fromMap(doc.id, doc.data);
            b.name = city.name.trimmed();
            b.agents = city.agents;
            b.adIds = city.adIds;
            b.keywords = city.keywords;
            b.utcOffsetHours = city.utcOffsetHours;
        } catch (const std::exception&) {
            // An unreadable branch is still offered by its name, without agents.
            b.name = adsTrimmed(doc.data, QStringLiteral("name"));
        }
        out << b;
    }
    return out;
}

// The result points into the caller's list, which must stay alive and unchanged while the pointer
// is used. Stored identifiers are trimmed here but sourceId is not, so it must arrive trimmed.
const AdsBranch* adsAttachedBranch(const QList<AdsBranch>& branches, const QString& sourceId)
{
    for (const AdsBranch& b : branches) {
        for (const QString& id : b.adIds)
            if (id.trimmed() == sourceId)
                return &b;
    }
    return nullptr;
}

// Without an ad identifier to go by, the first branch one of whose keywords
// stands as whole words in the contact's first message.
const AdsBranch* adsBranchByKeyword(const QList<AdsBranch>& branches, const QString& firstMessage)
{
    static const QRegularExpression kNotAWordCharacter(QStringLiteral("[^\\p{L}\\p{N}]+"));
    // Each run of characters that are neither letters nor digits becomes one space, and a space is
    // put at both ends. "promo: paris-nord!" gives " promo paris nord ", which contains " paris "
    // but not " par ", so a plain contains() matches whole words only. A keyword of several words
    // must appear as the same sequence.
    const auto words = [](const QString& text) {
        return QLatin1Char(' ') + sansAccentNiCasse(text).replace(kNotAWordCharacter, QStringLiteral(" ")).simplified() +
               QLatin1Char(' ');
    };
    const QString message = words(firstMessage);
    // The added spaces mean that even an empty text is two characters long, so emptiness can only
    // be tested after trimming.
    if (message.trimmed().isEmpty())
        return nullptr;
    // The order of the branches decides, not the position in the message: an earlier branch wins
    // even when a later one's keyword is written first.
    for (const AdsBranch& b : branches)
        for (const QString& keyword : b.keywords) {
            const QString wanted = words(keyword);
            if (!wanted.trimmed().isEmpty() && message.contains(wanted))
                return &b;
        }
    return nullptr;
}

// Counts agents with an identifier, without looking at their hours or their membership, so the
// figure can be higher than the number adsAgentsOnDuty would return.
int adsListedAgents(const AdsBranch& b)
{
    return int(std::count_if(b.agents.cbegin(), b.agents.cend(),
                             [](const models::CityAgent& a) { return !a.uid.trimmed().isEmpty(); }));
}

// The conversations of the workspace that an ad brought (all ads, or one);
// `cut` tells that more were left unread.
QList<AdsContact> adsContacts(ServerTransaction& tx, const QString& tenantPath, const QString& sourceId, bool* cut)
{
    cloud::QuerySpec spec;
    spec.collectionPath = tenantPath + QStringLiteral("/conversations");
    if (sourceId.isEmpty()) {
        spec.filters.append({QStringLiteral("referral.sourceId"), cloud::FilterOp::Greater, QString()});
        spec.orders.append({QStringLiteral("referral.sourceId"), false});
    } else {
        spec.filters.append({QStringLiteral("referral.sourceId"), cloud::FilterOp::Equal, sourceId});
    }
    // The document id settles the order among conversations of the same ad, so that a cut keeps
    // the same ones as long as the data does not change.
    spec.orders.append({cloud::kDocumentIdField, false});
    spec.limit = kAdsMaxConversations + 1;
    QList<cloud::local::StoredDoc> docs = tx.query(spec);
    if (cut)
        *cut = docs.size() > kAdsMaxConversations;
    if (docs.size() > kAdsMaxConversations)
        docs.resize(kAdsMaxConversations);

    QList<AdsContact> out;
    for (const cloud::local::StoredDoc& doc : docs) {
        const QVariantMap raw = map(doc.data, QStringLiteral("referral"));
        AdsContact c;
        try {
            c.referral = models::AdReferral::fromMap(raw);
        } catch (const std::exception&) {
            continue; // as the application reads it: a malformed referral is no ad
        }
        c.sourceId = c.referral.sourceId.value_or(QString()).trimmed();
        // An identifier made only of blanks can come through the query but trims to nothing.
        // Dropping it here lets the callers use sourceId as a key without testing it.
        if (c.sourceId.isEmpty())
            continue;
        c.id = doc.id;
        c.path = doc.path;
        c.sourceUrl = adsTrimmed(raw, QStringLiteral("sourceUrl"));
        c.arrivedAt = optionalDate(doc.data, QStringLiteral("createdAt"));
        if (!c.arrivedAt)
            c.arrivedAt = optionalDate(doc.data, QStringLiteral("lastMessageTime"));
        c.data = doc.data;
        out << c;
    }
    return out;
}

bool adsHasBranch(const QVariantMap& conversation)
{
    return !adsTrimmed(conversation, QStringLiteral("city")).isEmpty();
}

// Only a stored boolean true counts; a text "true" or a number 1 is read as false.
bool adsIsWorker(const QVariantMap& conversation)
{
    const QVariant v = conversation.value(QStringLiteral("worker"));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// Amounts are rounded to whole cents here, once, on the way out. The sums before it stay
// unrounded, so that the shares of several spends do not each add a rounding error.
QVariantMap adsAmountsMap(const AdsAmounts& amounts)
{
    QVariantMap out;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
        out.insert(it.key(), fromCents(toCents(it.value())));
    return out;
}

// Currencies are kept apart and never converted. A code seen for the first time starts from zero,
// because QMap's operator[] inserts a default value.
void adsAdd(AdsAmounts& into, const models::MontantsParDevise& amounts)
{
    for (const QString& code : amounts.keys())
        into[code] += amounts.value(code);
}

// adSources ----------------------------------------------------------------------------

QVariant adsSources(CallContext& ctx)
{
    ServerTransaction& tx = ctx.tx();
    const QString base = ctx.tenantPath();
    const QList<AdsBranch> branches = adsBranches(tx, base);

    struct Source {
        QString sourceId;
        QString headline;
        QString body;
        QString sourceUrl;
        qint64 count = 0;
        // These point into the `contacts` list of the enclosing function, which must not be
        // changed or destroyed while the sources are in use.
        QList<const AdsContact*> contacts;
        std::optional<QDateTime> first;
        std::optional<QDateTime> last;
        QDateTime textsAt; // the texts shown are those of the latest arrival
    };
    const QList<AdsContact> contacts = adsContacts(tx, base, {}, nullptr);
    QHash<QString, Source> bySource;
    for (const AdsContact& c : contacts) {
        Source& s = bySource[c.sourceId];
        s.sourceId = c.sourceId;
        ++s.count;
        s.contacts << &c;
        // An undated contact is taken as 1970, so any later dated arrival replaces its texts. The
        // `first` and `last` dates below ignore it.
        const QDateTime at = c.arrivedAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
        // The first contact is accepted without a comparison because textsAt is not yet a valid
        // date. On equal dates the contact read last wins.
        const bool latest = s.count == 1 || at >= s.textsAt;
        if (latest) {
            s.textsAt = at;
            s.headline = c.referral.headline;
            s.body = c.referral.body;
        }
        // The address is followed apart from the texts: a latest arrival without one does not
        // erase the address already found, and an older arrival may fill the gap.
        if (!c.sourceUrl.isEmpty() && (s.sourceUrl.isEmpty() || latest))
            s.sourceUrl = c.sourceUrl;
        if (c.arrivedAt) {
            if (!s.first || *c.arrivedAt < *s.first)
                s.first = c.arrivedAt;
            if (!s.last || *c.arrivedAt > *s.last)
                s.last = c.arrivedAt;
        }
    }

    QList<Source> ordered = bySource.values();
    // The latest ads first.
    std::sort(ordered.begin(), ordered.end(), [](const Source& a, const Source& b) {
        // An ad with no dated contact counts as 0 and goes to the end of the list.
        const qint64 la = a.last ? a.last->toMSecsSinceEpoch() : 0;
        const qint64 lb = b.last ? b.last->toMSecsSinceEpoch() : 0;
        // bySource is a hash, whose values come in no fixed order. Comparing identifiers on equal
        // dates keeps the answer the same from one call to the next.
        return la != lb ? la > lb : a.sourceId < b.sourceId;
    });

    QVariantList sources;
    for (const Source& s : ordered) {
        QVariantMap m{{QStringLiteral("sourceId"), s.sourceId},
                      {QStringLiteral("headline"), s.headline},
                      {QStringLiteral("body"), s.body},
                      {QStringLiteral("count"), s.count}};
        if (!s.sourceUrl.isEmpty())
            m.insert(QStringLiteral("sourceUrl"), s.sourceUrl);
        // A slash would make the identifier point at another document path. Such an ad is still
        // listed, only without its register name.
        if (!s.sourceId.contains(QLatin1Char('/'))) {
            if (const auto doc = tx.get(base + QStringLiteral("/adCampaigns/") + s.sourceId)) {
                if (const QString name = adsTrimmed(*doc, QStringLiteral("name")); !name.isEmpty())
                    m.insert(QStringLiteral("name"), name);
            }
        }
        // Counts the contacts whose conversation carries the name of the ad's own branch. Those
        // placed in another branch are not counted, unlike in adPerformance, where any branch will
        // do.
        qint64 routed = 0;
        if (const AdsBranch* branch = adsAttachedBranch(branches, s.sourceId)) {
            m.insert(QStringLiteral("city"), branch->name);
            for (const AdsContact* c : s.contacts)
                if (!branch->name.isEmpty() && adsTrimmed(c->data, QStringLiteral("city")) == branch->name)
                    ++routed;
        }
        m.insert(QStringLiteral("routed"), routed);
        if (s.first)
            m.insert(QStringLiteral("firstAt"), s.first->toMSecsSinceEpoch());
        if (s.last)
            m.insert(QStringLiteral("lastAt"), s.last->toMSecsSinceEpoch());
        sources << m;
    }

    QList<AdsBranch> byName = branches;
    std::sort(byName.begin(), byName.end(), [](const AdsBranch& a, const AdsBranch& b) {
        const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    QVariantList cities;
    for (const AdsBranch& b : byName)
        cities << QVariantMap{{QStringLiteral("id"), b.id},
                              {QStringLiteral("name"), b.name},
                              {QStringLiteral("agents"), qint64(adsListedAgents(b))}};
    return QVariantMap{{QStringLiteral("sources"), sources}, {QStringLiteral("cities"), cities}};
}

// attachAdSource -----------------------------------------------------------------------

bool adsOnDutyAt(const models::CityAgent& a, int hour)
{
    if (!a.start || !a.end || *a.start == *a.end)
        return true; // no slot: all day
    // The end hour is outside the slot: 9 to 18 covers 9 through 17.
    if (*a.start < *a.end)
        return hour >= *a.start && hour < *a.end;
    // With 22 to 6, hour 23 passes the first test and hour 3 the second, while 6 and 12 fail both.
    return hour >= *a.start || hour < *a.end; // the slot runs past midnight
}

// An agent who can be given a conversation: the uid is trimmed and has a user document in the
// workspace, and the name is never empty.
struct AdsAgent {
    QString uid;
    QString name;
};

// The branch's agents on duty now, in their turn order; when none is at this
// hour, all of them: contacts caught up are not left to nobody for the night.
// Only members of the workspace are handed anything.
QList<AdsAgent> adsAgentsOnDuty(ServerTransaction& tx, const QString& tenantPath, const AdsBranch& branch)
{
    // In C++ the remainder of a negative number is negative, hence the added 24 and the second
    // modulo. At 2 h UTC with an offset of -5, -3 becomes 21; at 23 h with +1, 24 becomes 0.
    const int hour = ((zerya::now().toUTC().time().hour() + branch.utcOffsetHours) % 24 + 24) % 24;
    QList<AdsAgent> onDuty;
    QList<AdsAgent> all;
    for (const models::CityAgent& a : branch.agents) {
        const QString uid = a.uid.trimmed();
        // The uid becomes the last part of a document path below, so it may be neither empty nor
        // contain a slash.
        if (uid.isEmpty() || uid.contains(QLatin1Char('/')))
            continue;
        const std::optional<QVariantMap> profile = tx.get(tenantPath + QStringLiteral("/users/") + uid);
        if (!profile)
            continue;
        QString name = a.name.trimmed();
        // The name written on the branch comes first, then the profile's fields in this order; the
        // first one that is not blank is kept.
        for (const char* key : {"displayName", "name", "email"})
            if (name.isEmpty())
                name = adsTrimmed(*profile, QString::fromLatin1(key));
        const AdsAgent agent{uid, name.isEmpty() ? QStringLiteral("Agent") : name};
        all << agent;
        if (adsOnDutyAt(a, hour))
            onDuty << agent;
    }
    // The result is empty only when no listed agent is a member of the workspace. Callers must
    // test for that before taking a remainder by its size.
    return onDuty.isEmpty() ? all : onDuty;
}

// Gives the ad to one branch, or, without a cityId, only takes it away from the branches that hold
// it; `chosen` then stays null and no conversation moves. A dry run goes through the same checks
// and the same selection, then returns before the first write.
QVariant adsAttach(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString sourceId =
        args::documentId(data, QStringLiteral("sourceId"), QStringLiteral("L'identifiant de la publicité"));
    const QString cityId = args::optionalText(data, QStringLiteral("cityId"));
    const bool dryRun = args::flag(data, QStringLiteral("dryRun"));
    ServerTransaction& tx = ctx.tx();
    const QList<AdsBranch> branches = adsBranches(tx, ctx.tenantPath());

    // Points into `branches` and is later compared by address, so the loops must go through that
    // same list and not a copy.
    const AdsBranch* chosen = nullptr;
    if (!cityId.isEmpty()) {
        for (const AdsBranch& b : branches)
            if (b.id == cityId)
                chosen = &b;
        if (!chosen)
            throw HttpsError::notFound(QStringLiteral("Succursale introuvable."));
        // Conversations carry their branch by its name.
        if (chosen->name.isEmpty())
            throw HttpsError::failedPrecondition(QStringLiteral("Cette succursale n'a pas de nom."));
    }

    // Only what has no branch yet moves; a conversation already attached
    // somewhere, or followed by a colleague, keeps what it has.
    QList<AdsContact> waiting;
    if (chosen) {
        for (const AdsContact& c : adsContacts(tx, ctx.tenantPath(), sourceId, nullptr))
            if (!adsHasBranch(c.data) && !adsIsWorker(c.data))
                waiting << c;
    }
    if (dryRun)
        return QVariantMap{{QStringLiteral("routed"), qint64(waiting.size())},
                           {QStringLiteral("city"), chosen ? chosen->name : QString()}};

    for (const AdsBranch& b : branches) {
        QStringList ids = b.adIds;
        // The identifier is removed everywhere, even where it was stored with blanks around it,
        // then added back to the chosen branch alone. That keeps it in one branch and once in its
        // list: attaching "7" to a branch holding "7" and "9" leaves "9", "7". A list that comes
        // out unchanged is not written.
        ids.removeIf([&sourceId](const QString& id) { return id.trimmed() == sourceId; });
        if (&b == chosen)
            ids.append(sourceId);
        if (ids != b.adIds)
            tx.update(ctx.tenantPath(QStringLiteral("/cities/") + b.id),
                      {{QStringLiteral("adIds"), asVariantList(ids)}});
    }

    qint64 assigned = 0;
    if (chosen) {
        // Worked out once, so that the whole batch is shared among the same agents even if the
        // hour changes meanwhile.
        const QList<AdsAgent> agents = adsAgentsOnDuty(tx, ctx.tenantPath(), *chosen);
        // The turn starts from the first agent at each call and does not use the branch's adTurn
        // counter. Three unassigned contacts for two agents go to the first, the second and the
        // first again.
        qsizetype turn = 0;
        for (const AdsContact& c : waiting) {
            QVariantMap fields{{QStringLiteral("city"), chosen->name}};
            // A conversation that already has an assignee keeps it and only receives the branch.
            // It does not use up a turn, and `assigned` can therefore be lower than `routed`.
            if (adsTrimmed(c.data, QStringLiteral("assignedTo")).isEmpty() && !agents.isEmpty()) {
                const AdsAgent& agent = agents.at(turn++ % agents.size());
                fields.insert(QStringLiteral("assignedTo"), agent.uid);
                fields.insert(QStringLiteral("assignedToName"), agent.name);
                ++assigned;
            }
            tx.update(c.path, fields);
        }
    }
    return QVariantMap{{QStringLiteral("routed"), qint64(waiting.size())}, {QStringLiteral("assigned"), assigned}};
}

} // namespace

// Finds the branch for a contact's first message, and an agent when withAgent is set. Without
// withAgent no turn is used and nothing is written. The agent fields also stay empty when the
// branch has no member to offer.
std::optional<AdBranchRoute> adBranchRoute(ServerTransaction& tx, const QString& tenantId, const QString& sourceId,
                                           const QString& firstMessage, bool withAgent)
{
    const QString tenantPath = QStringLiteral("tenants/") + tenantId;
    const QList<AdsBranch> branches = adsBranches(tx, tenantPath);
    // The keywords are tried not only when there is no ad identifier, but also when the identifier
    // is attached to no branch.
    const AdsBranch* branch = sourceId.trimmed().isEmpty() ? nullptr : adsAttachedBranch(branches, sourceId.trimmed());
    if (!branch)
        branch = adsBranchByKeyword(branches, firstMessage);
    // A conversation holds its branch by name, so a branch without one cannot be a destination.
    if (!branch || branch->name.isEmpty())
        return std::nullopt;
    AdBranchRoute route{branch->name, {}, {}};
    const QList<AdsAgent> agents = withAgent ? adsAgentsOnDuty(tx, tenantPath, *branch) : QList<AdsAgent>();
    if (!agents.isEmpty()) {
        // The branch's contacts go to its agents in turn.
        const QString path = tenantPath + QStringLiteral("/cities/") + branch->id;
        // Unlike the turn in adsAttach, this one is stored on the branch, so the rotation goes on
        // from one call to the next. It is read and advanced in the same transaction.
        const qint64 turn = asInteger(tx.get(path).value_or(QVariantMap()).value(QStringLiteral("adTurn")));
        // A negative counter is taken as 0 so that the index stays in range. With three agents, a
        // counter of 7 gives index 1. The list holds those on duty now, so the same counter may
        // name someone else at another hour.
        const AdsAgent& agent = agents.at(qsizetype(std::max<qint64>(turn, 0) % agents.size()));
        route.agentUid = agent.uid;
        route.agentName = agent.name;
        tx.update(path, {{QStringLiteral("adTurn"), turn + 1}});
    }
    return route;
}

namespace {

// adPerformance ------------------------------------------------------------------------

// The workspace of the report: the caller's own, for its administrators;
// another only for the platform's operator.
QString adsReportWorkspace(CallContext& ctx)
{
    const QString asked = args::optionalText(ctx.data(), QStringLiteral("tenantId"));
    // Naming one's own workspace is the same as naming none: the administrator check applies in
    // both cases.
    if (asked.isEmpty() || asked == ctx.caller().tenantId) {
        ctx.requireAdmin();
        return ctx.tenant();
    }
    // Refused before the workspace is looked up, so the answer does not tell an ordinary caller
    // whether it exists.
    if (!ctx.caller().isSuperAdmin())
        throw HttpsError::permissionDenied(QStringLiteral("Cette entreprise n'est pas la vôtre."));
    const QString tenantId = args::documentId(ctx.data(), QStringLiteral("tenantId"), QStringLiteral("L'entreprise"));
    if (!ctx.tx().exists(QStringLiteral("tenants/") + tenantId))
        throw HttpsError::notFound(QStringLiteral("Entreprise introuvable."));
    return tenantId;
}

// A period bound as the application sends it: a local date-time.
QDateTime adsBound(const QVariantMap& data, const QString& key, const QString& label)
{
    const QString raw = args::requiredText(data, key, label);
    // Qt reads a text without an offset as local time, and one with an offset is converted below.
    // Either way the bound's date() is a day in the server's time zone, the same as the spends'
    // days.
    const QDateTime at = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!at.isValid())
        throw HttpsError::invalidArgument(QStringLiteral("%1 est invalide.").arg(label));
    return at.toLocalTime();
}

// The share of a spend inside the period: its amount spread evenly over the
// local days from `at` to `endAt` (one day without an end), counted for the
// days that fall between the period's first and last days.
double adsSpendShare(double montant, const QDate& from, const QDate& to, const QDate& first, const QDate& last)
{
    // Both end days count, hence the +1. For 100 spent from 1 to 10 June and a period starting on
    // 6 June, days is 10, the overlap is 5 days and the share is 50. An end before the start
    // clamps to 0 and counts as one day.
    const qint64 days = std::clamp<qint64>(from.daysTo(to), 0, kAdsMaxSpendDays - 1) + 1;
    // Recomputed from the clamped count, so that a very long spend is spread over the days kept
    // and its shares still add up to the full amount.
    const QDate end = from.addDays(days - 1);
    const QDate a = std::max(from, first);
    const QDate b = std::min(end, last);
    if (b < a)
        return 0;
    return montant * double(a.daysTo(b) + 1) / double(days);
}

// One ad's row in the report. It is created on first use, so an ad with neither a contact nor a
// spend share in the period has no row.
struct AdsLine {
    QString sourceId;
    AdsAmounts depense;
    // Holds the investment spends whether or not the caller asked to include them. When they are
    // included they are in `depense` as well, so the two must not be added together.
    AdsAmounts investissement;
    qint64 contacts = 0;
    qint64 routed = 0;
    qint64 waiting = 0;
    qint64 ventes = 0;
    AdsAmounts ca;
    AdsAmounts encaisse;
    AdsAmounts restantDu;
    AdsAmounts marge;
    // Counts lines of operations, not sales: one sale can add several.
    qint64 margeInconnue = 0;
};

// The steps depend on their order. Contacts come first because they fill adOfContact, through
// which a sale finds its ad, and because they add ads whose spends must be read. Spends and sales
// then add to the same rows through lineOf.
QVariant adsPerformance(CallContext& ctx)
{
    const QString tenantId = adsReportWorkspace(ctx);
    const QVariantMap& data = ctx.data();
    const QDateTime du = adsBound(data, QStringLiteral("du"), QStringLiteral("Le début de la période"));
    const QDateTime au = adsBound(data, QStringLiteral("au"), QStringLiteral("La fin de la période"));
    if (au < du)
        throw HttpsError::invalidArgument(QStringLiteral("La fin de la période précède son début."));
    const bool withInvestments = args::flag(data, QStringLiteral("inclureInvestissement"));
    ServerTransaction& tx = ctx.tx();
    const QString base = QStringLiteral("tenants/") + tenantId;

    bool partial = false;
    // Set here when conversations were cut, then only ever raised by the operations below, so
    // either cap marks the report as partial.
    const QList<AdsContact> contacts = adsContacts(tx, base, {}, &partial);
    const QList<AdsBranch> branches = adsBranches(tx, base);

    QMap<QString, QVariantMap> campaigns;
    for (const cloud::local::StoredDoc& doc : tx.list(base + QStringLiteral("/adCampaigns")))
        campaigns.insert(doc.id, doc.data);

    // The ads' titles, from their latest arrival.
    QHash<QString, QPair<QDateTime, QString>> titles;
    // A QMap, so that the rows come out in order of sourceId, which the stable sort at the end
    // keeps between ads with as many contacts.
    QMap<QString, AdsLine> lines;
    const auto lineOf = [&lines](const QString& sourceId) -> AdsLine& {
        AdsLine& l = lines[sourceId];
        l.sourceId = sourceId;
        return l;
    };
    QHash<QString, QString> adOfContact;
    for (const AdsContact& c : contacts) {
        // Titles are taken from contacts of any date, before the period test below, so an ad that
        // only has spends in the period can still show one.
        const QDateTime at = c.arrivedAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
        QString title = c.referral.headline.trimmed();
        if (title.isEmpty())
            title = c.referral.body.trimmed();
        const auto known = titles.constFind(c.sourceId);
        if (known == titles.cend() || at >= known->first)
            titles.insert(c.sourceId, {at, title});
        // Both bounds are included. A contact left out here is also missing from adOfContact, so
        // its later purchases do not count for the ad.
        if (!c.arrivedAt || *c.arrivedAt < du || *c.arrivedAt > au)
            continue;
        AdsLine& l = lineOf(c.sourceId);
        ++l.contacts;
        if (adsHasBranch(c.data))
            ++l.routed;
        // Waiting: the contact wrote last and the conversation is not closed.
        if (!flag(c.data, QStringLiteral("lastFromMe")) && text(c.data, QStringLiteral("status")) != u"resolved")
            ++l.waiting;
        adOfContact.insert(c.id, c.sourceId);
    }

    // Spends: of every ad in the register or seen on a conversation.
    QHash<QString, bool> investment; // expense category, trimmed and lower case
    // Names are lowered and trimmed here and again on the spend's side, so that both spellings
    // meet. A spend whose category is not found is an ordinary expense.
    for (const cloud::local::StoredDoc& doc : tx.list(base + QStringLiteral("/expenseCategories"))) {
        const QString name = adsTrimmed(doc.data, QStringLiteral("name")).toLower();
        if (!name.isEmpty())
            investment.insert(name, text(doc.data, QStringLiteral("nature")) == u"investissement");
    }
    // A set, so that an ad found both in the register and on conversations has its spends read
    // once and not counted twice.
    QSet<QString> ads(campaigns.keyBegin(), campaigns.keyEnd());
    // Goes through contacts of any date, because an ad whose contacts came earlier may still have
    // spends in the period. An identifier with a slash cannot form the path read below.
    for (const AdsContact& c : contacts)
        if (!c.sourceId.contains(QLatin1Char('/')))
            ads.insert(c.sourceId);
    const QDate first = du.date();
    const QDate last = au.date();
    for (const QString& sourceId : ads) {
        for (const cloud::local::StoredDoc& doc :
             tx.list(base + QStringLiteral("/adCampaigns/") + sourceId + QStringLiteral("/spends"))) {
            const QDate from = date(doc.data, QStringLiteral("at")).toLocalTime().date();
            const std::optional<QDateTime> endAt = optionalDate(doc.data, QStringLiteral("endAt"));
            const QDate to = endAt ? endAt->toLocalTime().date() : from;
            const double share = adsSpendShare(number(doc.data, QStringLiteral("montant")), from, to, first, last);
            // Skipped before lineOf, which would otherwise create an empty row for an ad with no
            // spend in the period.
            if (share == 0)
                continue;
            // Makes "eur " and "EUR" one key, so that they add up instead of showing as two
            // currencies.
            const QString devise = currency(doc.data, QStringLiteral("devise")).trimmed().toUpper();
            const bool invested = investment.value(adsTrimmed(doc.data, QStringLiteral("categorie")).toLower());
            AdsLine& l = lineOf(sourceId);
            if (invested)
                l.investissement[devise] += share;
            if (!invested || withInvestments)
                l.depense[devise] += share;
        }
    }

    // Sales of the period to the contacts the ads brought in it; advances are no sale.
    cloud::QuerySpec sales;
    sales.collectionPath = base + QStringLiteral("/operations");
    sales.filters = {{QStringLiteral("createdAt"), cloud::FilterOp::GreaterOrEqual, du.toUTC()},
                     {QStringLiteral("createdAt"), cloud::FilterOp::LessOrEqual, au.toUTC()}};
    // Oldest first, so when the cap is passed it is the period's latest operations that are left
    // out.
    sales.orders = {{QStringLiteral("createdAt"), false}};
    sales.limit = kAdsMaxOperations + 1;
    QList<cloud::local::StoredDoc> operations = tx.query(sales);
    if (operations.size() > kAdsMaxOperations) {
        partial = true;
        operations.resize(kAdsMaxOperations);
    }
    for (const cloud::local::StoredDoc& doc : operations) {
        // Operations without a conversation, or whose contact no ad brought during the period,
        // find nothing here and are ignored.
        const auto ad = adOfContact.constFind(text(doc.data, QStringLiteral("conversationId")));
        if (ad == adOfContact.cend())
            continue;
        models::FieldOperation op;
        try {
            op = models::FieldOperation::fromMap(doc.id, doc.data);
        } catch (const std::exception&) {
            continue;
        }
        if (op.kind == models::OperationKind::demo)
            continue;
        AdsLine& l = lineOf(*ad);
        ++l.ventes;
        adsAdd(l.ca, op.totalsByCurrency());
        adsAdd(l.encaisse, op.paidByCurrency());
        adsAdd(l.restantDu, op.remainingByCurrency());
        // Margin by line, before any discount; a line without a purchase price has none.
        for (const models::OperationLine& line : op.lines) {
            // Bought at 60 and sold at 100, 3 units add 120; a sale below the purchase price adds
            // a negative amount. A purchase price of 0 counts as unknown, since it would otherwise
            // turn the whole price into margin.
            if (line.pa > 0)
                l.marge[line.devise] += (line.pv - line.pa) * double(line.qte);
            else
                ++l.margeInconnue;
        }
    }

    QList<AdsLine> ordered = lines.values();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const AdsLine& a, const AdsLine& b) { return a.contacts > b.contacts; });
    QVariantList out;
    for (const AdsLine& l : ordered) {
        // An empty map for an ad that is not in the register, which leaves its name and declared
        // city blank.
        const QVariantMap campaign = campaigns.value(l.sourceId);
        QString city;
        // The branch that holds the ad now comes before the city written on its register entry,
        // which serves only when no named branch holds it.
        if (const AdsBranch* branch = adsAttachedBranch(branches, l.sourceId))
            city = branch->name;
        if (city.isEmpty())
            city = adsTrimmed(campaign, QStringLiteral("city"));
        // An entry flagged nameOnly gives the ad its name but does not make it a declared one.
        const bool declared = campaigns.contains(l.sourceId) && !flag(campaign, QStringLiteral("nameOnly"));
        out << QVariantMap{{QStringLiteral("sourceId"), l.sourceId},
                           {QStringLiteral("nom"), adsTrimmed(campaign, QStringLiteral("name"))},
                           {QStringLiteral("titre"), titles.value(l.sourceId).second},
                           {QStringLiteral("city"), city},
                           {QStringLiteral("declaree"), declared},
                           {QStringLiteral("depense"), adsAmountsMap(l.depense)},
                           {QStringLiteral("investissement"), adsAmountsMap(l.investissement)},
                           {QStringLiteral("contacts"), l.contacts},
                           {QStringLiteral("contactsRoutes"), l.routed},
                           {QStringLiteral("enAttente"), l.waiting},
                           {QStringLiteral("ventes"), l.ventes},
                           {QStringLiteral("ca"), adsAmountsMap(l.ca)},
                           {QStringLiteral("encaisse"), adsAmountsMap(l.encaisse)},
                           {QStringLiteral("restantDu"), adsAmountsMap(l.restantDu)},
                           {QStringLiteral("marge"), adsAmountsMap(l.marge)},
                           {QStringLiteral("margeInconnue"), l.margeInconnue}};
    }
    return QVariantMap{{QStringLiteral("lignes"), out}, {QStringLiteral("partiel"), partial}};
}

} // namespace

void addAdsFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("adSources"), adsSources, Access::admin());
    table.add(QStringLiteral("attachAdSource"), adsAttach, Access::admin());
    // Registered without Access::admin(), unlike the two above, because the rule depends on the
    // workspace asked for. adsReportWorkspace checks it, and must stay the first call in
    // adsPerformance.
    table.add(QStringLiteral("adPerformance"), adsPerformance);
}

} // namespace zerya::server
