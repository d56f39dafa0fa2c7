#include "platform/cloud/local/local_backend.h"

#include "base/log.h"
#include "base/shared_observers.h"
#include "platform/cloud/local/access_rules.h"
#include "platform/cloud/local/document_server.h"
#include "platform/paths/standard_paths.h"
#include "platform/sqlite/sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <map>
#include <mutex>
#include <thread>

namespace zerya::cloud::local {

namespace detail {

// One delivery context per thread: what a job sends back reaches the thread
// that handed it over, in the order of the jobs.
QObject* deliveryContext()
{
    thread_local QObject* context = nullptr;
    if (!context) {
        context = new QObject;
        context->setObjectName(QStringLiteral("zerya.cloud.local.delivery"));
        QThread* thread = QThread::currentThread();
        if (QCoreApplication::instance() && thread != QCoreApplication::instance()->thread())
            QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater, Qt::DirectConnection);
    }
    return context;
}

} // namespace detail

struct LocalBackend::Worker {
    QThread thread;
    QObject* context = nullptr; // lives on the thread
    QTimer* externalWatch = nullptr; // on the thread, file databases only
    qint64 dataVersion = 0;
    SharedObservers<QStringList> observers;
    SharedObservers<QList<WrittenDoc>> written;

    void stop()
    {
        thread.quit();
        thread.wait();
        delete context;
        context = nullptr;
    }
};

namespace {

// The last reference can be let go on the worker itself (a job's captures
// ending there): ending the backend waits for its worker, so it is then
// ended from a thread of its own.
void localBackendDelete(LocalBackend* backend)
{
    if (backend->onWorker()) {
        std::thread([backend] { delete backend; }).detach();
        return;
    }
    delete backend;
}

} // namespace

std::shared_ptr<LocalBackend> LocalBackend::open(const QString& dataFolder)
{
    QDir folder(dataFolder);
    // Every document, the password hashes and the key that signs tokens:
    // for this account alone, what an earlier version left included.
    if (!paths::makePrivateFolder(folder.filePath(QStringLiteral("storage"))))
        throw sqlite::SqliteError(0, QStringLiteral("dossier de données inaccessible : %1").arg(dataFolder));
    paths::tightenTree(folder.absolutePath());
    return std::shared_ptr<LocalBackend>(new LocalBackend(folder.filePath(QStringLiteral("cloud.sqlite")),
                                                          folder.filePath(QStringLiteral("storage")), false),
                                         localBackendDelete);
}

std::shared_ptr<LocalBackend> LocalBackend::inMemory(const QString& storageFolder)
{
    QDir().mkpath(storageFolder);
    return std::shared_ptr<LocalBackend>(new LocalBackend(QStringLiteral(":memory:"), storageFolder, true),
                                         localBackendDelete);
}

LocalBackend::LocalBackend(const QString& databasePath, QString storageFolder, bool inMemory)
    : m_storageFolder(std::move(storageFolder)), m_inMemory(inMemory), m_worker(std::make_unique<Worker>())
{
    m_worker->thread.setObjectName(QStringLiteral("zerya.cloud.local"));
    m_worker->context = new QObject;
    m_worker->context->moveToThread(&m_worker->thread);
    m_worker->thread.start();
    try {
        runSync([databasePath](LocalBackend& b) {
            b.m_db = std::make_unique<sqlite::Database>(databasePath);
            // Each commit reaches the disk before it is acknowledged: the
            // device then strikes the write off its queue, and this file
            // holds the only copy.
            // The log is copied back into the file every 4 000 pages (16 MB)
            // rather than 1 000: a page that most commits write (the commit
            // count, the last leaf of the documents, the trees' upper levels)
            // is copied once per run, not once every few dozen commits.
            b.m_db->exec(
                QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"
                               "PRAGMA wal_autocheckpoint = 4000;"
                               "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value BLOB NOT NULL);"));
            b.m_documents = std::make_unique<DocumentServer>(*b.m_db);
            b.m_commitHook = b.m_documents->onCommit(
                [observers = b.m_worker->observers](const QStringList& paths) { observers.notify(paths); });
            b.m_writtenHook = b.m_documents->onWritten(
                [observers = b.m_worker->written](const QList<WrittenDoc>& docs) { observers.notify(docs); });
            if (!b.m_inMemory)
                b.watchExternalChanges();
        });
    } catch (...) {
        runSync([](LocalBackend& b) {
            b.m_documents.reset();
            b.m_db.reset();
        });
        m_worker->stop();
        throw;
    }
}

LocalBackend::~LocalBackend()
{
    Q_ASSERT(!onWorker());
    // Queued after every job already handed over: they run first.
    runSync([](LocalBackend& b) {
        delete std::exchange(b.m_worker->externalWatch, nullptr);
        b.m_commitHook.cancel();
        b.m_writtenHook.cancel();
        b.m_documents.reset();
        b.m_db.reset();
    });
    m_worker->stop();
}

QThread* LocalBackend::workerThread() const
{
    return &m_worker->thread;
}

bool LocalBackend::onWorker() const
{
    return QThread::currentThread() == &m_worker->thread;
}

sqlite::Database& LocalBackend::database()
{
    Q_ASSERT(onWorker());
    return *m_db;
}

DocumentServer& LocalBackend::documents()
{
    Q_ASSERT(onWorker());
    return *m_documents;
}

QByteArray LocalBackend::secret(const QString& name)
{
    return runSync([&name](LocalBackend& b) {
        auto& select = b.m_db->cached(QStringLiteral("SELECT value FROM meta WHERE name = ?"));
        select.bindText(1, QStringLiteral("secret.") + name);
        if (select.step()) {
            QByteArray value = select.columnBlob(0);
            select.reset();
            return value;
        }
        select.reset();
        QByteArray value(32, Qt::Uninitialized);
        QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(value.data()),
                                             reinterpret_cast<quint32*>(value.data() + value.size()));
        auto& insert = b.m_db->cached(QStringLiteral("INSERT INTO meta (name, value) VALUES (?, ?)"));
        insert.bindText(1, QStringLiteral("secret.") + name).bindBlob(2, value).exec();
        return value;
    });
}

void LocalBackend::post(std::function<void(LocalBackend&)> job, std::function<void(std::exception_ptr)> done)
{
    QObject* caller = detail::deliveryContext();
    QMetaObject::invokeMethod(
        m_worker->context,
        [this, job = std::move(job), done = std::move(done), caller]() mutable {
            std::exception_ptr error;
            try {
                job(*this);
            } catch (const sqlite::SqliteError& e) {
                // SQLite's own words stay in the log; the caller gets the French text.
                zlog("[BASE]", e.detail());
                error = std::current_exception();
            } catch (...) {
                error = std::current_exception();
            }
            // The job's captures are released on the caller's thread, not here.
            QMetaObject::invokeMethod(
                caller,
                [job = std::move(job), done = std::move(done), error]() mutable {
                    job = nullptr;
                    if (done)
                        done(error);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

detail::CallAwaiter LocalBackend::submit(std::function<void(LocalBackend&)> job)
{
    auto state = std::make_shared<detail::CallState>();
    post(std::move(job), [state](std::exception_ptr error) {
        state->done = true;
        state->error = std::move(error);
        if (auto waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    });
    return detail::CallAwaiter(std::move(state));
}

void LocalBackend::runBlocking(const std::function<void(LocalBackend&)>& job)
{
    if (onWorker()) {
        job(*this);
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        m_worker->context,
        [this, &job, &error] {
            try {
                job(*this);
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

namespace {

// Changes only when another connection (zerya-local, say) commits.
qint64 dataVersionOf(sqlite::Database& db)
{
    auto& version = db.cached(QStringLiteral("PRAGMA data_version"));
    const qint64 value = version.step() ? version.columnInt(0) : 0;
    version.reset();
    return value;
}

} // namespace

void LocalBackend::watchExternalChanges()
{
    m_worker->dataVersion = dataVersionOf(*m_db);
    auto* timer = new QTimer(m_worker->context);
    timer->setInterval(kExternalChangePollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [this] {
        if (!m_db)
            return;
        const qint64 version = dataVersionOf(*m_db);
        if (version == std::exchange(m_worker->dataVersion, version))
            return;
        // Which documents another program wrote is not known: every
        // listener reads again.
        m_worker->observers.notify({});
    });
    timer->start();
    m_worker->externalWatch = timer;
    // A backend left to the end of the process may see its worker stop
    // before its destructor runs: the timer goes on the worker as it ends.
    QObject::connect(
        &m_worker->thread, &QThread::finished, timer,
        [worker = m_worker.get(), timer] {
            if (worker->externalWatch == timer)
                worker->externalWatch = nullptr;
            delete timer;
        },
        Qt::DirectConnection);
}

void LocalBackend::setAccessRules(std::shared_ptr<const AccessRules> rules)
{
    std::lock_guard lock(m_rulesMutex);
    m_rules = std::move(rules);
}

std::shared_ptr<const AccessRules> LocalBackend::accessRules() const
{
    std::lock_guard lock(m_rulesMutex);
    return m_rules;
}

Subscription LocalBackend::onCommit(std::function<void(const QStringList& paths)> callback)
{
    return m_worker->observers.add(std::move(callback));
}

Subscription LocalBackend::onWritten(std::function<void(const QList<WrittenDoc>& docs)> callback)
{
    return m_worker->written.add(std::move(callback));
}

} // namespace zerya::cloud::local
