#include "platform/cloud/local/local_document_store.h"

#include "base/completion.h"
#include "base/log.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/access_rules.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/query_engine.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <coroutine>
#include <map>
#include <mutex>
#include <tuple>

namespace zerya::cloud::local {

namespace {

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

FirestoreException refused(const QString& code, const QString& path)
{
    if (code == u"resource-exhausted")
        return FirestoreException(code, QStringLiteral("Quota dépassé (%1).").arg(path));
    return FirestoreException(code, QStringLiteral("Accès refusé par le serveur (%1).").arg(path));
}

// On the backend's worker: what the server's rules refuse to this account.
void requireAccess(LocalBackend& b, const QString& uid, AccessRequest request)
{
    const std::shared_ptr<const AccessRules> rules = b.accessRules();
    if (rules && !rules->allows(b, uid, request))
        throw FirestoreException(QStringLiteral("permission-denied"),
                                 QStringLiteral("Accès refusé par le serveur (%1).").arg(request.path));
}

std::optional<QVariantMap> getAs(LocalBackend& b, const QString& uid, const QString& path)
{
    requireAccess(b, uid, AccessRequest{AccessRequest::Kind::Get, path, {}, {}, nullptr, {}});
    return b.documents().get(path);
}

QList<StoredDoc> queryAs(LocalBackend& b, const QString& uid, const QuerySpec& spec)
{
    requireAccess(b, uid, AccessRequest{AccessRequest::Kind::List, spec.collectionPath, {}, {}, &spec, {}});
    return b.documents().query(spec);
}

QStringList commitAs(LocalBackend& b, const QString& uid, const QList<Write>& writes)
{
    if (!b.accessRules())
        return b.documents().commit(writes);
    return b.documents().commit(writes, [&b, &uid](const QString& path, const std::optional<QVariantMap>& before,
                                                   const std::optional<QVariantMap>& after, const QDateTime& time) {
        requireAccess(b, uid, AccessRequest{AccessRequest::Kind::Write, path, before, after, nullptr, time});
    });
}

// On the backend's worker: a server read made into the snapshots a caller
// receives, with its changes from `before`, so the listener's thread only
// moves lists.
struct ServerResult {
    QList<DocumentSnapshot> docs;
    QList<DocumentChange> changes;
};

ServerResult serverResult(QList<StoredDoc> found, const QList<DocumentSnapshot>& before)
{
    ServerResult r;
    r.docs.reserve(found.size());
    for (StoredDoc& doc : found)
        r.docs.append(DocumentSnapshot{std::move(doc.id), std::move(doc.path), true, std::move(doc.data), {}});
    r.changes = diffResults(before, r.docs);
    return r;
}

struct CachedDoc {
    bool exists = false;
    QVariantMap data;
    quint64 rank = 0; // of the read that brought it
};

// What this device has seen of the server's documents. A listener's whole
// answer goes in on the backend's worker, beside the read, so that its
// thread never walks it; single documents go in from that thread. Reads are
// ranked as they are handed to the worker, which runs them in that order:
// an entry keeps its rank, and an answer that arrives late never hides a
// newer one.
struct LocalClientCache {
    mutable std::mutex mutex;
    QHash<QString, CachedDoc> docs;
    QHash<QString, QSet<QString>> byParent;

    // Under the lock.
    bool putLocked(const QString& path, CachedDoc& entry)
    {
        const auto it = docs.find(path);
        if (it == docs.end()) {
            docs.insert(path, std::move(entry));
            return true;
        }
        if (it->rank > entry.rank)
            return false;
        std::swap(*it, entry); // the old one is freed by the caller, out of the lock
        return false;
    }

    void put(const QString& path, const std::optional<QVariantMap>& data, quint64 rank)
    {
        CachedDoc entry{data.has_value(), data.value_or(QVariantMap()), rank};
        std::lock_guard lock(mutex);
        if (putLocked(path, entry))
            byParent[parentPath(path)].insert(path);
    }

    // In slices, the lock let go between them: a reader on the listener's
    // thread waits for one slice at most.
    void putAll(const QList<DocumentSnapshot>& found, quint64 rank)
    {
        constexpr qsizetype kSlice = 1024;
        std::vector<CachedDoc> dropped;
        for (qsizetype from = 0; from < found.size(); from += kSlice) {
            dropped.clear();
            dropped.reserve(size_t(kSlice));
            std::lock_guard lock(mutex);
            if (from == 0)
                docs.reserve(docs.size() + found.size());
            QSet<QString>* siblings = nullptr;
            QString parent;
            for (qsizetype i = from; i < std::min(found.size(), from + kSlice); ++i) {
                const DocumentSnapshot& doc = found.at(i);
                CachedDoc entry{true, doc.data, rank};
                if (!putLocked(doc.path, entry)) {
                    dropped.push_back(std::move(entry));
                    continue;
                }
                const QStringView docParent =
                    QStringView(doc.path).chopped(std::min(doc.path.size(), doc.id.size() + 1));
                if (!siblings || docParent != parent) {
                    parent = docParent.toString();
                    siblings = &byParent[parent];
                }
                siblings->insert(doc.path);
            }
        }
    }

    std::optional<CachedDoc> find(const QString& path) const
    {
        std::lock_guard lock(mutex);
        const auto it = docs.constFind(path);
        if (it == docs.constEnd())
            return std::nullopt;
        return *it;
    }
};

// Lets large values go on the backend's worker, where their parts were
// made: the last reference to a result of a whole collection costs tens of
// milliseconds to drop, which the listener's thread must not pay.
struct LocalAside {
    std::weak_ptr<LocalBackend> backend;

    static constexpr qsizetype kInline = 4096;

    // Values still held elsewhere cost a count each here: those stay.
    template<class... T>
    void drop(T&&... values) const
    {
        if (!((values.size() >= kInline && values.isDetached()) || ...))
            return;
        const auto b = backend.lock();
        if (!b)
            return;
        auto held = std::make_shared<std::tuple<std::remove_cvref_t<T>...>>(std::move(values)...);
        std::function<void(LocalBackend&)> job = [held](LocalBackend&) { auto dying = std::move(*held); };
        b->post(std::move(job), {});
    }
};

struct PendingBatch {
    QList<Write> writes;
    std::shared_ptr<Completion> done;
    bool sent = false;    // handed to the server, answer not back yet
    bool offline = false; // made while the server could not be reached
};

// Whether a server read of a listener is handed over and not yet started:
// that read will see every commit made until it starts, so a later commit
// asks for no other one. Replaced when the reachability changes, which
// makes the reads in flight stale.
struct ServerRead {
    std::shared_ptr<std::atomic<bool>> queued = std::make_shared<std::atomic<bool>>(false);
    quint64 epoch = 0;

    void invalidate()
    {
        queued = std::make_shared<std::atomic<bool>>(false);
        ++epoch;
    }
};

struct DocListener {
    QString path;
    bool includeMeta = false;
    bool listening = false;
    bool raised = false;
    StreamController<DocumentSnapshot> ctrl;
    DocumentSnapshot last;
    ServerRead read;
};

// The documents of a live query's collection written since its last server
// read, kept on the backend's worker as the commits happen: the next read
// brings its result up to date from them instead of running it again.
struct QueryTracker {
    QString collection;
    // Worker only. A full read comes next: the first one, after another
    // program's commit, or after more writes than a full read costs.
    bool all = true;
    QHash<QString, ChangedDoc> written;
    // Asked from the listener's thread: its result is no longer the server's.
    std::atomic<bool> fullWanted{false};
};

constexpr qsizetype kQueryTrackerMaxWritten = 2000;

// What one server read of a live query brings back.
struct QueryRead {
    bool full = false;
    ServerResult result;       // a full read, its changes from `base`
    QList<DocumentSnapshot> base;
    QList<ChangedDoc> written; // else
};

struct QueryListener {
    explicit QueryListener(LocalAside aside) : aside(std::move(aside)) {}
    ~QueryListener() { aside.drop(std::move(last), std::move(lastChanges)); }
    QueryListener(const QueryListener&) = delete;
    QueryListener& operator=(const QueryListener&) = delete;

    LocalAside aside;
    QuerySpec spec;
    bool includeMeta = false;
    bool listening = false;
    bool raised = false;
    StreamController<QuerySnapshot> ctrl;
    QList<DocumentSnapshot> last;
    // Held until the next result, so that the snapshot handed out is never
    // the last to hold them on this thread.
    QList<DocumentChange> lastChanges;
    SnapshotMetadata lastMeta;
    ServerRead read;
    // `last` is the server's result as of the tracker's start.
    bool serverBased = false;
    std::shared_ptr<QueryTracker> tracker;
    Subscription trackWrites;
    Subscription trackExternal;
};

// What this device believes of one document: its cache plus its own
// unacknowledged writes.
struct View {
    bool known = false;
    std::optional<QVariantMap> data;
    bool pending = false;
};

} // namespace

struct LocalDocumentStore::Impl {
    std::weak_ptr<Impl> self;
    std::shared_ptr<LocalBackend> backend;
    std::shared_ptr<DeviceFaults> faults;
    bool networkEnabled = true;
    std::function<QString()> caller; // the signed-in account's uid, read on this thread

    QString callerUid() const { return caller ? caller() : QString(); }
    std::shared_ptr<LocalClientCache> cache = std::make_shared<LocalClientCache>();
    quint64 reads = 0;
    quint64 nextRead() { return ++reads; }
    QList<PendingBatch> pending;
    std::map<int, std::shared_ptr<DocListener>> docListeners;
    std::map<int, std::shared_ptr<QueryListener>> queryListeners;
    int nextListener = 0;
    std::shared_ptr<Completion> gate = std::make_shared<Completion>();
    QObject context; // timers die with the store
    Subscription commitSub;
    Subscription faultSub;

    // A workspace's cache is let go on the worker, where its parts were made.
    ~Impl()
    {
        if (!backend || cache.use_count() > 1 || cache->docs.size() < LocalAside::kInline)
            return;
        std::function<void(LocalBackend&)> job = [dying = std::move(cache)](LocalBackend&) mutable { dying.reset(); };
        backend->post(std::move(job), {});
    }

    bool online() const { return networkEnabled && !faults->state().unreachable; }

    void checkRefusal(const QString& path) const
    {
        if (faults->state().refuses(path))
            throw refused(faults->state().refusal, path);
    }

    QCoro::Task<void> reachServer(QString path)
    {
        while (!online()) {
            if (networkEnabled && faults->state().hang) {
                co_await Completion::wait(gate);
                continue;
            }
            throw unavailable();
        }
        checkRefusal(path);
    }

    void remember(const QString& path, const std::optional<QVariantMap>& data, quint64 rank)
    {
        cache->put(path, data, rank);
    }

    View view(const QString& path) const { return view(path, cache->find(path)); }

    View view(const QString& path, const std::optional<CachedDoc>& cached) const
    {
        View v;
        if (cached) {
            v.known = true;
            if (cached->exists)
                v.data = cached->data;
        }
        for (const PendingBatch& batch : pending) {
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

    DocumentSnapshot snapshotOf(const QString& path, const std::optional<QVariantMap>& data, SnapshotMetadata meta) const
    {
        return DocumentSnapshot{lastSegment(path), path, data.has_value(), data.value_or(QVariantMap()), meta};
    }

    QList<DocumentSnapshot> cacheQuery(const QuerySpec& spec, bool* anyPending) const
    {
        QHash<QString, std::optional<CachedDoc>> cached;
        {
            std::lock_guard lock(cache->mutex);
            const QSet<QString> paths = cache->byParent.value(spec.collectionPath);
            cached.reserve(paths.size());
            for (const QString& path : paths)
                cached.insert(path, cache->docs.value(path));
        }
        for (const PendingBatch& batch : pending) {
            for (const Write& w : batch.writes) {
                if (parentPath(w.path) == spec.collectionPath && !cached.contains(w.path))
                    cached.insert(w.path, std::nullopt);
            }
        }
        QList<StoredDoc> candidates;
        QSet<QString> pendingPaths;
        for (auto it = cached.cbegin(); it != cached.cend(); ++it) {
            const QString& path = it.key();
            const View v = view(path, it.value());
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
            out.append(snapshotOf(doc.path, doc.data, SnapshotMetadata{true, p}));
        }
        if (anyPending)
            *anyPending = touched;
        return out;
    }

    // Listeners ---------------------------------------------------------------
    // Online, a listener's server read runs on the backend's worker and its
    // answer comes back here; offline, it is answered from the cache at once.

    // A listener's read on the backend's worker. One read waits at a time:
    // started later, it also covers the commits that came meanwhile. An
    // answer older than the listener's last network change is dropped.
    // `deliver(impl, listener, result, error)`: the result is null on an error.
    template<class Result, class Listener, class Read, class Deliver>
    void readForListener(const std::shared_ptr<Listener>& l, Read read, Deliver deliver)
    {
        if (l->read.queued->exchange(true))
            return;
        auto found = std::make_shared<Result>();
        std::function<void(LocalBackend&)> job = [queued = l->read.queued, read = std::move(read),
                                                  found](LocalBackend& b) {
            queued->store(false);
            *found = read(b);
        };
        std::function<void(std::exception_ptr)> done = [weak = self, listener = std::weak_ptr(l),
                                                        epoch = l->read.epoch, found,
                                                        deliver = std::move(deliver)](std::exception_ptr error) {
            auto d = weak.lock();
            auto l = listener.lock();
            if (!d || !l || l->read.epoch != epoch)
                return;
            deliver(*d, l, error ? nullptr : found.get(), error);
        };
        backend->post(std::move(job), std::move(done));
    }

    void refreshDoc(const std::shared_ptr<DocListener>& l, int id)
    {
        try {
            if (online()) {
                checkRefusal(l->path);
                readForListener<std::optional<QVariantMap>>(
                    l, [path = l->path, uid = callerUid()](LocalBackend& b) { return getAs(b, uid, path); },
                    [id, rank = nextRead()](Impl& d, const std::shared_ptr<DocListener>& l,
                                            const std::optional<QVariantMap>* found, std::exception_ptr error) {
                        if (error)
                            return d.endDoc(l, id, error);
                        d.remember(l->path, *found, rank);
                        d.deliverDoc(l, d.snapshotOf(l->path, *found, {}));
                    });
                return;
            }
            const View v = view(l->path);
            deliverDoc(l, snapshotOf(l->path, v.data, SnapshotMetadata{true, v.pending}));
        } catch (...) {
            endDoc(l, id, std::current_exception());
        }
    }

    void endDoc(const std::shared_ptr<DocListener>& l, int id, std::exception_ptr error)
    {
        fail(l->ctrl, error);
        docListeners.erase(id);
    }

    static void deliverDoc(const std::shared_ptr<DocListener>& l, const DocumentSnapshot& next)
    {
        if (!l->listening)
            return;
        const bool dataChanged = !l->raised || next.exists != l->last.exists || next.data != l->last.data;
        const bool metaChanged = next.metadata != l->last.metadata;
        if (dataChanged || (metaChanged && l->includeMeta)) {
            l->ctrl.add(next);
            l->raised = true;
        }
        l->last = next;
    }

    // The tracker of a listener's collection, from its first server read on.
    void track(const std::shared_ptr<QueryListener>& l)
    {
        if (l->tracker)
            return;
        l->tracker = std::make_shared<QueryTracker>();
        l->tracker->collection = l->spec.collectionPath;
        const std::weak_ptr<QueryTracker> weak = l->tracker;
        l->trackWrites = backend->onWritten([weak](const QList<WrittenDoc>& docs) {
            const auto t = weak.lock();
            if (!t || t->all)
                return;
            for (const WrittenDoc& doc : docs) {
                if (parentPath(doc.path) != t->collection)
                    continue;
                const auto it = t->written.find(doc.path);
                if (it == t->written.end())
                    t->written.insert(doc.path, ChangedDoc{doc.path, doc.before, doc.after});
                else
                    it->now = doc.after;
            }
            if (t->written.size() > kQueryTrackerMaxWritten) {
                t->all = true;
                t->written.clear();
            }
        });
        l->trackExternal = backend->onCommit([weak](const QStringList& paths) {
            if (const auto t = weak.lock(); t && paths.isEmpty()) {
                t->all = true;
                t->written.clear();
            }
        });
    }

    // The listener's result no longer follows the server's: the next read is a full one.
    static void leaveServer(const std::shared_ptr<QueryListener>& l)
    {
        l->serverBased = false;
        if (l->tracker)
            l->tracker->fullWanted = true;
    }

    void refreshQuery(const std::shared_ptr<QueryListener>& l, int id)
    {
        try {
            if (online()) {
                checkRefusal(l->spec.collectionPath);
                track(l);
                const quint64 rank = nextRead();
                readForListener<QueryRead>(
                    l,
                    [spec = l->spec, uid = callerUid(), tracker = l->tracker, cache = cache, rank,
                     base = l->raised ? l->last : QList<DocumentSnapshot>()](LocalBackend& b) {
                        QueryRead r;
                        const bool wanted = tracker->fullWanted.exchange(false);
                        if (tracker->all || wanted) {
                            tracker->all = false;
                            tracker->written.clear();
                            r.full = true;
                            r.result = serverResult(queryAs(b, uid, spec), base);
                            cache->putAll(r.result.docs, rank);
                            r.base = base;
                            return r;
                        }
                        requireAccess(b, uid, AccessRequest{AccessRequest::Kind::List, spec.collectionPath, {}, {}, &spec, {}});
                        r.written = tracker->written.values();
                        tracker->written.clear();
                        return r;
                    },
                    [id, rank](Impl& d, const std::shared_ptr<QueryListener>& l, QueryRead* found,
                               std::exception_ptr error) {
                        if (error)
                            return d.endQuery(l, id, error);
                        if (found->full) {
                            ServerResult result = std::move(found->result);
                            // The changes hold when the result they start from is still the last one.
                            const QList<DocumentSnapshot>& from = l->raised ? l->last : QList<DocumentSnapshot>();
                            const bool sameBase = from.size() == found->base.size()
                                                  && (from.isEmpty() || from.constData() == found->base.constData());
                            l->aside.drop(std::move(found->base));
                            d.deliverQuery(l, std::move(result.docs), {},
                                           sameBase ? std::optional(std::move(result.changes)) : std::nullopt);
                            l->serverBased = l->raised;
                            return;
                        }
                        if (found->written.isEmpty())
                            return;
                        QList<DocumentChange> changes;
                        QList<DocumentSnapshot> next = std::move(l->last);
                        const bool known = l->serverBased && nextResult(l->spec, next, found->written, changes);
                        if (!known) {
                            l->last = std::move(next);
                            // The written documents alone cannot tell: read it whole.
                            leaveServer(l);
                            if (d.queryListeners.count(id))
                                d.refreshQuery(l, id);
                            return;
                        }
                        for (const DocumentChange& c : std::as_const(changes)) {
                            if (c.type != DocumentChangeType::Removed)
                                d.remember(c.doc.path, c.doc.data, rank);
                        }
                        d.deliverQueryChanges(l, std::move(next), std::move(changes));
                    });
                return;
            }
            leaveServer(l);
            bool anyPending = false;
            QList<DocumentSnapshot> docs = cacheQuery(l->spec, &anyPending);
            deliverQuery(l, std::move(docs), SnapshotMetadata{true, anyPending});
        } catch (...) {
            endQuery(l, id, std::current_exception());
        }
    }

    void endQuery(const std::shared_ptr<QueryListener>& l, int id, std::exception_ptr error)
    {
        fail(l->ctrl, error);
        queryListeners.erase(id);
    }

    // `known`: the changes from the last result, when already worked out.
    static void deliverQuery(const std::shared_ptr<QueryListener>& l, QList<DocumentSnapshot> docs,
                             SnapshotMetadata meta, std::optional<QList<DocumentChange>> known = std::nullopt)
    {
        if (!l->listening)
            return;
        QList<DocumentChange> changes =
            known ? std::move(*known) : diffResults(l->raised ? l->last : QList<DocumentSnapshot>(), docs);
        const bool metaChanged = meta != l->lastMeta;
        if (!l->raised || !changes.isEmpty() || (metaChanged && l->includeMeta)) {
            l->ctrl.add(QuerySnapshot{docs, changes, meta});
            l->raised = true;
        }
        l->aside.drop(std::exchange(l->last, std::move(docs)), std::exchange(l->lastChanges, std::move(changes)));
        l->lastMeta = meta;
    }

    // A server result brought up to date: the metadata stay the server's.
    static void deliverQueryChanges(const std::shared_ptr<QueryListener>& l, QList<DocumentSnapshot> docs,
                                    QList<DocumentChange> changes)
    {
        if (!l->listening)
            return;
        if (!changes.isEmpty())
            l->ctrl.add(QuerySnapshot{docs, changes, l->lastMeta});
        l->aside.drop(std::exchange(l->last, std::move(docs)), std::exchange(l->lastChanges, std::move(changes)));
    }

    // A listener ends after an error, as the remote database's do.
    template<class T>
    static void fail(StreamController<T>& ctrl, std::exception_ptr error)
    {
        ctrl.addError(error);
        ctrl.close();
    }

    void refreshPaths(const QStringList& paths)
    {
        QSet<QString> parents;
        for (const QString& p : paths)
            parents.insert(parentPath(p));
        const auto queries = queryListeners;
        for (const auto& [id, l] : queries) {
            if (l->listening && parents.contains(l->spec.collectionPath))
                refreshQuery(l, id);
        }
        const auto docs = docListeners;
        for (const auto& [id, l] : docs) {
            if (l->listening && paths.contains(l->path))
                refreshDoc(l, id);
        }
    }

    void refreshAll()
    {
        const auto queries = queryListeners;
        for (const auto& [id, l] : queries) {
            if (l->listening)
                refreshQuery(l, id);
        }
        const auto docs = docListeners;
        for (const auto& [id, l] : docs) {
            if (l->listening)
                refreshDoc(l, id);
        }
    }

    void onServerCommit(const QStringList& paths)
    {
        if (!online())
            return;
        if (paths.isEmpty())
            refreshAll();
        else
            refreshPaths(paths);
    }

    // Hands a batch to the server; it stays pending (seen by this device's
    // cache reads) until the server answers.
    void send(PendingBatch& batch)
    {
        batch.sent = true;
        auto written = std::make_shared<QList<QPair<QString, std::optional<QVariantMap>>>>();
        std::function<void(LocalBackend&)> job = [writes = batch.writes, written, uid = callerUid()](LocalBackend& b) {
            for (const QString& path : commitAs(b, uid, writes))
                written->append({path, b.documents().get(path)});
        };
        std::function<void(std::exception_ptr)> done = [weak = self, batchDone = batch.done, offline = batch.offline,
                                                        written, rank = nextRead()](std::exception_ptr error) {
            if (auto d = weak.lock()) {
                d->pending.removeIf([&](const PendingBatch& b) { return b.done == batchDone; });
                for (const auto& [path, data] : *written)
                    d->remember(path, data, rank);
            }
            if (error && offline)
                zlog(LogTag::sync, QStringLiteral("écriture en attente refusée par le serveur"));
            batchDone->finish(error);
        };
        backend->post(std::move(job), std::move(done));
    }

    void flushPending()
    {
        if (!online())
            return;
        for (qsizetype i = 0; i < pending.size();) {
            PendingBatch& batch = pending[i];
            if (batch.sent) {
                ++i;
                continue;
            }
            try {
                for (const Write& w : batch.writes)
                    checkRefusal(w.path);
            } catch (...) {
                zlog(LogTag::sync, QStringLiteral("écriture en attente refusée par le serveur"));
                const auto done = batch.done;
                pending.removeAt(i);
                done->finish(std::current_exception());
                continue;
            }
            send(batch);
            ++i;
        }
    }

    void reachabilityChanged()
    {
        auto opened = std::exchange(gate, std::make_shared<Completion>());
        opened->finish();
        for (const auto& [id, l] : queryListeners) {
            l->read.invalidate();
            leaveServer(l);
        }
        for (const auto& [id, l] : docListeners)
            l->read.invalidate();
        flushPending();
        refreshAll();
    }

    // A live listener: its work starts with its first subscriber (after the
    // validation) and ends with its last. Subscriptions may outlive the
    // store, so the hooks hold it weakly.
    template<class L>
    static auto watch(const std::shared_ptr<Impl>& impl, std::map<int, std::shared_ptr<L>> Impl::*member,
                      std::shared_ptr<L> l, void (Impl::*refresh)(const std::shared_ptr<L>&, int),
                      void (*validate)(const L&))
    {
        const int id = impl->nextListener++;
        ((*impl).*member).emplace(id, l);
        std::weak_ptr<Impl> weakImpl = impl;
        std::weak_ptr<L> weak = l;
        l->ctrl.setOnListen([weakImpl, weak, id, member, refresh, validate] {
            auto d = weakImpl.lock();
            auto self = weak.lock();
            if (!d || !self)
                return;
            self->listening = true;
            try {
                validate(*self);
            } catch (...) {
                fail(self->ctrl, std::current_exception());
                ((*d).*member).erase(id);
                return;
            }
            ((*d).*refresh)(self, id);
        });
        l->ctrl.setOnCancel([weakImpl, id, member] {
            if (auto d = weakImpl.lock())
                ((*d).*member).erase(id);
        });
        impl->dropIfUnused((*impl).*member, id);
        return l->ctrl.stream();
    }

    // Drops a listener nobody started listening to in the turn that made it.
    template<class L>
    void dropIfUnused(std::map<int, std::shared_ptr<L>>& listeners, int id)
    {
        QTimer::singleShot(0, &context, [alive = std::weak_ptr<L>(listeners.at(id)), &listeners, id] {
            auto l = alive.lock();
            if (l && !l->listening)
                listeners.erase(id);
        });
    }
};

std::shared_ptr<LocalDocumentStore> LocalDocumentStore::create(std::shared_ptr<LocalBackend> backend,
                                                               std::shared_ptr<DeviceFaults> faults)
{
    std::shared_ptr<LocalDocumentStore> store(new LocalDocumentStore);
    store->d = std::make_shared<Impl>();
    Impl* d = store->d.get(); // the subscriptions below die with it
    d->self = store->d;
    d->backend = std::move(backend);
    d->faults = faults ? std::move(faults) : std::make_shared<DeviceFaults>();
    // Heard on the backend's worker; handled on this thread.
    d->commitSub = d->backend->onCommit([weak = d->self, context = detail::deliveryContext()](const QStringList& paths) {
        QMetaObject::invokeMethod(
            context,
            [weak, paths] {
                if (auto impl = weak.lock())
                    impl->onServerCommit(paths);
            },
            Qt::QueuedConnection);
    });
    d->faultSub = d->faults->onChange([d] { d->reachabilityChanged(); });
    return store;
}

LocalDocumentStore::~LocalDocumentStore() = default;

const std::shared_ptr<DeviceFaults>& LocalDocumentStore::faults() const
{
    return d->faults;
}

void LocalDocumentStore::setCaller(std::function<QString()> uidOfSignedInAccount)
{
    d->caller = std::move(uidOfSignedInAccount);
}

bool LocalDocumentStore::networkEnabled() const
{
    return d->networkEnabled;
}

int LocalDocumentStore::pendingWriteCount() const
{
    int n = 0;
    for (const PendingBatch& b : d->pending)
        n += int(b.writes.size());
    return n;
}

QCoro::Task<DocumentSnapshot> LocalDocumentStore::getDocument(QString path, Source source)
{
    if (!isDocumentPath(path))
        throw FirestoreException(QStringLiteral("invalid-argument"), QStringLiteral("Chemin de document invalide : %1").arg(path));
    const auto impl = d; // this may be gone after a wait
    if (source == Source::Cache || (source == Source::Default && !impl->online())) {
        const View v = impl->view(path);
        if (!v.known)
            throw notInCache(path);
        co_return impl->snapshotOf(path, v.data, SnapshotMetadata{true, v.pending});
    }
    co_await impl->reachServer(path);
    auto read = [path, uid = impl->callerUid()](LocalBackend& b) { return getAs(b, uid, path); };
    const quint64 rank = impl->nextRead();
    const std::optional<QVariantMap> data = co_await impl->backend->run(std::move(read));
    impl->remember(path, data, rank);
    co_return impl->snapshotOf(path, data, {});
}

QCoro::Task<QuerySnapshot> LocalDocumentStore::runQuery(QuerySpec query, Source source)
{
    validateQuery(query);
    const auto impl = d; // this may be gone after a wait
    QList<DocumentSnapshot> docs;
    SnapshotMetadata meta;
    if (source == Source::Cache || (source == Source::Default && !impl->online())) {
        bool anyPending = false;
        docs = impl->cacheQuery(query, &anyPending);
        meta = SnapshotMetadata{true, anyPending};
    } else {
        co_await impl->reachServer(query.collectionPath);
        auto read = [query, uid = impl->callerUid(), cache = impl->cache, rank = impl->nextRead()](LocalBackend& b) {
            ServerResult found = serverResult(queryAs(b, uid, query), {});
            cache->putAll(found.docs, rank);
            return found;
        };
        ServerResult found = co_await impl->backend->run(std::move(read));
        co_return QuerySnapshot{std::move(found.docs), std::move(found.changes), meta};
    }
    QuerySnapshot snapshot{docs, diffResults({}, docs), meta};
    co_return snapshot;
}

QCoro::Task<qint64> LocalDocumentStore::runCount(QuerySpec query)
{
    validateQuery(query);
    const auto impl = d; // this may be gone after a wait
    co_await impl->reachServer(query.collectionPath);
    auto count = [query, uid = impl->callerUid()](LocalBackend& b) {
        requireAccess(b, uid, AccessRequest{AccessRequest::Kind::List, query.collectionPath, {}, {}, &query, {}});
        return b.documents().count(query);
    };
    co_return co_await impl->backend->run(std::move(count));
}

QCoro::Task<void> LocalDocumentStore::commit(QList<Write> writes)
{
    validateWrites(writes);
    if (writes.isEmpty())
        co_return;
    const auto impl = d; // this may be gone after a wait
    auto done = std::make_shared<Completion>();
    if (impl->online()) {
        for (const Write& w : writes)
            impl->checkRefusal(w.path);
        impl->pending.append(PendingBatch{std::move(writes), done});
        impl->send(impl->pending.last());
        co_await Completion::wait(done);
        co_return;
    }
    // Offline: applied to this device's view now, sent when the server is back.
    QStringList paths;
    for (const Write& w : writes)
        paths.append(w.path);
    impl->pending.append(PendingBatch{std::move(writes), done, false, true});
    impl->refreshPaths(paths);
    co_await Completion::wait(done);
}

Stream<DocumentSnapshot> LocalDocumentStore::watchDocument(QString path, bool includeMetadataChanges)
{
    auto l = std::make_shared<DocListener>();
    l->path = std::move(path);
    l->includeMeta = includeMetadataChanges;
    return Impl::watch(d, &Impl::docListeners, std::move(l), &Impl::refreshDoc, +[](const DocListener& self) {
        if (!isDocumentPath(self.path))
            throw FirestoreException(QStringLiteral("invalid-argument"),
                                     QStringLiteral("Chemin de document invalide : %1").arg(self.path));
    });
}

Stream<QuerySnapshot> LocalDocumentStore::watchQuery(QuerySpec query, bool includeMetadataChanges)
{
    auto l = std::make_shared<QueryListener>(LocalAside{d->backend});
    l->spec = std::move(query);
    l->includeMeta = includeMetadataChanges;
    return Impl::watch(d, &Impl::queryListeners, std::move(l), &Impl::refreshQuery,
                       +[](const QueryListener& self) { validateQuery(self.spec); });
}

QCoro::Task<void> LocalDocumentStore::disableNetwork()
{
    d->networkEnabled = false;
    d->reachabilityChanged();
    co_return;
}

QCoro::Task<void> LocalDocumentStore::enableNetwork()
{
    d->networkEnabled = true;
    d->reachabilityChanged();
    co_return;
}

namespace {

// One attempt on the server: what each read saw is checked again when the
// writes are committed, in the same job on the backend's worker, so no other
// client's commit can slip between the check and the writes.
class LocalTransaction final : public TransactionAttempt {
public:
    explicit LocalTransaction(std::shared_ptr<LocalDocumentStore::Impl> impl) : m_impl(std::move(impl)) {}

    QCoro::Task<DocumentSnapshot> read(QString path) override
    {
        if (!isDocumentPath(path))
            throw FirestoreException(QStringLiteral("invalid-argument"),
                                     QStringLiteral("Chemin de document invalide : %1").arg(path));
        ensureOpen();
        const auto impl = m_impl;
        if (!impl->online())
            throw unavailable();
        co_await impl->reachServer(path);
        auto get = [path, uid = impl->callerUid()](LocalBackend& b) { return getAs(b, uid, path); };
        const quint64 rank = impl->nextRead();
        const std::optional<QVariantMap> data = co_await impl->backend->run(std::move(get));
        ensureOpen();
        impl->remember(path, data, rank);
        // A second read of a path keeps the first sight: the commit checks
        // that nothing changed since the transaction first looked.
        if (!m_seen.contains(path))
            m_seen.insert(path, data);
        co_return impl->snapshotOf(path, data, {});
    }

    QCoro::Task<void> commit(QList<Write> writes) override
    {
        validateWrites(writes);
        ensureOpen();
        m_finished = true;
        const auto impl = m_impl;
        if (!impl->online())
            throw unavailable();
        for (const Write& w : writes)
            impl->checkRefusal(w.path);
        auto written = std::make_shared<QList<QPair<QString, std::optional<QVariantMap>>>>();
        auto job = [seen = std::exchange(m_seen, {}), writes = std::move(writes), written,
                    uid = impl->callerUid()](LocalBackend& b) {
            for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
                if (b.documents().get(it.key()) != it.value())
                    throw FirestoreException(
                        QStringLiteral("aborted"),
                        QStringLiteral("Le document a été modifié entre-temps, la transaction est à reprendre : %1")
                            .arg(it.key()));
            }
            if (writes.isEmpty())
                return;
            for (const QString& path : commitAs(b, uid, writes))
                written->append({path, b.documents().get(path)});
        };
        const quint64 rank = impl->nextRead();
        co_await impl->backend->run(std::move(job));
        for (const auto& [path, data] : *written)
            impl->remember(path, data, rank);
    }

    QCoro::Task<void> rollback() override
    {
        m_finished = true;
        m_seen.clear();
        co_return;
    }

private:
    void ensureOpen() const
    {
        if (m_finished)
            throw FirestoreException(QStringLiteral("failed-precondition"),
                                     QStringLiteral("Cette transaction est déjà terminée."));
    }

    std::shared_ptr<LocalDocumentStore::Impl> m_impl;
    QHash<QString, std::optional<QVariantMap>> m_seen;
    bool m_finished = false;
};

} // namespace

QCoro::Task<std::unique_ptr<TransactionAttempt>> LocalDocumentStore::beginTransaction()
{
    // Never on the cache: the server must see the reads and the writes.
    if (!d->online())
        throw unavailable();
    co_return std::make_unique<LocalTransaction>(d);
}

} // namespace zerya::cloud::local
