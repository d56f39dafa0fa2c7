/*
 * Runs the shared document store conformance suite on remote stores that talk to the Firestore
 * emulator, and checks that a batch resent after a kill counts once. The suite gets its devices
 * from a backend that gives each index a store and a cache file; a restart replaces the store and
 * keeps the file. The replay test wraps the client so that a commit's answer is held back after
 * the server has applied it. The test then drops the store, opens another on the same file and
 * reads the total from the server.
 */
#include "base/completion.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/remote/device_cache.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "platform/cloud/remote/remote_document_store.h"

#include "tests/fixtures/firestore_emulator.h"
#include "tests/support/test_support.h"
#include "tests/platform/cloud/conformance/document_store_conformance.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>

namespace {

QCoro::Task<QString> conformanceToken()
{
    co_return QStringLiteral("owner");
}

// Devices are remote stores of the process's Firestore emulator, each with
// its own cache file, so a device can be restarted on what it kept.
class RemoteConformance final : public zerya::test::ConformanceBackend {
public:
    std::shared_ptr<zerya::cloud::DocumentStore> device(int index) override
    {
        // The first request for an index inserts a null entry, which is then filled. Later
        // requests share that same store until it is restarted.
        auto& store = m_devices[index];
        if (!store)
            store = open(index);
        return store;
    }

    bool restartDevice(int index) override
    {
        // The old store is let go before the new one is opened. In a single assignment, open()
        // would run while the old store still had the file. A caller that keeps its own pointer
        // would keep the old store alive as well.
        m_devices[index].reset(); // pending writes stay in its cache file
        m_devices[index] = open(index);
        return true;
    }

    // The emulator's transactions are dummies: they never meet a conflict.
    bool detectsContention() const override { return false; }

    // What the emulator lacks; the real service has all of it.
    zerya::test::ConformanceCapabilities capabilities() const override
    {
        zerya::test::ConformanceCapabilities has;
        has.nullFilters = false;
        has.typeOrdering = false;
        has.cursorsAndNameFilters = false;
        has.dottedPaths = false;
        has.severalTransformsPerWrite = false;
        has.setReplaces = false;
        has.maskDeletes = false;
        has.atomicBatches = false;
        return has;
    }

private:
    // ADD_FAILURE marks the test as failed but does not return, because the fatal ASSERT macros
    // cannot be used in a function that returns a value.
    std::shared_ptr<zerya::cloud::remote::RemoteDocumentStore> open(int index)
    {
        using namespace zerya::cloud::remote;
        const auto& emulator = zerya::test::FirestoreEmulator::shared();
        if (!emulator.isRunning())
            ADD_FAILURE() << emulator.error().toStdString();
        auto rpc = std::make_shared<GrpcFirestoreRpc>(QStringLiteral("demo-zerya"), emulator.host(),
                                                      GrpcFirestoreRpc::Transport::Insecure, &conformanceToken);
        // The name depends on the index alone, so index 2 gets device-2.sqlite again after a
        // restart and finds its pending writes there.
        const QString file = m_dir.filePath(QStringLiteral("device-%1.sqlite").arg(index));
        return RemoteDocumentStore::create(std::move(rpc), DeviceCache::open(file));
    }

    // Declared before the stores, so it is destroyed after them: the directory is removed once
    // this object has let its stores go.
    QTemporaryDir m_dir;
    std::map<int, std::shared_ptr<zerya::cloud::remote::RemoteDocumentStore>> m_devices;
};

// The emulator's calls, but every commit's answer is held once the server
// has applied it, as a device killed before striking the batch off never sees it.
class RemoteAnswerKeepingRpc final : public zerya::cloud::remote::FirestoreRpc {
public:
    explicit RemoteAnswerKeepingRpc(std::shared_ptr<zerya::cloud::remote::FirestoreRpc> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<zerya::cloud::remote::BatchGetResult> batchGet(QStringList paths, QByteArray transaction) override
    {
        return m_inner->batchGet(std::move(paths), std::move(transaction));
    }
    QCoro::Task<QList<zerya::cloud::remote::RemoteDocument>> runQuery(zerya::cloud::QuerySpec query) override
    {
        return m_inner->runQuery(std::move(query));
    }
    QCoro::Task<qint64> runCount(zerya::cloud::QuerySpec query) override { return m_inner->runCount(std::move(query)); }
    // The call goes through in two waits: first for the server's real answer, then for the gate. A
    // commit that the server refuses throws at the first one, so it is neither counted nor held.
    QCoro::Task<QDateTime> commit(QList<zerya::cloud::Write> writes, QByteArray transaction) override
    {
        // Local copies live in the coroutine's frame, so the gate remains valid while a commit
        // waits on it, even if this object goes. The counter is still a member, so the object must
        // live until the server has answered.
        const auto inner = m_inner;
        const auto gate = m_gate;
        QCoro::Task<QDateTime> sent = inner->commit(std::move(writes), std::move(transaction));
        const QDateTime at = co_await std::move(sent);
        // Counted between the two waits: once applied is 1, the server has stored the batch and
        // the store above has not yet been told.
        ++applied;
        co_await zerya::Completion::wait(gate);
        co_return at;
    }
    QCoro::Task<QByteArray> beginTransaction() override { return m_inner->beginTransaction(); }
    QCoro::Task<void> rollback(QByteArray transaction) override { return m_inner->rollback(std::move(transaction)); }
    std::unique_ptr<zerya::cloud::remote::ListenStream> listen(zerya::cloud::remote::ListenCallbacks callbacks) override
    {
        return m_inner->listen(std::move(callbacks));
    }

    // Lets the held answers go (to a store that is no longer there).
    void release()
    {
        // The gate is finished with an exception and not with a success, so that a held commit
        // stands for an answer lost on its way.
        m_gate->finish(std::make_exception_ptr(zerya::cloud::FirestoreException(
            QStringLiteral("unavailable"), QStringLiteral("Réponse perdue (simulé)."))));
    }

    int applied = 0;

private:
    std::shared_ptr<zerya::cloud::remote::FirestoreRpc> m_inner;
    // One gate serves the commits of this object together; there is no way to release them one by
    // one.
    std::shared_ptr<zerya::Completion> m_gate = std::make_shared<zerya::Completion>();
};

std::shared_ptr<zerya::cloud::remote::FirestoreRpc> remoteEmulatorRpc()
{
    const auto& emulator = zerya::test::FirestoreEmulator::shared();
    if (!emulator.isRunning())
        ADD_FAILURE() << emulator.error().toStdString();
    return std::make_shared<zerya::cloud::remote::GrpcFirestoreRpc>(
        QStringLiteral("demo-zerya"), emulator.host(), zerya::cloud::remote::GrpcFirestoreRpc::Transport::Insecure,
        &conformanceToken);
}

} // namespace

using zerya::test::DocumentStoreConformance;

// Killed after the emulator applied a batch, before the device struck it off:
// the next run sends it again and its precondition keeps the total once.
TEST(RemoteEmulatorReplay, ABatchAppliedBeforeAKillMovesItsTotalOnce)
{
    using namespace zerya::cloud;
    using zerya::test::await;
    QTemporaryDir dir;
    // A generated id gives each run its own subtree, so documents left in the shared emulator by
    // other tests cannot change the totals.
    const QString root = QStringLiteral("replay/") + generateId();
    const QString total = root + QStringLiteral("/abonnes/a");
    const QString oldPayment = root + QStringLiteral("/paiements/p0");
    const struct {
        const char* name;
        std::function<WriteBatch(DocumentStore&)> batch;
        qint64 total;
    } cases[] = {
        {"a new payment",
         [&](DocumentStore& s) {
             // create() requires that p1 does not exist. After the first pass it does, so the
             // resent batch is refused whole, its increment included: 20 + 5 = 25, where a second
             // pass would give 30.
             WriteBatch b = s.batch();
             b.create(s.doc(root + QStringLiteral("/paiements/p1")), {{"m", 5}});
             b.set(s.doc(total), {{"paye", FieldValue::increment(qint64(5))}}, true);
             return b;
         },
         25},
        {"a payment cancelled",
         [&](DocumentStore& s) {
             WriteBatch b = s.batch();
             // The same guard the other way round: p0 must exist, and the first pass removed it.
             // The total is 20 - 20 = 0 and would be -20 if the batch counted twice.
             b.removeExisting(s.doc(oldPayment));
             b.set(s.doc(total), {{"paye", FieldValue::increment(qint64(-20))}}, true);
             return b;
         },
         0},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("device-%1.sqlite").arg(++round));
        const std::shared_ptr<DocumentStore> seed =
            remote::RemoteDocumentStore::create(remoteEmulatorRpc(), remote::DeviceCache::open(QStringLiteral(":memory:")));
        // Puts the server back to the start of a round: total 20, p0 present and p1 absent,
        // whatever the previous case left behind.
        WriteBatch reset = seed->batch();
        reset.set(seed->doc(total), {{"paye", 20}});
        reset.set(seed->doc(oldPayment), {{"m", 20}});
        reset.remove(seed->doc(root + QStringLiteral("/paiements/p1")));
        await(reset.commit());

        auto keeping = std::make_shared<RemoteAnswerKeepingRpc>(remoteEmulatorRpc());
        auto killed = remote::RemoteDocumentStore::create(keeping, remote::DeviceCache::open(file));
        WriteBatch batch = c.batch(*killed);
        QCoro::Task<void> first = batch.commit();
        // The kill must come after the server applied the batch and before the store hears of it.
        // The store is therefore dropped first and the answer let go afterwards.
        ASSERT_TRUE(zerya::test::waitUntil([&] { return keeping->applied == 1; }));
        killed.reset(); // the batch stays in the cache file
        keeping->release();
        try {
            await(std::move(first));
        } catch (const CloudException&) {
            // cancelled with its store
        }

        auto after = remote::RemoteDocumentStore::create(remoteEmulatorRpc(), remote::DeviceCache::open(file));
        ASSERT_TRUE(zerya::test::waitUntil([&] { return after->pendingBatchCount() == 0; }));
        // Read through the seeding store and from the server, so the restarted device's own cache
        // or local estimate cannot hide a wrong total.
        EXPECT_EQ(await(seed->doc(total).get(Source::Server)).get("paye").toLongLong(), c.total);
    }
}

// The lambda builds a new backend at each call, with an empty device map and a new temporary
// directory, so no cache file passes from one test to another.
INSTANTIATE_TEST_SUITE_P(Remote, DocumentStoreConformance,
                         ::testing::Values(zerya::test::ConformanceTarget{
                             "emulator", [] { return std::make_unique<RemoteConformance>(); }}),
                         zerya::test::conformanceName);
