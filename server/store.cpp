/*
 * Serves the Store interface from the embedded backend: document calls go to its DocumentServer,
 * while thread, listener and folder calls go to the backend itself. The shared pointer is the only
 * state, so nothing is cached between calls. A transaction goes through begin, whose attempt reads
 * and commits on that same database; runBlocking first brings a caller from another thread onto
 * the worker.
 */
#include "server/store.h"

#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"

namespace zerya::server {

namespace {

// The commit compares nothing with the earlier reads: it relies on there being one writer, the
// worker. It holds a plain reference, so it must be gone before the backend is.
class LocalAttempt final : public StoreAttempt {
public:
    explicit LocalAttempt(cloud::local::DocumentServer& docs) : m_docs(docs) {}
    std::optional<QVariantMap> get(const QString& path) override { return m_docs.get(path); }
    QStringList commit(const QList<cloud::Write>& writes) override { return m_docs.commitUnbounded(writes); }

private:
    cloud::local::DocumentServer& m_docs;
};

} // namespace

LocalStore::LocalStore(std::shared_ptr<cloud::local::LocalBackend> backend) : m_backend(std::move(backend)) {}

LocalStore::~LocalStore() = default;

QThread* LocalStore::workerThread() const
{
    return m_backend->workerThread();
}

bool LocalStore::onWorker() const
{
    return m_backend->onWorker();
}

void LocalStore::runBlocking(const std::function<void(Store&)>& job)
{
    // Capturing job by reference works only because runSync returns after the job has run.
    m_backend->runSync([this, &job](cloud::local::LocalBackend&) { job(*this); });
}

std::optional<QVariantMap> LocalStore::get(const QString& path)
{
    return m_backend->documents().get(path);
}

QList<StoredDoc> LocalStore::query(const cloud::QuerySpec& spec)
{
    return m_backend->documents().query(spec);
}

qint64 LocalStore::count(const cloud::QuerySpec& spec)
{
    return m_backend->documents().count(spec);
}

int LocalStore::scan(const QString& collectionPath, const QString& afterPath, int limit,
                     const std::function<void(const StoredDoc&)>& each)
{
    return m_backend->documents().scan(collectionPath, afterPath, limit, each);
}

std::unique_ptr<StoreAttempt> LocalStore::begin()
{
    return std::make_unique<LocalAttempt>(m_backend->documents());
}

QStringList LocalStore::commit(const QList<cloud::Write>& writes)
{
    return m_backend->documents().commitUnbounded(writes);
}

Subscription LocalStore::onWritten(std::function<void(const QList<WrittenDoc>& docs)> callback)
{
    return m_backend->onWritten(std::move(callback));
}

Subscription LocalStore::onCommit(std::function<void(const QStringList& paths)> callback)
{
    return m_backend->onCommit(std::move(callback));
}

QString LocalStore::storageFolder() const
{
    return m_backend->storageFolder();
}

} // namespace zerya::server
