/*
 * Exercises a database connection from a Qt thread: jobs are submitted as coroutine tasks, run on
 * the connection's worker threads, and are awaited while this thread's event loop turns. Live
 * queries are followed into a plain record of deliveries, errors and endings, which the tests then
 * compare with what was written. Where timing matters, a promise holds the writer inside a job, so
 * the order of events is forced and not hoped for. To show that something did not happen, the
 * tests first flush the queues and the pending events. The last tests cover failures on opening,
 * the wording of errors, shutdown with jobs still queued, and the probes of SQLite's features.
 */
#include "common/db/capabilities.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/db/connection.h"
#include "platform/sqlite/sqlite.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <future>
#include <sqlite3.h>

using namespace zerya;
using namespace zerya::db;

namespace {

// Gives each test a fresh temporary folder and one open connection to a file in it, so no rows or
// schema pass from one test to the next.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies may use conn
        // without checking it.
        ASSERT_TRUE(dir.isValid());
        conn = Connection::open(path());
    }

    // Without an argument this names the file conn has open; a test that opens path() again
    // therefore gets a second handle on the same data, while another name gives a separate
    // database.
    QString path(const QString& name = QStringLiteral("zerya.sqlite")) const { return dir.filePath(name); }

    // The table name is pasted into the SQL, because a name cannot be bound as a parameter.
    // count(*) without GROUP BY gives exactly one row even for an empty table, so the optional is
    // dereferenced unchecked, and the fallback -1 cannot be mistaken for a real count.
    static qint64 count(Connection& c, const QString& table)
    {
        return test::await(c.selectOne(QStringLiteral("SELECT count(*) AS n FROM ") + table))->integer(u"n", -1);
    }
    qint64 count(const QString& table) { return count(*conn, table); }

    // Waits for every job submitted so far and for what their ends posted.
    static void settle(Connection& c)
    {
        // Tests call this before asserting that a delivery count did not grow. Waiting for a
        // condition can show that something arrived, but not that nothing more is on its way.
        auto nothing = [](sqlite::Database&) {};
        test::await(c.run(std::move(nothing))); // the writer's queue…
        test::await(c.select(QStringLiteral("SELECT 1"))); // …then the re-runs it caused
        test::drainEvents();
    }

    // Holds the writer inside a transaction until released.
    struct WriterGate {
        // Set from the worker once the transaction has begun. A test waits on it before going on,
        // or its next statement might be queued and run before the writer is blocked.
        std::promise<void> entered;
        std::promise<void> release;
        // Initialised from release, so it must stay declared after it. A promise hands out its
        // future once; the shared copy is what the worker waits on.
        std::shared_future<void> released = release.get_future().share();

        // The work uses this gate through its this pointer, so the gate must outlive the job: set
        // release, then await the returned task before the gate leaves scope. A gate serves one
        // hold, since setting entered a second time would throw.
        QCoro::Task<void> hold(Connection& c)
        {
            auto work = [this](Transaction&) {
                entered.set_value();
                released.wait();
            };
            co_await c.transaction(std::move(work));
        }
    };

    // Members are destroyed in reverse order, so conn lets go of the database before the folder
    // under it is removed. Keep dir declared first.
    QTemporaryDir dir;
    std::shared_ptr<Connection> conn;
};

// What a live query said.
struct Seen {
    // One entry per delivery, each holding the complete result of the query at that moment and not
    // a difference from the one before. The size therefore counts the runs whose result reached
    // the listener.
    QList<QList<SqlRow>> deliveries;
    QList<int> errorCodes;
    int done = 0;

    // Reads the first row of the newest delivery. An empty string can mean no delivery yet, a
    // result without rows, or a NULL or empty value, so a test expecting "" has to wait for the
    // delivery count first.
    QString last(const QString& column) const
    {
        return deliveries.isEmpty() || deliveries.last().isEmpty() ? QString() : deliveries.last().first().text(column);
    }
};

// Records the three channels of a stream into seen. The callbacks keep a reference to it, so it
// must outlive the subscription; the tests declare the Seen before the Subscription, which is then
// destroyed first.
Subscription follow(const Stream<QList<SqlRow>>& stream, Seen& seen)
{
    return stream.listen([&seen](const QList<SqlRow>& rows) { seen.deliveries.append(rows); },
                         [&seen](std::exception_ptr e) {
                             // An exception_ptr can be examined only by throwing it again, so the
                             // code is read in the handler.
                             try {
                                 std::rethrow_exception(e);
                             } catch (const DbError& error) {
                                 seen.errorCodes.append(error.code());
                             } catch (...) {
                                 // Marks an error of another type, so that it still shows up in a
                                 // comparison of codes and does not escape from the callback.
                                 seen.errorCodes.append(-1);
                             }
                         },
                         [&seen] { ++seen.done; });
}

// Flattens one column into a list in row order, so that a whole result can be compared in a single
// assertion, for example rows named a and b against {"a", "b"}.
QStringList texts(const QList<SqlRow>& rows, const QString& column)
{
    QStringList out;
    for (const SqlRow& r : rows)
        out.append(r.text(column));
    return out;
}

} // namespace

// Writes one row of ordinary values and one of borderline values, then checks both the type and
// the content that come back. Comparing content alone would miss an integer that travelled as a
// double.
TEST_F(ConnectionTest, ValuesComeBackWithTheirStorageClass)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE v(id INTEGER PRIMARY KEY, i INTEGER, r REAL, t TEXT, "
                                                   "b BLOB, n)")));
    // This is 9007199254740993; the nearest doubles are 9007199254740992 and 9007199254740994, so
    // any detour through floating point changes the value.
    const qint64 big = (qint64(1) << 53) + 1; // a double would lose it
    // The length is given because the array starts with a zero byte; taken as a C string it would
    // be empty.
    const QByteArray bytes("\x00\x01\xff", 3);
    const QString insert = QStringLiteral("INSERT INTO v(i, r, t, b, n) VALUES (?, ?, ?, ?, ?)");
    // The result of execute is the number of rows changed, here 1. The invalid QVariant at the end
    // binds NULL.
    EXPECT_EQ(test::await(conn->execute(insert, {big, 3.25, QStringLiteral("Élève ☕"), bytes, QVariant()})), 1);
    // Empty text and blob stay what they are, not null; a bool is an integer.
    EXPECT_EQ(test::await(conn->execute(insert, {true, -0.5, QStringLiteral(""), QByteArray(""), QVariant()})), 1);

    const QList<SqlRow> rows = test::await(conn->select(QStringLiteral("SELECT i, r, t, b, n FROM v ORDER BY id")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].columns(), (QStringList{"i", "r", "t", "b", "n"}));
    // Compares addresses and not contents: equal but separate lists would fail here.
    EXPECT_EQ(&rows[0].columns(), &rows[1].columns()) << "the rows of a result share their column names";

    const SqlRow& a = rows[0];
    EXPECT_EQ(a.value(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(a.value(0).toLongLong(), big);
    EXPECT_EQ(a.value(1).typeId(), QMetaType::Double);
    EXPECT_EQ(a.value(1).toDouble(), 3.25);
    EXPECT_EQ(a.value(2), QVariant(QStringLiteral("Élève ☕")));
    EXPECT_EQ(a.value(3), QVariant(bytes));
    // NULL comes back as an invalid QVariant, which sets it apart from the empty text and the
    // empty blob of the second row.
    EXPECT_FALSE(a.value(4).isValid());
    EXPECT_EQ(a[u"T"], a[2]) << "names ignore case";

    // The row written with true, "" and an empty blob. The type checks and isNull go together: an
    // empty value that had turned into NULL would lose its type and report itself as null.
    const SqlRow& b = rows[1];
    EXPECT_EQ(b.value(u"i"), QVariant(qint64(1)));
    EXPECT_EQ(b.value(u"t").typeId(), QMetaType::QString);
    EXPECT_EQ(b.value(u"b").typeId(), QMetaType::QByteArray);
    EXPECT_FALSE(b.isNull(u"t"));
    EXPECT_FALSE(b.isNull(u"b"));
    EXPECT_TRUE(b.isNull(u"n"));

    EXPECT_EQ(test::await(conn->execute(QStringLiteral("UPDATE v SET n = 1"))), 2);
    EXPECT_EQ(test::await(conn->execute(QStringLiteral("UPDATE v SET n = 1 WHERE id < 0"))), 0);
    EXPECT_EQ(test::await(conn->execute(QStringLiteral("CREATE TABLE w(x)"))), 0) << "DDL changes no rows";
    EXPECT_FALSE(test::await(conn->selectOne(QStringLiteral("SELECT * FROM w"))).has_value());

    // Longer than the stack buffer texts are encoded in, and outside the BMP.
    const QString longText = QString(400, QChar(0xe9)) + QStringLiteral("😀");
    // In UTF-8 the 400 accented letters take two bytes each and the emoji four, 804 bytes in all.
    // In the QString the emoji is a surrogate pair, which must come back as the same two units.
    test::await(conn->execute(QStringLiteral("INSERT INTO w(x) VALUES (?)"), {longText}));
    EXPECT_EQ(test::await(conn->selectOne(QStringLiteral("SELECT x FROM w")))->value(0), QVariant(longText));
}

// Reads the same columns through each typed reader. The fallbacks are chosen to differ from the
// converted values, so a reader that gives up is told apart from one that converts.
TEST_F(ConnectionTest, TypedReadersConvertAndFallBack)
{
    const auto row = test::await(conn->selectOne(QStringLiteral(
        "SELECT 7 AS i, 2.75 AS r, 'abc' AS t, ' 42 ' AS digits, x'00ff' AS b, NULL AS n, 0 AS zero")));
    ASSERT_TRUE(row.has_value());
    struct Case {
        const char16_t* column;
        qint64 integer; // fallback -1
        double real;    // fallback -1
        QString text;
        bool isNull;
        bool flag; // fallback true
    };
    // The real 2.75 reads as the integer 2, so it is cut and not rounded. The text 'abc' has no
    // numeric value: integer and real give their fallback -1, yet flag gives false although its
    // fallback is true. The digits convert despite the spaces around them, while text keeps those
    // spaces. A column that does not exist reads just like NULL.
    const Case cases[] = {
        {u"i", 7, 7.0, "7", false, true},
        {u"r", 2, 2.75, "2.75", false, true},
        {u"t", -1, -1, "abc", false, false},
        {u"digits", 42, 42, " 42 ", false, true},
        {u"n", -1, -1, "", true, true},
        {u"zero", 0, 0, "0", false, false},
        {u"absent", -1, -1, "", true, true},
    };
    for (const Case& c : cases) {
        const QStringView column(c.column);
        SCOPED_TRACE(column.toString().toStdString());
        EXPECT_EQ(row->integer(column, -1), c.integer);
        EXPECT_EQ(row->real(column, -1), c.real);
        EXPECT_EQ(row->text(column), c.text);
        // Even for NULL and for an absent column the reader gives an empty string, not a null
        // QString, which an equality test with "" would not reveal.
        EXPECT_FALSE(row->text(column).isNull());
        EXPECT_EQ(row->isNull(column), c.isNull);
        EXPECT_EQ(row->flag(column, true), c.flag);
    }
    EXPECT_EQ(row->blob(u"b"), QByteArray("\x00\xff", 2));
    EXPECT_TRUE(row->blob(u"n").isEmpty());
}

// Runs statements that fail for different reasons and checks what the error carries: the SQLite
// code, SQLite's own words, the French message and the statement. Afterwards the same connection
// has to go on working.
TEST_F(ConnectionTest, FailuresReachTheAwaitingCoroutineAsDbError)
{
    test::await(conn->executeScript(QStringLiteral(
        "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
        "CREATE TABLE child(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES parent(id), name TEXT NOT NULL UNIQUE);"
        "INSERT INTO parent VALUES (1); INSERT INTO child VALUES (1, 1, 'a');")));
    struct Case {
        QString sql;
        QVariantList args;
        // The extended result code where SQLite has one, such as SQLITE_CONSTRAINT_UNIQUE and not
        // plain SQLITE_CONSTRAINT, which the three constraint cases would share.
        int code;
        QString sqliteText;
    };
    // The constraint cases depend on the rows inserted above: the name 'a' is already taken and
    // parent 2 does not exist yet. The last case binds two values to a statement with one
    // parameter, so the second has no place to go.
    const Case cases[] = {
        {"SELECT * FROM missing", {}, SQLITE_ERROR, "no such table: missing"},
        {"SELEC 1", {}, SQLITE_ERROR, "syntax error"},
        {"INSERT INTO child(parent, name) VALUES (1, ?)", {"a"}, SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed"},
        {"INSERT INTO child(parent, name) VALUES (2, 'b')", {}, SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY"},
        {"INSERT INTO child(parent, name) VALUES (1, NULL)", {}, SQLITE_CONSTRAINT_NOTNULL, "NOT NULL"},
        {"SELECT ?", {1, 2}, SQLITE_RANGE, "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        try {
            test::await(conn->execute(c.sql, c.args));
            // Not fatal, so the cases after this one still run.
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_TRUE(e.sqliteMessage().contains(c.sqliteText)) << e.sqliteMessage().toStdString();
            EXPECT_TRUE(e.message().startsWith(u"Erreur de la base de données locale : ")) << e.what();
            // SQLite's English stays out of what the person reads.
            EXPECT_FALSE(e.message().contains(e.sqliteMessage())) << e.what();
            EXPECT_EQ(failureText(std::current_exception()), e.message());
            EXPECT_EQ(e.statement(), c.sql);
        }
    }
    // The loop goes through execute only; these two lines show that select and selectOne report a
    // failed statement in the same way.
    EXPECT_THROW(test::await(conn->select(QStringLiteral("SELECT nope FROM child"))), DbError);
    EXPECT_THROW(test::await(conn->selectOne(QStringLiteral("SELECT nope FROM child"))), DbError);
    // A script stops at its failing statement; those before it stay.
    EXPECT_THROW(test::await(conn->executeScript(
                     QStringLiteral("INSERT INTO parent VALUES (2); INSERT INTO parent VALUES (2);"))),
                 DbError);
    // Row 1 comes from the setup and row 2 from the script's first statement; its second statement
    // repeats the key 2 and fails without undoing the first.
    EXPECT_EQ(count(QStringLiteral("parent")), 2);
    EXPECT_EQ(count(QStringLiteral("child")), 1) << "the connection goes on after failures";
}

// Checks that a transaction is undone whether plain C++ code or a statement throws, that the
// original exception reaches the awaiting side, and that a transaction which ends normally is
// kept.
TEST_F(ConnectionTest, TransactionThatThrowsLeavesNothingWritten)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE)")));
    struct Case {
        const char* name;
        // Runs as the last step inside the open transaction, after two rows were inserted. In the
        // second case it inserts 'a' again, which clashes with the row the same transaction has
        // just written.
        std::function<void(Transaction&)> thenFail;
        bool dbError;
        QString text;
    };
    const Case cases[] = {
        {"the work throws", [](Transaction&) { throw std::runtime_error("panne"); }, false, "panne"},
        {"a statement fails",
         [](Transaction& tx) { tx.execute(QStringLiteral("INSERT INTO t(name) VALUES ('a')")); }, true, "UNIQUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            test::await(conn->transaction([&c](Transaction& tx) {
                tx.execute(QStringLiteral("INSERT INTO t(name) VALUES ('a')"));
                tx.execute(QStringLiteral("INSERT INTO t(name) VALUES (?)"), {QStringLiteral("b")});
                // A transaction sees its own uncommitted rows, so there was something to undo when
                // the failure comes.
                EXPECT_EQ(tx.select(QStringLiteral("SELECT * FROM t")).size(), 2);
                c.thenFail(tx);
            }));
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // The error thrown by the work has to arrive with its own type and text and not
            // wrapped in a DbError; the cast tells the two kinds apart.
            const auto* dbError = dynamic_cast<const DbError*>(&e);
            EXPECT_EQ(dbError != nullptr, c.dbError);
            EXPECT_TRUE((dbError ? dbError->sqliteMessage() : QString::fromUtf8(e.what())).contains(c.text)) << e.what();
        }
        // Besides proving the rollback, an empty table is what the next turn needs: a leftover 'a'
        // would make its first insert break the UNIQUE rule.
        EXPECT_EQ(count(QStringLiteral("t")), 0);
    }

    // A job may not leave a transaction open behind it.
    EXPECT_THROW(test::await(conn->executeScript(QStringLiteral("BEGIN; INSERT INTO t(name) VALUES ('z');"))), DbError);
    // The script began a transaction and never ended it. The job is reported as failed and its
    // insert is rolled back, so the jobs behind it do not run inside someone else's transaction.
    EXPECT_EQ(count(QStringLiteral("t")), 0);

    // What the work returns becomes the result of the awaited task, after the commit. The id
    // belongs to the latest insert, the row 'b', which the next query confirms.
    const qint64 id = test::await(conn->transaction([](Transaction& tx) {
        tx.execute(QStringLiteral("INSERT INTO t(name) VALUES ('a')"));
        tx.execute(QStringLiteral("INSERT INTO t(name) VALUES ('b')"));
        return tx.lastInsertRowId();
    }));
    const auto b = test::await(conn->selectOne(QStringLiteral("SELECT id FROM t WHERE name = 'b'")));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->integer(u"id"), id);
    EXPECT_EQ(count(QStringLiteral("t")), 2);
}

// Blocks the writer inside a transaction, then asks for a count, a read of several statements and
// a new live query. They have to answer before the gate opens, or the test could not get that far.
TEST_F(ConnectionTest, ReadsAndLiveQueriesDoNotWaitBehindTheWriter)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE t(n INTEGER); INSERT INTO t VALUES (1)")));
    Seen seen;
    WriterGate gate;
    auto held = gate.hold(*conn);
    // The task starts when it is created, so the job is already submitted. Blocking this thread is
    // fine here, because the promise is set on the worker and needs no event loop on this side.
    gate.entered.get_future().wait();
    // Queued behind the held transaction and deliberately not awaited yet; awaiting it here would
    // never end, since the gate is still closed.
    auto write = conn->execute(QStringLiteral("INSERT INTO t VALUES (2)"));

    // The writer is busy: a read and a new live query still answer, with
    // what was committed.
    EXPECT_EQ(count(QStringLiteral("t")), 1);
    auto twice = [](Transaction& tx) {
        return tx.selectOne(QStringLiteral("SELECT count(*) AS n FROM t"))->integer(u"n") +
               tx.selectOne(QStringLiteral("SELECT count(*) AS n FROM t"))->integer(u"n");
    };
    // Each of the two counts sees the one committed row, and 1 + 1 gives 2; the queued row would
    // have raised the sum.
    EXPECT_EQ(test::await(conn->read(std::move(twice))), 2);
    auto writing = [](Transaction& tx) { return tx.execute(QStringLiteral("INSERT INTO t VALUES (3)")); };
    EXPECT_THROW(test::await(conn->read(std::move(writing))), DbError) << "reads never write";
    const Subscription sub = follow(conn->watch(QStringLiteral("SELECT count(*) AS n FROM t"), {}, {"t"}), seen);
    // The outcome is kept and asserted only after the gate is opened. A failing ASSERT returns
    // from the test, and doing so earlier would destroy the gate while the writer still waits on
    // it.
    const bool delivered = test::waitUntil([&] { return seen.deliveries.size() == 1; });
    gate.release.set_value();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(seen.last("n"), "1");

    test::await(std::move(held));
    EXPECT_EQ(test::await(std::move(write)), 1);
    ASSERT_TRUE(test::waitUntil([&] { return seen.last("n") == "2"; })) << "the live query follows the write";

    // A private in-memory database has one handle: reads queue behind writes.
    auto memory = Connection::open(QStringLiteral(":memory:"));
    test::await(memory->executeScript(QStringLiteral("CREATE TABLE t(n INTEGER)")));
    auto insert = memory->execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    // The insert has not been awaited, yet the count is already 1: with a single handle, the read
    // has to wait for the write submitted before it.
    EXPECT_EQ(count(*memory, QStringLiteral("t")), 1);
    test::await(std::move(insert));
}

// Submits twenty inserts with a counting transaction in the middle and checks three orders: how
// the jobs ran, how their coroutines resumed, and how the rows were stored.
TEST_F(ConnectionTest, JobsRunAndCompleteInSubmissionOrder)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE log(n INTEGER)")));
    std::vector<int> completed;
    qint64 seenByTransaction = -1, seenBySelect = -1;
    // The coroutines reach completed and conn through this lambda object, so it has to stay a
    // named local that lives until they finish. completed needs no lock, because the coroutines
    // resume on this thread.
    auto insert = [&](int n) -> QCoro::Task<void> {
        QVariantList args{n};
        co_await conn->execute(QStringLiteral("INSERT INTO log(n) VALUES (?)"), args);
        completed.push_back(n);
    };
    auto countInTransaction = [&]() -> QCoro::Task<void> {
        // The work is a local: GCC 12 destroys a lambda temporary of a
        // co_await expression twice.
        auto work = [](Transaction& tx) {
            return tx.selectOne(QStringLiteral("SELECT count(*) AS n FROM log"))->integer(u"n");
        };
        seenByTransaction = co_await conn->transaction(std::move(work));
        // 100 stands for the transaction and lies outside the inserted values 0 to 19, so its
        // place in the list is unmistakable.
        completed.push_back(100);
    };

    // All submitted before any has a chance to complete.
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 10; ++i)
        tasks.push_back(insert(i));
    tasks.push_back(countInTransaction());
    for (int i = 10; i < 20; ++i)
        tasks.push_back(insert(i));
    // Twenty inserts and one transaction make 21 completions.
    ASSERT_TRUE(test::waitUntil([&] { return completed.size() == 21; }));

    std::vector<int> expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back(i);
    expected.push_back(100);
    for (int i = 10; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(completed, expected);
    // The transaction was submitted after the inserts 0 to 9 and before 10 to 19, so it has to
    // count exactly ten rows: fewer would mean it overtook a write, more that it was overtaken.
    EXPECT_EQ(seenByTransaction, 10);
    seenBySelect = count(QStringLiteral("log"));
    EXPECT_EQ(seenBySelect, 20) << "a read sees every write completed before it";
    // Row ids grow with each insert here, so this order is the order in which the rows were really
    // written.
    const QList<SqlRow> rows = test::await(conn->select(QStringLiteral("SELECT n FROM log ORDER BY rowid")));
    QStringList stored = texts(rows, QStringLiteral("n"));
    QStringList wanted;
    for (int i = 0; i < 20; ++i)
        wanted.append(QString::number(i));
    EXPECT_EQ(stored, wanted);
}

// Checks both sides of a job: its body runs away from the caller, on the same worker each time,
// and the awaiting coroutine goes on where it was started, whether that is the test's thread or
// another one.
TEST_F(ConnectionTest, WorkRunsOnTheWorkerAndResumesOnTheCallingThread)
{
    QThread* const owner = QThread::currentThread();
    QThread* const inTransaction =
        test::await(conn->transaction([](Transaction&) { return QThread::currentThread(); }));
    // A move-only callable fits too.
    QThread* const inRun = test::await(
        conn->run([token = std::make_unique<int>(1)](sqlite::Database&) { return QThread::currentThread(); }));
    EXPECT_NE(inTransaction, owner);
    EXPECT_EQ(inTransaction, inRun) << "one worker per connection";

    QThread* resumedOn = nullptr;
    auto resume = [&]() -> QCoro::Task<void> {
        co_await conn->select(QStringLiteral("SELECT 1"));
        resumedOn = QThread::currentThread();
    };
    test::await(resume());
    EXPECT_EQ(resumedOn, owner);

    // Called from another thread, the task resumes on that thread.
    QThread other;
    other.start();
    // Living in the other thread, this object makes a queued call run in that thread's event loop.
    // That loop is also what the coroutine needs in order to be resumed there.
    QObject onOther;
    onOther.moveToThread(&other);
    // Atomic because the other thread writes it while this one polls it.
    std::atomic<QThread*> resumedElsewhere{nullptr};
    auto elsewhere = [&]() -> QCoro::Task<void> {
        co_await conn->select(QStringLiteral("SELECT 1"));
        resumedElsewhere = QThread::currentThread();
    };
    // The returned task is dropped, so the variable set at the coroutine's end is the one sign
    // that it finished; the test waits for it before the lambda and its captures go out of scope.
    QMetaObject::invokeMethod(&onOther, [&] { elsewhere(); }, Qt::QueuedConnection);
    ASSERT_TRUE(test::waitUntil([&] { return resumedElsewhere.load() != nullptr; }));
    EXPECT_EQ(resumedElsewhere.load(), &other);
    other.quit();
    // A QThread must have finished before it is destroyed, and quit only asks the loop to end;
    // wait makes sure that it has.
    other.wait();
}

// Follows one query through its life: the first result, a new result after a change, silence when
// the rows are equal, silence after cancelling, and a fresh start on the same stream.
TEST_F(ConnectionTest, LiveQueryDeliversChangedRowsUntilCancelled)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                                   "INSERT INTO items(name) VALUES ('a');")));
    const auto stream = conn->watch(QStringLiteral("SELECT name FROM items ORDER BY id"), {}, {"items"});
    Seen seen;
    Subscription sub = follow(stream, seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 1; }));
    EXPECT_EQ(texts(seen.deliveries[0], "name"), QStringList{"a"});

    test::await(conn->execute(QStringLiteral("INSERT INTO items(name) VALUES ('b')")));
    ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 2; }));
    EXPECT_EQ(texts(seen.deliveries[1], "name"), (QStringList{"a", "b"}));

    // Re-run, same rows: nothing delivered.
    EXPECT_EQ(test::await(conn->execute(QStringLiteral("UPDATE items SET name = name"))), 2);
    // The update counts as a write to two rows, so the table was touched and the query runs again;
    // its result equals the last one, and settling gives a wrong delivery time to show up.
    settle(*conn);
    EXPECT_EQ(seen.deliveries.size(), 2);

    sub.cancel();
    test::await(conn->execute(QStringLiteral("INSERT INTO items(name) VALUES ('c')")));
    settle(*conn);
    EXPECT_EQ(seen.deliveries.size(), 2) << "nothing after the last listener left";
    EXPECT_EQ(seen.errorCodes, QList<int>());

    // Listening again starts over with the current rows.
    Seen again;
    const Subscription sub2 = follow(stream, again);
    ASSERT_TRUE(test::waitUntil([&] { return again.deliveries.size() == 1; }));
    // The first delivery to the new listener already holds 'c', written while nobody listened, so
    // it comes from a new run and not from a remembered result.
    EXPECT_EQ(texts(again.deliveries[0], "name"), (QStringList{"a", "b", "c"}));
}

// Counts the runs of a live query, first for a write to a table it does not name, then for twenty
// writes queued together.
TEST_F(ConnectionTest, LiveQueryIgnoresOtherTablesAndCoalescesBursts)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                                   "CREATE TABLE other(x);")));
    // random(): every run differs, so every run is delivered and counted.
    Seen seen;
    const Subscription sub =
        follow(conn->watch(QStringLiteral("SELECT count(*) AS n, random() AS nonce FROM items"), {}, {"items"}), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 1; }));

    test::await(conn->execute(QStringLiteral("INSERT INTO other VALUES (1)")));
    settle(*conn);
    EXPECT_EQ(seen.deliveries.size(), 1) << "a write to another table re-ran the query";

    // The whole burst is queued before the first write runs, and however
    // slowly this machine writes it, no re-run is due before its end.
    conn->setMaxLiveLag(std::chrono::hours(1));
    WriterGate gate;
    auto held = gate.hold(*conn);
    // From here on the writer is busy, so the inserts submitted below pile up behind it and are
    // all waiting when the gate opens.
    gate.entered.get_future().wait();
    std::vector<QCoro::Task<qint64>> burst;
    for (int i = 0; i < 20; ++i)
        burst.push_back(conn->execute(QStringLiteral("INSERT INTO items(name) VALUES (?)"), {i}));
    gate.release.set_value();
    test::await(std::move(held));
    for (auto& t : burst)
        test::await(std::move(t));
    // Waits for the final value and not for a delivery count; a run that came too early would also
    // raise the count, but with a smaller n.
    ASSERT_TRUE(test::waitUntil([&] { return seen.last("n") == "20"; }));
    settle(*conn);
    // One delivery on listening and one after the burst. A run per insert would have brought the
    // count to 21.
    EXPECT_EQ(seen.deliveries.size(), 2) << "one re-run for the whole burst";
}

// Covers a change announced while a run is already under way. That run may have read the table
// before the change, so merging the announcement into it would lose the new row for good.
TEST_F(ConnectionTest, NotificationDuringARunCausesAnotherRun)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT)")));
    Seen seen;
    const Subscription sub =
        follow(conn->watch(QStringLiteral("SELECT count(*) AS n FROM items"), {}, {"items"}), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 1; }));

    // Gates on the worker: the re-run caused by the first write runs between
    // them, and its result is not back on this thread when another writer's
    // row lands and is announced.
    std::promise<void> open1, open2, reranOnWorker;
    auto first = conn->execute(QStringLiteral("INSERT INTO items(name) VALUES ('a')"));
    auto held1 = conn->run([gate = open1.get_future().share()](sqlite::Database&) { gate.wait(); });
    test::await(std::move(first)); // its write is known here: the re-run is queued behind the gate
    auto held2 = conn->run([gate = open2.get_future().share(), &reranOnWorker](sqlite::Database&) {
        reranOnWorker.set_value();
        gate.wait();
    });
    open1.set_value();
    // Blocks without turning this thread's event loop, so a result that is ready meanwhile cannot
    // be taken in before the notification below is given.
    reranOnWorker.get_future().wait();
    {
        // A handle of its own, so conn learns nothing of this insert by itself. The braces close
        // it, with its row committed, before the change is announced.
        sqlite::Database elsewhere(path());
        elsewhere.exec(QStringLiteral("INSERT INTO items(name) VALUES ('x')"));
    }
    conn->notifyTables({QStringLiteral("items")});
    open2.set_value();
    test::await(std::move(held1));
    test::await(std::move(held2));
    // The rows are 'a' and 'x'. A run made before 'x' landed counts 1, so the value 2 proves that
    // the query ran again after the announcement.
    ASSERT_TRUE(test::waitUntil([&] { return seen.last("n") == "2"; }));
}

// Each case watches a table, makes one write and expects one further delivery with the new
// content. The cases differ in how SQLite performs or reports the write.
TEST_F(ConnectionTest, EveryKindOfWriteWakesTheLiveQuery)
{
    const QString schema = QStringLiteral(
        "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO items(name) VALUES ('a'), ('b');"
        "CREATE TABLE log(x);"
        "CREATE TRIGGER log_to_items AFTER INSERT ON log BEGIN INSERT INTO items(name) VALUES (new.x); END;"
        "CREATE VIRTUAL TABLE docs USING fts5(body);");
    // Folds the table into one string in id order, so the rows a and b read as "a,b" and a case
    // can state its outcome as a single value.
    const QString names =
        QStringLiteral("SELECT group_concat(name, ',') AS v FROM (SELECT name FROM items ORDER BY id)");
    struct Case {
        const char* name;
        QString sql;
        QString table;
        QString write;
        QString after; // column v of the row after the write
    };
    // Deleting without WHERE normally lets SQLite clear the table without reporting each row, so
    // it has its own case; group_concat over no rows is NULL, read as "". The trigger case writes
    // to log, while the watched table is items. An fts5 table keeps its content in helper tables,
    // so the names written are not docs itself; its default tokenizer folds case and accents,
    // which lets 'eleve' match 'Élève'.
    const Case cases[] = {
        {"insert", names, "items", "INSERT INTO items(name) VALUES ('c')", "a,b,c"},
        {"update", names, "items", "UPDATE items SET name = 'z' WHERE name = 'a'", "z,b"},
        {"delete", names, "items", "DELETE FROM items WHERE name = 'a'", "b"},
        {"delete all rows", names, "items", "DELETE FROM items", ""},
        {"insert or replace", names, "items", "INSERT OR REPLACE INTO items(id, name) VALUES (1, 'r')", "r,b"},
        {"through a trigger", names, "items", "INSERT INTO log VALUES ('t')", "a,b,t"},
        {"table named in capitals", names, "ITEMS", "INSERT INTO items(name) VALUES ('C')", "a,b,C"},
        {"full-text table", "SELECT count(*) AS v FROM docs WHERE docs MATCH 'eleve'", "docs",
         "INSERT INTO docs(body) VALUES ('Élève')", "1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, case0.sqlite and onwards, so that each starts from the rows a
        // and b, whatever the case before it did.
        auto db = Connection::open(path(QStringLiteral("case%1.sqlite").arg(n++)));
        test::await(db->executeScript(schema));
        Seen seen;
        const Subscription sub = follow(db->watch(c.sql, {}, {c.table}), seen);
        ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 1; }));
        test::await(db->execute(c.write));
        ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 2; }));
        EXPECT_EQ(seen.last("v"), c.after);
    }
}

// A row and its trigger's rows take turns through tables, job after job on
// one handle: each job wakes the queries of every table it wrote, and only
// those.
TEST_F(ConnectionTest, TablesWrittenInTurnWakeTheirQueriesJobAfterJob)
{
    test::await(conn->executeScript(QStringLiteral(
        "CREATE TABLE a(x); CREATE TABLE b(x); CREATE TABLE c(x);"
        "CREATE TRIGGER a_to_b AFTER INSERT ON a BEGIN INSERT INTO b VALUES (new.x); END;")));
    // random(): every run differs, so every run is delivered and counted.
    const QStringList tables{"a", "b", "c"};
    // Created at full size, because the callbacks hold references to the elements; a vector that
    // grew afterwards would move them and leave those references dangling.
    std::vector<Seen> seen(tables.size());
    std::vector<Subscription> subs;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        subs.push_back(follow(conn->watch(QStringLiteral("SELECT count(*) AS n, random() AS nonce FROM ") + tables[t],
                                          {}, {tables[t]}),
                              seen[t]));
    }
    ASSERT_TRUE(test::waitUntil([&] { return std::all_of(seen.begin(), seen.end(), [](const Seen& s) {
        return s.deliveries.size() == 1;
    }); }));
    struct Step {
        const char* write;
        // Totals since the start, not increases; each table begins at 1 from the delivery on
        // listening.
        QList<int> runs; // deliveries of a, b and c after it
    };
    // The first step writes three rows to a, and the trigger writes to b after each one, so a and
    // b alternate within the job; both still gain a single delivery, giving 2, 2, 1. Writing to b
    // alone leaves a at 2, because the trigger works in one direction. The last step raises a and
    // b together again.
    const Step steps[] = {
        {"INSERT INTO a VALUES (1), (2), (3)", {2, 2, 1}},
        {"INSERT INTO c VALUES (1)", {2, 2, 2}},
        {"INSERT INTO b VALUES (1)", {2, 3, 2}},
        {"INSERT INTO a VALUES (4)", {3, 4, 2}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.write);
        test::await(conn->execute(QString::fromLatin1(step.write)));
        // Waits until the counts are at least those expected; the exact comparison comes after
        // settling, so that a surplus run has had time to arrive and fail the test.
        ASSERT_TRUE(test::waitUntil([&] {
            for (qsizetype t = 0; t < tables.size(); ++t) {
                if (seen[t].deliveries.size() < step.runs[t])
                    return false;
            }
            return true;
        }));
        settle(*conn);
        for (qsizetype t = 0; t < tables.size(); ++t)
            EXPECT_EQ(seen[t].deliveries.size(), step.runs[t]) << tables[t].toStdString();
    }
}

// Runs one script that creates, drops and alters the different kinds of schema objects on a
// connection that tracks its writes, then looks at what is left.
TEST_F(ConnectionTest, SchemaStatementsStillWorkUnderWriteTracking)
{
    // Turning off the truncate optimisation must not turn off DROP.
    test::await(conn->executeScript(QStringLiteral(
        "CREATE TABLE keep(a, b, c); INSERT INTO keep VALUES (1, 2, 3);"
        "CREATE TABLE gone(x); INSERT INTO gone VALUES (1); DROP TABLE gone;"
        "CREATE VIEW v AS SELECT 1; DROP VIEW v;"
        "CREATE INDEX i ON keep(a); DROP INDEX i;"
        "CREATE TRIGGER tr AFTER INSERT ON keep BEGIN SELECT 1; END; DROP TRIGGER tr;"
        "CREATE VIRTUAL TABLE f USING fts5(body); INSERT INTO f VALUES ('x'); DROP TABLE f;"
        "CREATE TEMP TABLE tmp(x); INSERT INTO tmp VALUES (1); DELETE FROM tmp; DROP TABLE tmp;"
        "ALTER TABLE keep RENAME COLUMN b TO bb; ALTER TABLE keep DROP COLUMN c; ALTER TABLE keep RENAME TO kept;")));
    const auto schema = test::await(conn->select(QStringLiteral("SELECT name FROM sqlite_master ORDER BY name")));
    // One name remains, so the index, trigger, view and full-text table are gone, including the
    // helper tables that fts5 creates. Temporary tables are listed in a schema table of their own
    // and would not appear here.
    EXPECT_EQ(texts(schema, QStringLiteral("name")), QStringList{"kept"});
    const auto row = test::await(conn->selectOne(QStringLiteral("SELECT * FROM kept")));
    ASSERT_TRUE(row.has_value());
    // Of the columns a, b and c, b was renamed to bb and c was dropped.
    EXPECT_EQ(row->columns(), (QStringList{"a", "bb"}));
    EXPECT_EQ(test::await(conn->execute(QStringLiteral("DELETE FROM kept"))), 1);
}

// For writes that SQLite does not report to this connection, the caller has to name the table,
// either inside the transaction or afterwards on the connection.
TEST_F(ConnectionTest, WritesTheHookCannotSeeAreAnnounced)
{
    // WITHOUT ROWID tables escape the update hook; so do other connections.
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE kv(k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID")));
    auto other = Connection::open(path());
    struct Case {
        const char* name;
        std::function<void(const QString& value)> write;
    };
    // touch goes with the transaction that made the change. notifyTables is given the name in
    // capitals while the query was registered in lower case, so the match has to ignore case.
    const Case cases[] = {
        {"touched in the transaction",
         [&](const QString& value) {
             test::await(conn->transaction([value](Transaction& tx) {
                 tx.execute(QStringLiteral("INSERT OR REPLACE INTO kv VALUES ('k', ?)"), {value});
                 tx.touch(QStringLiteral("kv"));
             }));
         }},
        {"written elsewhere, then notified",
         [&](const QString& value) {
             test::await(other->execute(QStringLiteral("INSERT OR REPLACE INTO kv VALUES ('k', ?)"), {value}));
             conn->notifyTables({QStringLiteral("KV")});
         }},
    };
    Seen seen;
    const Subscription sub = follow(conn->watch(QStringLiteral("SELECT v FROM kv"), {}, {"kv"}), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 1; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The live query stays open across the cases, so the count is compared with its value just
        // before the write.
        const qsizetype before = seen.deliveries.size();
        // Using the case's name as the value makes each write change the result; the same value
        // twice would give equal rows and no delivery.
        const QString value = QString::fromLatin1(c.name);
        c.write(value);
        ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == before + 1; }));
        EXPECT_EQ(seen.last("v"), value);
    }
}

// Watches a table that does not exist yet. The failed first run is reported as an error, and the
// stream stays open, so creating the table brings the first delivery.
TEST_F(ConnectionTest, LiveQueryFailuresGoToTheErrorChannel)
{
    Seen seen;
    const Subscription sub =
        follow(conn->watch(QStringLiteral("SELECT name FROM later"), {}, {"later"}), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.errorCodes.size() == 1; }));
    EXPECT_EQ(seen.errorCodes[0], SQLITE_ERROR);
    EXPECT_TRUE(seen.deliveries.isEmpty());

    // It keeps following its table.
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE later(name TEXT); INSERT INTO later VALUES ('x');")));
    ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 1; }));
    EXPECT_EQ(seen.last("name"), "x");
    // An error is not an ending: done would have been counted if the stream had closed after the
    // failure.
    EXPECT_EQ(seen.done, 0);
}

// Mapped where the rows are read; a mapper that throws is a failed read: the
// error channel, then the same rows delivered again once it maps them.
TEST_F(ConnectionTest, LiveQueryMapperRunsOnTheReaderAndFailsLikeARead)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                                   "INSERT INTO items(name) VALUES ('a');")));
    QThread* const owner = QThread::currentThread();
    // Written from whichever thread runs the mapper and read here at the end, hence atomic.
    std::atomic<bool> mappedOnOwner = false;
    const auto stream = conn->watch(QStringLiteral("SELECT name FROM items ORDER BY id"), {}, {"items"},
                                    [owner, &mappedOnOwner](const QList<SqlRow>& rows) {
                                        if (QThread::currentThread() == owner)
                                            mappedOnOwner = true;
                                        QStringList names = texts(rows, "name");
                                        // A mapper failure chosen by the data: inserting the row
                                        // 'bad' starts it and deleting that row ends it. The code
                                        // 77 has to come out unchanged on the error channel.
                                        if (names.contains("bad"))
                                            throw DbError(QStringLiteral("illisible"), 77);
                                        return names;
                                    });
    QList<QStringList> deliveries;
    QList<int> errorCodes;
    const Subscription sub = stream.listen([&](const QStringList& names) { deliveries.append(names); },
                                           [&](std::exception_ptr e) {
                                               try {
                                                   std::rethrow_exception(e);
                                               } catch (const DbError& error) {
                                                   errorCodes.append(error.code());
                                               }
                                           });
    ASSERT_TRUE(test::waitUntil([&] { return deliveries.size() == 1; }));
    EXPECT_EQ(deliveries[0], QStringList{"a"});

    // Unchanged rows are not mapped into another delivery.
    test::await(conn->execute(QStringLiteral("UPDATE items SET name = name")));
    settle(*conn);
    EXPECT_EQ(deliveries.size(), 1);

    test::await(conn->execute(QStringLiteral("INSERT INTO items(name) VALUES ('bad')")));
    ASSERT_TRUE(test::waitUntil([&] { return errorCodes.size() == 1; }));
    EXPECT_EQ(errorCodes[0], 77);
    // Without 'bad' the rows are again those of the first delivery. A check that only compared
    // them with the last delivered rows would stay silent, and the listener would be left in its
    // error state.
    test::await(conn->execute(QStringLiteral("DELETE FROM items WHERE name = 'bad'")));
    ASSERT_TRUE(test::waitUntil([&] { return deliveries.size() == 2; }));
    EXPECT_EQ(deliveries[1], QStringList{"a"}) << "rows equal to those before the failure come again";
    EXPECT_FALSE(mappedOnOwner);
}

// Lets two connections, each with its own worker, write to one file at once and checks that no row
// is lost and that both end up seeing the same total.
TEST_F(ConnectionTest, TwoConnectionsOnOneFileWriteAndReadTogether)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE t(who TEXT, n INTEGER)")));
    auto other = Connection::open(path());
    for (Connection* c : {conn.get(), other.get()})
        EXPECT_EQ(test::await(c->selectOne(QStringLiteral("PRAGMA journal_mode")))->text(u"journal_mode"), "wal");

    // Both workers write and read at the same time; the busy time-out
    // serialises the writers, WAL lets the readers through.
    std::vector<QCoro::Task<void>> batches;
    std::vector<QCoro::Task<qint64>> singles;
    std::vector<QCoro::Task<std::optional<SqlRow>>> reads;
    // In each turn a connection writes a transaction of 10 rows and a single row. That is 11 rows,
    // times 2 connections, times 20 turns: 440 in all and 220 for each name.
    for (int i = 0; i < 20; ++i) {
        const std::pair<Connection*, QString> writers[] = {{conn.get(), "a"}, {other.get(), "b"}};
        for (const auto& [c, who] : writers) {
            // The name is captured by value, because the job runs later, when the loop's variables
            // are gone.
            batches.push_back(c->transaction([who](Transaction& tx) {
                for (int k = 0; k < 10; ++k)
                    tx.execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {who, k});
            }));
            singles.push_back(c->execute(QStringLiteral("INSERT INTO t VALUES (?, -1)"), {who}));
            reads.push_back(c->selectOne(QStringLiteral("SELECT count(*) AS n FROM t")));
        }
    }
    // The jobs are already submitted and running; the order of these loops decides only when their
    // results are collected.
    for (auto& b : batches)
        test::await(std::move(b));
    for (auto& s : singles)
        EXPECT_EQ(test::await(std::move(s)), 1);
    for (auto& r : reads) {
        const qint64 n = test::await(std::move(r))->integer(u"n", -1);
        // How far both writers had come when a read ran is not known, so its count can only be
        // held between nothing and the final total.
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 440);
    }
    EXPECT_EQ(count(*conn, QStringLiteral("t")), 440);
    EXPECT_EQ(count(*other, QStringLiteral("t")), 440);
    const auto fromA = test::await(other->selectOne(QStringLiteral("SELECT count(*) AS n FROM t WHERE who = 'a'")));
    EXPECT_EQ(fromA->integer(u"n"), 220);
}

// Reads the settings back from SQLite itself, for a file and for an in-memory database. The latter
// cannot use a write-ahead log and reports "memory" as its journal mode.
TEST_F(ConnectionTest, OpensWithWalBusyTimeoutAndForeignKeys)
{
    auto memory = Connection::open(QStringLiteral(":memory:"));
    struct Case {
        Connection* c;
        const char* pragma;
        QString expected;
    };
    const Case cases[] = {
        {conn.get(), "journal_mode", "wal"},   {conn.get(), "busy_timeout", "5000"},
        {conn.get(), "foreign_keys", "1"},     {memory.get(), "journal_mode", "memory"},
        {memory.get(), "foreign_keys", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pragma);
        const auto row = test::await(c.c->selectOne(QStringLiteral("PRAGMA %1").arg(QLatin1String(c.pragma))));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->text(row->columns().first()), c.expected);
    }
}

TEST(ConnectionOpen, FailureIsADbErrorNamingTheFile)
{
    QTemporaryDir dir;
    // SQLite creates a missing file but not a missing folder, so opening below "absent" has to
    // fail.
    const QString path = dir.filePath(QStringLiteral("absent/zerya.sqlite"));
    try {
        Connection::open(path);
        ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
        // The primary code is compared because SQLite can refine this error into several extended
        // codes.
        EXPECT_EQ(e.primaryCode(), SQLITE_CANTOPEN);
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
}

// What reaches the person is French; SQLite's own words reach the log only.
TEST(DbErrorText, FrenchForThePersonSqliteWordsForTheLog)
{
    QTemporaryDir dir;
    QStringList log;
    // The sink is shared by the whole process and writes into a local list, so it is taken away
    // again at the end of the test, before that list is destroyed.
    logging::setSink([&log](const QString& line) { log << line; });
    const QString garbage = dir.filePath(QStringLiteral("garbage.sqlite"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 8192 equal bytes do not begin with SQLite's file header, so the content is refused as
        // not being a database. The file is closed at the end of this block, which puts the bytes
        // on disk before they are opened.
        f.write(QByteArray(8192, 'x'));
    }
    struct Case {
        const char* name;
        // Performs the failing action and lets the exception escape; the loop below catches it and
        // checks its texts in the same way for each case.
        std::function<void()> fail;
        QString shown;  // part of the French text
        QString logged; // SQLite's words, in the log
    };
    const Case cases[] = {
        {"not a database", [&] { Connection::open(garbage); }, "le fichier de la base de données est endommagé",
         "file is not a database"},
        {"missing folder", [&] { Connection::open(dir.filePath("absent/zerya.sqlite")); },
         "le fichier de la base de données est inaccessible", "unable to open database file"},
        {"constraint",
         [&] {
             auto conn = Connection::open(dir.filePath("c.sqlite"));
             test::await(conn->executeScript(QStringLiteral("CREATE TABLE t(n INTEGER NOT NULL)")));
             test::await(conn->execute(QStringLiteral("INSERT INTO t VALUES (NULL)")));
         },
         "l'enregistrement contredit une règle de la base de données", "NOT NULL constraint failed"},
        {"wrapper alone",
         [] {
             sqlite::Database db(QStringLiteral(":memory:"));
             db.exec(QStringLiteral("SELEC 1"));
         },
         "Erreur de base de données : erreur interne de la base de données (code 1).", "syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list so that the words looked for below come from this case and not from an
        // earlier one.
        log.clear();
        std::exception_ptr failure;
        try {
            c.fail();
        } catch (...) {
            // Kept beyond the handler, so that a case which did not throw leaves the pointer null
            // and is caught by the assertion that follows.
            failure = std::current_exception();
        }
        ASSERT_TRUE(failure);
        const QString shown = failureText(failure);
        EXPECT_TRUE(shown.contains(c.shown)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(c.logged)) << shown.toStdString();
        EXPECT_FALSE(errorText(failure).contains(c.logged)) << "log lines built from the error stay French too";
        if (QLatin1String(c.name) != QLatin1String("wrapper alone")) { // the wrapper has no log of its own
            EXPECT_TRUE(log.join('\n').contains(c.logged)) << log.join('\n').toStdString();
        }
    }
    logging::setSink(nullptr);
}

// Drops the connection while its queues are full. The jobs already submitted still run and give
// their results, live queries end in an orderly way, and the rows are on disk afterwards.
TEST_F(ConnectionTest, DestroyingTheConnectionFinishesQueuedJobs)
{
    test::await(conn->executeScript(QStringLiteral("CREATE TABLE t(n INTEGER)")));
    const auto stream = conn->watch(QStringLiteral("SELECT count(*) AS n FROM t"), {}, {"t"});
    Seen seen;
    const Subscription sub = follow(stream, seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.deliveries.size() == 1; }));

    std::vector<QCoro::Task<qint64>> pending;
    for (int i = 0; i < 20; ++i)
        pending.push_back(conn->execute(QStringLiteral("INSERT INTO t VALUES (?)"), {i}));
    auto countAfter = [](Transaction& tx) { return tx.selectOne(QStringLiteral("SELECT count(*) AS n FROM t"))->integer(u"n"); };
    // Submitted after the twenty inserts on the same queue, so it has to count 20 even though it
    // runs while the connection is being closed.
    auto last = conn->transaction(std::move(countAfter));
    auto read = conn->selectOne(QStringLiteral("SELECT count(*) AS n FROM t"));
    // At this point twenty inserts, one transaction and one read have been submitted, and none has
    // been awaited.
    conn.reset();

    for (auto& t : pending)
        EXPECT_EQ(test::await(std::move(t)), 1);
    EXPECT_EQ(test::await(std::move(last)), 20);
    // Its value is not checked: this read runs beside the writer, so how many of the twenty rows
    // it sees depends on timing.
    EXPECT_TRUE(test::await(std::move(read)).has_value()) << "the reader's queue is finished too";
    ASSERT_TRUE(test::waitUntil([&] { return seen.done == 1; })) << "the live query ends with its connection";
    Seen late;
    // The stream object outlives its connection. Listening to it now brings neither rows nor an
    // error, just the end of the stream.
    const Subscription lateSub = follow(stream, late);
    ASSERT_TRUE(test::waitUntil([&] { return late.done == 1; }));
    EXPECT_TRUE(late.deliveries.isEmpty());

    auto reopened = Connection::open(path());
    // Counted through a new connection, so the rows come from the file and not from anything the
    // old one still held.
    EXPECT_EQ(count(*reopened, QStringLiteral("t")), 20);
}

// Runs the real list of requirements against the SQLite this program is linked with, and expects
// nothing to be reported.
TEST(Capabilities, ThisSqliteOffersWhatTheApplicationNeeds)
{
    sqlite::Database db(QStringLiteral(":memory:"));
    EXPECT_EQ(missingCapabilities(db), QStringList());
    EXPECT_NO_THROW(requireCapabilities(db));
    // Temporary objects are listed in this schema table, so a probe that created one without
    // dropping it would be counted here.
    sqlite::Statement left = db.prepare(QStringLiteral("SELECT count(*) FROM temp.sqlite_master"));
    ASSERT_TRUE(left.step());
    EXPECT_EQ(left.columnInt(0), 0) << "the probes leave nothing behind";
}

// Adds three requirements that cannot be met to the real ones and checks that exactly these are
// reported, in their order in the list.
TEST(Capabilities, MissingOnesAreNamedInTheError)
{
    sqlite::Database db(QStringLiteral(":memory:"));
    // The additions fail in three ways: a statement that cannot be prepared because its function
    // is unknown, a virtual table whose module is unknown, and a probe that returns false without
    // throwing. An exception and a false answer have to count alike, and one failure must not stop
    // the probes after it.
    QList<Capability> wanted = requiredCapabilities();
    wanted.append({QStringLiteral("une fonction imaginaire"), [](sqlite::Database& d) {
                       d.prepare(QStringLiteral("SELECT imaginaire(1)"));
                       return true;
                   }});
    wanted.append({QStringLiteral("un module absent"), [](sqlite::Database& d) {
                       d.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.x USING absent(a)"));
                       return true;
                   }});
    wanted.append({QStringLiteral("une réponse négative"), [](sqlite::Database&) { return false; }});
    const QStringList missing{"une fonction imaginaire", "un module absent", "une réponse négative"};
    EXPECT_EQ(missingCapabilities(db, wanted), missing);
    try {
        requireCapabilities(db, wanted);
        ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(u"La base de données locale ne peut pas démarrer")) << e.what();
        for (const QString& name : missing)
            EXPECT_TRUE(e.message().contains(name)) << e.what();
        // The requirements that are met must stay out of the message, so that it names just what
        // is lacking.
        for (const Capability& c : requiredCapabilities())
            EXPECT_FALSE(e.message().contains(c.name)) << e.what();
    }
}
