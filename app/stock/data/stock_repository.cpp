/*
 * Reads the stock module's cloud collections and sends its requests to cloud functions. Reads
 * build a query, pass it through the shared cached or guarded readers, and hand each snapshot to
 * one of the free functions at the top, which turn documents into models, filter and sort them.
 * Requests check the user's right, build an argument map and go through one call wrapper that
 * turns failures into StockException; registering moves has its own path, because a network
 * failure there puts the request in the device's queue. The settings document is the one record
 * written directly. Level changes pass through a stateful feed, made anew for each listening, that
 * keeps answers in order while long ones are read on the thread pool.
 */
#include "stock/data/stock_repository.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/stream_background.h"
#include "base/values.h"
#include "common/cloud/network_service.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "stock/data/stock_paths.h"
#include "store/daos/outbox_dao.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <vector>

namespace zerya::data {

using cloud::FilterOp;
using models::StockException;

namespace {

// Of the direct call and of its replay from the queue.
const QString kStockFnRegisterMoves = QStringLiteral("stockRegisterMoves");

constexpr qint64 kStockDayMs = 24LL * 60 * 60 * 1000;
constexpr int kStockRefusedDays = 8;

// The text used when a failure brings no message of its own: appeler throws it for exceptions
// other than CallableException, and registerMoves starts from it before looking at what was
// caught.
const QString& stockEchec()
{
    static const QString s = QStringLiteral("Échec de l'opération. Réessayez.");
    return s;
}

cloud::CollectionReference stockCollection(const std::shared_ptr<cloud::DocumentStore>& store, const QString& path)
{
    return store->collection(path);
}

QString stockRefus(const char* text)
{
    return QString::fromUtf8(text);
}

// The statuses the server filters on for watchPendingEntries. stockWaitingEntriesOf tests the same
// two again on the device, so a status added here must be added there too or its entries are
// dropped after being read.
const QVariantList& stockWaitingStatuses()
{
    static const QVariantList l{QStringLiteral("pending"), QStringLiteral("approving")};
    return l;
}

// Newest `at` first; undated records after every dated one.
template<class R>
void stockNewestFirst(QList<R>& list)
{
    // Two undated records compare as equal, which keeps the comparison a valid ordering, and the
    // stable sort then leaves them in the order they were read.
    std::stable_sort(list.begin(), list.end(), [](const R& a, const R& b) {
        if (!a.at || !b.at)
            return a.at.has_value() && !b.at.has_value();
        return *a.at > *b.at;
    });
}

// By lower-cased text, compared by character codes.
bool stockNameBefore(const QString& a, const QString& b)
{
    // Code order is not dictionary order: "Écran" comes after "Zinc", since é is U+00E9 and z is
    // U+007A.
    return a.toLower() < b.toLower();
}

// Keeps the order of the snapshot. fetchLevels hands this out as it is, so a caller that needs
// names in order has to sort, unlike one that listens to watchLevels.
QList<models::StockLevel> stockLevelsOf(const cloud::QuerySnapshot& snap)
{
    QList<models::StockLevel> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::StockLevel::fromMap(doc.data);
    return out;
}

// Sorts positions rather than records, so each level is copied once at the end. For the names
// "Vis", "clou", "Clou" the keys are "vis", "clou", "clou" and the order becomes 1, 2, 0: equal
// keys stay as read. Runs on the thread pool, so it must touch nothing but its argument.
QList<models::StockLevel> stockLevelsByName(const cloud::QuerySnapshot& snap)
{
    const QList<models::StockLevel> levels = stockLevelsOf(snap);
    // The names lowered once each, not at every comparison.
    QStringList keys;
    keys.reserve(levels.size());
    for (const models::StockLevel& level : levels)
        keys << level.productName.toLower();
    std::vector<qsizetype> order(size_t(levels.size()));
    for (qsizetype i = 0; i < levels.size(); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys.at(a) < keys.at(b); });
    QList<models::StockLevel> out;
    out.reserve(levels.size());
    for (const qsizetype i : order)
        out << levels.at(i);
    return out;
}

// Levels with their documents, by lower-cased product name; documents of
// the same name keep the order they were read in.
QList<StockLevelDoc> stockLevelDocsByName(const QList<cloud::DocumentSnapshot>& docs)
{
    QList<StockLevelDoc> levels;
    levels.reserve(docs.size());
    for (const auto& doc : docs)
        levels << StockLevelDoc{doc.id, models::StockLevel::fromMap(doc.data)};
    QStringList keys;
    keys.reserve(levels.size());
    for (const StockLevelDoc& d : std::as_const(levels))
        keys << d.level.productName.toLower();
    // Positions are sorted by the lowered keys, then the documents are copied out in that order;
    // keys and levels must therefore stay index for index the same.
    std::vector<qsizetype> order(size_t(levels.size()));
    for (qsizetype i = 0; i < levels.size(); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys.at(a) < keys.at(b); });
    QList<StockLevelDoc> out;
    out.reserve(levels.size());
    for (const qsizetype i : order)
        out << levels.at(i);
    return out;
}

// An answer made from nothing before it: each of its documents just added.
// A new listener's first answer, or the one after a reconnection, which
// would not name the documents removed meanwhile.
bool stockFreshAnswer(const cloud::QuerySnapshot& snap)
{
    // With 3 documents and 3 additions the answer is fresh; with 3 documents and 1 modification it
    // is not. An empty answer without changes also counts as fresh and gives an empty whole list,
    // whereas the removal of the last document (1 change, 0 documents) stays a change. A list
    // growing from empty passes the test too, harmlessly, since its additions are the whole list.
    return snap.docChanges.size() == snap.docs.size()
           && std::all_of(snap.docChanges.cbegin(), snap.docChanges.cend(),
                          [](const cloud::DocumentChange& c) { return c.type == cloud::DocumentChangeType::Added; });
}

// A whole answer fills `set` with the full list sorted by name and leaves `removed` empty: the
// receiver must replace what it holds. Otherwise `set` carries the added and modified documents in
// the order of the changes, unsorted, to be merged by document identifier.
StockLevelChanges stockLevelChangesOf(const cloud::QuerySnapshot& snap, bool whole)
{
    StockLevelChanges out;
    out.whole = whole;
    if (whole) {
        out.set = stockLevelDocsByName(snap.docs);
        return out;
    }
    for (const cloud::DocumentChange& c : snap.docChanges) {
        if (c.type == cloud::DocumentChangeType::Removed)
            out.removed << c.doc.id;
        else
            out.set << StockLevelDoc{c.doc.id, models::StockLevel::fromMap(c.doc.data)};
    }
    return out;
}

// Changes up to which an answer is read on the calling thread.
constexpr qsizetype kStockChangesAtOnce = 200;

// One listener's answers turned into changes, in order: a long one on the
// thread pool, those after it waiting for it.
class StockLevelFeed : public std::enable_shared_from_this<StockLevelFeed> {
public:
    // Holds the output weakly: the stream's core owns the callbacks that own the feed, so a strong
    // pointer here would close a cycle and neither would be freed.
    explicit StockLevelFeed(std::weak_ptr<zerya::detail::StreamCore> out) : m_out(std::move(out)) {}

    // The first answer after a start or a failure is taken whole whatever its changes say, because
    // the receiver has no base to apply them to. Clearing the queue does not touch a reading
    // already under way: its result is still given first, then replaced by the whole list.
    void answer(const cloud::QuerySnapshot& snap)
    {
        const bool whole = !m_seen || stockFreshAnswer(snap);
        m_seen = true;
        // The whole list makes what waits before it moot.
        if (whole)
            m_waiting.clear();
        m_waiting.append({snap, whole});
        pump();
    }

    // Restarts before posting the error, so that a background reading begun earlier cannot deliver
    // its changes after the listener was told of the failure.
    void failed(std::exception_ptr error)
    {
        restart();
        if (auto out = m_out.lock())
            out->postError(std::move(error));
    }

    // Called on cancellation. A reading under way cannot be recalled, so its delivery finds
    // m_stopped set and gives nothing.
    void stop()
    {
        m_stopped = true;
        m_waiting.clear();
    }

private:
    // An answer with the decision taken on arrival. `whole` is fixed then because it depends on
    // m_seen, which may have changed by the time the answer is read.
    struct Waiting {
        cloud::QuerySnapshot snap;
        bool whole = false;
    };

    // What is being read is dropped, and the next answer is taken whole.
    void restart()
    {
        // Deliveries compare the epoch they started with to this one, so raising it disowns the
        // reading in progress. That is what allows m_busy to be cleared at once instead of waiting
        // for the pool.
        ++m_epoch;
        m_busy = false;
        m_seen = false;
        m_waiting.clear();
    }

    // Runs `read` and posts its result, on the direct path and on the background one alike. With
    // the output gone, `read` is not even run. A failed reading would leave a hole in the sequence
    // of changes, hence the restart, which also drops the answers queued behind it since they
    // build on the missing one.
    void give(const std::function<StockLevelChanges()>& read)
    {
        auto out = m_out.lock();
        if (!out)
            return;
        try {
            out->post(zerya::detail::dataVisit<StockLevelChanges>(read()));
        } catch (...) {
            // A change not given: the listener is told, and gets the whole list next.
            restart();
            out->postError(std::current_exception());
        }
    }

    // Reads waiting answers one by one until the queue is empty, the feed is stopped or a long
    // reading starts. The delivery of that reading calls pump again, which is how later answers
    // resume in their order.
    void pump()
    {
        while (!m_stopped && !m_busy && !m_waiting.isEmpty()) {
            Waiting next = m_waiting.takeFirst();
            // What counts is what will be read: one change in a branch of 5000 levels has size 1
            // and is read here, while the first answer for the same branch has size 5000 and goes
            // to the pool.
            const qsizetype size = next.whole ? next.snap.docs.size() : next.snap.docChanges.size();
            if (size <= kStockChangesAtOnce) {
                give([&next] { return stockLevelChangesOf(next.snap, next.whole); });
                continue;
            }
            // Set before the work starts, this ends the loop and makes answers arriving meanwhile
            // queue up instead of overtaking.
            m_busy = true;
            const quint64 epoch = m_epoch;
            // The work owns its snapshot and captures nothing of the feed, so the pool thread
            // never touches the members. The size had to be taken before the snapshot is moved
            // out.
            auto work = [snap = std::move(next.snap), whole = next.whole] { return stockLevelChangesOf(snap, whole); };
            deliverTo(QCoreApplication::instance(), startInBackground(std::move(work)),
                      [self = shared_from_this(), epoch](QFuture<StockLevelChanges> made) {
                          // An outdated delivery leaves without clearing m_busy: restart already
                          // did so, and the flag may by now belong to a newer reading. The
                          // captured `self` keeps the feed alive until this point even if the
                          // stream was cancelled.
                          if (epoch != self->m_epoch || self->m_stopped)
                              return;
                          self->m_busy = false;
                          // result() rethrows what the background reading threw, and does so
                          // inside give, whose catch reports it and restarts.
                          self->give([&made] { return made.result(); });
                          self->pump();
                      });
        }
    }

    std::weak_ptr<zerya::detail::StreamCore> m_out;
    QList<Waiting> m_waiting;
    // Number of restarts so far; it tells a reading's delivery whether its result still belongs to
    // the current sequence.
    quint64 m_epoch = 0;
    // Whether an answer has been taken since the start or the last failure; while false, the next
    // one is treated as whole.
    bool m_seen = false;
    bool m_busy = false;
    bool m_stopped = false;
};

QList<models::AgentStock> stockAllocationsOf(const cloud::QuerySnapshot& snap)
{
    QList<models::AgentStock> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::AgentStock::fromMap(doc.data);
    // Groups the rows by agent, then by product within an agent. Two agents whose names differ
    // only by case fall into the same group, so their rows mix by product name.
    std::stable_sort(out.begin(), out.end(), [](const models::AgentStock& a, const models::AgentStock& b) {
        const QString ua = a.userName.toLower();
        const QString ub = b.userName.toLower();
        if (ua != ub)
            return ua < ub;
        return stockNameBefore(a.productName, b.productName);
    });
    return out;
}

QList<models::StockMove> stockMovesOf(const cloud::QuerySnapshot& snap)
{
    QList<models::StockMove> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::StockMove::fromMap(doc.id, doc.data);
    stockNewestFirst(out);
    return out;
}

QList<models::StockHandover> stockPendingHandoversOf(const cloud::QuerySnapshot& snap)
{
    QList<models::StockHandover> out;
    for (const auto& doc : snap.docs) {
        models::StockHandover h = models::StockHandover::fromMap(doc.id, doc.data);
        // The status is tested again on the model, after the server's own filter, so the list
        // holds only what the model itself reads as pending and may be shorter than the query's
        // window.
        if (h.status == QStringLiteral("pending"))
            out << std::move(h);
    }
    stockNewestFirst(out);
    return out;
}

QList<models::PendingStockEntry> stockWaitingEntriesOf(const cloud::QuerySnapshot& snap)
{
    QList<models::PendingStockEntry> out;
    for (const auto& doc : snap.docs) {
        models::PendingStockEntry e = models::PendingStockEntry::fromMap(doc.id, doc.data);
        if (e.status == QStringLiteral("pending") || e.status == QStringLiteral("approving"))
            out << std::move(e);
    }
    stockNewestFirst(out);
    return out;
}

// A refusal stays in the author's list while less than 8 whole days old.
bool stockRefusalStillShown(const models::PendingStockEntry& entry, const QDateTime& now)
{
    // An entry without a date has no age to measure and stays listed.
    if (!entry.at)
        return true;
    // Refused 7 days and 23 hours ago gives 7, still shown; exactly 8 days gives 8, no longer
    // shown. A date 1 ms in the future, as a device clock running late can produce, gives -1 and
    // is shown.
    const qint64 elapsedMs = entry.at->msecsTo(now);
    // Whole days, rounded down (toward minus infinity for a future date).
    const qint64 days =
        elapsedMs >= 0 ? elapsedMs / kStockDayMs : -((-elapsedMs + kStockDayMs - 1) / kStockDayMs);
    return days < kStockRefusedDays;
}

QList<models::PendingStockEntry> stockMyEntriesOf(const cloud::QuerySnapshot& snap)
{
    // Taken once, so that all entries of an answer are aged against the same instant.
    const QDateTime now = zerya::now();
    QList<models::PendingStockEntry> out;
    for (const auto& doc : snap.docs) {
        // Tested on the raw document before the model is built: a non-null dismissal date hides
        // the entry whatever its status.
        if (!models::reading::isNull(doc.data.value(QStringLiteral("dismissedAt"))))
            continue;
        models::PendingStockEntry e = models::PendingStockEntry::fromMap(doc.id, doc.data);
        if (e.status == QStringLiteral("approved"))
            continue;
        if (e.status == QStringLiteral("rejected") && !stockRefusalStillShown(e, now))
            continue;
        out << std::move(e);
    }
    stockNewestFirst(out);
    return out;
}

models::StockSettings stockSettingsOf(const cloud::DocumentSnapshot& snap)
{
    // A workspace that has not saved settings yet reads as an empty map, so the model's own
    // fallbacks apply rather than an error.
    return models::StockSettings::fromMap(snap.exists ? snap.data : QVariantMap());
}

// The `at` bounds of a journal query, when given.
cloud::Query stockBetween(cloud::Query q, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to)
{
    // Both bounds are inclusive and compared in UTC. fetchOpeningBalance uses a strict "before",
    // so a move dated exactly at the start of a period counts in the period and not in its opening
    // balance.
    if (from)
        q = q.where(QStringLiteral("at"), FilterOp::GreaterOrEqual, from->toUTC());
    if (to)
        q = q.where(QStringLiteral("at"), FilterOp::LessOrEqual, to->toUTC());
    return q;
}

// Without `withPending` the flag stays false whatever the reply holds: reviewEntry asks for that,
// registerMoves reads the reply's value.
models::StockMoveResult stockMoveResultOf(const QVariantMap& reply, bool withPending)
{
    models::StockMoveResult r;
    r.crmSynced = models::reading::isTrue(reply.value(QStringLiteral("crmSynced")));
    r.crmDetail = values::text(reply, QStringLiteral("crmDetail"));
    r.pending = withPending && models::reading::isTrue(reply.value(QStringLiteral("pending")));
    return r;
}

} // namespace

StockRepository::StockRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                 CallableClient client, MiseEnFileArgent file)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
    , m_file(std::move(file))
{
}

// Tells the queue how to resend moves that registerMoves could not send. The payload goes out
// exactly as it was stored, key included, so the server can recognise a request it had already
// applied.
QList<sync::OutboxKind> StockRepository::outboxKinds()
{
    sync::OutboxKind moves;
    moves.kind = db::outbox_kind::registerStockMoves;
    // Must keep capturing nothing: a coroutine lambda's captures live in the lambda object, not in
    // the coroutine's frame, and could be gone after the first suspension. The request is taken by
    // value for the same reason.
    moves.replay = [](sync::OutboxRequest request) -> QCoro::Task<void> {
        const CallableClient client;
        co_await client.call(kStockFnRegisterMoves, std::move(request.payload));
    };
    return {moves};
}

// Makes the key that identifies one request to the server: "M", the time in milliseconds in base
// 36, then 6 random characters. Present-day times take 8 base-36 digits, so a key has 15
// characters; two made in the same millisecond still differ but for one chance in 32^6, about a
// thousand million.
QString StockRepository::newMu()
{
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString mu = QStringLiteral("M") + QString::number(zerya::now().toMSecsSinceEpoch(), 36).toUpper();
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < 6; ++i)
        mu += QLatin1Char(kAlphabet[random->bounded(32)]);
    return mu;
}

// Reads ---------------------------------------------------------------------------------

QCoro::Task<QList<models::StockLevel>> StockRepository::fetchLevels(QString cityId) const
{
    // An empty cityId leaves the filter out and reads every branch; the other level reads follow
    // the same convention. Parameters of the task methods are taken by value because a coroutine
    // may resume after the caller's arguments are gone.
    cloud::Query q = stockCollection(m_documents, cloudpath::stockLevels(m_tenantId));
    if (!cityId.isEmpty())
        q = q.where(QStringLiteral("cityId"), FilterOp::Equal, cityId);
    const cloud::QuerySnapshot snap = co_await services::cacheDabord(q);
    co_return stockLevelsOf(snap);
}

Stream<QList<models::StockLevel>> StockRepository::watchLevels(const QString& cityId) const
{
    cloud::Query q = stockCollection(m_documents, cloudpath::stockLevels(m_tenantId));
    if (!cityId.isEmpty())
        q = q.where(QStringLiteral("cityId"), FilterOp::Equal, cityId);
    // A branch of a year's products is read and sorted on the thread pool.
    return mapInBackground(services::SafeQuerySnapshots::safeSnapshots(q), stockLevelsByName);
}

// Gives the whole list first, then only what changed, so a receiver need not rebuild a large
// branch for one level. The stream's callbacks share two holders, the subscription and the feed,
// so that cancelling reaches what listening created.
Stream<StockLevelChanges> StockRepository::watchLevelChanges(const QString& cityId) const
{
    cloud::Query q = stockCollection(m_documents, cloudpath::stockLevels(m_tenantId));
    if (!cityId.isEmpty())
        q = q.where(QStringLiteral("cityId"), FilterOp::Equal, cityId);
    const Stream<cloud::QuerySnapshot> source = services::SafeQuerySnapshots::safeSnapshots(q);
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto upstream = std::make_shared<Subscription>();
    auto feed = std::make_shared<std::shared_ptr<StockLevelFeed>>();
    // onListen is stored in the core itself, so it captures the core weakly; a strong capture
    // would keep the core alive for ever.
    std::weak_ptr<zerya::detail::StreamCore> weak = core;
    core->onListen = [weak, source, upstream, feed] {
        *feed = std::make_shared<StockLevelFeed>(weak);
        // The listeners hold the feed weakly, so an answer arriving after cancellation finds
        // nothing to call. Each listening gets a new feed, and with it a first answer taken whole.
        std::weak_ptr<StockLevelFeed> f = *feed;
        *upstream = source.listen(
            [f](const cloud::QuerySnapshot& snap) {
                if (auto live = f.lock())
                    live->answer(snap);
            },
            [f](std::exception_ptr error) {
                if (auto live = f.lock())
                    live->failed(std::move(error));
            });
    };
    // Cuts the source first, then stops the feed before letting it go, since a background delivery
    // may still hold it and would otherwise post.
    core->onCancel = [upstream, feed] {
        upstream->cancel();
        if (*feed)
            (*feed)->stop();
        feed->reset();
    };
    return Stream<StockLevelChanges>(core);
}

QCoro::Task<QList<StockLevelDoc>> StockRepository::fetchLevelsOf(QString cityId, QStringList productIds) const
{
    const cloud::CollectionReference levels = stockCollection(m_documents, cloudpath::stockLevels(m_tenantId));
    // One read per product, all at the same time, the product's filter first:
    // it is the one that narrows the branch's levels to a document.
    std::vector<QCoro::Task<cloud::QuerySnapshot>> reads;
    reads.reserve(size_t(productIds.size()));
    for (const QString& id : std::as_const(productIds)) {
        cloud::Query q = levels.where(QStringLiteral("productId"), FilterOp::Equal, id);
        if (!cityId.isEmpty())
            q = q.where(QStringLiteral("cityId"), FilterOp::Equal, cityId);
        reads.push_back(services::safeGet(q));
    }
    QList<StockLevelDoc> out;
    // Awaited in the order of productIds, so the result follows that order whichever read ends
    // first. A product without a level adds nothing, an identifier given twice adds its levels
    // twice, and a read that fails makes the whole fetch fail.
    for (auto& read : reads) {
        const cloud::QuerySnapshot snap = co_await read;
        for (const auto& doc : snap.docs)
            out << StockLevelDoc{doc.id, models::StockLevel::fromMap(doc.data)};
    }
    co_return out;
}

Stream<QList<models::AgentStock>> StockRepository::watchAllocations(const QString& cityId, const QString& uid) const
{
    cloud::Query q = stockCollection(m_documents, cloudpath::stockAgents(m_tenantId));
    if (!cityId.isEmpty())
        q = q.where(QStringLiteral("cityId"), FilterOp::Equal, cityId);
    if (!uid.isEmpty())
        q = q.where(QStringLiteral("uid"), FilterOp::Equal, uid);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&stockAllocationsOf);
}

Stream<QList<models::StockMove>> StockRepository::watchMoves(const QString& cityId,
                                                             const std::optional<QDateTime>& from,
                                                             const std::optional<QDateTime>& to) const
{
    cloud::Query q = stockCollection(m_documents, cloudpath::stockMoves(m_tenantId));
    if (!cityId.isEmpty())
        q = q.where(QStringLiteral("cityId"), FilterOp::Equal, cityId);
    // Descending order with a limit keeps the latest kMovesLimit moves: a longer period loses its
    // oldest moves, not its newest.
    q = stockBetween(q, from, to).orderBy(QStringLiteral("at"), true).limit(kMovesLimit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&stockMovesOf);
}

Stream<QList<models::StockMove>> StockRepository::watchProductMoves(const QString& cityId,
                                                                    const std::optional<QDateTime>& from,
                                                                    const QString& productId,
                                                                    const std::optional<QDateTime>& to) const
{
    // Unlike in watchMoves, the branch is a required filter here: an empty cityId would match only
    // moves whose cityId is empty.
    cloud::Query q = stockCollection(m_documents, cloudpath::stockMoves(m_tenantId))
                         .where(QStringLiteral("cityId"), FilterOp::Equal, cityId)
                         .where(QStringLiteral("productId"), FilterOp::Equal, productId);
    q = stockBetween(q, from, to).orderBy(QStringLiteral("at"), true).limit(kProductMovesLimit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&stockMovesOf);
}

Stream<QList<models::StockMove>> StockRepository::watchAgentMoves(const QString& agentUid) const
{
    const cloud::Query q = stockCollection(m_documents, cloudpath::stockMoves(m_tenantId))
                               .where(QStringLiteral("agentUid"), FilterOp::Equal, agentUid)
                               .orderBy(QStringLiteral("at"), true)
                               .limit(kAgentMovesLimit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&stockMovesOf);
}

// The branch's stock of a product just before a date, taken from the resulting quantity stored on
// the latest earlier move instead of summing the history. If the newest earlier moves are an
// "affectation" and then a move of another type with newQte 20, the first is passed over and the
// answer is 20.
QCoro::Task<double> StockRepository::fetchOpeningBalance(QDateTime before, QString cityId, QString productId) const
{
    const cloud::Query base = stockCollection(m_documents, cloudpath::stockMoves(m_tenantId))
                                  .where(QStringLiteral("cityId"), FilterOp::Equal, cityId)
                                  .where(QStringLiteral("productId"), FilterOp::Equal, productId)
                                  .where(QStringLiteral("at"), FilterOp::Less, before.toUTC())
                                  .orderBy(QStringLiteral("at"), true);
    // Allocations only move stock between the branch and its agents: page
    // back past them to the latest move that set the branch's level.
    int page = kOpeningWindow;
    std::optional<cloud::DocumentSnapshot> last;
    for (;;) {
        cloud::Query q = last ? base.startAfterDocument(*last) : base;
        const cloud::QuerySnapshot snap = co_await services::safeGet(q.limit(page));
        for (const models::StockMove& move : stockMovesOf(snap)) {
            if (move.type != QStringLiteral("affectation") && move.type != QStringLiteral("retour_affectation"))
                co_return move.newQte;
        }
        // A page that is not full is the last one: no earlier move set the level, so the balance
        // is zero. A history ending exactly on a full page costs one more read, which comes back
        // empty and ends here.
        if (snap.docs.size() < page)
            co_return 0.0;
        // The cursor is the last document in the query's order, not in the re-sorted list, so the
        // next page starts right after it with no gap or repeat.
        last = snap.docs.last();
        page = kOpeningPage;
    }
}

Stream<QList<models::StockHandover>> StockRepository::watchHandovers(const QString& agentUid,
                                                                     const QString& cityId) const
{
    // The agent takes precedence: when agentUid is given, cityId is ignored. With both empty, the
    // pending hand-overs of the whole workspace are listed.
    cloud::Query q = stockCollection(m_documents, cloudpath::stockHandovers(m_tenantId));
    if (!agentUid.isEmpty())
        q = q.where(QStringLiteral("agentUid"), FilterOp::Equal, agentUid);
    else if (!cityId.isEmpty())
        q = q.where(QStringLiteral("cityId"), FilterOp::Equal, cityId);
    // Filtered by the server: closed hand-overs would otherwise fill the window.
    q = q.where(QStringLiteral("status"), FilterOp::Equal, QStringLiteral("pending"))
            .orderBy(QStringLiteral("at"), true)
            .limit(kHandoversLimit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&stockPendingHandoversOf);
}

Stream<QList<models::PendingStockEntry>> StockRepository::watchPendingEntries(int limit) const
{
    // Filtered by the server: reviewed entries would otherwise fill the window.
    const cloud::Query q = stockCollection(m_documents, cloudpath::stockPendingEntries(m_tenantId))
                               .where(QStringLiteral("status"), FilterOp::In, stockWaitingStatuses())
                               .orderBy(QStringLiteral("at"), true)
                               .limit(limit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&stockWaitingEntriesOf);
}

// Counts the entries actually read, so the number stops at kPendingCountLimit; reaching it means
// that many or more.
Stream<int> StockRepository::watchPendingCount() const
{
    return watchPendingEntries(kPendingCountLimit).map([](const QList<models::PendingStockEntry>& list) {
        return int(list.size());
    });
}

Stream<QList<models::PendingStockEntry>> StockRepository::watchMyEntries(const QString& uid) const
{
    const QString author = uid.trimmed();
    // A blank user gets one empty list without any query being made.
    if (author.isEmpty())
        return streamOf(QList<models::PendingStockEntry>{});
    // Dismissed entries and old refusals are removed after the limit has been applied, so they
    // take up places in the window and the list may hold fewer than kMyEntriesLimit entries.
    const cloud::Query q = stockCollection(m_documents, cloudpath::stockPendingEntries(m_tenantId))
                               .where(QStringLiteral("byUid"), FilterOp::Equal, author)
                               .where(QStringLiteral("status"), FilterOp::In,
                                      QVariantList{QStringLiteral("pending"), QStringLiteral("approving"),
                                                   QStringLiteral("rejected")})
                               .orderBy(QStringLiteral("at"), true)
                               .limit(kMyEntriesLimit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&stockMyEntriesOf);
}

QCoro::Task<models::StockSettings> StockRepository::fetchSettings() const
{
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::stockSettings(m_tenantId));
    const cloud::DocumentSnapshot snap = co_await services::cacheDabordDoc(ref);
    co_return stockSettingsOf(snap);
}

Stream<models::StockSettings> StockRepository::watchSettings() const
{
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::stockSettings(m_tenantId));
    return services::SafeDocSnapshots::safeSnapshots(ref).map(&stockSettingsOf);
}

QCoro::Task<void> StockRepository::saveSettings(models::StockSettings settings) const
{
    // Checked before anything is written. Thrown inside a coroutine, the refusal reaches the
    // caller when the task is awaited, not at the call; the other task methods that check a right
    // behave the same.
    exigerAdministrateur();
    QVariantMap data = settings.toMap();
    // The date is set by the server, so a wrong clock on the device does not show in it.
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::stockSettings(m_tenantId));
    co_await ref.set(std::move(data), true);
}

QCoro::Task<QList<std::pair<QString, QString>>> StockRepository::fetchAgents() const
{
    const cloud::QuerySnapshot snap =
        co_await services::safeGet(stockCollection(m_documents, cloudpath::tenantUsers(m_tenantId)));
    QList<std::pair<QString, QString>> out;
    for (const auto& doc : snap.docs) {
        // Display name, else e-mail, else a dash, so every user has something to show. The pairs
        // hold the name first and the user's document identifier second.
        QString name = values::text(doc.data, QStringLiteral("displayName"));
        if (name.isEmpty())
            name = values::text(doc.data, QStringLiteral("email"));
        if (name.isEmpty())
            name = QStringLiteral("—");
        out.append({name, doc.id});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return stockNameBefore(a.first, b.first); });
    co_return out;
}

QCoro::Task<QMap<QString, models::StockSaleParty>> StockRepository::fetchSaleParties(QStringList operationIds) const
{
    // Keeps the first occurrence of each usable identifier, so a sale behind several moves is read
    // once.
    QStringList ids;
    QSet<QString> seen;
    for (const QString& id : operationIds) {
        // A document id never holds "/": such a value would name another document.
        if (id.isEmpty() || id.contains(QLatin1Char('/')) || seen.contains(id))
            continue;
        seen.insert(id);
        ids << id;
    }
    QMap<QString, models::StockSaleParty> out;
    if (ids.isEmpty())
        co_return out;
    const cloud::CollectionReference operations =
        stockCollection(m_documents, cloudpath::stockSaleOperations(m_tenantId));
    // The chunks are read at the same time.
    std::vector<QCoro::Task<cloud::QuerySnapshot>> reads;
    for (qsizetype i = 0; i < ids.size(); i += kSalePartiesChunk) {
        // The upper bound is cut to the list's size for the last chunk: with chunks of 10, 25
        // identifiers would give 10, 10 and 5.
        const QVariantList chunk(ids.begin() + i, ids.begin() + std::min<qsizetype>(i + kSalePartiesChunk, ids.size()));
        const cloud::Query q = operations.where(cloud::kDocumentIdField, FilterOp::In, QVariant(chunk));
        reads.push_back(services::safeGet(q));
    }
    for (auto& read : reads) {
        const cloud::QuerySnapshot snap = co_await read;
        // Keyed by operation identifier, so the order of the chunks does not matter. An operation
        // that was not found is simply absent from the map, and callers must expect that.
        for (const auto& doc : snap.docs)
            out.insert(doc.id, models::StockSaleParty::fromMap(doc.data));
    }
    co_return out;
}

// Rights ----------------------------------------------------------------------------------

void StockRepository::exigerGestion() const
{
    if (m_user && !m_user->mayManageStock())
        throw StockException(stockRefus("Accès refusé : il faut le droit « Gérer le stock »."));
}

void StockRepository::exigerGestionPartout() const
{
    // Wider than the right exigerGestion asks for. deleteMove needs it because it is given a
    // move's identifier and no branch.
    if (m_user && !m_user->mayManageStockAnywhere())
        throw StockException(stockRefus("Accès refusé : il faut le droit de gérer le stock de toutes les succursales."));
}

void StockRepository::exigerAdministrateur() const
{
    if (m_user && !m_user->isAdmin())
        throw StockException(stockRefus("Accès refusé : réservé à l'administrateur."));
}

// Cloud requests --------------------------------------------------------------------------

QCoro::Task<QVariantMap> StockRepository::appeler(QString name, QVariantMap args) const
{
    // The one exit for requests other than registerMoves: callers see either a reply or a
    // StockException fit to be shown. A CallableException keeps its message, anything else becomes
    // the general one. For a key already applied the reply holds only "duplicate", so callers
    // reading "pending" or "crmSynced" from it get false.
    try {
        const QVariantMap reply = co_await m_client.call(name, std::move(args));
        co_return reply;
    } catch (const CallableException& e) {
        // The server had applied this key already: the request is done.
        if (e.message().contains(QStringLiteral("DEJA_APPLIQUE")))
            co_return QVariantMap{{QStringLiteral("duplicate"), true}};
        throw StockException(e.message());
    } catch (...) {
        throw StockException(stockEchec());
    }
}

QCoro::Task<models::StockMoveResult> StockRepository::registerMoves(QString cityId, QString invoiceNumber,
                                                                    QList<models::StockMoveLine> lines,
                                                                    QString motif, QString type) const
{
    exigerGestion();
    QVariantList lineMaps;
    for (const models::StockMoveLine& line : lines)
        lineMaps << line.toMap();
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("type"), type);
    args.insert(QStringLiteral("cityId"), cityId);
    args.insert(QStringLiteral("motif"), motif);
    args.insert(QStringLiteral("invoiceNumber"), invoiceNumber);
    // Made once per request and stored in args, so the direct call and a later replay carry the
    // same key. Making a new one for the replay could record the move twice when the first call
    // arrived but its answer was lost.
    args.insert(QStringLiteral("mu"), newMu());
    args.insert(QStringLiteral("lines"), lineMaps);

    // Sent at once, without asking the network watch first.
    std::exception_ptr failure;
    try {
        // Calls the client directly rather than through appeler, which would replace the exception
        // that the network test below needs. args is copied, not moved, because the queue may need
        // it afterwards.
        const QVariantMap reply = co_await m_client.call(kStockFnRegisterMoves, args);
        co_return stockMoveResultOf(reply, true);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block, and queueing the
        // request has to await.
        failure = std::current_exception();
    }
    QString refusal = stockEchec();
    try {
        // Rethrown only to sort it by type: a CallableException supplies its message, anything
        // else keeps the general text.
        std::rethrow_exception(failure);
    } catch (const CallableException& e) {
        refusal = e.message();
        // The server had applied this key already: the move is recorded.
        if (refusal.contains(QStringLiteral("DEJA_APPLIQUE")))
            co_return models::StockMoveResult{};
    } catch (...) {
    }
    // Only a network failure is queued. A refusal by the server is reported at once, since the
    // author has to act on it.
    if (!services::estPanneReseau(failure))
        throw StockException(refusal);
    // No network: the same request, key included, waits on this device.
    bool queued = false;
    if (m_file) {
        QCoro::Task<bool> enqueue = m_file(db::outbox_kind::registerStockMoves, args);
        queued = co_await enqueue;
    }
    // Reached with false when there is no queue or when it did not take the request; the first
    // failure is then reported, so the user does not believe the move was kept.
    if (!queued)
        throw StockException(refusal);
    // A queued move gives the same empty result as one the server had already applied: no reply
    // exists yet to fill it.
    co_return models::StockMoveResult{};
}

// Moves stock between a branch and an agent. The quantity is sent as given and the direction
// travels apart: taking back 3 sends qte 3 with "return", handing out 3 sends qte 3 with "give".
// The result is true when the reply marks the operation as pending.
QCoro::Task<bool> StockRepository::allocate(QString agentUid, bool takeBack, QString cityId, QString productId,
                                            double qte) const
{
    exigerGestion();
    QVariantMap args;
    args.insert(QStringLiteral("mu"), newMu());
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("cityId"), cityId);
    args.insert(QStringLiteral("productId"), productId);
    args.insert(QStringLiteral("agentUid"), agentUid);
    args.insert(QStringLiteral("qte"), qte);
    args.insert(QStringLiteral("direction"), takeBack ? QStringLiteral("return") : QStringLiteral("give"));
    const QString function = QStringLiteral("stockAllocate");
    const QVariantMap reply = co_await appeler(function, std::move(args));
    co_return models::reading::isTrue(reply.value(QStringLiteral("pending")));
}

QCoro::Task<QVariantMap> StockRepository::confirmHandover(QString handoverId, QString verdict, QString reason) const
{
    // An agent answers his own hand-over; only a manager cancels one.
    if (verdict == QStringLiteral("cancel"))
        exigerGestion();
    QVariantMap args;
    args.insert(QStringLiteral("mu"), newMu());
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("handoverId"), handoverId);
    args.insert(QStringLiteral("verdict"), verdict);
    args.insert(QStringLiteral("reason"), reason);
    const QString function = QStringLiteral("stockConfirmHandover");
    // The reply is passed on unread, so a repeated key shows up here as a map holding only
    // "duplicate".
    co_return co_await appeler(function, std::move(args));
}

QCoro::Task<models::StockMoveResult> StockRepository::reviewEntry(QString pendingId, bool approve,
                                                                  QString reason) const
{
    exigerAdministrateur();
    QVariantMap args;
    args.insert(QStringLiteral("mu"), newMu());
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("pendingId"), pendingId);
    args.insert(QStringLiteral("approve"), approve);
    args.insert(QStringLiteral("reason"), reason);
    const QString function = QStringLiteral("stockReviewEntry");
    const QVariantMap reply = co_await appeler(function, std::move(args));
    co_return stockMoveResultOf(reply, false);
}

// Nothing is removed locally: the entry leaves the author's list when watchMyEntries receives its
// document with a "dismissedAt" value.
QCoro::Task<QVariantMap> StockRepository::dismissMyEntry(QString pendingId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("pendingId"), pendingId);
    const QString function = QStringLiteral("dismissStockEntryRequest");
    co_return co_await appeler(function, std::move(args));
}

QCoro::Task<QVariantMap> StockRepository::deleteMove(QString moveId, QString motif) const
{
    exigerGestionPartout();
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("moveId"), moveId);
    args.insert(QStringLiteral("motif"), motif);
    args.insert(QStringLiteral("mu"), newMu());
    const QString function = QStringLiteral("stockDeleteMove");
    co_return co_await appeler(function, std::move(args));
}

QCoro::Task<models::StockAuditResult> StockRepository::controler(QString cityId) const
{
    exigerAdministrateur();
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    // Without a branch the argument is left out altogether rather than sent as an empty string.
    if (!cityId.isEmpty())
        args.insert(QStringLiteral("cityId"), cityId);
    const QString function = QStringLiteral("stockAudit");
    const QVariantMap reply = co_await appeler(function, std::move(args));
    co_return models::StockAuditResult::fromMap(reply);
}

} // namespace zerya::data
