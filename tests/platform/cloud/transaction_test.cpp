/*
 * Runs transactions of one store against a server that a second store also writes to, and checks
 * how often the body runs, which error code comes out and what the server holds afterwards. Both
 * stores share one backend, so a write through `other` inside a body makes what that body has read
 * out of date before it commits. Contention, code "aborted", makes the body run again, up to
 * kMaxTransactionAttempts; other failures come out after one run at most. A forwarding store
 * raises the same contention on a read. The bodies count themselves in `runs`.
 */
#include "local_store_fixture.h"

#include "platform/cloud/cloud_error.h"

#include "tests/fixtures/forwarding_store.h"

using namespace zerya;
using namespace zerya::cloud;
using test::LocalStoreTest;

namespace {

const QString kCounter = QStringLiteral("tenants/t1/counters/c");

// Awaits the task and gives the code of the CloudException that ends it. A task that succeeds
// gives a text that is no error code, so the comparison in the test fails and prints it.
QString transactionFailure(QCoro::Task<void>&& task)
{
    try {
        test::await(std::move(task));
    } catch (const CloudException& e) {
        return e.code();
    }
    return QStringLiteral("(aucune erreur)");
}

class TransactionTest : public LocalStoreTest {
protected:
    // Another device of the same server, whose writes meet this device's transactions.
    std::shared_ptr<local::LocalDocumentStore> other = local::LocalDocumentStore::create(backend);
    // Runs of the body so far; a test that loops over cases sets it back to 0 for each one.
    int runs = 0;

    // Read through the other device with Source::Server, so the cache of the store under test
    // cannot hide what was really committed.
    qint64 serverValue() { return test::await(other->doc(kCounter).get(Source::Server)).get("n").toLongLong(); }
};

// Its first transaction read meets contention, as a server that gave up
// the read's lock answers.
class ContendedReadAttempt final : public TransactionAttempt {
public:
    // The flag belongs to the store and is held by reference, because each retry begins a new
    // attempt: a flag kept here would start at false again and contention would never end. The
    // store must outlive its attempts.
    ContendedReadAttempt(std::unique_ptr<TransactionAttempt> inner, bool& contended)
        : m_inner(std::move(inner)), m_contended(contended)
    {
    }
    QCoro::Task<DocumentSnapshot> read(QString path) override
    {
        // exchange sets the flag and returns its former value, so the very first read throws and
        // later ones, in this attempt or the next, reach the inner attempt.
        if (!std::exchange(m_contended, true))
            throw FirestoreException(QStringLiteral("aborted"), QStringLiteral("Verrou perdu."));
        co_return co_await m_inner->read(std::move(path));
    }
    QCoro::Task<void> commit(QList<Write> writes) override { return m_inner->commit(std::move(writes)); }
    QCoro::Task<void> rollback() override { return m_inner->rollback(); }

private:
    std::unique_ptr<TransactionAttempt> m_inner;
    bool& m_contended;
};

class ContendedReadStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    bool contended = false;

    // Begins the real attempt first, then hands it to the wrapper, which owns it; commit and
    // rollback therefore still reach the wrapped store.
    QCoro::Task<std::unique_ptr<TransactionAttempt>> beginTransaction() override
    {
        std::unique_ptr<TransactionAttempt> inner = co_await ForwardingStore::beginTransaction();
        std::unique_ptr<TransactionAttempt> wrapped = std::make_unique<ContendedReadAttempt>(std::move(inner), contended);
        co_return std::move(wrapped);
    }
};

} // namespace

TEST_F(TransactionTest, ContentionRunsTheBodyAgainOnFreshReads)
{
    put(kCounter, {{"n", 1}});
    std::function<QCoro::Task<void>(Transaction&)> body = [this](Transaction& tx) -> QCoro::Task<void> {
        const DocumentReference ref = store->doc(kCounter);
        const DocumentSnapshot snap = co_await tx.get(ref);
        // Only the first run is disturbed. It reads 1, the server moves to 10, and its own write
        // of 2 is refused; the second run reads 10 and commits 11.
        if (++runs == 1) {
            const QVariantMap meanwhile{{"n", 10}};
            co_await other->doc(kCounter).set(meanwhile);
        }
        tx.set(ref, {{"n", snap.get("n").toLongLong() + 1}});
    };
    test::await(store->runTransaction(body));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(serverValue(), 11);
    // The device's cache holds what its transaction committed.
    EXPECT_EQ(test::await(store->doc(kCounter).get(Source::Cache)).get("n").toLongLong(), 11);
}

TEST_F(TransactionTest, EndlessContentionGivesUpAbortedAfterTheLastAttempt)
{
    put(kCounter, {{"n", 1}});
    std::function<QCoro::Task<void>(Transaction&)> body = [this](Transaction& tx) -> QCoro::Task<void> {
        const DocumentReference ref = store->doc(kCounter);
        const DocumentSnapshot snap = co_await tx.get(ref);
        // A new value on every run, 101 then 102 and so on, so no attempt commits on a document
        // that is still as it was read.
        const QVariantMap meanwhile{{"n", 100 + ++runs}};
        co_await other->doc(kCounter).set(meanwhile);
        tx.set(ref, {{"n", snap.get("n").toLongLong() + 1}});
    };
    EXPECT_EQ(transactionFailure(store->runTransaction(body)), "aborted");
    EXPECT_EQ(runs, kMaxTransactionAttempts);
    EXPECT_EQ(serverValue(), 100 + kMaxTransactionAttempts) << "no attempt wrote";
}

TEST_F(TransactionTest, AReadThatMeetsContentionRunsTheBodyAgain)
{
    put(kCounter, {{"n", 1}});
    // Forwards to the fixture's store, with `contended` still false: exactly one read will fail.
    const auto wrapper = std::make_shared<ContendedReadStore>(store);
    std::function<QCoro::Task<void>(Transaction&)> body = [this, wrapper](Transaction& tx) -> QCoro::Task<void> {
        ++runs;
        const DocumentReference ref = wrapper->doc(kCounter);
        // The first run ends here with the exception, already counted; the second reads 1 and
        // writes 2.
        const DocumentSnapshot snap = co_await tx.get(ref);
        tx.set(ref, {{"n", snap.get("n").toLongLong() + 1}});
    };
    test::await(wrapper->runTransaction(body));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(serverValue(), 2);
}

TEST_F(TransactionTest, OtherCommitFailuresAreNotRetried)
{
    put(kCounter, {{"n", 1}});
    struct Case {
        const char* name;
        // Queues the write, or prepares the server, so that this transaction's commit fails with
        // `expected`.
        std::function<void(Transaction&, local::LocalDocumentStore&)> write;
        QString expected;
    };
    const Case cases[] = {
        {"an update of a missing document",
         [](Transaction& tx, local::LocalDocumentStore& s) { tx.update(s.doc(kCounter + "-absent"), {{"n", 2}}); },
         "not-found"},
        {"a refusal of the server",
         [](Transaction& tx, local::LocalDocumentStore& s) {
             // Set once the body's read is over, so the refusal meets the commit and not the read.
             s.faults()->refuse(QStringLiteral("permission-denied"), kCounter);
             tx.set(s.doc(kCounter), {{"n", 2}});
         },
         "permission-denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runs = 0;
        std::function<QCoro::Task<void>(Transaction&)> body = [this, &c](Transaction& tx) -> QCoro::Task<void> {
            ++runs;
            const DocumentReference ref = store->doc(kCounter);
            co_await tx.get(ref);
            c.write(tx, *store);
        };
        EXPECT_EQ(transactionFailure(store->runTransaction(body)), c.expected);
        EXPECT_EQ(runs, 1);
        // The faults outlast a transaction; left in place they would reach the next case.
        store->faults()->clear();
        EXPECT_EQ(serverValue(), 1);
    }
}

TEST_F(TransactionTest, AnUnreachableServerFailsBeforeTheBodyRuns)
{
    put(kCounter, {{"n", 1}});
    for (const bool hang : {false, true}) {
        SCOPED_TRACE(hang ? "reads would wait" : "reads fail");
        // With `hang` false reads fail, with true they would wait; the transaction has to end with
        // "unavailable" both ways, or the second round would never finish.
        store->faults()->setUnreachable(true, hang);
        runs = 0;
        std::function<QCoro::Task<void>(Transaction&)> body = [this](Transaction& tx) -> QCoro::Task<void> {
            ++runs;
            const DocumentReference ref = store->doc(kCounter);
            co_await tx.get(ref);
        };
        EXPECT_EQ(transactionFailure(store->runTransaction(body)), "unavailable");
        EXPECT_EQ(runs, 0);
        store->faults()->clear();
    }
}
