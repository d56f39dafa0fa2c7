#pragma once

// The embedded backend: one SQLite file under the data folder (or memory,
// for tests) that plays the cloud's server for every client of the process,
// and a folder of stored objects. Clients are LocalDocumentStore,
// LocalAuth and LocalStorage; several clients of one backend behave as
// several devices of one workspace.
//
// Like a remote server, the backend does its work away from its clients: a
// worker thread owns the SQLite handle and runs jobs one by one, in the
// order they were handed over. run() hands a job over and resumes the
// awaiting coroutine on the caller's thread (which must run an event loop);
// runSync() waits for the job, for the command-line tool, start-up and test
// fixtures. A job receives the backend and must not keep it: its captures
// are released on the caller's thread.

#include "base/subscription.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

class QObject;
class QThread;

namespace zerya::sqlite {
class Database;
} // namespace zerya::sqlite

namespace zerya::cloud::local {

class AccessRules;
class DocumentServer;
class LocalBackend;
struct WrittenDoc;

namespace detail {

struct CallState {
    bool done = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};

// Resumes the awaiting coroutine on the caller's thread once the job ran;
// rethrows what it threw.
class CallAwaiter {
public:
    explicit CallAwaiter(std::shared_ptr<CallState> state) : m_state(std::move(state)) {}
    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) { m_state->waiter = waiter; }
    void await_resume() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
    }

private:
    std::shared_ptr<CallState> m_state;
};

// The thread's receiver of what jobs send back (one per thread).
QObject* deliveryContext();

template<class F>
using JobResult = std::remove_cvref_t<std::invoke_result_t<F&, LocalBackend&>>;

} // namespace detail

class LocalBackend {
public:
    // dataFolder/cloud.sqlite and dataFolder/storage/; the folder is created.
    static std::shared_ptr<LocalBackend> open(const QString& dataFolder);
    // A private in-memory database; stored objects go to storageFolder.
    static std::shared_ptr<LocalBackend> inMemory(const QString& storageFolder);

    // Runs the jobs already handed over, closes the database, ends the worker.
    ~LocalBackend();
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    const QString& storageFolder() const { return m_storageFolder; }
    bool isInMemory() const { return m_inMemory; }

    // The worker's thread; database() and documents() belong to it alone.
    QThread* workerThread() const;
    bool onWorker() const;
    sqlite::Database& database();
    DocumentServer& documents();

    // A random secret of 32 bytes kept in the database under this name,
    // made on first use. Any thread. Never log it.
    QByteArray secret(const QString& name);

    // job(LocalBackend&) on the worker, then done(what it threw, or null) on
    // this thread.
    void post(std::function<void(LocalBackend&)> job, std::function<void(std::exception_ptr)> done);

    // job(LocalBackend&) on the worker; its value or exception reaches the
    // awaiting coroutine on this thread. With GCC 12, pass the job as a
    // named local.
    template<class F>
    auto run(F job) -> QCoro::Task<detail::JobResult<F>>
    {
        using R = detail::JobResult<F>;
        if constexpr (std::is_void_v<R>) {
            std::function<void(LocalBackend&)> work = std::move(job);
            detail::CallAwaiter done = submit(std::move(work));
            co_await done;
        } else {
            auto result = std::make_shared<std::optional<R>>();
            std::function<void(LocalBackend&)> work = [job = std::move(job), result](LocalBackend& b) mutable {
                result->emplace(job(b));
            };
            detail::CallAwaiter done = submit(std::move(work));
            co_await done;
            co_return std::move(**result);
        }
    }

    // job(LocalBackend&) on the worker while this thread waits; on the
    // worker itself it runs at once.
    template<class F>
    auto runSync(F&& job) -> detail::JobResult<F>
    {
        using R = detail::JobResult<F>;
        if constexpr (std::is_void_v<R>) {
            std::function<void(LocalBackend&)> work = [&job](LocalBackend& b) { job(b); };
            runBlocking(work);
        } else {
            std::optional<R> result;
            std::function<void(LocalBackend&)> work = [&job, &result](LocalBackend& b) { result.emplace(job(b)); };
            runBlocking(work);
            return std::move(*result);
        }
    }

    // The rules every client's read and write is put to (none: all allowed).
    // Any thread; the worker reads them at each request.
    void setAccessRules(std::shared_ptr<const AccessRules> rules);
    std::shared_ptr<const AccessRules> accessRules() const;

    // How often a database file is checked for commits of other programs
    // on it (zerya-local import, say).
    static constexpr int kExternalChangePollMs = 1000;

    // Called on the worker after each commit of documents with the paths
    // written; the callback only hands the news to its own thread. Any thread.
    // An empty list: another program changed the database, any document may
    // have changed.
    [[nodiscard]] Subscription onCommit(std::function<void(const QStringList& paths)> callback);
    // The same commits (another program's aside), each document with its
    // state before and after. Any thread; called on the worker.
    [[nodiscard]] Subscription onWritten(std::function<void(const QList<WrittenDoc>& docs)> callback);

private:
    struct Worker;

    LocalBackend(const QString& databasePath, QString storageFolder, bool inMemory);
    detail::CallAwaiter submit(std::function<void(LocalBackend&)> job);
    void watchExternalChanges();
    void runBlocking(const std::function<void(LocalBackend&)>& job);

    QString m_storageFolder;
    bool m_inMemory;
    std::unique_ptr<Worker> m_worker;
    // Worker thread only.
    std::unique_ptr<sqlite::Database> m_db;
    std::unique_ptr<DocumentServer> m_documents;
    Subscription m_commitHook;
    Subscription m_writtenHook;
    mutable std::mutex m_rulesMutex;
    std::shared_ptr<const AccessRules> m_rules;
};

} // namespace zerya::cloud::local
