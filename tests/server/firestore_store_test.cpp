/*
 * Checks a store that turns jobs, transactions, scans and followed collections into Firestore
 * calls. Most tests run it over a fake service played in process: the test changes documents on
 * the fake's own thread, as another server would, and a listener notes what the store reports. The
 * last tests run the same kind of steps against the Firestore emulator. Reports arrive on the
 * store's worker, so the tests wait for a number of them, and often write a last document to show
 * that nothing else was on its way.
 */
#include "server/firestore_store.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "tests/fixtures/fake_firestore_rpc.h"
#include "tests/fixtures/firestore_emulator.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>

#include <mutex>
#include <thread>

using namespace zerya;
using namespace zerya::server;
using cloud::FirestoreException;
using cloud::Precondition;
using cloud::QuerySpec;
using cloud::Write;
using cloud::WriteKind;
using test::FakeFirestoreRpc;
using test::FakeFirestoreServer;
using test::FirestoreEmulator;
using test::waitUntil;

namespace {

// A document with a single field, which stateText() reads back, so a whole state fits in one short
// string.
QVariantMap v(int value)
{
    return {{QStringLiteral("v"), value}};
}

QString stateText(const std::optional<QVariantMap>& state)
{
    // "-" stands for no document. A document without the field gives an empty string, so the two
    // can be told apart.
    return state ? state->value(QStringLiteral("v")).toString() : QStringLiteral("-");
}

// "path before>after", "-" for no document.
QString describe(const WrittenDoc& doc)
{
    return QStringLiteral("%1 %2>%3").arg(doc.path, stateText(doc.before), stateText(doc.after));
}

// An empty result means that nothing was thrown. Other kinds of exceptions are not caught and go
// on to the caller.
QString codeOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const FirestoreException& e) {
        return e.code();
    }
    return {};
}

// What a store reported to its listeners.
class Heard {
public:
    // Registers both callbacks at once. They keep a pointer to this object, so it must not be
    // moved or copied while they are in place.
    explicit Heard(Store& store) : m_store(store)
    {
        m_written = store.onWritten([this](const QList<WrittenDoc>& docs) {
            // The store calls this from its own thread while the test reads from another, hence
            // the lock in both callbacks and in each getter.
            std::lock_guard lock(m_mutex);
            // Once set it stays set, so one report made off the worker is still seen at the end.
            m_offWorker = m_offWorker || !m_store.onWorker();
            for (const WrittenDoc& doc : docs)
                m_docs.append(describe(doc));
        });
        m_committed = store.onCommit([this](const QStringList& paths) {
            std::lock_guard lock(m_mutex);
            m_commits.append(paths);
        });
    }

    QStringList docs() const
    {
        std::lock_guard lock(m_mutex);
        return m_docs;
    }
    QStringList commits() const
    {
        std::lock_guard lock(m_mutex);
        QStringList out;
        // One string per commit, its paths joined by commas: a commit of a and b gives "a,b" and
        // two commits give two entries.
        for (const QStringList& paths : m_commits)
            out.append(paths.join(u','));
        return out;
    }
    bool offWorker() const
    {
        std::lock_guard lock(m_mutex);
        return m_offWorker;
    }
    // Until `count` documents were reported in all.
    bool waitFor(qsizetype count)
    {
        // The count runs from the creation of this object, not from the last call, which is why
        // the tests ask for 1, then 2, then 3. More than asked is accepted here, and the
        // comparison of the whole list catches any surplus.
        return waitUntil([&] { return docs().size() >= count; });
    }

private:
    Store& m_store;
    mutable std::mutex m_mutex;
    QStringList m_docs;
    QList<QStringList> m_commits;
    bool m_offWorker = false;
    // The subscriptions come last, so they are destroyed first, while the mutex and the lists
    // their callbacks use still exist.
    Subscription m_written;
    Subscription m_committed;
};

// A store over the protocol played in process. The fake belongs to the
// store's client thread: the test writes there, as another server would.
class FirestoreStoreFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<FirestoreStore>([this] {
            auto rpc = std::make_unique<FakeFirestoreRpc>(server);
            // The store owns the rpc. This plain pointer only looks into it and is good no longer
            // than the store.
            fake = rpc.get();
            return rpc;
        });
    }

    void onServer(const std::function<void()>& fn)
    {
        // Runs the function on the thread of the fake and waits for its end, so it may capture
        // local variables by reference. Calling it from that same thread would wait for ever.
        QMetaObject::invokeMethod(fake->context(), fn, Qt::BlockingQueuedConnection);
    }
    void put(const QString& path, const QVariantMap& data)
    {
        onServer([&] { server->put(path, data); });
    }
    void remove(const QString& path)
    {
        onServer([&] { server->remove(path); });
    }
    std::optional<QVariantMap> stored(const QString& path)
    {
        std::optional<QVariantMap> out;
        // Reads the fake's documents directly and not through the store, so it shows what was
        // really written even when the store is what is being tested.
        onServer([&] { out = server->get(path); });
        return out;
    }

    std::shared_ptr<FakeFirestoreServer> server = std::make_shared<FakeFirestoreServer>();
    FakeFirestoreRpc* fake = nullptr;
    std::unique_ptr<FirestoreStore> store;
};

// Changes a document between an attempt's read and its commit. Only `a` was read: changing it
// aborts the commit, while changing `b` leaves the commit free to go through.
TEST_F(FirestoreStoreFake, AnAttemptAbortsWhenWhatItReadChangedBeforeItsCommit)
{
    const QString a = QStringLiteral("t/w1/items/a");
    const QString b = QStringLiteral("t/w1/items/b");
    const QString total = QStringLiteral("t/w1/items/total");
    const struct {
        const char* name;
        QString changed;
        QString code;
    } cases[] = {{"what it read", a, QStringLiteral("aborted")}, {"another document", b, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the same state. `total` is removed so that its presence
        // afterwards depends on this round's commit alone.
        put(a, v(1));
        put(b, v(1));
        remove(total);
        const QString code = store->runSync([&](Store& s) {
            const auto attempt = s.begin();
            const std::optional<QVariantMap> read = attempt->get(a);
            EXPECT_EQ(stateText(read), QStringLiteral("1"));
            // Runs on the store's worker, which may wait here because the fake lives on another
            // thread. It returns once the write is done, so the change surely falls between the
            // read and the commit.
            put(c.changed, v(2));
            return codeOf([&] { attempt->commit({Write{WriteKind::Set, total, v(10)}}); });
        });
        EXPECT_EQ(code, c.code);
        // An aborted attempt writes nothing; the other one leaves `total` in place.
        EXPECT_EQ(stored(total).has_value(), c.code.isEmpty());
    }

    // Dropped without its commit: the service lets go of it at once.
    store->runSync([&](Store& s) {
        const auto attempt = s.begin();
        attempt->get(a);
    });
    // Starts at -1 so that a 0 can only have come from the server.
    qsizetype open = -1;
    onServer([&] { open = server->transactions.size(); });
    EXPECT_EQ(open, 0);
}

// Sends two writes of which only the second breaks its condition, once directly and once through
// an attempt. The service must refuse both writes together and name the reason in the code.
TEST_F(FirestoreStoreFake, AFailedPreconditionRefusesTheWholeCommit)
{
    const QString existing = QStringLiteral("t/w1/items/existing");
    const QString missing = QStringLiteral("t/w1/items/missing");
    const QString other = QStringLiteral("t/w1/items/other");
    put(existing, v(1));
    const struct {
        const char* name;
        QString path;
        Precondition precondition;
        QString code;
    } cases[] = {
        {"a creation of what exists", existing, Precondition::Missing, QStringLiteral("already-exists")},
        {"a change of what is missing", missing, Precondition::Exists, QStringLiteral("not-found")},
    };
    for (const auto& c : cases) {
        for (const bool inAttempt : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inAttempt ? " (attempt)" : " (commit)"));
            // `other` has no precondition and comes first, so finding it stored would mean that
            // the commit was applied in part.
            const QList<Write> writes{Write{WriteKind::Set, other, v(5)},
                                      Write{WriteKind::Set, c.path, v(2), c.precondition}};
            const QString code = store->runSync([&](Store& s) {
                return codeOf([&] {
                    if (inAttempt)
                        s.begin()->commit(writes);
                    else
                        s.commit(writes);
                });
            });
            EXPECT_EQ(code, c.code);
            EXPECT_FALSE(stored(other).has_value());
            EXPECT_EQ(stateText(stored(existing)), QStringLiteral("1"));
        }
    }
}

TEST_F(FirestoreStoreFake, ScanHandsTheCollectionInPathOrderPageAfterPage)
{
    // More than the store asks for at once, written out of order, with
    // neighbours that are not the collection's.
    const int n = 305;
    QStringList expected;
    for (int i = 0; i < n; ++i)
        expected.append(QStringLiteral("t/w1/items/d%1").arg(i, 3, 10, QLatin1Char('0')));
    onServer([&] {
        // 7 and 305 have no common factor, so i * 7 % 305 meets each index once but out of order:
        // 0, 7, 14, and at i = 44 it comes round to 3.
        for (int i = 0; i < n; ++i)
            server->put(expected.at(i * 7 % n), v(i));
        // Three neighbours that a careless range would let in: a document in a collection below
        // d000, one in a collection whose name begins with the same letters, and one in a sibling
        // collection.
        server->put(QStringLiteral("t/w1/items/d000/sub/x"), v(0));
        server->put(QStringLiteral("t/w1/items2/a"), v(0));
        server->put(QStringLiteral("t/w1/other/a"), v(0));
    });

    // Starts strictly after the path given and stops at the limit. The number the store returns
    // must equal the number of documents handed over.
    const auto scan = [&](const QString& after, int limit) {
        QStringList paths;
        const int count = store->runSync([&](Store& s) {
            return s.scan(QStringLiteral("t/w1/items"), after, limit, [&](const StoredDoc& doc) {
                EXPECT_EQ(doc.id, cloud::lastSegment(doc.path));
                EXPECT_TRUE(doc.data.contains(QStringLiteral("v")));
                paths.append(doc.path);
            });
        });
        EXPECT_EQ(count, paths.size());
        return paths;
    };

    EXPECT_EQ(scan({}, 1000), expected);
    QStringList paged;
    QString after;
    // Each page starts after the last path of the one before. With 305 documents the pages hold
    // 100, 100, 100 and 5, and the empty one that follows ends the loop, so last() is never called
    // on an empty list.
    for (QStringList page; !(page = scan(after, 100)).isEmpty(); after = page.last())
        paged += page;
    EXPECT_EQ(paged, expected);

    // The starting point need not be a document of the collection, only a place in the order of
    // paths. The one below d000 sorts after d000 and before d001, so the scan goes on with d001
    // and d002.
    const struct {
        const char* name;
        QString after;
        QStringList first;
    } cases[] = {
        {"below a document", QStringLiteral("t/w1/items/d000/sub/x"), {expected.at(1), expected.at(2)}},
        {"before the collection", QStringLiteral("t/w1/aaa/z"), {expected.at(0), expected.at(1)}},
        {"after the collection", QStringLiteral("t/w1/zzz/z"), {}},
        {"after its last document", expected.last(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scan(c.after, 2), c.first);
    }
}

TEST_F(FirestoreStoreFake, FollowReportsEachChangeOnceOnTheWorker)
{
    const QString m1 = QStringLiteral("t/w1/messages/m1");
    const QString m2 = QStringLiteral("t/w2/chats/c1/messages/m2");
    const QString m3 = QStringLiteral("t/w1/messages/m3");
    const QString end = QStringLiteral("t/w1/messages/end");
    // Written before the collection is followed: it must not be reported as new, yet its value has
    // to be known for the "1>2" expected below.
    put(m1, v(1));
    Heard heard(*store);
    store->follow(QStringLiteral("messages"));

    put(m1, v(2));
    // Waiting after each change keeps the order of the reports certain and stops two changes of
    // one document from being told as one.
    ASSERT_TRUE(heard.waitFor(1));
    put(m2, v(1)); // in a collection of that name at another depth
    ASSERT_TRUE(heard.waitFor(2));
    put(QStringLiteral("t/w1/other/o1"), v(1)); // not followed
    put(m1, v(2));                              // the same again
    remove(m2);
    // Two writes since the last wait must stay silent, so the third report is the removal of m2.
    // If one of them were told, it would show in the list compared at the end.
    ASSERT_TRUE(heard.waitFor(3));
    // Its own commit, heard through the stream like the others'.
    EXPECT_EQ(store->runSync([&](Store& s) { return s.commit({Write{WriteKind::Set, m3, v(1)}}); }),
              QStringList{m3});
    ASSERT_TRUE(heard.waitFor(4));
    // A last change that must be heard: once it is there, whatever went before it has been told as
    // well.
    put(end, v(1));
    ASSERT_TRUE(heard.waitFor(5));
    // The commit is told after its documents, by a callback of its own.
    ASSERT_TRUE(waitUntil([&] { return heard.commits().size() >= 5; }));

    // "->1" is a creation and "1>-" a removal. The value before comes with each report, even for
    // the removed document.
    EXPECT_EQ(heard.docs(), QStringList({m1 + QStringLiteral(" 1>2"), m2 + QStringLiteral(" ->1"),
                                         m2 + QStringLiteral(" 1>-"), m3 + QStringLiteral(" ->1"),
                                         end + QStringLiteral(" ->1")}));
    // m2 appears twice, for its creation and its removal. Neither the write elsewhere nor the one
    // without effect made a commit of its own.
    EXPECT_EQ(heard.commits(), QStringList({m1, m2, m2, m3, end}));
    // No report came from another thread than the worker.
    EXPECT_FALSE(heard.offWorker());
}

// A stream that closed opens again where its last snapshot was; when the
// service no longer knows of a deletion (its count tells), from scratch.
TEST(FirestoreStoreReopening, ReportsOnlyWhatChangedWhileTheStreamWasClosed)
{
    // The first opening has no resume token in either case. When the deletions are forgotten, the
    // resumed stream turns out not to match and is opened once more without a token, hence 2.
    const struct {
        const char* name;
        bool forgetDeletions;
        int fromScratch; // targets added with no resume token
    } cases[] = {{"resumed", false, 1}, {"deletions forgotten", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = std::make_shared<FakeFirestoreServer>();
        // Declared before the store, whose factory writes to it. A new server and store for each
        // case keep the tokens and the log of one round out of the other.
        FakeFirestoreRpc* fake = nullptr;
        FirestoreStore store([&] {
            auto rpc = std::make_unique<FakeFirestoreRpc>(server);
            fake = rpc.get();
            return rpc;
        });
        const auto onServer = [&](const std::function<void()>& fn) {
            QMetaObject::invokeMethod(fake->context(), fn, Qt::BlockingQueuedConnection);
        };
        const QString m1 = QStringLiteral("t/w1/messages/m1");
        const QString m2 = QStringLiteral("t/w1/messages/m2");
        const QString m3 = QStringLiteral("t/w1/messages/m3");
        const QString end = QStringLiteral("t/w1/messages/end");
        onServer([&] {
            for (const QString& path : {m1, m2, m3})
                server->put(path, v(1));
        });
        test::LogCapture log;
        Heard heard(store);
        store.follow(QStringLiteral("messages"));

        // All in one go on the fake's thread: the stream is cut, the documents change, and the
        // service comes back, so no change can slip out on the old stream.
        onServer([&] {
            fake->setReachable(false);
            server->put(m1, v(2));
            server->remove(m2);
            if (c.forgetDeletions)
                server->dropTombstones();
            fake->setReachable(true);
        });
        ASSERT_TRUE(heard.waitFor(2));
        onServer([&] { server->put(end, v(1)); });
        ASSERT_TRUE(heard.waitFor(3));

        // The same list in both cases: even when the collection is read from scratch, m3, which
        // did not change, is not told again.
        EXPECT_EQ(heard.docs(), QStringList({m1 + QStringLiteral(" 1>2"), m2 + QStringLiteral(" 1>-"),
                                             end + QStringLiteral(" ->1")}));
        int streams = 0;
        QList<QByteArray> tokens;
        onServer([&] {
            streams = fake->openStreams();
            // Copied on the fake's thread, which goes on adding to the original.
            tokens = server->resumeTokens;
        });
        EXPECT_EQ(streams, 1);
        EXPECT_EQ(tokens.count(QByteArray()), c.fromScratch);
        // One opening more than those from scratch, the one with a token: 2 in all when the
        // resumption works, 3 when the deletions were forgotten.
        EXPECT_EQ(tokens.size(), c.fromScratch + 1);
        const QStringList logged = log.linesWith(QStringLiteral("[FIRESTORE]"));
        // One line for the whole outage, with the collection and the code, and none for the second
        // opening from scratch.
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        EXPECT_TRUE(logged.first().contains(QStringLiteral("messages"))) << logged.first().toStdString();
        EXPECT_TRUE(logged.first().contains(QStringLiteral("unavailable"))) << logged.first().toStdString();
    }
}

TEST_F(FirestoreStoreFake, AStreamTheServiceRefusesIsTriedAgainFromScratch)
{
    const QString m1 = QStringLiteral("t/w1/messages/m1");
    const QString m2 = QStringLiteral("t/w1/messages/m2");
    test::LogCapture log;
    // Counts the refusals by their lines in the log, so the capture has to begin before the
    // collection is followed.
    const auto refusals = [&] { return log.linesWith(QStringLiteral("failed-precondition")).size(); };
    const auto deny = [&](bool denied) {
        onServer([&] {
            if (denied)
                server->denyListen(QStringLiteral("messages"), QStringLiteral("failed-precondition"));
            else
                server->allowListen(QStringLiteral("messages"));
        });
    };
    // Once allowed, the next stream opened is the one that stays.
    const auto streamOpen = [&] {
        return waitUntil([&] {
            // Declared inside the condition, so each try asks the fake again.
            int streams = 0;
            onServer([&] { streams = fake->openStreams(); });
            return streams == 1;
        });
    };
    Heard heard(*store);
    deny(true);
    store->follow(QStringLiteral("messages")); // returns once refused
    EXPECT_EQ(refusals(), 1);
    deny(false);
    // Waits for the stream itself and not for a report, so that the write below comes when the
    // stream is open and counts as a change.
    ASSERT_TRUE(streamOpen());
    put(m1, v(1));
    ASSERT_TRUE(heard.waitFor(1));

    // Its resumption refused, the stream starts over.
    onServer([&] {
        // The refusal is in place before the service is reachable again, so the attempt to resume
        // is sure to meet it.
        fake->setReachable(false);
        server->put(m2, v(1));
        server->denyListen(QStringLiteral("messages"), QStringLiteral("failed-precondition"));
        fake->setReachable(true);
    });
    // The second refusal must have been seen before the collection is allowed again, or the
    // resumption might simply succeed.
    ASSERT_TRUE(waitUntil([&] { return refusals() >= 2; }));
    deny(false);
    ASSERT_TRUE(streamOpen());
    ASSERT_TRUE(heard.waitFor(2));
    // m1 is told once, although the collection was read from scratch again afterwards, and m2,
    // written during the cut, is not lost.
    EXPECT_EQ(heard.docs(), QStringList({m1 + QStringLiteral(" ->1"), m2 + QStringLiteral(" ->1")}));
    QList<QByteArray> tokens;
    onServer([&] { tokens = server->resumeTokens; });
    // The openings with a token are the total less the empty ones. Only one is allowed: after a
    // refusal the token is given up, and the last opening has none.
    EXPECT_EQ(tokens.size() - tokens.count(QByteArray()), 1) << "resumed once";
    EXPECT_TRUE(tokens.last().isEmpty());
}

TEST_F(FirestoreStoreFake, RunSyncRunsOnTheWorkerAndRethrowsWithTheCode)
{
    EXPECT_FALSE(store->onWorker());
    EXPECT_TRUE(store->runSync([](Store& s) { return s.onWorker() && QThread::currentThread() == s.workerThread(); }));
    // The exception is thrown on the worker and caught here, on the thread of the test, with its
    // code unchanged.
    EXPECT_EQ(codeOf([&] {
                  store->runSync([](Store&) {
                      throw FirestoreException(QStringLiteral("permission-denied"), QStringLiteral("refusé"));
                  });
              }),
              QStringLiteral("permission-denied"));

    // A failure of the service: on the worker, then out of runSync, and in the log.
    test::LogCapture log;
    onServer([&] { fake->setReachable(false); });
    // Caught inside the job, so this shows that the call fails on the worker itself. The count
    // below lets the exception leave runSync instead.
    EXPECT_EQ(store->runSync([](Store& s) { return codeOf([&] { s.get(QStringLiteral("t/w1/items/a")); }); }),
              QStringLiteral("unavailable"));
    QuerySpec items;
    items.collectionPath = QStringLiteral("t/w1/items");
    EXPECT_EQ(codeOf([&] { store->runSync([&](Store& s) { s.count(items); }); }), QStringLiteral("unavailable"));
    const QStringList logged = log.linesWith(QStringLiteral("[FIRESTORE]"));
    // One line for each failed call, and none for the exception the job threw by itself above,
    // which was no failure of the service.
    ASSERT_EQ(logged.size(), 2) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.at(0).contains(QStringLiteral("t/w1/items/a"))) << logged.at(0).toStdString();
    EXPECT_TRUE(logged.at(1).contains(QStringLiteral("unavailable"))) << logged.at(1).toStdString();
}

TEST_F(FirestoreStoreFake, EndingTheStoreCancelsAJobWaitingOnACall)
{
    // Calls made from now on stay without an answer, so the job below can only end by being
    // cancelled.
    onServer([&] { fake->hold(); });
    QString code;
    // runSync blocks its caller until the job ends, so it needs a thread of its own while the test
    // ends the store.
    std::thread caller([&] {
        code = codeOf([&] { store->runSync([](Store& s) { s.get(QStringLiteral("t/w1/items/a")); }); });
    });
    // Ending the store before the call has gone out would test a job that never started, not one
    // that waits.
    ASSERT_TRUE(waitUntil([&] {
        int held = 0;
        onServer([&] { held = fake->heldCalls(); });
        return held == 1;
    }));
    store.reset();
    // Joined before `code` is read, since the other thread writes it. From the reset on, the
    // fixture's helpers can't be used either: the fake went with the store.
    caller.join();
    EXPECT_EQ(code, QStringLiteral("cancelled"));
}

// The same store on the Firestore emulator.
class FirestoreStoreEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        FirestoreEmulator& emulator = FirestoreEmulator::shared();
        // A missing emulator makes the test fail with the emulator's own message. A fatal failure
        // in SetUp also keeps the body of the test from running.
        ASSERT_TRUE(emulator.isRunning()) << emulator.error().toStdString();
        host = emulator.host();
    }

    // The emulator takes the token "owner" as full access, past the security rules, as a server
    // would have.
    static QCoro::Task<QString> ownerToken() { co_return QStringLiteral("owner"); }

    std::unique_ptr<FirestoreStore> makeStore() const
    {
        // Copies the host into the factory, so it doesn't depend on the fixture. Each call makes a
        // separate store with its own connection, without TLS, which the emulator does not speak.
        return std::make_unique<FirestoreStore>([host = host] {
            return std::make_unique<cloud::remote::GrpcFirestoreRpc>(
                QStringLiteral("demo-zerya"), host, cloud::remote::GrpcFirestoreRpc::Transport::Insecure, &ownerToken);
        });
    }

    QString host;
};

TEST_F(FirestoreStoreEmulator, ReadsQueriesCountsAndCommitsWithAndWithoutATransaction)
{
    const auto store = makeStore();
    // The emulator is shared between tests, so a name of its own keeps other documents out of the
    // counts below.
    const QString collection = FirestoreEmulator::uniqueCollection(QStringLiteral("items"));
    const QString a = collection + QStringLiteral("/a");
    const QString b = collection + QStringLiteral("/b");
    store->runSync([&](Store& s) {
        EXPECT_EQ(s.commit({Write{WriteKind::Set, a, {{QStringLiteral("n"), 1}, {QStringLiteral("kind"), QStringLiteral("x")}}},
                            Write{WriteKind::Set, b, {{QStringLiteral("n"), 2}, {QStringLiteral("kind"), QStringLiteral("y")}}}}),
                  QStringList({a, b}));
        const std::optional<QVariantMap> read = s.get(a);
        // A fatal assertion in here leaves the job and not the test, which is enough since nothing
        // follows the job.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->value(QStringLiteral("n")).toInt(), 1);
        EXPECT_FALSE(s.get(collection + QStringLiteral("/none")).has_value());

        QuerySpec ys;
        ys.collectionPath = collection;
        ys.filters = {cloud::Filter{QStringLiteral("kind"), cloud::FilterOp::Equal, QStringLiteral("y")}};
        const QList<StoredDoc> found = s.query(ys);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().path, b);
        EXPECT_EQ(found.first().id, QStringLiteral("b"));
        EXPECT_EQ(found.first().data.value(QStringLiteral("n")).toInt(), 2);
        QuerySpec all;
        all.collectionPath = collection;
        EXPECT_EQ(s.count(all), 2);

        const auto attempt = s.begin();
        const std::optional<QVariantMap> before = attempt->get(a);
        ASSERT_TRUE(before.has_value());
        // Builds on the value read in the same attempt: 1 + 10 gives the 11 checked below. The
        // removal of b goes in the same commit and takes the count from 2 to 1.
        EXPECT_EQ(attempt->commit({Write{WriteKind::Update, a, {{QStringLiteral("n"), before->value(QStringLiteral("n")).toInt() + 10}}},
                                   Write{WriteKind::Delete, b, {}}}),
                  QStringList({a, b}));
        EXPECT_EQ(s.get(a).value_or(QVariantMap()).value(QStringLiteral("n")).toInt(), 11);
        EXPECT_FALSE(s.get(b).has_value());
        EXPECT_EQ(s.count(all), 1);
    });
}

TEST_F(FirestoreStoreEmulator, FollowHearsAnotherServersWritesAndItsOwn)
{
    // Two stores play two servers: what one writes can reach the other only through the emulator.
    const auto listener = makeStore();
    const auto writer = makeStore();
    const QString collection = FirestoreEmulator::uniqueCollection(QStringLiteral("messages"));
    const QString m1 = collection + QStringLiteral("/m1");
    const QString m2 = collection + QStringLiteral("/m2");
    const QString m3 = collection + QStringLiteral("/m3");
    const QString end = collection + QStringLiteral("/end");
    const auto write = [](FirestoreStore& store, const Write& w) {
        store.runSync([&](Store& s) { s.commit({w}); });
    };
    write(*writer, Write{WriteKind::Set, m1, v(1)});
    Heard heard(*listener);
    // Following takes the last segment of the path, the name of the collection. As that name is
    // unique, writes of other tests are not heard.
    listener->follow(cloud::lastSegment(collection));

    write(*writer, Write{WriteKind::Set, m2, v(1)});
    // The writes come from two stores, so each is waited for before the next. Otherwise the order
    // in the list would be a matter of chance.
    ASSERT_TRUE(heard.waitFor(1));
    write(*writer, Write{WriteKind::Update, m1, v(2)});
    ASSERT_TRUE(heard.waitFor(2));
    write(*listener, Write{WriteKind::Set, m3, v(1)});
    ASSERT_TRUE(heard.waitFor(3));
    write(*writer, Write{WriteKind::Delete, m2, {}});
    ASSERT_TRUE(heard.waitFor(4));
    write(*writer, Write{WriteKind::Set, end, v(1)});
    ASSERT_TRUE(heard.waitFor(5));

    // m1 was there before the listener began, so only its change is told, with the old value. The
    // write of m3 by the listener itself is told once, like the others.
    EXPECT_EQ(heard.docs(), QStringList({m2 + QStringLiteral(" ->1"), m1 + QStringLiteral(" 1>2"),
                                         m3 + QStringLiteral(" ->1"), m2 + QStringLiteral(" 1>-"),
                                         end + QStringLiteral(" ->1")}));
    EXPECT_FALSE(heard.offWorker());
}

} // namespace
