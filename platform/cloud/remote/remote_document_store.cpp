#include "platform/cloud/remote/remote_document_store.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/log.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/query_engine.h"
#include "platform/cloud/remote/device_cache.h"
#include "platform/cloud/remote/firestore_rpc.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <map>

namespace zerya::cloud::remote {

using local::applyWrite;
using local::diffResults;
using local::finishQuery;
using local::StoredDoc;

namespace {

// Retries of the stream and of the writes: 1 s, doubled, at most a minute.
constexpr qint64 kFirstBackoffMs = 1000;
constexpr qint64 kMaxBackoffMs = 60 * 1000;

FirestoreException unavailable()
{
    return FirestoreException(QStringLiteral("unavailable"),
                              QStringLiteral("Le service est injoignable : l'appareil semble hors ligne."));
}

FirestoreException notInCache(const QString& path)
{
    return FirestoreException(QStringLiteral("unavailable"),
                              QStringLiteral("Document absent du cache de l'appareil : %1").arg(path));
}

FirestoreException invalidPath(const QString& path)
{
    return FirestoreException(QStringLiteral("invalid-argument"), QStringLiteral("Chemin de document invalide : %1").arg(path));
}

// The server could not be reached, or not in time: the same call may work later.
bool retryLater(const QString& code)
{
    return code == u"unavailable" || code == u"deadline-exceeded" || code == u"unauthenticated" || code == u"cancelled";
}

// A Listen stream closed with these is opened again; anything else is final.
bool reopenAfter(const QString& code)
{
    return retryLater(code) || code == u"internal" || code == u"resource-exhausted" || code == u"aborted";
}

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudException& e) {
        return QStringLiteral("%1 (%2)").arg(e.message(), e.code());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

class Backoff {
public:
    qint64 next()
    {
        const qint64 delay = m_delay;
        m_delay = std::min(m_delay * 2, kMaxBackoffMs);
        return delay;
    }
    void reset() { m_delay = kFirstBackoffMs; }

private:
    qint64 m_delay = kFirstBackoffMs;
};

struct QueuedBatch {
    qint64 id = 0;
    QList<Write> writes;
    std::shared_ptr<Completion> done; // null: made before a restart
    bool sent = false;
    // Sent before without an answer (a lost one, or a run killed before it
    // struck the batch off): the server may already hold it.
    bool maybeApplied = false;
    // On the disk: its id is known and it may be sent. Shown at once
    // meanwhile, as any pending write.
    bool stored = true;
    quint64 order = 0; // finds it again once stored
};

// A batch sent again that the server refuses on one of its preconditions was
// applied the first time: its record is already created or removed.
bool alreadyApplied(const QueuedBatch& batch, const QString& code)
{
    if (!batch.maybeApplied || (code != u"already-exists" && code != u"not-found"))
        return false;
    return std::any_of(batch.writes.cbegin(), batch.writes.cend(),
                       [](const Write& w) { return w.precondition != Precondition::None; });
}

// One live target with its own Listen stream, shared by the listeners of one spec.
struct Target {
    int id = 0;
    QString key;
    std::variant<QString, QuerySpec> what;
    QByteArray resumeToken;
    QSet<QString> docs;       // what the server says matches
    bool membershipKnown = false;
    QDateTime readTime;
    bool current = false;    // the server sent everything it has
    bool consistent = false; // current at a consistency point since the last (re)start
    bool dirty = false;
    int listeners = 0;
    std::shared_ptr<ListenStream> stream;
    int streamId = 0;      // the stream whose answers count
    bool healthy = false;  // the stream answered since it was opened
    bool rebuilding = false; // the server sends the whole set again: gathered in incoming until CURRENT
    QSet<QString> incoming;
    bool loading = false; // its kept result and token are being read from the cache
    Backoff backoff;
    Subscription reopen;
};

struct Listener {
    bool isDoc = false;
    QString path;
    QuerySpec spec;
    QString key;
    bool includeMeta = false;
    bool listening = false;
    bool raised = false;
    StreamController<DocumentSnapshot> docCtrl;
    StreamController<QuerySnapshot> queryCtrl;
    DocumentSnapshot lastDoc;
    QList<DocumentSnapshot> lastDocs;
    SnapshotMetadata lastMeta;
    // One read of the cache at a time: a refresh asked meanwhile reads again
    // once it is answered.
    bool reading = false;
    bool readAgain = false;
};

// What a listener's or a read's answer is worked out from, taken when the
// cache is asked: with the cache's answer (every change handed to it before
// comes first) it makes one consistent state.
struct ReadPlan {
    QString collection; // read whole: the target's members are not known
    QStringList paths;
    QList<QueuedBatch> queue;
};

struct View {
    bool known = false;
    std::optional<QVariantMap> data;
    bool pending = false;
};

CachedDocument cached(const RemoteDocument& doc)
{
    return CachedDocument{doc.path, true, doc.data, doc.updateTime, zerya::now()};
}

} // namespace

struct RemoteDocumentStore::Impl {
    std::weak_ptr<Impl> self;
    std::shared_ptr<FirestoreRpc> rpc;
    std::unique_ptr<DeviceCache> cache;
    bool networkEnabled = true;

    QList<QueuedBatch> queue;
    // The batches an earlier run left in the cache are read back first: no
    // read is answered and no batch sent before they are in front of the
    // queue. Those that could not be read back hold the sending back.
    bool resumed = false;
    bool holdSending = false;
    std::shared_ptr<Completion> resumedEvent = std::make_shared<Completion>();
    quint64 nextOrder = 0;
    bool sending = false;
    // What the server told of documents the batch in flight writes, kept out
    // of the cache until its answer: the server's version may already hold
    // the write, which the device shows on top of the cache while pending.
    QHash<QString, CachedDocument> heldBack;
    // Batches of a refused joint commit still to be sent one by one, so that
    // the refusal falls on its own batch only.
    int sendSingly = 0;
    Backoff writeBackoff;
    Subscription writeRetry;

    std::map<int, std::shared_ptr<Listener>> listeners;
    int nextListener = 0;
    std::map<int, Target> targets; // by target id; declared after rpc: the streams go first
    QHash<QString, int> targetByKey;
    int nextTarget = 1;
    int nextStream = 0;
    QObject context; // deferred work dies with the store

    ~Impl()
    {
        for (auto& [id, t] : targets) {
            if (t.stream)
                t.stream->close();
        }
        // Kept in the cache: sent by the next store over it.
        for (const QueuedBatch& batch : std::as_const(queue)) {
            if (batch.done)
                batch.done->finish(std::make_exception_ptr(FirestoreException(
                    QStringLiteral("cancelled"), QStringLiteral("Base de documents fermée avant l'envoi de l'écriture."))));
        }
    }

    // Documents -----------------------------------------------------------------

    // With what the cache held of the document and the writes pending then.
    static View view(const QString& path, const std::optional<CachedDocument>& doc, const QList<QueuedBatch>& queue)
    {
        View v;
        if (doc) {
            v.known = true;
            if (doc->exists)
                v.data = doc->data;
        }
        for (const QueuedBatch& batch : queue) {
            for (const Write& w : batch.writes) {
                if (w.path != path)
                    continue;
                v.pending = true;
                if (!v.known && w.kind == WriteKind::Update)
                    continue;
                try {
                    v.data = applyWrite(v.data, w, std::nullopt);
                    v.known = true;
                } catch (const CloudException&) {
                    // An update of a missing document: the server will refuse it.
                }
            }
        }
        return v;
    }

    static DocumentSnapshot snapshotOf(const QString& path, const std::optional<QVariantMap>& data, SnapshotMetadata meta)
    {
        return DocumentSnapshot{lastSegment(path), path, data.has_value(), data.value_or(QVariantMap()), meta};
    }

    ReadPlan planDocument(const QString& path) const { return ReadPlan{QString(), QStringList{path}, queue}; }

    // A query over what this device knows: the target's documents when the
    // server told them (else every cached document of the collection), with
    // the pending writes on top.
    ReadPlan planQuery(const QuerySpec& spec, const Target* target) const
    {
        ReadPlan plan{QString(), {}, queue};
        QSet<QString> paths;
        if (target && target->membershipKnown)
            paths = target->docs;
        else
            plan.collection = spec.collectionPath;
        for (const QueuedBatch& batch : queue) {
            for (const Write& w : batch.writes) {
                if (parentPath(w.path) == spec.collectionPath)
                    paths.insert(w.path);
            }
        }
        plan.paths = QStringList(paths.cbegin(), paths.cend());
        return plan;
    }

    // Asks the cache for what a plan reads: one call to its thread, answered
    // later on this one.
    void read(const ReadPlan& plan, AnswerCallback<QList<CachedDocument>> done)
    {
        cache->lookUpLater(plan.collection, plan.paths, std::move(done));
    }

    // The same, for a coroutine.
    static QCoro::Task<QList<CachedDocument>> readNow(std::shared_ptr<Impl> impl, ReadPlan plan)
    {
        auto done = std::make_shared<Completion>();
        auto answer = std::make_shared<CacheAnswer<QList<CachedDocument>>>();
        impl->read(plan, [done, answer](CacheAnswer<QList<CachedDocument>> a) {
            *answer = std::move(a);
            done->finish(answer->error);
        });
        co_await Completion::wait(done);
        co_return std::move(answer->value);
    }

    static View documentView(const ReadPlan& plan, const QList<CachedDocument>& docs)
    {
        const QString& path = plan.paths.first();
        std::optional<CachedDocument> doc;
        for (const CachedDocument& d : docs) {
            if (d.path == path)
                doc = d;
        }
        return view(path, doc, plan.queue);
    }

    static QList<DocumentSnapshot> queryResult(const QuerySpec& spec, const ReadPlan& plan, const QList<CachedDocument>& docs,
                                               bool fromCache, bool* anyPending)
    {
        // The collection's documents (when it was read whole) and the planned ones.
        QSet<QString> paths(plan.paths.cbegin(), plan.paths.cend());
        QHash<QString, CachedDocument> known;
        for (const CachedDocument& doc : docs) {
            if (!plan.collection.isEmpty() && doc.exists && parentPath(doc.path) == plan.collection)
                paths.insert(doc.path);
            known.insert(doc.path, doc);
        }
        QList<StoredDoc> candidates;
        QSet<QString> pendingPaths;
        for (const QString& path : std::as_const(paths)) {
            const auto doc = known.constFind(path);
            const View v = view(path, doc == known.cend() ? std::nullopt : std::make_optional(*doc), plan.queue);
            if (!v.data)
                continue;
            if (v.pending)
                pendingPaths.insert(path);
            candidates.append(StoredDoc{path, lastSegment(path), *v.data});
        }
        QList<DocumentSnapshot> out;
        bool touched = false;
        for (const StoredDoc& doc : finishQuery(std::move(candidates), spec)) {
            const bool p = pendingPaths.contains(doc.path);
            touched = touched || p;
            out.append(snapshotOf(doc.path, doc.data, SnapshotMetadata{fromCache, p}));
        }
        if (anyPending)
            *anyPending = touched;
        return out;
    }

    // The batches in flight are the sent ones at the front of the queue.
    bool inFlight(const QString& path) const
    {
        for (const QueuedBatch& batch : queue) {
            if (!batch.sent)
                return false;
            if (std::any_of(batch.writes.cbegin(), batch.writes.cend(), [&](const Write& w) { return w.path == path; }))
                return true;
        }
        return false;
    }

    // The server's versions go to the cache, but for the documents the batch
    // in flight writes.
    void keepFromServer(const QList<CachedDocument>& docs)
    {
        QList<CachedDocument> now;
        for (const CachedDocument& doc : docs) {
            if (inFlight(doc.path))
                heldBack.insert(doc.path, doc);
            else
                now.append(doc);
        }
        if (!now.isEmpty())
            cache->putDocuments(now);
    }

    void rememberDocuments(const QList<CachedDocument>& docs)
    {
        if (docs.isEmpty())
            return;
        keepFromServer(docs);
        cache->collectGarbage();
    }

    // The batch in flight was answered: what the server told meanwhile goes to
    // the cache when it is at least as recent as the batch (or the batch was
    // refused); older versions are superseded by the batch itself.
    void releaseHeldBack(bool committed, const QDateTime& at)
    {
        QList<CachedDocument> docs;
        for (const CachedDocument& doc : std::as_const(heldBack)) {
            if (!committed || (doc.updateTime.isValid() && doc.updateTime >= at))
                docs.append(doc);
        }
        heldBack.clear();
        if (!docs.isEmpty())
            cache->putDocuments(docs);
    }

    // An acknowledged batch: the server now holds what it wrote. A merge or
    // an update of a document this device never saw cannot be worked out;
    // the stream or the next read brings it.
    void rememberCommitted(const QList<Write>& writes, const QDateTime& at)
    {
        // Worked out on the cache's thread, from what it holds then.
        cache->rewrite(pathsOf(writes), [writes, at, readAt = zerya::now()](const QList<CachedDocument>& before) {
            return committedDocuments(writes, at, readAt, before);
        });
    }

    static QList<CachedDocument> committedDocuments(const QList<Write>& writes, const QDateTime& at, const QDateTime& readAt,
                                                    const QList<CachedDocument>& before)
    {
        QHash<QString, std::optional<QVariantMap>> results;
        QHash<QString, CachedDocument> cachedBefore;
        for (const CachedDocument& doc : before)
            cachedBefore.insert(doc.path, doc);
        QStringList order;
        for (const Write& w : writes) {
            std::optional<QVariantMap> base;
            bool known = results.contains(w.path);
            if (known) {
                base = results.value(w.path);
            } else if (const auto doc = cachedBefore.constFind(w.path); doc != cachedBefore.cend()) {
                known = true;
                if (doc->exists)
                    base = doc->data;
            }
            if (!known && (w.kind == WriteKind::Merge || w.kind == WriteKind::Update))
                continue;
            try {
                results.insert(w.path, applyWrite(base, w, at));
                if (!order.contains(w.path))
                    order.append(w.path);
            } catch (const CloudException&) {
            }
        }
        QList<CachedDocument> docs;
        for (const QString& path : std::as_const(order)) {
            const auto data = results.value(path);
            docs.append(CachedDocument{path, data.has_value(), data.value_or(QVariantMap()), at, readAt});
        }
        return docs;
    }

    // Writes --------------------------------------------------------------------

    // Older than any batch made since: they go in front, in their order.
    void resume(const CacheAnswer<QList<PendingBatch>>& answer)
    {
        resumed = true;
        if (answer.error) {
            // Still in the cache, for the next start; the writes made meanwhile
            // wait behind them there, in their order, rather than go first.
            holdSending = true;
            zlog(LogTag::sync, QStringLiteral("écritures en attente illisibles au démarrage, gardées pour le prochain : %1")
                                   .arg(describe(answer.error)));
        } else {
            QList<QueuedBatch> earlier;
            for (const PendingBatch& batch : answer.value)
                earlier.append(QueuedBatch{batch.id, batch.writes, nullptr, false, true});
            if (!earlier.isEmpty())
                zlog(LogTag::sync, QStringLiteral("%1 écriture(s) en attente reprise(s) au démarrage").arg(earlier.size()));
            queue = earlier + queue;
        }
        resumedEvent->finish();
        refreshAll();
        pump();
    }

    // Shown at once; sent once the cache has it on the disk. Batches reach
    // the disk in the order they were made, so the queue keeps that order.
    void enqueue(QList<Write> writes, std::shared_ptr<Completion> done)
    {
        const quint64 order = ++nextOrder;
        const QStringList paths = pathsOf(writes);
        QueuedBatch batch{0, writes, done};
        batch.stored = false;
        batch.order = order;
        queue.append(std::move(batch));
        cache->enqueueLater(writes, [weak = self, order, paths](CacheAnswer<qint64> answer) {
            if (auto d = weak.lock())
                d->stored(order, paths, answer);
        });
        refreshPaths(paths);
    }

    void stored(quint64 order, const QStringList& paths, const CacheAnswer<qint64>& answer)
    {
        const auto it = std::find_if(queue.begin(), queue.end(), [order](const QueuedBatch& b) { return b.order == order; });
        if (it == queue.end())
            return;
        if (answer.error) {
            // Not kept: it will not be sent either.
            const std::shared_ptr<Completion> done = it->done;
            queue.erase(it);
            zlog(LogTag::sync, QStringLiteral("écriture non gardée sur l'appareil : %1").arg(describe(answer.error)));
            if (done)
                done->finish(answer.error);
            refreshPaths(paths);
            return;
        }
        it->id = answer.value;
        it->stored = true;
        pump();
    }

    bool canSend() const
    {
        return resumed && !holdSending && networkEnabled && !sending && !queue.isEmpty() && queue.first().stored
               && !writeRetry.isActive();
    }

    // Sends the oldest batches in one commit, in order; the next ones go
    // once it is answered. A commit applies all its writes or none, so
    // joining batches keeps each one whole; they are joined only while they
    // touch different documents and stay within one commit's limit.
    void pump()
    {
        if (!canSend())
            return;
        sending = true;
        QList<qint64> ids;
        QList<Write> writes;
        QSet<QString> paths;
        for (QueuedBatch& batch : queue) {
            if (!batch.stored)
                break;
            if (!ids.isEmpty()) {
                if (sendSingly > 0 || writes.size() + batch.writes.size() > kMaxBatchWrites)
                    break;
                const bool overlaps = std::any_of(batch.writes.begin(), batch.writes.end(),
                                                  [&paths](const Write& w) { return paths.contains(w.path); });
                if (overlaps)
                    break;
            }
            ids.append(batch.id);
            batch.sent = true;
            writes.append(batch.writes);
            for (const Write& w : batch.writes)
                paths.insert(w.path);
        }
        sendFront(self, rpc, std::move(ids), std::move(writes));
    }

    static QCoro::Task<void> sendFront(std::weak_ptr<Impl> weak, std::shared_ptr<FirestoreRpc> rpc, QList<qint64> ids,
                                       QList<Write> writes)
    {
        std::exception_ptr error;
        QDateTime at;
        try {
            at = co_await rpc->commit(writes);
        } catch (...) {
            error = std::current_exception();
        }
        if (auto d = weak.lock())
            d->answered(ids, at, error);
    }

    void answered(const QList<qint64>& ids, const QDateTime& at, std::exception_ptr error)
    {
        sending = false;
        // Only answers remove batches, oldest first: the ones sent are still in front.
        if (queue.size() < ids.size()
            || !std::equal(ids.begin(), ids.end(), queue.begin(), [](qint64 id, const QueuedBatch& b) { return b.id == id; }))
            return pump();
        QString code;
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const FirestoreException& e) {
                code = e.code();
            } catch (...) {
            }
        }
        if (error && retryLater(code)) {
            for (qsizetype i = 0; i < ids.size(); ++i)
                queue[i].maybeApplied = true;
            // Stays first in the queue; sent again later, never out of order.
            writeRetry = Clock::current().singleShot(writeBackoff.next(), [weak = self] {
                if (auto d = weak.lock())
                    d->pump();
            });
            return;
        }
        writeBackoff.reset();
        if (error && ids.size() > 1) {
            releaseHeldBack(false, at);
            for (qsizetype i = 0; i < ids.size(); ++i)
                queue[i].sent = false;
            sendSingly = int(ids.size());
            return pump();
        }
        if (sendSingly > 0)
            --sendSingly;
        const QList<QueuedBatch> batches = queue.mid(0, ids.size());
        queue.remove(0, ids.size());
        // Done, not failed; what it wrote comes from the server, not from here.
        const bool applied = error && alreadyApplied(batches.first(), code);
        if (applied) {
            zlog(LogTag::sync, QStringLiteral("écriture renvoyée déjà appliquée par le serveur : comptée une seule fois"));
            error = nullptr;
        }
        QList<Write> written;
        for (const QueuedBatch& batch : batches) {
            cache->removeBatch(batch.id);
            written.append(batch.writes);
            if (error)
                zlog(LogTag::sync, QStringLiteral("écriture refusée par le serveur : %1").arg(describe(error)));
            else if (!batch.done && !applied)
                zlog(LogTag::sync, QStringLiteral("écriture d'une session précédente acceptée par le serveur"));
        }
        if (!error && !applied)
            rememberCommitted(written, at);
        releaseHeldBack(!error && !applied, at);
        for (const QueuedBatch& batch : batches) {
            if (batch.done)
                batch.done->finish(error);
        }
        refreshPaths(pathsOf(written));
        if (applied)
            fetchFromServer(self, rpc, pathsOf(written));
        pump();
    }

    // The server's versions of what a batch wrote, when this device cannot
    // work them out; the stream or the next read brings them otherwise.
    static QCoro::Task<void> fetchFromServer(std::weak_ptr<Impl> weak, std::shared_ptr<FirestoreRpc> rpc,
                                             QStringList paths)
    {
        paths.removeDuplicates();
        BatchGetResult result;
        try {
            result = co_await rpc->batchGet(paths);
        } catch (...) {
            co_return;
        }
        const auto d = weak.lock();
        if (!d)
            co_return;
        QList<CachedDocument> docs;
        for (const RemoteDocument& doc : std::as_const(result.found))
            docs.append(cached(doc));
        for (const QString& path : std::as_const(result.missing))
            docs.append(CachedDocument{path, false, {}, {}, result.readTime});
        d->rememberDocuments(docs);
        d->refreshPaths(paths);
    }

    static QStringList pathsOf(const QList<Write>& writes)
    {
        QStringList paths;
        for (const Write& w : writes)
            paths.append(w.path);
        return paths;
    }

    // Listeners -----------------------------------------------------------------

    // Listeners show the cache at once rather than wait for the server.
    bool offline() const { return !networkEnabled || streamDown; }

    Target* targetOf(const Listener& l)
    {
        const auto it = targetByKey.constFind(l.key);
        if (it == targetByKey.constEnd())
            return nullptr;
        const auto t = targets.find(*it);
        return t == targets.end() ? nullptr : &t->second;
    }

    bool registered(const std::shared_ptr<Listener>& l) const
    {
        return std::any_of(listeners.cbegin(), listeners.cend(), [&](const auto& entry) { return entry.second == l; });
    }

    // Shows the listener what the device knows now. The cache answers on its
    // own thread, later: the state of the moment is taken with the question.
    void refresh(const std::shared_ptr<Listener>& l)
    {
        if (!l->listening || !resumed)
            return; // every listener is shown once the earlier batches are read back
        if (l->reading) {
            l->readAgain = true;
            return;
        }
        const Target* t = targetOf(*l);
        if (t && t->loading)
            return; // shown once its kept result is read
        const bool synced = networkEnabled && t && t->healthy && t->consistent;
        const bool cachedResult = t && t->membershipKnown;
        const bool offlineNow = offline();
        if (!l->isDoc && !synced && !l->raised && !cachedResult && !offlineNow)
            return; // wait for the server's answer
        const ReadPlan plan = l->isDoc ? planDocument(l->path) : planQuery(l->spec, t);
        l->reading = true;
        read(plan, [weak = self, l, plan, synced, offlineNow](CacheAnswer<QList<CachedDocument>> answer) {
            auto d = weak.lock();
            if (!d)
                return;
            l->reading = false;
            if (d->registered(l))
                d->show(l, plan, answer, synced, offlineNow);
            if (std::exchange(l->readAgain, false) && d->registered(l))
                d->refresh(l);
        });
    }

    void show(const std::shared_ptr<Listener>& l, const ReadPlan& plan, const CacheAnswer<QList<CachedDocument>>& answer,
              bool synced, bool offlineNow)
    {
        if (answer.error) {
            // The cache failed: nothing sound to show.
            endListener(l, answer.error);
            return;
        }
        try {
            if (l->isDoc) {
                const View v = documentView(plan, answer.value);
                if (!synced && !l->raised && !v.known && !offlineNow)
                    return; // wait for the server's answer
                deliverDoc(l, snapshotOf(l->path, v.data, SnapshotMetadata{!synced, v.pending}));
            } else {
                bool anyPending = false;
                QList<DocumentSnapshot> docs = queryResult(l->spec, plan, answer.value, !synced, &anyPending);
                deliverQuery(l, std::move(docs), SnapshotMetadata{!synced, anyPending});
            }
        } catch (...) {
            endListener(l, std::current_exception());
        }
    }

    static void deliverDoc(const std::shared_ptr<Listener>& l, const DocumentSnapshot& next)
    {
        const bool dataChanged = !l->raised || next.exists != l->lastDoc.exists || next.data != l->lastDoc.data;
        const bool metaChanged = next.metadata != l->lastDoc.metadata;
        if (dataChanged || (metaChanged && l->includeMeta)) {
            l->docCtrl.add(next);
            l->raised = true;
        }
        l->lastDoc = next;
    }

    static void deliverQuery(const std::shared_ptr<Listener>& l, QList<DocumentSnapshot> docs, SnapshotMetadata meta)
    {
        QList<DocumentChange> changes = diffResults(l->raised ? l->lastDocs : QList<DocumentSnapshot>(), docs);
        if (!l->includeMeta) {
            // A document whose metadata alone changed is no change to this listener.
            QHash<QString, QVariantMap> before;
            for (const DocumentSnapshot& doc : std::as_const(l->lastDocs))
                before.insert(doc.path, doc.data);
            changes.removeIf([&](const DocumentChange& c) {
                return c.type == DocumentChangeType::Modified && before.value(c.doc.path) == c.doc.data;
            });
        }
        const bool metaChanged = meta != l->lastMeta;
        if (!l->raised || !changes.isEmpty() || (metaChanged && l->includeMeta)) {
            l->queryCtrl.add(QuerySnapshot{docs, changes, meta});
            l->raised = true;
        }
        l->lastDocs = std::move(docs);
        l->lastMeta = meta;
    }

    // A listener ends after an error, as the local store's do.
    void endListener(const std::shared_ptr<Listener>& l, std::exception_ptr error)
    {
        if (l->isDoc) {
            l->docCtrl.addError(error);
            l->docCtrl.close();
        } else {
            l->queryCtrl.addError(error);
            l->queryCtrl.close();
        }
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (it->second == l) {
                listeners.erase(it);
                release(l);
                break;
            }
        }
    }

    void refreshPaths(const QStringList& paths)
    {
        QSet<QString> parents;
        for (const QString& p : paths)
            parents.insert(parentPath(p));
        const auto all = listeners;
        for (const auto& [id, l] : all) {
            if (l->isDoc ? paths.contains(l->path) : parents.contains(l->spec.collectionPath))
                refresh(l);
        }
    }

    void refreshTarget(int targetId)
    {
        const auto all = listeners;
        for (const auto& [id, l] : all) {
            const auto it = targetByKey.constFind(l->key);
            if (it != targetByKey.constEnd() && *it == targetId)
                refresh(l);
        }
    }

    void refreshAll()
    {
        const auto all = listeners;
        for (const auto& [id, l] : all)
            refresh(l);
    }

    // The Listen streams: one per target ----------------------------------------
    // A stream per target keeps each target's failures and resets its own, and
    // some servers read a single target per stream.

    bool streamDown = false; // a stream closed by an error, none answering since

    static ListenTarget listenTarget(const Target& t) { return ListenTarget{t.what, t.resumeToken}; }

    // The target's stream if these answers still come from it.
    Target* streamTarget(int targetId, int streamId)
    {
        const auto it = targets.find(targetId);
        if (it == targets.end() || it->second.streamId != streamId)
            return nullptr;
        return &it->second;
    }

    // Without a token the server sends the whole set again; the one shown so
    // far stays until it is complete.
    static void startRebuild(Target& t)
    {
        t.rebuilding = true;
        t.incoming.clear();
    }

    void openStream(int targetId)
    {
        const auto it = targets.find(targetId);
        if (it == targets.end())
            return;
        Target& t = it->second;
        if (t.stream || !networkEnabled || t.reopen.isActive() || t.loading)
            return;
        const int streamId = ++nextStream;
        ListenCallbacks callbacks;
        callbacks.onResponse = [weak = self, targetId, streamId](const ListenResponse& r) {
            auto d = weak.lock();
            if (!d || !d->streamTarget(targetId, streamId))
                return;
            try {
                d->onResponse(targetId, r);
            } catch (...) {
                // The cache failed to keep it; the stream goes on.
                zlog(LogTag::sync, QStringLiteral("réponse du flux non conservée : %1").arg(describe(std::current_exception())));
            }
        };
        callbacks.onClosed = [weak = self, targetId, streamId](const FirestoreException& e) {
            auto d = weak.lock();
            if (d && d->streamTarget(targetId, streamId))
                d->onClosed(targetId, e);
        };
        t.streamId = streamId;
        t.healthy = false;
        if (t.resumeToken.isEmpty())
            startRebuild(t);
        else
            t.rebuilding = false;
        t.stream = rpc->listen(std::move(callbacks));
        t.stream->addTarget(targetId, listenTarget(t));
    }

    void closeStream(Target& t)
    {
        if (t.stream)
            t.stream->close();
        dropStream(t);
    }

    // The stream may be the caller: it is destroyed from the event loop.
    void dropStream(Target& t)
    {
        if (t.stream) {
            std::shared_ptr<ListenStream> gone = std::move(t.stream);
            QTimer::singleShot(0, &context, [gone] {});
        }
        t.streamId = 0;
        t.healthy = false;
        t.current = false;
        t.consistent = false;
        t.rebuilding = false;
    }

    void onClosed(int targetId, const FirestoreException& e)
    {
        Target& t = targets.at(targetId);
        dropStream(t);
        if (!reopenAfter(e.code())) {
            targetFailed(targetId, e.code(), e.message());
            return;
        }
        t.reopen = Clock::current().singleShot(t.backoff.next(), [weak = self, targetId] {
            if (auto d = weak.lock())
                d->openStream(targetId);
        });
        if (std::exchange(streamDown, true))
            refreshTarget(targetId);
        else
            refreshAll();
    }

    void onResponse(int targetId, const ListenResponse& r)
    {
        using Kind = ListenResponse::Kind;
        using Change = ListenResponse::TargetChangeType;
        Target& t = targets.at(targetId);
        if (!t.healthy) {
            // The server answers: the network is back.
            t.healthy = true;
            t.backoff.reset();
            streamDown = false;
            if (writeRetry.isActive()) {
                writeRetry.cancel();
                writeBackoff.reset();
            }
            pump();
        }
        switch (r.kind) {
        case Kind::DocumentChange: {
            keepFromServer({cached(r.document)});
            if (r.targetIds.contains(targetId))
                touch(t, r.document.path, true);
            if (r.removedTargetIds.contains(targetId))
                touch(t, r.document.path, false);
            return;
        }
        case Kind::DocumentDelete:
        case Kind::DocumentRemove: {
            if (r.kind == Kind::DocumentDelete)
                keepFromServer({CachedDocument{r.document.path, false, {}, r.readTime, zerya::now()}});
            if (r.removedTargetIds.isEmpty() || r.removedTargetIds.contains(targetId))
                touch(t, r.document.path, false);
            return;
        }
        case Kind::Filter: {
            if (r.filterTargetId == targetId && (t.rebuilding ? t.incoming : t.docs).size() != r.filterCount)
                resetTarget(targetId);
            return;
        }
        case Kind::TargetChange:
            break;
        }
        // No target named: every target of the stream, here only this one.
        const bool mine = r.targetIds.isEmpty() || r.targetIds.contains(targetId);
        switch (r.change) {
        case Change::NoChange:
            if (r.targetIds.isEmpty() && r.readTime.isValid())
                consistencyPoint(t, r.resumeToken, r.readTime);
            else if (mine && !r.resumeToken.isEmpty())
                t.resumeToken = r.resumeToken;
            return;
        case Change::Add:
            return;
        case Change::Current:
            if (!mine)
                return;
            if (t.rebuilding) {
                t.docs = std::exchange(t.incoming, {});
                t.rebuilding = false;
            }
            t.current = true;
            t.dirty = true;
            if (!r.resumeToken.isEmpty())
                t.resumeToken = r.resumeToken;
            return;
        case Change::Reset:
            if (!mine)
                return;
            startRebuild(t);
            t.current = false;
            t.dirty = true;
            return;
        case Change::Remove:
            if (r.causeCode.isEmpty() || !mine)
                return; // our own removal
            targetFailed(targetId, r.causeCode, r.causeMessage);
            return;
        }
    }

    static void touch(Target& t, const QString& path, bool in)
    {
        QSet<QString>& docs = t.rebuilding ? t.incoming : t.docs;
        if (in)
            docs.insert(path);
        else
            docs.remove(path);
        t.dirty = true;
    }

    // The target is whole at this read time: keep it and show it.
    void consistencyPoint(Target& t, const QByteArray& token, const QDateTime& readTime)
    {
        if (!t.current)
            return;
        if (!token.isEmpty())
            t.resumeToken = token;
        t.readTime = readTime;
        const bool raise = !t.consistent || t.dirty;
        if (raise) {
            if (const auto* path = std::get_if<QString>(&t.what); path && !t.docs.contains(*path))
                keepFromServer({CachedDocument{*path, false, {}, {}, readTime}});
            t.consistent = true;
            t.dirty = false;
            t.membershipKnown = true;
        }
        cache->collectGarbage();
        cache->putTarget(t.key, CachedTarget{QStringList(t.docs.cbegin(), t.docs.cend()), t.resumeToken, t.readTime});
        if (raise)
            refreshTarget(t.id);
    }

    // The server's count differs from what this device holds: it missed a
    // removal. Listened to again from scratch.
    void resetTarget(int targetId)
    {
        Target& t = targets.at(targetId);
        closeStream(t);
        t.reopen.cancel();
        t.resumeToken.clear();
        t.dirty = true;
        openStream(targetId);
    }

    void targetFailed(int targetId, const QString& code, const QString& causeMessage)
    {
        const auto it = targets.find(targetId);
        if (it == targets.end())
            return;
        const QString key = it->second.key;
        closeStream(it->second);
        targets.erase(it);
        targetByKey.remove(key);
        const QString message = causeMessage.isEmpty() ? QStringLiteral("Accès refusé par le serveur.") : causeMessage;
        const auto error = std::make_exception_ptr(FirestoreException(code, message));
        const auto all = listeners;
        for (const auto& [id, l] : all) {
            if (l->key == key)
                endListener(l, error);
        }
    }

    // A listener's share of its target: the first one opens its stream.
    void attach(const std::shared_ptr<Listener>& l)
    {
        int id = targetByKey.value(l->key, 0);
        if (!id) {
            Target t;
            t.id = id = nextTarget++;
            t.key = l->key;
            if (l->isDoc)
                t.what = l->path;
            else
                t.what = l->spec;
            // Its stream opens with the token kept in the cache, once read.
            t.loading = true;
            targets.emplace(id, std::move(t));
            targetByKey.insert(l->key, id);
            cache->targetLater(l->key, [weak = self, id](CacheAnswer<std::optional<CachedTarget>> answer) {
                if (auto d = weak.lock())
                    d->targetRead(id, answer);
            });
        }
        ++targets.at(id).listeners;
        refresh(l);
    }

    void targetRead(int targetId, const CacheAnswer<std::optional<CachedTarget>>& answer)
    {
        const auto it = targets.find(targetId);
        if (it == targets.end())
            return; // no one listens any more
        Target& t = it->second;
        t.loading = false;
        if (answer.error) {
            // Listened to from scratch.
            zlog(LogTag::sync, QStringLiteral("résultat gardé d'une écoute illisible : %1").arg(describe(answer.error)));
        } else if (const auto& saved = answer.value) {
            t.resumeToken = saved->resumeToken;
            t.readTime = saved->readTime;
            t.docs = QSet<QString>(saved->paths.cbegin(), saved->paths.cend());
            t.membershipKnown = true;
        }
        openStream(targetId);
        refreshTarget(targetId);
    }

    void release(const std::shared_ptr<Listener>& l)
    {
        const auto key = targetByKey.constFind(l->key);
        if (key == targetByKey.constEnd())
            return;
        const auto it = targets.find(*key);
        if (it == targets.end() || --it->second.listeners > 0)
            return;
        closeStream(it->second);
        targetByKey.remove(l->key);
        targets.erase(it);
    }

    // Subscriptions may outlive the store: the hooks hold it weakly.
    template<class T>
    static Stream<T> watch(const std::shared_ptr<Impl>& impl, std::shared_ptr<Listener> l, StreamController<T>& ctrl)
    {
        const int id = impl->nextListener++;
        impl->listeners.emplace(id, l);
        std::weak_ptr<Impl> weakImpl = impl;
        std::weak_ptr<Listener> weak = l;
        ctrl.setOnListen([weakImpl, weak] {
            auto d = weakImpl.lock();
            auto self = weak.lock();
            if (!d || !self)
                return;
            self->listening = true;
            try {
                if (self->isDoc) {
                    if (!isDocumentPath(self->path))
                        throw invalidPath(self->path);
                } else {
                    local::validateQuery(self->spec);
                }
            } catch (...) {
                d->endListener(self, std::current_exception());
                return;
            }
            d->attach(self);
        });
        ctrl.setOnCancel([weakImpl, id] {
            auto d = weakImpl.lock();
            if (!d)
                return;
            const auto it = d->listeners.find(id);
            if (it == d->listeners.end())
                return;
            const auto l = it->second;
            d->listeners.erase(it);
            if (l->listening)
                d->release(l);
        });
        // Dropped if nobody listens in the turn that made it.
        QTimer::singleShot(0, &impl->context, [weakImpl, weak, id] {
            auto d = weakImpl.lock();
            auto l = weak.lock();
            if (d && l && !l->listening)
                d->listeners.erase(id);
        });
        return ctrl.stream();
    }

    void networkChanged()
    {
        if (networkEnabled) {
            streamDown = false;
            writeRetry.cancel();
            writeBackoff.reset();
            for (auto& [id, t] : targets) {
                t.reopen.cancel();
                t.backoff.reset();
                openStream(id);
            }
            pump();
        } else {
            for (auto& [id, t] : targets) {
                closeStream(t);
                t.reopen.cancel();
            }
            writeRetry.cancel();
            refreshAll();
        }
    }
};

// Transactions ------------------------------------------------------------------

namespace {

class RemoteTransaction final : public TransactionAttempt {
public:
    RemoteTransaction(std::weak_ptr<RemoteDocumentStore::Impl> store, std::shared_ptr<FirestoreRpc> rpc, QByteArray id)
        : m_store(std::move(store)), m_rpc(std::move(rpc)), m_id(std::move(id))
    {
    }

    QCoro::Task<DocumentSnapshot> read(QString path) override;
    QCoro::Task<void> commit(QList<Write> writes) override;
    QCoro::Task<void> rollback() override;

private:
    std::weak_ptr<RemoteDocumentStore::Impl> m_store;
    std::shared_ptr<FirestoreRpc> m_rpc;
    QByteArray m_id;
    bool m_finished = false;
};

} // namespace

QCoro::Task<DocumentSnapshot> RemoteTransaction::read(QString path)
{
    if (!isDocumentPath(path))
        throw invalidPath(path);
    const QStringList paths{path};
    const BatchGetResult result = co_await m_rpc->batchGet(paths, m_id);
    std::optional<QVariantMap> data;
    QList<CachedDocument> docs;
    for (const RemoteDocument& doc : result.found) {
        docs.append(cached(doc));
        if (doc.path == path)
            data = doc.data;
    }
    if (!data)
        docs.append(CachedDocument{path, false, {}, {}, result.readTime});
    if (auto d = m_store.lock())
        d->rememberDocuments(docs);
    co_return RemoteDocumentStore::Impl::snapshotOf(path, data, {});
}

QCoro::Task<void> RemoteTransaction::commit(QList<Write> writes)
{
    local::validateWrites(writes);
    m_finished = true;
    const QDateTime at = co_await m_rpc->commit(writes, m_id);
    if (auto d = m_store.lock()) {
        d->rememberCommitted(writes, at);
        d->refreshPaths(RemoteDocumentStore::Impl::pathsOf(writes));
    }
}

QCoro::Task<void> RemoteTransaction::rollback()
{
    if (std::exchange(m_finished, true))
        co_return;
    try {
        co_await m_rpc->rollback(m_id);
    } catch (...) {
        // The server drops an abandoned transaction on its own.
    }
}

// Store -------------------------------------------------------------------------

std::shared_ptr<RemoteDocumentStore> RemoteDocumentStore::create(std::shared_ptr<FirestoreRpc> rpc,
                                                                 std::unique_ptr<DeviceCache> cache)
{
    std::shared_ptr<RemoteDocumentStore> store(new RemoteDocumentStore);
    store->d = std::make_shared<Impl>();
    Impl* d = store->d.get();
    d->self = store->d;
    d->rpc = std::move(rpc);
    d->cache = std::move(cache);
    d->cache->pendingBatchesLater([weak = d->self](CacheAnswer<QList<PendingBatch>> answer) {
        if (auto d = weak.lock())
            d->resume(answer);
    });
    return store;
}

RemoteDocumentStore::~RemoteDocumentStore() = default;

bool RemoteDocumentStore::networkEnabled() const
{
    return d->networkEnabled;
}

int RemoteDocumentStore::pendingBatchCount() const
{
    return int(d->queue.size());
}

int RemoteDocumentStore::unstoredBatchCount() const
{
    return int(std::count_if(d->queue.cbegin(), d->queue.cend(), [](const QueuedBatch& b) { return !b.stored; }));
}

QCoro::Task<DocumentSnapshot> RemoteDocumentStore::getDocument(QString path, Source source)
{
    if (!isDocumentPath(path))
        throw invalidPath(path);
    const auto impl = d; // this may be gone after a wait
    const bool fromCache = source == Source::Cache || (source == Source::Default && !impl->networkEnabled);
    if (!fromCache) {
        if (!impl->networkEnabled)
            throw unavailable();
        try {
            const QStringList paths{path};
            const BatchGetResult result = co_await impl->rpc->batchGet(paths);
            std::optional<QVariantMap> data;
            QList<CachedDocument> docs;
            for (const RemoteDocument& doc : result.found) {
                docs.append(cached(doc));
                if (doc.path == path)
                    data = doc.data;
            }
            if (!data)
                docs.append(CachedDocument{path, false, {}, {}, result.readTime});
            impl->rememberDocuments(docs);
            co_return Impl::snapshotOf(path, data, {});
        } catch (const FirestoreException& e) {
            if (source != Source::Default || (e.code() != u"unavailable" && e.code() != u"deadline-exceeded"))
                throw;
        }
    }
    if (!impl->resumed)
        co_await Completion::wait(impl->resumedEvent);
    const ReadPlan plan = impl->planDocument(path);
    const QList<CachedDocument> docs = co_await Impl::readNow(impl, plan);
    const View v = Impl::documentView(plan, docs);
    if (!v.known)
        throw notInCache(path);
    co_return Impl::snapshotOf(path, v.data, SnapshotMetadata{true, v.pending});
}

QCoro::Task<QuerySnapshot> RemoteDocumentStore::runQuery(QuerySpec query, Source source)
{
    local::validateQuery(query);
    const auto impl = d; // this may be gone after a wait
    if (source == Source::Server || (source == Source::Default && impl->networkEnabled)) {
        if (!impl->networkEnabled)
            throw unavailable();
        try {
            const QList<RemoteDocument> found = co_await impl->rpc->runQuery(query);
            QList<CachedDocument> docs;
            QList<DocumentSnapshot> snaps;
            for (const RemoteDocument& doc : found) {
                docs.append(cached(doc));
                snaps.append(Impl::snapshotOf(doc.path, doc.data, {}));
            }
            impl->rememberDocuments(docs);
            QuerySnapshot snapshot{snaps, diffResults({}, snaps), {}};
            co_return snapshot;
        } catch (const FirestoreException& e) {
            if (source != Source::Default || (e.code() != u"unavailable" && e.code() != u"deadline-exceeded"))
                throw;
        }
    }
    if (!impl->resumed)
        co_await Completion::wait(impl->resumedEvent);
    const ReadPlan plan = impl->planQuery(query, nullptr);
    const QList<CachedDocument> cachedDocs = co_await Impl::readNow(impl, plan);
    bool anyPending = false;
    const QList<DocumentSnapshot> docs = Impl::queryResult(query, plan, cachedDocs, true, &anyPending);
    QuerySnapshot snapshot{docs, diffResults({}, docs), SnapshotMetadata{true, anyPending}};
    co_return snapshot;
}

QCoro::Task<qint64> RemoteDocumentStore::runCount(QuerySpec query)
{
    local::validateQuery(query);
    const auto impl = d;
    if (!impl->networkEnabled)
        throw unavailable();
    co_return co_await impl->rpc->runCount(std::move(query));
}

QCoro::Task<void> RemoteDocumentStore::commit(QList<Write> writes)
{
    local::validateWrites(writes);
    if (writes.isEmpty())
        co_return;
    auto done = std::make_shared<Completion>();
    {
        // Not held while waiting: a store closed meanwhile goes at once.
        const auto impl = d;
        impl->enqueue(std::move(writes), done);
    }
    co_await Completion::wait(done);
}

Stream<DocumentSnapshot> RemoteDocumentStore::watchDocument(QString path, bool includeMetadataChanges)
{
    auto l = std::make_shared<Listener>();
    l->isDoc = true;
    l->path = std::move(path);
    l->key = targetKey(l->path);
    l->includeMeta = includeMetadataChanges;
    return Impl::watch(d, l, l->docCtrl);
}

Stream<QuerySnapshot> RemoteDocumentStore::watchQuery(QuerySpec query, bool includeMetadataChanges)
{
    auto l = std::make_shared<Listener>();
    l->spec = std::move(query);
    l->key = targetKey(l->spec);
    l->includeMeta = includeMetadataChanges;
    return Impl::watch(d, l, l->queryCtrl);
}

QCoro::Task<void> RemoteDocumentStore::disableNetwork()
{
    d->networkEnabled = false;
    d->networkChanged();
    co_return;
}

QCoro::Task<void> RemoteDocumentStore::enableNetwork()
{
    d->networkEnabled = true;
    d->networkChanged();
    co_return;
}

QCoro::Task<std::unique_ptr<TransactionAttempt>> RemoteDocumentStore::beginTransaction()
{
    const auto impl = d;
    if (!impl->networkEnabled)
        throw unavailable();
    auto rpc = impl->rpc;
    const QByteArray id = co_await rpc->beginTransaction();
    co_return std::make_unique<RemoteTransaction>(impl, rpc, id);
}

} // namespace zerya::cloud::remote
