#include "server/firestore_store.h"

#include "base/log.h"
#include "base/shared_observers.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/remote/firestore_rpc.h"

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace zerya::server {

using cloud::FirestoreException;
using cloud::remote::FirestoreRpc;
using cloud::remote::ListenResponse;
using cloud::remote::ListenStream;
using cloud::remote::RemoteDocument;

namespace {

constexpr char kTag[] = "[FIRESTORE]";
// Documents a scan asks for at once: a long scan keeps one page in memory.
constexpr int kScanPage = 300;
// A stream that closed opens again after this, doubled at each failure in
// a row up to the longest.
constexpr int kFirstRetryMs = 500;
constexpr int kLongestRetryMs = 30000;
// The one target of each stream.
constexpr int kTargetId = 1;

// Failures of the connection rather than of what a stream asked for.
bool connectionFailure(const QString& code)
{
    static const QSet<QString> codes{QStringLiteral("unavailable"),     QStringLiteral("deadline-exceeded"),
                                     QStringLiteral("unauthenticated"), QStringLiteral("resource-exhausted"),
                                     QStringLiteral("cancelled"),       QStringLiteral("internal")};
    return codes.contains(code);
}

FirestoreException stopped()
{
    return FirestoreException(QStringLiteral("cancelled"), QStringLiteral("Le serveur s'arrête."));
}

// One thread's wait for another's work: ended once, by the work, or with
// "cancelled" by the store's end.
class Pending {
public:
    void finish(std::exception_ptr error = {})
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_done)
                return;
            m_done = true;
            m_error = std::move(error);
        }
        m_cv.notify_all();
    }
    void cancel() { finish(std::make_exception_ptr(stopped())); }

    // Rethrows what the work threw.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_done; });
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::exception_ptr m_error;
};

// Held by a job posted to a thread: when the job is dropped unrun (the
// thread's loop ended first), its last copy cancels the wait.
class UnrunGuard {
public:
    explicit UnrunGuard(std::shared_ptr<Pending> pending) : m_pending(std::move(pending)) {}
    UnrunGuard(const UnrunGuard&) = delete;
    UnrunGuard& operator=(const UnrunGuard&) = delete;
    ~UnrunGuard() { m_pending->cancel(); }

private:
    std::shared_ptr<Pending> m_pending;
};

// A call's result, kept where the waiting worker reads it once the call
// ended (the call may outlive a wait the store's end cancelled).
template<class T>
QCoro::Task<void> into(QCoro::Task<T> call, std::shared_ptr<std::optional<T>> out)
{
    T value = co_await std::move(call);
    out->emplace(std::move(value));
}

QStringList pathsOf(const QList<cloud::Write>& writes)
{
    QStringList paths;
    QSet<QString> seen;
    for (const cloud::Write& w : writes) {
        if (!seen.contains(w.path)) {
            seen.insert(w.path);
            paths.append(w.path);
        }
    }
    return paths;
}

// What one followed collection group's stream has told.
struct Follow {
    QString collectionId;
    std::unique_ptr<ListenStream> stream;
    // Bumped at each open and close: the callbacks of an older stream are ignored.
    quint64 generation = 0;
    bool current = false;
    // Since the stream opened from scratch or was reset: at CURRENT, a
    // document last heard of and not sent again was deleted meanwhile.
    bool rebuilding = true;
    // Of the last consistent snapshot: a stream opened again resumes there,
    // told only of what changed since (the emulator gives none).
    QByteArray resumeToken;
    QByteArray pendingToken;
    bool settledSinceOpen = false;
    QSet<QString> sent;
    // Heard since the last consistent snapshot; none: deleted.
    QMap<QString, std::optional<QVariantMap>> changes;
    // The state of each document at the last consistent snapshot.
    QHash<QString, QVariantMap> heard;
    // The first consistent snapshot is what was stored before: not reported.
    bool baselined = false;
    bool failedOnce = false;
    int retryMs = kFirstRetryMs;
    std::vector<std::shared_ptr<Pending>> ready;
};

} // namespace

struct FirestoreStore::Impl {
    using Call = std::function<QCoro::Task<void>(FirestoreRpc&)>;

    QThread worker;
    QObject* workerContext = nullptr;
    QThread rpcThread;
    QObject* rpcContext = nullptr;
    std::atomic<bool> stopping = false;

    std::mutex waitsMutex;
    std::set<Pending*> waits;

    // Added and cancelled from any thread, told on the worker.
    SharedObservers<QList<WrittenDoc>> written;
    SharedObservers<QStringList> committed;

    // On the RPC thread.
    std::unique_ptr<FirestoreRpc> rpc;
    std::map<QString, std::unique_ptr<Follow>> follows;
    // Streams closed from inside their own callbacks, deleted from the loop.
    std::vector<std::unique_ptr<ListenStream>> retired;

    // Waits the store's end cancels.
    class Registered {
    public:
        Registered(Impl& d, Pending* p) : m_d(d), m_p(p)
        {
            std::lock_guard lock(m_d.waitsMutex);
            m_d.waits.insert(m_p);
        }
        ~Registered()
        {
            std::lock_guard lock(m_d.waitsMutex);
            m_d.waits.erase(m_p);
        }
        Registered(const Registered&) = delete;
        Registered& operator=(const Registered&) = delete;

    private:
        Impl& m_d;
        Pending* m_p;
    };

    void cancelWaits()
    {
        std::lock_guard lock(waitsMutex);
        for (Pending* p : waits)
            p->cancel();
    }

    // Runs `fn` on the RPC thread while this thread waits for `pending`.
    void onRpcThread(const std::shared_ptr<Pending>& pending, std::function<void()> fn)
    {
        const Registered registered(*this, pending.get());
        auto guard = std::make_shared<UnrunGuard>(pending);
        QMetaObject::invokeMethod(
            rpcContext, [fn = std::move(fn), guard] { fn(); }, Qt::QueuedConnection);
        pending->wait();
    }

    // One call of the client, on the RPC thread, while the worker waits;
    // what it throws is rethrown here. `what` names it in the log.
    void exec(const QString& what, Call call)
    {
        if (stopping)
            throw stopped();
        auto pending = std::make_shared<Pending>();
        onRpcThread(pending, [this, what, pending, call = std::move(call)] { launch(what, pending, call); });
    }

    void launch(const QString& what, const std::shared_ptr<Pending>& pending, const Call& call);

    // Follows (RPC thread).
    void startFollowing(const QString& collectionId, const std::shared_ptr<Pending>& ready);
    // resume: from the last consistent snapshot's token, when there is one.
    void open(Follow& f, bool resume);
    Follow* live(const QString& collectionId, quint64 generation)
    {
        const auto it = follows.find(collectionId);
        return it != follows.end() && it->second->generation == generation ? it->second.get() : nullptr;
    }
    void hear(Follow& f, const ListenResponse& r);
    // The documents of the target as heard so far, changes included.
    static qint64 expectedCount(const Follow& f);
    void settle(Follow& f);
    void closed(Follow& f, const FirestoreException& error);
    void retire(std::unique_ptr<ListenStream> stream);
    void shutdown();
};

namespace {

QCoro::Task<void> runCall(FirestoreStore::Impl* d, QString what, std::shared_ptr<Pending> pending,
                          FirestoreStore::Impl::Call call)
{
    std::exception_ptr error;
    try {
        QCoro::Task<void> running = call(*d->rpc);
        co_await std::move(running);
    } catch (const FirestoreException& e) {
        if (!d->stopping)
            zlog(kTag, QStringLiteral("%1 : échec (%2) : %3").arg(what, e.code(), e.message()));
        error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    pending->finish(error);
}

} // namespace

void FirestoreStore::Impl::launch(const QString& what, const std::shared_ptr<Pending>& pending, const Call& call)
{
    if (stopping || !rpc) {
        pending->cancel();
        return;
    }
    // Ends on its own.
    QCoro::Task<void> running = runCall(this, what, pending, call);
}

// Streams ---------------------------------------------------------------------

void FirestoreStore::Impl::startFollowing(const QString& collectionId, const std::shared_ptr<Pending>& ready)
{
    if (stopping || !rpc) {
        ready->cancel();
        return;
    }
    std::unique_ptr<Follow>& f = follows[collectionId];
    if (f) {
        if (f->baselined || f->failedOnce)
            ready->finish();
        else
            f->ready.push_back(ready);
        return;
    }
    f = std::make_unique<Follow>();
    f->collectionId = collectionId;
    f->ready.push_back(ready);
    open(*f, false);
}

void FirestoreStore::Impl::open(Follow& f, bool resume)
{
    if (!resume)
        f.resumeToken.clear();
    f.current = false;
    f.rebuilding = f.resumeToken.isEmpty();
    f.sent.clear();
    f.changes.clear();
    f.pendingToken.clear();
    f.settledSinceOpen = false;
    const quint64 generation = ++f.generation;
    const QString id = f.collectionId;
    cloud::remote::ListenCallbacks callbacks;
    callbacks.onResponse = [this, id, generation](const ListenResponse& r) {
        if (Follow* follow = live(id, generation))
            hear(*follow, r);
    };
    callbacks.onClosed = [this, id, generation](const FirestoreException& e) {
        if (Follow* follow = live(id, generation))
            closed(*follow, e);
    };
    f.stream = rpc->listen(std::move(callbacks));
    cloud::QuerySpec group;
    group.collectionPath = id;
    f.stream->addTarget(kTargetId, cloud::remote::ListenTarget{group, f.resumeToken, true});
}

void FirestoreStore::Impl::hear(Follow& f, const ListenResponse& r)
{
    using Kind = ListenResponse::Kind;
    using Change = ListenResponse::TargetChangeType;
    const QString& path = r.document.path;
    switch (r.kind) {
    case Kind::DocumentChange:
        if (r.targetIds.contains(kTargetId)) {
            f.changes.insert(path, r.document.data);
            f.sent.insert(path);
        } else if (r.removedTargetIds.contains(kTargetId)) {
            f.changes.insert(path, std::nullopt);
            f.sent.remove(path);
        }
        return;
    case Kind::DocumentDelete:
    case Kind::DocumentRemove:
        f.changes.insert(path, std::nullopt);
        f.sent.remove(path);
        return;
    case Kind::Filter:
        // The service's count of a resumed target: when it is not what was
        // heard, a deletion went untold; the whole set is read again.
        if (r.filterTargetId == kTargetId && !f.rebuilding && r.filterCount != expectedCount(f)) {
            retire(std::move(f.stream));
            open(f, false);
        }
        return;
    case Kind::TargetChange:
        break;
    }
    const bool ours = r.targetIds.contains(kTargetId);
    if (!r.resumeToken.isEmpty() && (ours || r.targetIds.isEmpty()))
        f.pendingToken = r.resumeToken;
    switch (r.change) {
    case Change::Reset:
        if (ours) {
            f.current = false;
            f.rebuilding = true;
            f.sent.clear();
            f.changes.clear();
        }
        return;
    case Change::Current:
        if (ours) {
            f.current = true;
            if (f.rebuilding) {
                for (auto it = f.heard.cbegin(); it != f.heard.cend(); ++it) {
                    if (!f.sent.contains(it.key()))
                        f.changes.insert(it.key(), std::nullopt);
                }
                f.rebuilding = false;
            }
        }
        return;
    case Change::Remove:
        if (ours) {
            const QString code = r.causeCode.isEmpty() ? QStringLiteral("cancelled") : r.causeCode;
            closed(f, FirestoreException(code, r.causeMessage));
        }
        return;
    case Change::NoChange:
        if (r.targetIds.isEmpty() && r.readTime.isValid() && f.current)
            settle(f);
        return;
    case Change::Add:
        return;
    }
}

qint64 FirestoreStore::Impl::expectedCount(const Follow& f)
{
    qint64 n = f.heard.size();
    for (auto it = f.changes.cbegin(); it != f.changes.cend(); ++it) {
        const bool was = f.heard.contains(it.key());
        if (it.value() && !was)
            ++n;
        else if (!it.value() && was)
            --n;
    }
    return n;
}

void FirestoreStore::Impl::settle(Follow& f)
{
    f.retryMs = kFirstRetryMs;
    f.settledSinceOpen = true;
    if (!f.pendingToken.isEmpty())
        f.resumeToken = std::exchange(f.pendingToken, {});
    QList<WrittenDoc> docs;
    QStringList paths;
    for (auto it = f.changes.cbegin(); it != f.changes.cend(); ++it) {
        const auto known = f.heard.constFind(it.key());
        std::optional<QVariantMap> before;
        if (known != f.heard.cend())
            before = *known;
        if (before == it.value())
            continue;
        if (it.value())
            f.heard.insert(it.key(), *it.value());
        else
            f.heard.remove(it.key());
        if (f.baselined) {
            docs.append(WrittenDoc{it.key(), before, it.value()});
            paths.append(it.key());
        }
    }
    f.changes.clear();
    if (!f.baselined) {
        f.baselined = true;
        for (const auto& ready : std::exchange(f.ready, {}))
            ready->finish();
    }
    if (docs.isEmpty())
        return;
    QMetaObject::invokeMethod(
        workerContext,
        [written = written, committed = committed, docs, paths] {
            written.notify(docs);
            committed.notify(paths);
        },
        Qt::QueuedConnection);
}

void FirestoreStore::Impl::closed(Follow& f, const FirestoreException& error)
{
    retire(std::move(f.stream));
    // A resumed target refused before its first snapshot (a token too old,
    // say) is read again from scratch, not refused again and again.
    const bool resume = f.settledSinceOpen || connectionFailure(error.code());
    const quint64 generation = ++f.generation;
    const int delay = f.retryMs;
    f.retryMs = std::min(f.retryMs * 2, kLongestRetryMs);
    zlog(kTag, QStringLiteral("L'écoute de « %1 » s'est interrompue (%2) : %3 ; reprise dans %4 ms")
                   .arg(f.collectionId, error.code(), error.message())
                   .arg(delay));
    // follow() returns: the stream goes on trying by itself.
    f.failedOnce = true;
    for (const auto& ready : std::exchange(f.ready, {}))
        ready->finish();
    QTimer::singleShot(delay, rpcContext, [this, id = f.collectionId, generation, resume] {
        if (Follow* follow = live(id, generation); follow && !stopping && rpc)
            open(*follow, resume);
    });
}

void FirestoreStore::Impl::retire(std::unique_ptr<ListenStream> stream)
{
    if (!stream)
        return;
    stream->close();
    retired.push_back(std::move(stream));
    if (retired.size() == 1)
        QTimer::singleShot(0, rpcContext, [this] { retired.clear(); });
}

void FirestoreStore::Impl::shutdown()
{
    for (auto& [id, f] : follows) {
        if (f->stream)
            f->stream->close();
        for (const auto& ready : f->ready)
            ready->cancel();
    }
    follows.clear();
    retired.clear();
    // The client cancels its calls: their coroutines end from the loop,
    // "cancelled", before the quit posted after them.
    rpc.reset();
    QMetaObject::invokeMethod(
        rpcContext, [this] { rpcThread.quit(); }, Qt::QueuedConnection);
}

// The store ------------------------------------------------------------------

namespace {

// Stops a thread whose loop may hold jobs: they are dropped, their waits cancelled.
void stopThread(QThread& thread, QObject*& context)
{
    thread.quit();
    thread.wait();
    delete context;
    context = nullptr;
}

} // namespace

FirestoreStore::FirestoreStore(RpcFactory makeRpc) : d(std::make_unique<Impl>())
{
    d->worker.setObjectName(QStringLiteral("firestore-store"));
    d->rpcThread.setObjectName(QStringLiteral("firestore-rpc"));
    d->workerContext = new QObject;
    d->workerContext->moveToThread(&d->worker);
    d->rpcContext = new QObject;
    d->rpcContext->moveToThread(&d->rpcThread);
    d->rpcThread.start();
    d->worker.start();

    std::exception_ptr error;
    QMetaObject::invokeMethod(
        d->rpcContext,
        [this, &makeRpc, &error] {
            try {
                d->rpc = makeRpc();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) {
        stopThread(d->worker, d->workerContext);
        stopThread(d->rpcThread, d->rpcContext);
        std::rethrow_exception(error);
    }
}

FirestoreStore::~FirestoreStore()
{
    d->stopping = true;
    // A job waiting on a call goes on at once, "cancelled", and ends.
    d->cancelWaits();
    d->worker.quit();
    d->worker.wait();
    QMetaObject::invokeMethod(
        d->rpcContext, [impl = d.get()] { impl->shutdown(); }, Qt::QueuedConnection);
    d->rpcThread.wait();
    // After both threads: the RPC thread posts news to the worker's context.
    delete d->workerContext;
    d->workerContext = nullptr;
    delete d->rpcContext;
    d->rpcContext = nullptr;
}

QThread* FirestoreStore::workerThread() const
{
    return &d->worker;
}

bool FirestoreStore::onWorker() const
{
    return QThread::currentThread() == &d->worker;
}

void FirestoreStore::runBlocking(const std::function<void(Store&)>& job)
{
    if (onWorker()) {
        job(*this);
        return;
    }
    if (d->stopping)
        throw stopped();
    auto pending = std::make_shared<Pending>();
    auto guard = std::make_shared<UnrunGuard>(pending);
    QMetaObject::invokeMethod(
        d->workerContext,
        [this, &job, pending, guard] {
            try {
                job(*this);
                pending->finish();
            } catch (...) {
                pending->finish(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    pending->wait();
}

std::optional<QVariantMap> FirestoreStore::get(const QString& path)
{
    auto out = std::make_shared<std::optional<cloud::remote::BatchGetResult>>();
    d->exec(QStringLiteral("Lecture de %1").arg(path),
            [path, out](FirestoreRpc& rpc) { return into(rpc.batchGet({path}), out); });
    for (const RemoteDocument& doc : (*out)->found) {
        if (doc.path == path)
            return doc.data;
    }
    return std::nullopt;
}

QList<StoredDoc> FirestoreStore::query(const cloud::QuerySpec& spec)
{
    auto out = std::make_shared<std::optional<QList<RemoteDocument>>>();
    d->exec(QStringLiteral("Requête sur %1").arg(spec.collectionPath),
            [spec, out](FirestoreRpc& rpc) { return into(rpc.runQuery(spec), out); });
    QList<StoredDoc> docs;
    docs.reserve((*out)->size());
    for (RemoteDocument& doc : **out)
        docs.append(StoredDoc{doc.path, cloud::lastSegment(doc.path), std::move(doc.data)});
    return docs;
}

qint64 FirestoreStore::count(const cloud::QuerySpec& spec)
{
    auto out = std::make_shared<std::optional<qint64>>();
    d->exec(QStringLiteral("Comptage de %1").arg(spec.collectionPath),
            [spec, out](FirestoreRpc& rpc) { return into(rpc.runCount(spec), out); });
    return **out;
}

int FirestoreStore::scan(const QString& collectionPath, const QString& afterPath, int limit,
                         const std::function<void(const StoredDoc&)>& each)
{
    // Within a collection, paths sort as their documents' names do; a path
    // below a document comes after it and before the next.
    const QString prefix = collectionPath + u'/';
    QString after;
    if (afterPath.startsWith(prefix))
        after = afterPath.mid(prefix.size()).section(u'/', 0, 0);
    else if (afterPath.toUtf8() > prefix.toUtf8())
        return 0;
    int count = 0;
    while (count < limit) {
        cloud::QuerySpec page;
        page.collectionPath = collectionPath;
        page.orders = {cloud::Ordering{cloud::kDocumentIdField, false}};
        page.limit = std::min(kScanPage, limit - count);
        if (!after.isEmpty())
            page.start = cloud::Bound{{QVariant::fromValue(cloud::DocumentPath{prefix + after})}, false};
        const QList<StoredDoc> docs = query(page);
        for (const StoredDoc& doc : docs) {
            // A service that ignores the order or the cursor would hand
            // documents again, or out of order: the scan ends there.
            if (!after.isEmpty() && doc.id.toUtf8() <= after.toUtf8())
                return count;
            each(doc);
            after = doc.id;
            ++count;
        }
        if (docs.size() < *page.limit)
            break;
    }
    return count;
}

namespace {

class FirestoreAttempt final : public StoreAttempt {
public:
    FirestoreAttempt(FirestoreStore::Impl& d, QByteArray transaction) : m_d(d), m_transaction(std::move(transaction)) {}

    ~FirestoreAttempt() override
    {
        if (m_ended || m_d.stopping)
            return;
        try {
            m_d.exec(QStringLiteral("Abandon d'une transaction"),
                     [transaction = m_transaction](FirestoreRpc& rpc) { return rpc.rollback(transaction); });
        } catch (...) {
            // The service lets go of an idle transaction by itself.
        }
    }

    std::optional<QVariantMap> get(const QString& path) override
    {
        auto out = std::make_shared<std::optional<cloud::remote::BatchGetResult>>();
        m_d.exec(QStringLiteral("Lecture de %1 dans une transaction").arg(path),
                 [path, out, transaction = m_transaction](FirestoreRpc& rpc) {
                     return into(rpc.batchGet({path}, transaction), out);
                 });
        for (const RemoteDocument& doc : (*out)->found) {
            if (doc.path == path)
                return doc.data;
        }
        return std::nullopt;
    }

    QStringList commit(const QList<cloud::Write>& writes) override
    {
        // Whatever the answer, the transaction is over.
        m_ended = true;
        auto out = std::make_shared<std::optional<QDateTime>>();
        m_d.exec(QStringLiteral("Écriture d'une transaction"),
                 [writes, out, transaction = m_transaction](FirestoreRpc& rpc) {
                     return into(rpc.commit(writes, transaction), out);
                 });
        return pathsOf(writes);
    }

private:
    FirestoreStore::Impl& m_d;
    QByteArray m_transaction;
    bool m_ended = false;
};

} // namespace

std::unique_ptr<StoreAttempt> FirestoreStore::begin()
{
    auto out = std::make_shared<std::optional<QByteArray>>();
    d->exec(QStringLiteral("Ouverture d'une transaction"),
            [out](FirestoreRpc& rpc) { return into(rpc.beginTransaction(), out); });
    return std::make_unique<FirestoreAttempt>(*d, **out);
}

QStringList FirestoreStore::commit(const QList<cloud::Write>& writes)
{
    if (writes.isEmpty())
        return {};
    auto out = std::make_shared<std::optional<QDateTime>>();
    d->exec(QStringLiteral("Écriture de %1 document(s)").arg(writes.size()),
            [writes, out](FirestoreRpc& rpc) { return into(rpc.commit(writes), out); });
    return pathsOf(writes);
}

Subscription FirestoreStore::onWritten(std::function<void(const QList<WrittenDoc>& docs)> callback)
{
    return d->written.add(std::move(callback));
}

Subscription FirestoreStore::onCommit(std::function<void(const QStringList& paths)> callback)
{
    return d->committed.add(std::move(callback));
}

void FirestoreStore::follow(const QString& collectionId)
{
    if (d->stopping)
        return;
    auto ready = std::make_shared<Pending>();
    try {
        d->onRpcThread(ready, [impl = d.get(), collectionId, ready] { impl->startFollowing(collectionId, ready); });
    } catch (const FirestoreException&) {
        // Cancelled: the store is ending.
    }
}

} // namespace zerya::server
