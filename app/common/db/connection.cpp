#include "common/db/connection.h"

#include "base/log.h"
#include "common/db/capabilities.h"
#include "platform/sqlite/sqlite.h"

#include <QCoreApplication>
#include <QObject>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

namespace zerya::db {

namespace {

constexpr char kTag[] = "[BASE]";

// One delivery context per thread: what a job sends back reaches the thread
// that submitted it, in submission order.
QObject* deliveryContext()
{
    thread_local QObject* context = nullptr;
    if (!context) {
        context = new QObject;
        context->setObjectName(QStringLiteral("zerya.db.delivery"));
        QThread* thread = QThread::currentThread();
        if (QCoreApplication::instance() && thread != QCoreApplication::instance()->thread()) {
            QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater, Qt::DirectConnection);
        }
    }
    return context;
}

// The person reads the French reason; SQLite's own words and the statement
// go to the log.
DbError toDbError(const sqlite::SqliteError& e, const QString& sql)
{
    zlog(kTag, QStringLiteral("%1%2").arg(e.detail(), sql.isEmpty() ? QString() : QStringLiteral(" — ") + sql));
    return DbError(QStringLiteral("Erreur de la base de données locale : %1.").arg(sqlite::reasonText(e.code())),
                   e.code(), e.sqliteMessage(), sql);
}

bool isMemoryPath(const QString& path)
{
    return path.isEmpty() || path == u":memory:";
}

// A write to an FTS5 table lands in its shadow tables ("docs_content",
// "docs_data", …): count it for the table itself too.
QSet<QString> withFtsOwners(QSet<QString> tables)
{
    static const QStringList suffixes{QStringLiteral("_content"), QStringLiteral("_data"), QStringLiteral("_docsize"),
                                      QStringLiteral("_idx"), QStringLiteral("_config")};
    const QSet<QString> written = tables;
    for (const QString& table : written) {
        for (const QString& suffix : suffixes) {
            if (table.size() > suffix.size() && table.endsWith(suffix))
                tables.insert(table.left(table.size() - suffix.size()));
        }
    }
    return tables;
}

QSet<QString> normalized(const QStringList& tables)
{
    QSet<QString> out;
    for (const QString& t : tables)
        out.insert(t.trimmed().toLower());
    return out;
}

} // namespace

namespace detail {

struct JobScope {
    sqlite::Database& db;
    QSet<QString>& written; // lower-case table names
};

struct JobState {
    bool done = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void finish(std::exception_ptr e)
    {
        done = true;
        error = std::move(e);
        if (auto waiting = std::exchange(waiter, {}))
            waiting.resume();
    }
};

bool JobAwaiter::await_ready() const noexcept
{
    return m_state->done;
}

void JobAwaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_state->waiter = waiter;
}

void JobAwaiter::await_resume() const
{
    if (m_state->error)
        std::rethrow_exception(m_state->error);
}

} // namespace detail

namespace {

// Resets a cached statement however its use ends, so that it never keeps a
// read transaction (and its WAL snapshot) open between jobs.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite::Statement& st) : m_st(st) {}
    ~ResetOnExit() { m_st.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite::Statement& m_st;
};

template<class F>
decltype(auto) guarded(const QString& sql, F&& f)
{
    try {
        return f();
    } catch (const sqlite::SqliteError& e) {
        throw toDbError(e, sql);
    }
}

void bindAll(sqlite::Statement& st, const QVariantList& args)
{
    for (int i = 0; i < args.size(); ++i)
        st.bind(i + 1, args[i]);
}

std::shared_ptr<const QStringList> columnNames(sqlite::Statement& st)
{
    sqlite3_stmt* h = st.handle();
    QStringList names;
    const int count = sqlite3_column_count(h);
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(h, i)));
    return std::make_shared<const QStringList>(std::move(names));
}

SqlRow readRow(sqlite::Statement& st, const std::shared_ptr<const QStringList>& names)
{
    sqlite3_stmt* h = st.handle();
    QVariantList values;
    values.reserve(names->size());
    for (int i = 0; i < names->size(); ++i) {
        switch (sqlite3_column_type(h, i)) {
        case SQLITE_INTEGER:
            values.append(QVariant(st.columnInt(i)));
            break;
        case SQLITE_FLOAT:
            values.append(QVariant(st.columnDouble(i)));
            break;
        case SQLITE_TEXT:
            values.append(QVariant(st.columnText(i)));
            break;
        case SQLITE_BLOB:
            values.append(QVariant(st.columnBlob(i)));
            break;
        default:
            values.append(QVariant());
            break;
        }
    }
    return SqlRow(names, std::move(values));
}

QList<SqlRow> runSelect(sqlite::Database& db, const QString& sql, const QVariantList& args, bool firstOnly)
{
    return guarded(sql, [&] {
        sqlite::Statement& st = db.cached(sql);
        ResetOnExit reset(st);
        bindAll(st, args);
        QList<SqlRow> rows;
        std::shared_ptr<const QStringList> names;
        while (st.step()) {
            if (!names)
                names = columnNames(st);
            rows.append(readRow(st, names));
            if (firstOnly)
                break;
        }
        return rows;
    });
}

qint64 runExecute(sqlite::Database& db, const QString& sql, const QVariantList& args)
{
    return guarded(sql, [&]() -> qint64 {
        sqlite3* h = db.handle();
        const sqlite3_int64 before = sqlite3_total_changes64(h);
        sqlite::Statement& st = db.cached(sql);
        ResetOnExit reset(st);
        bindAll(st, args);
        while (st.step()) {
        }
        // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE:
        // a statement that changed nothing (DDL, empty UPDATE) reports 0.
        return sqlite3_total_changes64(h) == before ? 0 : qint64(sqlite3_changes64(h));
    });
}

void runScript(sqlite::Database& db, const QString& sql)
{
    guarded(sql, [&] {
        db.exec(sql);
        return 0;
    });
}

// The thread that owns the SQLite handle and runs the jobs one by one.
class Worker : public std::enable_shared_from_this<Worker> {
public:
    using Done = std::function<void(std::exception_ptr)>;
    // Called on the worker after each job that wrote something, and after
    // the job that leaves the queue empty once something was written;
    // `idle` tells whether the queue was empty then.
    using Written = std::function<void(quint64 seq, const QSet<QString>& tables, bool idle)>;

    enum class Role { Writer, Reader };

    Worker(Role role, QString setup, Written onWritten)
        : m_role(role)
        , m_setup(std::move(setup))
        , m_onWritten(std::move(onWritten))
    {
    }

    // Opens the database on the new thread; throws what opening threw.
    void start(const QString& path)
    {
        std::promise<void> opened;
        std::future<void> ready = opened.get_future();
        m_thread = std::thread([self = shared_from_this(), path, opened = std::move(opened)]() mutable {
            self->run(path, std::move(opened));
        });
        try {
            ready.get();
        } catch (...) {
            m_thread.join();
            throw;
        }
    }

    // Any thread. `done` runs on the thread owning `context`. Returns the
    // job's place in the queue: jobs run in that order.
    quint64 enqueue(detail::Job job, Done done, QObject* context)
    {
        std::lock_guard lock(m_mutex);
        const quint64 seq = ++m_lastSeq;
        m_queue.push_back(Entry{seq, std::move(job), std::move(done), context});
        m_wake.notify_one();
        return seq;
    }

    // Runs what is queued, then joins.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (!m_thread.joinable())
            return;
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // released from inside a job: the thread ends by itself
        else
            m_thread.join();
    }

private:
    struct Entry {
        quint64 seq = 0;
        detail::Job job;
        Done done;
        QObject* context = nullptr;
    };

    void run(const QString& path, std::promise<void> opened)
    {
        try {
            m_db = std::make_unique<sqlite::Database>(path);
            configure(path);
        } catch (const sqlite::SqliteError& e) {
            const int primary = e.code() & 0xff;
            if (m_db && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB))
                m_db->keepJournalOnClose(); // the damaged file's journal stays with it
            m_db.reset();
            zlog(kTag, QStringLiteral("ouverture de %1 : %2").arg(path, e.detail()));
            const QString text = QStringLiteral("Impossible d'ouvrir la base de données locale « %1 » : %2.")
                                     .arg(path, sqlite::reasonText(e.code()));
            opened.set_exception(std::make_exception_ptr(DbError(text, e.code(), e.sqliteMessage())));
            return;
        } catch (...) {
            m_db.reset();
            opened.set_exception(std::current_exception());
            return;
        }
        opened.set_value();

        for (;;) {
            Entry entry;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty())
                    break;
                entry = std::move(m_queue.front());
                m_queue.pop_front();
            }
            perform(entry);
        }
        m_db.reset(); // closed on the thread that used it
    }

    void configure(const QString& path)
    {
        sqlite3* h = m_db->handle();
        sqlite3_extended_result_codes(h, 1);
        m_db->exec(QStringLiteral("PRAGMA busy_timeout = 5000; PRAGMA foreign_keys = ON"));
        if (!m_setup.isEmpty())
            m_db->exec(m_setup);
        if (m_role == Role::Reader) {
            // The writer set the journal mode (kept in the file) and checked
            // what this SQLite offers; a reader never writes.
            m_db->exec(QStringLiteral("PRAGMA query_only = ON"));
            return;
        }
        sqlite::Statement journal = m_db->prepare(QStringLiteral("PRAGMA journal_mode = WAL"));
        const QString mode = journal.step() ? journal.columnText(0) : QString();
        journal.reset();
        if (!isMemoryPath(path) && mode.compare(u"wal", Qt::CaseInsensitive) != 0)
            zlog(kTag, QStringLiteral("journal WAL refusé pour %1 (mode %2)").arg(path, mode));
        requireCapabilities(*m_db);
        sqlite3_update_hook(h, &Worker::onUpdate, this);
        sqlite3_set_authorizer(h, &Worker::authorize, this);
    }

    void perform(Entry& entry)
    {
        m_written.clear();
        m_lastTable = -1;
        detail::JobScope scope{*m_db, m_written};
        std::exception_ptr error;
        try {
            entry.job(scope);
        } catch (const sqlite::SqliteError& e) {
            error = std::make_exception_ptr(toDbError(e, {}));
        } catch (...) {
            error = std::current_exception();
        }
        if (!sqlite3_get_autocommit(m_db->handle())) {
            // A job is a unit: a transaction it left open would hold the
            // write lock for every later job and every other connection.
            try {
                m_db->exec(QStringLiteral("ROLLBACK"));
            } catch (const sqlite::SqliteError&) {
            }
            m_written.clear();
            if (!error)
                error = std::make_exception_ptr(
                    DbError(QStringLiteral("Erreur de la base de données locale : une transaction est restée ouverte "
                                           "et a été annulée.")));
        }
        if (m_onWritten) {
            bool idle = false;
            {
                std::lock_guard lock(m_mutex);
                idle = m_queue.empty();
            }
            const bool wrote = !m_written.isEmpty();
            m_wroteSinceIdle = m_wroteSinceIdle || wrote;
            if (wrote || (idle && m_wroteSinceIdle))
                m_onWritten(entry.seq, withFtsOwners(std::exchange(m_written, {})), idle);
            if (idle)
                m_wroteSinceIdle = false;
        }
        // The job's captures are released on the submitting thread, not here.
        QMetaObject::invokeMethod(
            entry.context,
            [job = std::move(entry.job), done = std::move(entry.done), error]() mutable {
                job = nullptr;
                if (done)
                    done(error);
            },
            Qt::QueuedConnection);
    }

    static void onUpdate(void* self, int, const char*, const char* table, sqlite3_int64)
    {
        auto* w = static_cast<Worker*>(self);
        // Bulk writes: many rows, one table. (A rollback may have emptied the set.)
        auto& names = w->m_tableNames;
        if (w->m_lastTable >= 0 && names[w->m_lastTable].first == table && !w->m_written.isEmpty())
            return;
        // A row and what its triggers and full-text index write take turns
        // through a few tables: each name is converted once, not per row.
        const auto known =
            std::find_if(names.begin(), names.end(), [table](const auto& name) { return name.first == table; });
        w->m_lastTable = known - names.begin();
        if (known == names.end())
            names.emplace_back(std::string(table), QString::fromUtf8(table).toLower());
        w->m_written.insert(names[w->m_lastTable].second);
    }

    static bool isDropAction(int action)
    {
        switch (action) {
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_VIEW:
        case SQLITE_DROP_TEMP_VIEW:
        case SQLITE_DROP_VTABLE:
            return true;
        default:
            return false;
        }
    }

    // "DELETE FROM t" without WHERE empties the table at once (the truncate
    // optimisation) and the update hook never hears of it. Answering IGNORE
    // to the DELETE turns that optimisation off and changes nothing else,
    // except for the DELETE that DROP TABLE asks right after DROP_TABLE,
    // where IGNORE would cancel the drop: that one is allowed.
    static int authorize(void* self, int action, const char* a1, const char*, const char*, const char*)
    {
        auto* w = static_cast<Worker*>(self);
        if (action == SQLITE_DELETE && a1) {
            const bool partOfDrop = w->m_dropping == a1;
            w->m_dropping.clear();
            if (partOfDrop || std::strncmp(a1, "sqlite_", 7) == 0)
                return SQLITE_OK;
            return SQLITE_IGNORE;
        }
        if (isDropAction(action) && a1)
            w->m_dropping = a1;
        else
            w->m_dropping.clear();
        return SQLITE_OK;
    }

    const Role m_role;
    const QString m_setup;
    Written m_onWritten;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue;
    quint64 m_lastSeq = 0;
    bool m_stopping = false;

    // Worker thread only.
    std::unique_ptr<sqlite::Database> m_db;
    QSet<QString> m_written;
    bool m_wroteSinceIdle = false;
    // The tables this handle wrote, by SQLite's name, with their names in
    // m_written (a few tables); m_lastTable indexes it, -1 for none.
    std::vector<std::pair<std::string, QString>> m_tableNames;
    std::ptrdiff_t m_lastTable = -1;
    std::string m_dropping;
};

struct LiveQuery {
    QString sql;
    QVariantList args;
    QSet<QString> tables;
    detail::RowMapping mapping; // empty: the rows are delivered
    // The stream owns the query, not the other way round.
    std::weak_ptr<zerya::detail::StreamCore> stream;

    bool active = false;
    quint64 generation = 0;          // results of an earlier activation are dropped
    std::optional<quint64> running;  // place in the queue of the run not yet back
    bool stale = false;              // a write came after that run
    // With a reader: a write not yet re-read, since when.
    std::optional<std::chrono::steady_clock::time_point> dirtySince;
    std::optional<QList<SqlRow>> last;
};

// Live queries on a reader wait for the writer's queue to empty, so that a
// burst of writes causes one re-run, but by default never longer than this
// behind a steady flow of writes.
constexpr auto kMaxLiveLag = std::chrono::milliseconds(250);

void postRows(zerya::detail::StreamCore& stream, QList<SqlRow> rows)
{
    stream.post([rows = std::move(rows)](zerya::detail::ListenerCore& l) {
        auto& typed = static_cast<zerya::detail::TypedListener<QList<SqlRow>>&>(l);
        if (typed.onData)
            typed.onData(rows);
    });
}

} // namespace

// Owner-thread state of a connection.
struct Connection::Impl : std::enable_shared_from_this<Connection::Impl> {
    QString path;
    QObject* owner = nullptr; // delivery context of the thread that opened
    std::shared_ptr<Worker> worker;
    // Reads of a file database run here, beside the writer (WAL): they never
    // wait behind a batch being written. Null for a private in-memory one.
    std::shared_ptr<Worker> reader;

    Worker& readWorker() const { return reader ? *reader : *worker; }
    std::vector<std::shared_ptr<LiveQuery>> live; // those with listeners
    std::chrono::milliseconds maxLiveLag = kMaxLiveLag;

    ~Impl()
    {
        for (const auto& q : live) {
            if (auto stream = q->stream.lock())
                stream->close();
        }
    }

    void start(const std::shared_ptr<LiveQuery>& q)
    {
        q->active = true;
        ++q->generation;
        q->running.reset();
        q->stale = false;
        q->last.reset();
        live.push_back(q);
        rerun(q);
    }

    void stop(LiveQuery* q)
    {
        q->active = false;
        std::erase_if(live, [q](const auto& l) { return l.get() == q; });
    }

    void rerun(const std::shared_ptr<LiveQuery>& q)
    {
        q->stale = false;
        q->dirtySince.reset(); // this run sees every write so far
        auto rows = std::make_shared<QList<SqlRow>>();
        auto mapped = std::make_shared<std::shared_ptr<const void>>();
        detail::Job job = [rows, mapped, sql = q->sql, args = q->args, map = q->mapping.map](detail::JobScope& scope) {
            *rows = runSelect(scope.db, sql, args, false);
            if (map)
                *mapped = map(*rows);
        };
        auto done = [self = weak_from_this(), weak = std::weak_ptr<LiveQuery>(q), generation = q->generation, rows,
                     mapped](std::exception_ptr error) {
            auto d = self.lock();
            auto query = weak.lock();
            if (d && query && query->active && query->generation == generation)
                d->finished(query, std::move(*rows), std::move(*mapped), std::move(error));
        };
        q->running = readWorker().enqueue(std::move(job), std::move(done), owner);
    }

    void finished(const std::shared_ptr<LiveQuery>& q, QList<SqlRow> rows, std::shared_ptr<const void> mapped,
                  std::exception_ptr error)
    {
        q->running.reset();
        auto stream = q->stream.lock();
        if (!stream) { // nobody can hear it any more
            stop(q.get());
            return;
        }
        if (error) {
            q->last.reset();
            stream->postError(std::move(error));
        } else if (!q->last || *q->last != rows) {
            q->last = rows;
            if (q->mapping.post)
                q->mapping.post(*stream, mapped);
            else
                postRows(*stream, std::move(rows));
        }
        if (q->stale)
            rerun(q);
    }

    // A job with place `seq` in the writer's queue wrote `tables`; `idle`:
    // nothing was queued behind it.
    void tablesWritten(quint64 seq, const QSet<QString>& tables, bool idle)
    {
        const auto now = std::chrono::steady_clock::now();
        const auto snapshot = live;
        for (const auto& q : snapshot) {
            if (!q->active)
                continue;
            const bool concerned = q->tables.intersects(tables);
            if (!reader) {
                if (!concerned)
                    continue;
                if (!q->running)
                    rerun(q);
                else if (*q->running < seq) // that run did not see this write
                    q->stale = true;
                // else: the run still to come sees it
                continue;
            }
            if (concerned && !q->dirtySince)
                q->dirtySince = now;
            if (!q->dirtySince || (!idle && now - *q->dirtySince < maxLiveLag))
                continue;
            q->dirtySince.reset();
            if (q->running)
                q->stale = true; // that run may not see this write
            else
                rerun(q);
        }
    }
};

QList<SqlRow> Transaction::select(const QString& sql, const QVariantList& args)
{
    return runSelect(m_scope.db, sql, args, false);
}

std::optional<SqlRow> Transaction::selectOne(const QString& sql, const QVariantList& args)
{
    QList<SqlRow> rows = runSelect(m_scope.db, sql, args, true);
    if (rows.isEmpty())
        return std::nullopt;
    return std::move(rows.first());
}

qint64 Transaction::execute(const QString& sql, const QVariantList& args)
{
    return runExecute(m_scope.db, sql, args);
}

void Transaction::executeEach(const QString& sql, qsizetype count,
                              const std::function<void(sqlite::Statement&, qsizetype)>& bindRow)
{
    guarded(sql, [&] {
        sqlite::Statement& st = m_scope.db.cached(sql);
        ResetOnExit reset(st);
        for (qsizetype i = 0; i < count; ++i) {
            bindRow(st, i);
            while (st.step()) {
            }
            st.reset();
        }
        return 0;
    });
}

void Transaction::executeScript(const QString& sql)
{
    runScript(m_scope.db, sql);
}

qint64 Transaction::lastInsertRowId() const
{
    return m_scope.db.lastInsertRowId();
}

void Transaction::touch(const QString& table)
{
    m_scope.written.insert(table.trimmed().toLower());
}

sqlite::Statement& Transaction::cached(const QString& sql)
{
    return guarded(sql, [&]() -> sqlite::Statement& { return m_scope.db.cached(sql); });
}

sqlite::Database& Transaction::database()
{
    return m_scope.db;
}

std::shared_ptr<Connection> Connection::open(const QString& path, const QString& setup)
{
    auto d = std::make_shared<Impl>();
    d->path = path;
    d->owner = deliveryContext();
    QObject* owner = d->owner;
    d->worker = std::make_shared<Worker>(
        Worker::Role::Writer, setup,
        [weak = std::weak_ptr<Impl>(d), owner](quint64 seq, const QSet<QString>& tables, bool idle) {
            QMetaObject::invokeMethod(
                owner,
                [weak, seq, tables, idle] {
                    if (auto impl = weak.lock())
                        impl->tablesWritten(seq, tables, idle);
                },
                Qt::QueuedConnection);
        });
    d->worker->start(path);
    if (!isMemoryPath(path) && !path.startsWith(u"file:")) {
        d->reader = std::make_shared<Worker>(Worker::Role::Reader, setup, Worker::Written());
        try {
            d->reader->start(path);
        } catch (...) {
            d->worker->stop();
            throw;
        }
    }
    std::shared_ptr<Connection> connection(new Connection);
    connection->d = std::move(d);
    return connection;
}

Connection::~Connection()
{
    if (d->reader)
        d->reader->stop();
    d->worker->stop();
}

QString Connection::path() const
{
    return d->path;
}

namespace {

detail::JobAwaiter enqueueAwaited(Worker& worker, detail::Job job)
{
    auto state = std::make_shared<detail::JobState>();
    worker.enqueue(
        std::move(job), [state](std::exception_ptr error) { state->finish(std::move(error)); }, deliveryContext());
    return detail::JobAwaiter(std::move(state));
}

} // namespace

detail::JobAwaiter Connection::submit(detail::Job job)
{
    return enqueueAwaited(*d->worker, std::move(job));
}

detail::JobAwaiter Connection::submitRead(detail::Job job)
{
    return enqueueAwaited(d->readWorker(), std::move(job));
}

detail::JobAwaiter Connection::submitTransaction(std::function<void(Transaction&)> work)
{
    return submit([work = std::move(work)](detail::JobScope& scope) {
        try {
            sqlite::Transaction tx(scope.db); // BEGIN IMMEDIATE; rolls back unless committed
            Transaction t(scope);
            work(t);
            tx.commit();
        } catch (...) {
            scope.written.clear(); // rolled back: nothing changed
            throw;
        }
    });
}

detail::JobAwaiter Connection::submitReadTransaction(std::function<void(Transaction&)> work)
{
    return submitRead([work = std::move(work)](detail::JobScope& scope) {
        scope.db.exec(QStringLiteral("BEGIN"));
        try {
            Transaction t(scope);
            work(t);
        } catch (...) {
            try {
                scope.db.exec(QStringLiteral("ROLLBACK"));
            } catch (const sqlite::SqliteError&) {
            }
            throw;
        }
        scope.db.exec(QStringLiteral("COMMIT"));
    });
}

detail::JobAwaiter Connection::submitRaw(std::function<void(sqlite::Database&)> work)
{
    return submit([work = std::move(work)](detail::JobScope& scope) { work(scope.db); });
}

QCoro::Task<QList<SqlRow>> Connection::select(QString sql, QVariantList args)
{
    auto rows = std::make_shared<QList<SqlRow>>();
    detail::Job job = [rows, sql = std::move(sql), args = std::move(args)](detail::JobScope& scope) {
        *rows = runSelect(scope.db, sql, args, false);
    };
    detail::JobAwaiter done = submitRead(std::move(job));
    co_await done;
    co_return std::move(*rows);
}

QCoro::Task<std::optional<SqlRow>> Connection::selectOne(QString sql, QVariantList args)
{
    auto rows = std::make_shared<QList<SqlRow>>();
    detail::Job job = [rows, sql = std::move(sql), args = std::move(args)](detail::JobScope& scope) {
        *rows = runSelect(scope.db, sql, args, true);
    };
    detail::JobAwaiter done = submitRead(std::move(job));
    co_await done;
    if (rows->isEmpty())
        co_return std::nullopt;
    co_return std::move(rows->first());
}

QCoro::Task<qint64> Connection::execute(QString sql, QVariantList args)
{
    auto changes = std::make_shared<qint64>(0);
    detail::Job job = [changes, sql = std::move(sql), args = std::move(args)](detail::JobScope& scope) {
        *changes = runExecute(scope.db, sql, args);
    };
    detail::JobAwaiter done = submit(std::move(job));
    co_await done;
    co_return *changes;
}

QCoro::Task<void> Connection::executeScript(QString sql)
{
    detail::Job job = [sql = std::move(sql)](detail::JobScope& scope) { runScript(scope.db, sql); };
    detail::JobAwaiter done = submit(std::move(job));
    co_await done;
}

Stream<QList<SqlRow>> Connection::watch(QString sql, QVariantList args, QStringList tables)
{
    return Stream<QList<SqlRow>>(watchCore(std::move(sql), std::move(args), std::move(tables), {}));
}

std::shared_ptr<zerya::detail::StreamCore> Connection::watchCore(QString sql, QVariantList args, QStringList tables,
                                                                 detail::RowMapping mapping)
{
    Q_ASSERT(QThread::currentThread() == d->owner->thread());
    auto q = std::make_shared<LiveQuery>();
    q->sql = std::move(sql);
    q->args = std::move(args);
    q->tables = normalized(tables);
    q->mapping = std::move(mapping);
    auto stream = std::make_shared<zerya::detail::StreamCore>();
    q->stream = stream;
    std::weak_ptr<Impl> weak = d;
    stream->onListen = [weak, q] {
        if (auto impl = weak.lock())
            impl->start(q);
        else if (auto s = q->stream.lock())
            s->close(); // the connection is gone
    };
    stream->onCancel = [weak, raw = q.get()] {
        if (auto impl = weak.lock())
            impl->stop(raw);
    };
    return stream;
}

void Connection::notifyTables(const QStringList& tables)
{
    // Later than every job so far: runs already queued may not see it.
    d->tablesWritten(std::numeric_limits<quint64>::max(), normalized(tables), true);
}

void Connection::setMaxLiveLag(std::chrono::milliseconds lag)
{
    d->maxLiveLag = lag;
}

} // namespace zerya::db
