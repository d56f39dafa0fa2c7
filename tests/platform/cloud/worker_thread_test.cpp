// The embedded backend works on its own thread, as a remote server would:
// its clients' threads never wait for SQLite, and what it answers reaches
// them on their own thread.

#include "local_store_fixture.h"

#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_auth.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>

using namespace zerya;
using namespace zerya::cloud;
using test::LocalStoreTest;

namespace {

const QString kWorkerConvs = QStringLiteral("tenants/t1/conversations");

// Holds the backend's worker until released.
struct WorkerHold {
    QSemaphore held, release;
    std::atomic<QThread*> thread = nullptr;

    void hold(local::LocalBackend& backend)
    {
        backend.post(
            [this](local::LocalBackend&) {
                thread = QThread::currentThread();
                held.release();
                release.acquire();
            },
            {});
        held.acquire();
    }
};

// Runs what the caller's thread has to run, without waiting for the worker
// (drainEvents would wait for it).
void spin()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

TEST_F(LocalStoreTest, QueriesCommitsAndLiveQueriesRunOnTheWorkerAndAnswerOnTheCallersThread)
{
    QThread* const caller = QThread::currentThread();
    put(kWorkerConvs + "/a", {{"t", 1}});
    std::atomic<QThread*> committedOn = nullptr;
    const Subscription hook = backend->onCommit([&](const QStringList&) { committedOn = QThread::currentThread(); });
    QList<QThread*> deliveredOn;
    QList<QuerySnapshot> seen;
    const Subscription sub = store->collection(kWorkerConvs).snapshots().listen([&](const QuerySnapshot& s) {
        deliveredOn << QThread::currentThread();
        seen << s;
    });
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));

    // While the worker is busy, a query and a commit wait for it; the
    // caller's thread goes on.
    WorkerHold worker;
    worker.hold(*backend);
    std::optional<QStringList> read;
    bool written = false;
    QThread* readResumedOn = nullptr;
    auto query = [&]() -> QCoro::Task<void> {
        read = ids(co_await store->collection(kWorkerConvs).get(Source::Server));
        readResumedOn = QThread::currentThread();
    };
    const QVariantMap data{{"t", 2}};
    auto write = [&]() -> QCoro::Task<void> {
        co_await store->doc(kWorkerConvs + "/b").set(data);
        written = true;
    };
    auto readTask = query();
    auto writeTask = write();
    spin();
    EXPECT_FALSE(read.has_value());
    EXPECT_FALSE(written);
    EXPECT_EQ(seen.size(), 1);

    worker.release.release();
    ASSERT_TRUE(test::waitUntil([&] { return read.has_value() && written && seen.size() == 2; }));
    EXPECT_NE(worker.thread.load(), caller);
    EXPECT_EQ(worker.thread.load(), backend->workerThread());
    EXPECT_EQ(committedOn.load(), backend->workerThread());
    EXPECT_EQ(*read, QStringList{"a"}); // handed over before the commit
    EXPECT_EQ(readResumedOn, caller);
    EXPECT_EQ(ids(seen.last()), (QStringList{"a", "b"}));
    EXPECT_EQ(deliveredOn, (QList<QThread*>{caller, caller}));
}

TEST_F(LocalStoreTest, PasswordsAreCheckedOnTheWorker)
{
    local::LocalAuthAdmin admin(backend, 1);
    admin.createAccount(QStringLiteral("awa@exemple.fr"), QStringLiteral("secret-123"));
    local::LocalAuth auth(backend, {}, QStringLiteral("poste"), 1);

    WorkerHold worker;
    worker.hold(*backend);
    std::optional<QString> uid;
    auto signIn = [&]() -> QCoro::Task<void> {
        uid = (co_await auth.signInWithEmailAndPassword(QStringLiteral("awa@exemple.fr"),
                                                         QStringLiteral("secret-123")))
                  .uid;
    };
    auto task = signIn();
    spin();
    EXPECT_FALSE(uid.has_value());
    EXPECT_FALSE(auth.currentUser().has_value());

    worker.release.release();
    ASSERT_TRUE(test::waitUntil([&] { return uid.has_value(); }));
    EXPECT_EQ(auth.currentUser().value().uid, *uid);
}

// A reference let go on the worker itself may be the last one: the backend
// still ends, off its worker.
TEST(LocalBackendEnd, TheLastReferenceLetGoOnTheWorkerStillEndsTheBackend)
{
    QTemporaryDir dir;
    auto* last = new std::shared_ptr<local::LocalBackend>(local::LocalBackend::inMemory(dir.filePath("storage")));
    const std::weak_ptr<local::LocalBackend> watch = *last;
    local::LocalBackend* backend = last->get();
    backend->post([last](local::LocalBackend&) { delete last; }, {});
    ASSERT_TRUE(test::waitUntil([&] { return watch.expired(); }));
}
