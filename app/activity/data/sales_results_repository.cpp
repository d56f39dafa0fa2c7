/*
 * Measures what users achieved over date ranges. Each request goes to the cloud function through
 * ask first; when that gives no usable answer, the documents are counted here. In the local count,
 * srRange bounds a query, srRead runs it and notes whether it filled its cap, and srCountUser or
 * the team tally turns the documents into counts per key. Both paths pass through srNamed, which
 * puts the caller's identity on the result. A capped read is no error: it sets tronque on the
 * results it fed. Reads of one count are started before the first is awaited, so they overlap.
 */
#include "activity/data/sales_results_repository.h"

#include "base/errors.h"
#include "base/log.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "operations/data/operation_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace zerya::data {

using cloud::FilterOp;
using models::FieldOperation;
using models::SalesResult;
using models::TargetPeriod;

namespace {

// Caps of the local count: the whole team, then one user.
constexpr int srTeamVisits = 3000;
constexpr int srTeamConversions = 2000;
constexpr int srTeamStages = 3000;
constexpr int srTeamOperations = 2000;
// The cap applies to each read on its own: resultFor makes five reads for one user, so it can
// fetch up to 5 × 1500 = 7500 documents.
constexpr int srOneUser = 1500;

// The same names serve the query's range and the later check in srCountUser, so a document is
// filtered on the field it was fetched by.
const QString srCreatedAt = QStringLiteral("createdAt");
const QString srConvertedAt = QStringLiteral("convertedAt");
const QString srStageAt = QStringLiteral("stageAt");
const QString srCreatedBy = QStringLiteral("createdBy");
const QString srAssignedTo = QStringLiteral("assignedTo");
const QString srUserUid = QStringLiteral("userUid");

// A read of the local count with the cap it was given.
struct SrRead {
    cloud::QuerySnapshot snap;
    // True as well when the range held exactly the cap, since the read can't tell that from a
    // longer one.
    bool capped = false;
};

// The query's own limit must be this same cap: with 1500 documents back for a cap of 1500 the read
// counts as capped, with 1499 it does not. The query is taken by value so that it lives in the
// coroutine while the read is suspended.
QCoro::Task<SrRead> srRead(cloud::Query query, int cap)
{
    SrRead out;
    out.snap = co_await services::safeGet(std::move(query));
    out.capped = out.snap.docs.size() >= cap;
    co_return out;
}

// Newest first, so a cap drops the oldest documents.
cloud::Query srRange(const cloud::Query& base, const QString& field, const QDateTime& from, const QDateTime& to,
                     int cap)
{
    // Both bounds are inclusive and sent in UTC. Range and sort use one field, so the documents
    // kept under the cap are the latest by the very date being counted.
    return base.where(field, FilterOp::GreaterOrEqual, from.toUTC())
        .where(field, FilterOp::LessOrEqual, to.toUTC())
        .orderBy(field, true)
        .limit(cap);
}

// The first user field when present and not empty, else the second.
QString srAttributed(const QVariantMap& data, const QString& first, const QString& second)
{
    // A missing field and an empty one are treated alike, so an empty first field still falls
    // through to the second. The result is empty when neither names a user.
    const QString primary = models::reading::text(data, first).value_or(QString());
    if (!primary.isEmpty())
        return primary;
    return models::reading::text(data, second).value_or(QString());
}

// Who a visit counts for: the creator, or the assignee when no creator is recorded.
QString srCreator(const QVariantMap& data)
{
    return srAttributed(data, srCreatedBy, srAssignedTo);
}

// Who a conversion or a stage counts for: the assignee, or the creator when nobody is assigned.
QString srAssignee(const QVariantMap& data)
{
    return srAttributed(data, srAssignedTo, srCreatedBy);
}

// Empty when no stage is recorded; both counts skip that case before they ask for a stage key.
QString srStage(const QVariantMap& data)
{
    return models::reading::text(data, QStringLiteral("stage")).value_or(QString());
}

// Not before `start`; a missing or non-timestamp date never counts.
bool srFrom(const QVariantMap& data, const QString& field, const QDateTime& start)
{
    const std::optional<QDateTime> at = models::reading::cloudTimestamp(data.value(field));
    return at && *at >= start;
}

// The key an operation is counted under. A demo leaves the switch for the last return, which also
// answers for a value outside the three cases.
QString srKindKey(models::OperationKind kind)
{
    switch (kind) {
    case models::OperationKind::sale:
        return QStringLiteral("ventes");
    case models::OperationKind::invoice:
        return QStringLiteral("factures");
    case models::OperationKind::demo:
        break;
    }
    return QStringLiteral("demos");
}

// Adds one operation in place: one unit under its kind's key, then what was paid, with no
// conversion between currencies. A sale paid 10 in one currency and 200 in another adds 1 to
// "ventes" and feeds two entries of encaisse.
void srAddOperation(SalesResult& result, const FieldOperation& op)
{
    ++result.counts[srKindKey(op.kind)];
    const models::MontantsParDevise paid = op.paidByCurrency();
    for (const QString& devise : paid.keys())
        result.encaisse[devise] += paid.value(devise);
}

QString srTextOf(const QVariant& value)
{
    return models::reading::isNull(value) ? QString() : value.toString();
}

// Reads one user's entry of the function's answer. When counts or encaisse reads as no map, that
// part stays empty; a key whose number reads as none is kept with 0. tronque is not taken from the
// answer and keeps its default.
SalesResult srResultOf(const QVariantMap& m)
{
    SalesResult r;
    r.uid = srTextOf(m.value(QStringLiteral("uid")));
    r.name = srTextOf(m.value(QStringLiteral("name")));
    if (const auto counts = models::reading::map(m, QStringLiteral("counts"))) {
        for (auto it = counts->cbegin(); it != counts->cend(); ++it)
            r.counts.insert(it.key(), models::reading::truncatedNumber(*counts, it.key()).value_or(0));
    }
    if (const auto encaisse = models::reading::map(m, QStringLiteral("encaisse"))) {
        for (auto it = encaisse->cbegin(); it != encaisse->cend(); ++it)
            r.encaisse.insert(it.key(), models::reading::number(*encaisse, it.key()).value_or(0));
    }
    return r;
}

// The first result of the user in the list, if any.
std::optional<SalesResult> srFind(const QList<SalesResult>& list, const QString& uid)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const SalesResult& r) { return r.uid == uid; });
    return it == list.cend() ? std::nullopt : std::optional<SalesResult>(*it);
}

// Writes over whatever uid and name the result carried; a default result thus becomes a named one
// with nothing counted.
SalesResult srNamed(SalesResult r, const QString& uid, const QString& name)
{
    r.uid = uid;
    r.name = name;
    return r;
}

// The conversations a user made or was given in a range, read four ways.
struct SrUserReads {
    SrRead created;
    SrRead assigned;
    SrRead converted;
    SrRead staged;

    bool capped() const { return created.capped || assigned.capped || converted.capped || staged.capped; }
};

// Visits, conversions and stages of one user from its four reads, counted
// from `start` (all of them when none).
void srCountUser(SalesResult& r, const SrUserReads& reads, const QString& uid,
                 const std::optional<QDateTime>& start)
{
    // Without `start` the documents are taken as read, their range having been set by the query.
    const auto inPeriod = [&](const QVariantMap& data, const QString& field) {
        return !start || srFrom(data, field, *start);
    };
    // A conversation both created by the user and assigned to him is in both reads; its id makes
    // it count once. The assigned read is still needed for conversations with no creator, which
    // srCreator gives to the assignee.
    QSet<QString> seen;
    for (const SrRead* read : {&reads.created, &reads.assigned}) {
        for (const auto& doc : read->snap.docs) {
            // One made by A and given to B is a visit for A only, although it is in B's assigned
            // read.
            if (seen.contains(doc.id) || srCreator(doc.data) != uid || !inPeriod(doc.data, srCreatedAt))
                continue;
            seen.insert(doc.id);
            ++r.counts[QStringLiteral("visites")];
        }
    }
    // Conversions and stages each come from a single read, so they need no test for duplicates.
    for (const auto& doc : reads.converted.snap.docs) {
        if (srAssignee(doc.data) == uid && inPeriod(doc.data, srConvertedAt))
            ++r.counts[QStringLiteral("conversions")];
    }
    for (const auto& doc : reads.staged.snap.docs) {
        const QString stage = srStage(doc.data);
        if (srAssignee(doc.data) == uid && !stage.isEmpty() && inPeriod(doc.data, srStageAt))
            ++r.counts[models::stageKey(stage)];
    }
}

// The four reads of one user's conversations over [from, to], run together.
QCoro::Task<SrUserReads> srReadUser(cloud::CollectionReference conversations, QString uid, QDateTime from,
                                    QDateTime to)
{
    const cloud::Query mine = conversations.where(srCreatedBy, FilterOp::Equal, uid);
    const cloud::Query given = conversations.where(srAssignedTo, FilterOp::Equal, uid);
    // The four reads are started here and only collected below, so the wait is close to that of
    // the slowest and not to their sum.
    QCoro::Task<SrRead> created = srRead(srRange(mine, srCreatedAt, from, to, srOneUser), srOneUser);
    QCoro::Task<SrRead> assigned = srRead(srRange(given, srCreatedAt, from, to, srOneUser), srOneUser);
    QCoro::Task<SrRead> converted = srRead(srRange(given, srConvertedAt, from, to, srOneUser), srOneUser);
    QCoro::Task<SrRead> staged = srRead(srRange(given, srStageAt, from, to, srOneUser), srOneUser);
    SrUserReads reads;
    reads.created = co_await std::move(created);
    reads.assigned = co_await std::move(assigned);
    reads.converted = co_await std::move(converted);
    reads.staged = co_await std::move(staged);
    co_return reads;
}

} // namespace

SalesResultsRepository::SalesResultsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                               CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

QVariantMap SalesResultsRepository::callArgs(const QList<SalesRange>& ranges, const QString& uid)
{
    QVariantList list;
    for (const SalesRange& r : ranges) {
        // Epoch milliseconds are the same number whatever time zone a date is expressed in, so
        // local and UTC bounds can be mixed.
        list << QVariantMap{{QStringLiteral("key"), r.key},
                            {QStringLiteral("from"), r.from.toMSecsSinceEpoch()},
                            {QStringLiteral("to"), r.to.toMSecsSinceEpoch()}};
    }
    QVariantMap args{{QStringLiteral("ranges"), list}};
    if (!uid.isEmpty())
        args.insert(QStringLiteral("uid"), uid);
    return args;
}

std::optional<SalesReply> SalesResultsRepository::readReply(const QVariantMap& answer)
{
    const QVariant results = answer.value(QStringLiteral("results"));
    if (!models::reading::isMap(results))
        return std::nullopt;
    SalesReply out;
    const QVariantMap byKey = results.toMap();
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        // A key whose value is not a list is left out of the reply, while an empty list is kept.
        // The difference matters: a missing key sends results and resultsForPeriods to the local
        // count, an empty list reads as nothing achieved.
        if (it.value().typeId() != QMetaType::QVariantList)
            continue;
        QList<SalesResult> list;
        for (const QVariant& element : it.value().toList()) {
            if (models::reading::isMap(element))
                list << srResultOf(element.toMap());
        }
        out.insert(it.key(), list);
    }
    return out;
}

QCoro::Task<std::optional<SalesReply>> SalesResultsRepository::ask(QList<SalesRange> ranges, QString uid) const
{
    // The try covers the reading of the answer too, so a FormatError from readReply ends like a
    // failed call and the caller falls back to its own count.
    try {
        const QVariantMap args = callArgs(ranges, uid);
        const QVariantMap answer = co_await m_client.call(QStringLiteral("salesResults"), args);
        co_return readReply(answer);
    } catch (...) {
        zlog("", QStringLiteral("salesResults indisponible, calcul local : ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<SalesResult>> SalesResultsRepository::results(QDateTime start, QList<models::TeamMember> members,
                                                                QDateTime now) const
{
    QList<SalesRange> ranges{{QStringLiteral("p"), start, now}};
    const std::optional<SalesReply> reply = co_await ask(std::move(ranges), QString());
    QList<SalesResult> out;
    if (reply && reply->contains(QStringLiteral("p"))) {
        QHash<QString, SalesResult> byUid;
        for (const SalesResult& r : reply->value(QStringLiteral("p"))) {
            if (!byUid.contains(r.uid))
                byUid.insert(r.uid, r);
        }
        // A member the answer does not mention gets a result with nothing counted; he is not
        // counted locally.
        for (const models::TeamMember& m : members)
            out << srNamed(byUid.value(m.uid), m.uid, m.name);
        co_return out;
    }

    const cloud::CollectionReference conversations = m_documents->collection(cloudpath::conversations(m_tenantId));
    const cloud::CollectionReference operations = m_documents->collection(cloudpath::operations(m_tenantId));
    // The order of these four reads matters: `done` keeps it, and the loops below take visits,
    // conversions, stages and operations by index 0 to 3.
    std::vector<QCoro::Task<SrRead>> reads;
    reads.push_back(srRead(srRange(conversations, srCreatedAt, start, now, srTeamVisits), srTeamVisits));
    reads.push_back(srRead(srRange(conversations, srConvertedAt, start, now, srTeamConversions), srTeamConversions));
    reads.push_back(srRead(srRange(conversations, srStageAt, start, now, srTeamStages), srTeamStages));
    reads.push_back(srRead(srRange(operations, srCreatedAt, start, now, srTeamOperations), srTeamOperations));
    std::vector<SrRead> done;
    for (auto& read : reads)
        done.push_back(co_await std::move(read));

    QHash<QString, SalesResult> tally;
    bool capped = false;
    // Only members get an entry, so documents of anyone else, or of no known user, find nothing in
    // the tally and are dropped.
    for (const models::TeamMember& m : members) {
        if (!m.uid.isEmpty())
            tally.insert(m.uid, SalesResult{});
    }
    const auto count = [&](const QString& uid, const QString& key) {
        const auto it = tally.find(uid);
        if (it != tally.end())
            ++it->counts[key];
    };
    // The members share these reads, so one capped read marks every result: the documents left out
    // could be anyone's.
    for (const SrRead& read : done)
        capped = capped || read.capped;
    for (const auto& doc : done[0].snap.docs)
        count(srCreator(doc.data), QStringLiteral("visites"));
    for (const auto& doc : done[1].snap.docs)
        count(srAssignee(doc.data), QStringLiteral("conversions"));
    for (const auto& doc : done[2].snap.docs) {
        const QString stage = srStage(doc.data);
        if (!stage.isEmpty())
            count(srAssignee(doc.data), models::stageKey(stage));
    }
    for (const auto& doc : done[3].snap.docs) {
        const FieldOperation op = FieldOperation::fromMap(doc.id, doc.data);
        const auto it = tally.find(op.userUid);
        if (it != tally.end())
            srAddOperation(*it, op);
    }
    for (const models::TeamMember& m : members) {
        // Looked up by value: two members with one uid get the same figures, and a member with an
        // empty uid gets none.
        SalesResult r = srNamed(tally.value(m.uid), m.uid, m.name);
        r.tronque = capped;
        out << r;
    }
    co_return out;
}

QCoro::Task<QMap<TargetPeriod, SalesResult>>
SalesResultsRepository::resultsForPeriods(QString uid, QString name, QDateTime now,
                                          QList<FieldOperation> operations) const
{
    QMap<TargetPeriod, QDateTime> starts;
    QList<SalesRange> ranges;
    // periodName is both the key sent and the key read back, which is how each answer finds its
    // period.
    for (TargetPeriod p : models::kTargetPeriods) {
        starts.insert(p, models::periodStart(p, now));
        ranges << SalesRange{models::periodName(p), starts.value(p), now};
    }
    const std::optional<SalesReply> reply = co_await ask(std::move(ranges), uid);
    QMap<TargetPeriod, SalesResult> out;
    // All three periods or none: if one is lacking, the whole set is counted locally, so figures
    // of two origins are never mixed.
    if (reply && reply->size() == 3) {
        for (TargetPeriod p : models::kTargetPeriods) {
            // A user missing from a period's list gets an empty result for it and no local count,
            // unlike in resultFor.
            const std::optional<SalesResult> found = srFind(reply->value(models::periodName(p)), uid);
            out.insert(p, srNamed(found.value_or(SalesResult{}), uid, name));
        }
        co_return out;
    }

    // The week may have begun in the previous month.
    const QDateTime lower = std::min(starts.value(TargetPeriod::Semaine), starts.value(TargetPeriod::Mois));
    // One set of reads serves the three periods, from the earliest start. With `now` on the 2nd
    // and a week begun on the 30th it starts on the 30th; with `now` on the 20th it starts on the
    // 1st.
    QCoro::Task<SrUserReads> userReads =
        srReadUser(m_documents->collection(cloudpath::conversations(m_tenantId)), uid, lower, now);
    const SrUserReads reads = co_await std::move(userReads);

    for (TargetPeriod p : models::kTargetPeriods) {
        const QDateTime start = starts.value(p);
        SalesResult r = srNamed(SalesResult{}, uid, name);
        // The same documents are counted again for each period against its own start, so a visit
        // of today counts in all three.
        srCountUser(r, reads, uid, start);
        for (const FieldOperation& op : operations) {
            // The caller's list may hold other users' operations or older ones, hence both tests.
            if (op.userUid == uid && op.createdAt >= start)
                srAddOperation(r, op);
        }
        r.tronque = reads.capped();
        out.insert(p, r);
    }
    co_return out;
}

QCoro::Task<SalesResult> SalesResultsRepository::resultFor(QString uid, QString name, QDateTime from,
                                                           QDateTime to) const
{
    QList<SalesRange> ranges{{QStringLiteral("p"), from, to}};
    const std::optional<SalesReply> reply = co_await ask(std::move(ranges), uid);
    if (reply) {
        // An answer that does not name the user is not enough: it falls through to the local
        // count.
        if (const std::optional<SalesResult> found = srFind(reply->value(QStringLiteral("p")), uid))
            co_return srNamed(*found, uid, name);
    }

    const cloud::Query ops =
        m_documents->collection(cloudpath::operations(m_tenantId)).where(srUserUid, FilterOp::Equal, uid);
    // Started before the conversations are awaited, so that all five reads overlap.
    QCoro::Task<SrRead> operationsRead = srRead(srRange(ops, srCreatedAt, from, to, srOneUser), srOneUser);
    QCoro::Task<SrUserReads> userReads =
        srReadUser(m_documents->collection(cloudpath::conversations(m_tenantId)), uid, from, to);
    const SrUserReads reads = co_await std::move(userReads);
    const SrRead opsDone = co_await std::move(operationsRead);

    SalesResult r = srNamed(SalesResult{}, uid, name);
    // No start is passed, because the reads already cover exactly [from, to].
    srCountUser(r, reads, uid, std::nullopt);
    for (const auto& doc : opsDone.snap.docs)
        srAddOperation(r, FieldOperation::fromMap(doc.id, doc.data));
    r.tronque = reads.capped() || opsDone.capped;
    co_return r;
}

} // namespace zerya::data
