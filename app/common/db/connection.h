#pragma once

// Asynchronous access to one SQLite database: a worker thread per
// connection owns the SQLite handle and runs the jobs handed to it strictly
// in the order they were submitted; results come back as tasks that resume
// on the thread that submitted them (normally the UI thread), which never
// waits on SQLite.
//
// A file database has a second, read-only handle on its own thread for
// select, selectOne and live queries, so that reads never wait behind a
// batch being written (WAL lets them run beside the writer). A read sees
// every write whose task completed before the read was submitted; a read
// submitted while a write is still under way may see the state before it.
// Transactions and run() stay on the writer and see their own writes.
//
// Live queries re-run after each job of this connection that wrote one of
// the tables they name. Writes are seen through SQLite's update hook, which
// misses WITHOUT ROWID tables and other connections: the schema avoids
// WITHOUT ROWID tables, or the writer calls Transaction::touch, or the owner
// calls notifyTables. Writes to an FTS5 table count for that table.
//
// Lifetime: destroying the Connection runs every job already submitted, then
// joins the worker. Tasks still waiting then resume normally afterwards,
// with their results, on their thread's next event-loop turn; live queries
// end (their listeners hear "done").
//
// A thread that submits must run an event loop and outlive its tasks. Do not
// call the Connection from inside a job (a transaction's work or run()):
// that task would never resume, the worker having no event loop.

#include "base/stream.h"
#include "common/db/db_error.h"
#include "common/db/sql_row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace zerya::sqlite {
class Database;
class Statement;
} // namespace zerya::sqlite

namespace zerya::db {

class Transaction;

namespace detail {

struct JobScope; // the worker's side of one job
struct JobState; // how the end of a job reaches the submitting thread

using Job = std::function<void(JobScope&)>;

// A live query's rows turned into a value on the thread that reads them;
// the owner thread only delivers that value.
struct RowMapping {
    std::function<std::shared_ptr<const void>(const QList<SqlRow>&)> map;
    std::function<void(zerya::detail::StreamCore&, const std::shared_ptr<const void>&)> post;
};

template<class T, class F>
RowMapping rowMapping(F mapper)
{
    return {[mapper = std::move(mapper)](const QList<SqlRow>& rows) -> std::shared_ptr<const void> {
                return std::make_shared<const T>(mapper(rows));
            },
            [](zerya::detail::StreamCore& stream, const std::shared_ptr<const void>& value) {
                stream.post(zerya::detail::dataVisit<T>(*std::static_pointer_cast<const T>(value)));
            }};
}

template<class F, class Arg>
using WorkResult = std::remove_cvref_t<std::invoke_result_t<F&, Arg>>;

// Resumes the awaiting coroutine on the submitting thread once the job has
// run; rethrows what the job threw.
class JobAwaiter {
public:
    explicit JobAwaiter(std::shared_ptr<JobState> state) : m_state(std::move(state)) {}
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const;

private:
    std::shared_ptr<JobState> m_state;
};

} // namespace detail

// Synchronous access for work running on the worker. Only valid during that
// work; SQLite failures throw DbError.
class Transaction {
public:
    explicit Transaction(detail::JobScope& scope) : m_scope(scope) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    QList<SqlRow> select(const QString& sql, const QVariantList& args = {});
    std::optional<SqlRow> selectOne(const QString& sql, const QVariantList& args = {});
    // Rows changed by this statement (0 for statements that change none).
    qint64 execute(const QString& sql, const QVariantList& args = {});
    void executeScript(const QString& sql);
    qint64 lastInsertRowId() const;

    // Counts `table` as written by this job, for writes the update hook
    // does not see (WITHOUT ROWID tables).
    void touch(const QString& table);

    // Runs `sql`, prepared once (from the cache), for each of `count` rows:
    // bindRow(statement, i) binds row i's arguments. For batches whose rows
    // differ only by their values.
    void executeEach(const QString& sql, qsizetype count,
                     const std::function<void(sqlite::Statement&, qsizetype)>& bindRow);

    // The statement cache, for hand-driven statements. A statement from it
    // is reset by the next select/execute of the same text.
    sqlite::Statement& cached(const QString& sql);
    // Never BEGIN, COMMIT or ROLLBACK through it inside a transaction.
    sqlite::Database& database();

private:
    detail::JobScope& m_scope;
};

class Connection {
public:
    // Starts the worker and opens `path` there (":memory:" for a private
    // in-memory database): WAL journal, 5 s busy time-out, foreign keys on,
    // and the SQLite capabilities the application relies on. Blocks the
    // caller until that is done; throws DbError when it fails.
    // `setup` (pragmas) runs on each handle once it is open.
    static std::shared_ptr<Connection> open(const QString& path, const QString& setup = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QString path() const;

    QCoro::Task<QList<SqlRow>> select(QString sql, QVariantList args = {});
    QCoro::Task<std::optional<SqlRow>> selectOne(QString sql, QVariantList args = {});
    // Rows changed by the statement.
    QCoro::Task<qint64> execute(QString sql, QVariantList args = {});
    // Several statements, no arguments, no results.
    QCoro::Task<void> executeScript(QString sql);

    // Runs work(Transaction&) on the worker inside BEGIN IMMEDIATE … COMMIT
    // and completes with what it returned. When it throws, everything is
    // rolled back and the exception reaches the awaiting coroutine. Batches
    // are written this way. With GCC 12, keep the work in a local before
    // co_await: a lambda temporary with captures inside a co_await
    // expression is destroyed twice by that compiler.
    template<class F>
    auto transaction(F&& work) -> QCoro::Task<detail::WorkResult<F, Transaction&>>
    {
        return perform<Transaction>(&Connection::submitTransaction, shared(std::forward<F>(work)));
    }

    // Runs work(Transaction&) where reads run (see above), inside one read
    // transaction: every statement of the work sees the same state. For
    // reads that need several statements or hand-driven ones; it writes
    // nothing.
    template<class F>
    auto read(F&& work) -> QCoro::Task<detail::WorkResult<F, Transaction&>>
    {
        return perform<Transaction>(&Connection::submitReadTransaction, shared(std::forward<F>(work)));
    }

    // Runs work(sqlite::Database&) on the worker with no transaction around
    // it (schema upgrades that manage their own). A job must not leave a
    // transaction open: it would be rolled back and the job fail.
    template<class F>
    auto run(F&& work) -> QCoro::Task<detail::WorkResult<F, sqlite::Database&>>
    {
        return perform<sqlite::Database>(&Connection::submitRaw, shared(std::forward<F>(work)));
    }

    // The rows of `sql`, again after every job of this connection that wrote
    // one of `tables` (and only when they differ from the last delivery).
    // Bursts of writes cause one re-run. The query starts with the first
    // listener (which receives the current rows) and stops when the last one
    // leaves; listening again starts it anew. Failures go to the error
    // channel; the query keeps following its tables. Owner thread only.
    Stream<QList<SqlRow>> watch(QString sql, QVariantList args, QStringList tables);
    // The same, each delivery being mapper(rows), run on the thread that
    // read them (the UI thread gets finished values). The rows still decide
    // whether anything changed. A mapper that throws is a failed read. It
    // must not touch state of the owner thread.
    template<class F>
    auto watch(QString sql, QVariantList args, QStringList tables, F mapper)
        -> Stream<std::remove_cvref_t<std::invoke_result_t<F&, const QList<SqlRow>&>>>
    {
        using T = std::remove_cvref_t<std::invoke_result_t<F&, const QList<SqlRow>&>>;
        return Stream<T>(watchCore(std::move(sql), std::move(args), std::move(tables),
                                   detail::rowMapping<T>(std::move(mapper))));
    }

    // Re-runs the live queries that read these tables, for writes this
    // connection cannot see (another connection, WITHOUT ROWID tables).
    // Owner thread only.
    void notifyTables(const QStringList& tables);

    // Behind a steady flow of writes, a live query on a file database is
    // re-run at least this often (250 ms by default); a burst that ends
    // sooner causes one re-run. Owner thread only.
    void setMaxLiveLag(std::chrono::milliseconds lag);

private:
    struct Impl;

    Connection() = default;
    std::shared_ptr<zerya::detail::StreamCore> watchCore(QString sql, QVariantList args, QStringList tables,
                                                         detail::RowMapping mapping);
    detail::JobAwaiter submit(detail::Job job);
    detail::JobAwaiter submitRead(detail::Job job);
    detail::JobAwaiter submitTransaction(std::function<void(Transaction&)> work);
    detail::JobAwaiter submitReadTransaction(std::function<void(Transaction&)> work);
    detail::JobAwaiter submitRaw(std::function<void(sqlite::Database&)> work);

    // Shared so that move-only callables fit in std::function.
    template<class F>
    static auto shared(F&& f)
    {
        return std::make_shared<std::decay_t<F>>(std::forward<F>(f));
    }

    // No temporaries inside co_await expressions here: GCC 12 mishandles them.
    template<class Arg, class F>
    auto perform(detail::JobAwaiter (Connection::*submitter)(std::function<void(Arg&)>), std::shared_ptr<F> body)
        -> QCoro::Task<detail::WorkResult<F, Arg&>>
    {
        using R = detail::WorkResult<F, Arg&>;
        if constexpr (std::is_void_v<R>) {
            std::function<void(Arg&)> job = [body](Arg& arg) { (*body)(arg); };
            detail::JobAwaiter done = (this->*submitter)(std::move(job));
            co_await done;
        } else {
            auto result = std::make_shared<std::optional<R>>();
            std::function<void(Arg&)> job = [body, result](Arg& arg) { result->emplace((*body)(arg)); };
            detail::JobAwaiter done = (this->*submitter)(std::move(job));
            co_await done;
            co_return std::move(**result);
        }
    }

    std::shared_ptr<Impl> d;
};

} // namespace zerya::db
