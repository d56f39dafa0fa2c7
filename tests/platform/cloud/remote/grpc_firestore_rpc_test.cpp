/*
 * Exercises the gRPC Firestore client against a running emulator, from plain commits and reads to
 * queries, transactions and Listen streams. Most tests use the fixture, which connects a fresh
 * client to the process's shared emulator and picks a collection of its own, so documents of
 * different tests do not meet. Calls return coroutines that await() runs to their end, while
 * stream responses pile up in a log that waitUntil() polls. The last test starts an emulator of
 * its own, because it stops the server and destroys clients with work still open.
 */
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "tests/fixtures/firestore_emulator.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya::cloud;
using namespace zerya::cloud::remote;
using zerya::test::await;
using zerya::test::FirestoreEmulator;
using zerya::test::waitUntil;

namespace {

// Handed to the client as a function, not as a string, so the client can call it when it needs a
// token. The emulator takes "owner" as an administrator's token, which lets these tests work
// without security rules.
QCoro::Task<QString> ownerToken()
{
    co_return QStringLiteral("owner");
}

// Each call builds a separate client, so two of them on one emulator act as two independent
// devices. The insecure transport fits an emulator that speaks plain text.
std::unique_ptr<GrpcFirestoreRpc> emulatorRpc(const FirestoreEmulator& emulator)
{
    return std::make_unique<GrpcFirestoreRpc>(QStringLiteral("demo-zerya"), emulator.host(),
                                              GrpcFirestoreRpc::Transport::Insecure, &ownerToken);
}

// Runs the task to its end and turns a FirestoreException into its code. An empty result means
// that the task succeeded; an exception of another type passes through and fails the test.
QString failureCode(QCoro::Task<void>&& task)
{
    try {
        await(std::move(task));
    } catch (const FirestoreException& e) {
        return e.code();
    }
    return {};
}

// Adapts a task with a result, such as commit's Task<QDateTime>, to the Task<void> that
// failureCode() takes. The inner task is held by value, so it lives in this coroutine's frame
// until it ends, and its exception passes on unchanged.
template<class T>
QCoro::Task<void> ignoreResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Keeps the last path segment, so "items/d3" gives "d3". The order of the documents is kept, which
// lets one comparison check both the content and the order of a result.
QStringList idsOf(const QList<RemoteDocument>& docs)
{
    QStringList ids;
    for (const RemoteDocument& d : docs)
        ids.append(d.path.section(QLatin1Char('/'), -1));
    return ids;
}

// What a Listen stream delivered, in order.
struct ListenLog {
    QList<ListenResponse> responses;
    std::optional<FirestoreException> closed;

    // Both callbacks hold this object's address: the log must not be moved, and it must outlive
    // whatever may still call them. Declaring the log before its stream gives that order of
    // destruction.
    ListenCallbacks callbacks()
    {
        return {[this](const ListenResponse& r) { responses.append(r); },
                [this](const FirestoreException& e) { closed = e; }};
    }

    // Searches everything received so far, so a match stays true once seen. A polling waitUntil()
    // therefore cannot miss a response that others have already followed.
    bool has(const std::function<bool(const ListenResponse&)>& match) const
    {
        return std::any_of(responses.begin(), responses.end(), match);
    }
};

// Looks for the target among the ids instead of comparing the whole list, since one target change
// may name several targets.
bool isTargetChange(const ListenResponse& r, ListenResponse::TargetChangeType type, int targetId)
{
    return r.kind == ListenResponse::Kind::TargetChange && r.change == type && r.targetIds.contains(targetId);
}

class GrpcFirestoreRpcTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs with a null rpc when
    // the emulator could not start.
    void SetUp() override
    {
        FirestoreEmulator& emulator = FirestoreEmulator::shared();
        ASSERT_TRUE(emulator.isRunning()) << emulator.error().toStdString();
        rpc = emulatorRpc(emulator);
        collection = FirestoreEmulator::uniqueCollection(QStringLiteral("items"));
    }

    QString doc(const QString& id) const { return collection + QLatin1Char('/') + id; }

    std::unique_ptr<GrpcFirestoreRpc> rpc;
    QString collection;
};

} // namespace

TEST_F(GrpcFirestoreRpcTest, CommitThenBatchGetFindsEveryValueTypeAndReportsMissing)
{
    // The integers are qint64 and the reference is a DocumentPath so that the map read back can be
    // compared whole, types included. The time ends in 123 ms, so a loss of the sub-second part
    // would show. The byte array is given its length of 3 because it begins with a zero byte,
    // where a plain C string would end.
    const QVariantMap data{
        {QStringLiteral("null"), QVariant()},
        {QStringLiteral("bool"), true},
        {QStringLiteral("int"), qint64(-42)},
        {QStringLiteral("double"), 2.5},
        {QStringLiteral("time"), QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)},
        {QStringLiteral("text"), QStringLiteral("Éléphant 🐘")},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xfe", 3)},
        {QStringLiteral("ref"), QVariant::fromValue(DocumentPath{doc(QStringLiteral("other"))})},
        {QStringLiteral("nested"),
         QVariantMap{{QStringLiteral("list"), QVariantList{qint64(1), QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}}}}},
    };
    const QDateTime commitTime = await(rpc->commit({Write{WriteKind::Set, doc(QStringLiteral("a")), data}}));
    EXPECT_TRUE(commitTime.isValid());

    // One path exists and one does not: an absent document is listed in missing and does not make
    // the call fail.
    const BatchGetResult got = await(rpc->batchGet({doc(QStringLiteral("a")), doc(QStringLiteral("missing"))}));
    ASSERT_EQ(got.found.size(), 1);
    EXPECT_EQ(got.found.first().path, doc(QStringLiteral("a")));
    EXPECT_EQ(got.found.first().data, data);
    EXPECT_TRUE(got.found.first().createTime.isValid());
    EXPECT_TRUE(got.found.first().updateTime.isValid());
    EXPECT_EQ(got.missing, QStringList{doc(QStringLiteral("missing"))});
    EXPECT_TRUE(got.readTime.isValid());
}

// Cursors, null/NaN and document-id filters are left to the codec's tests:
// the emulator does not implement them.
TEST_F(GrpcFirestoreRpcTest, QueriesFilterOrderPageAndCount)
{
    // Five documents in one commit: d1, d3 and d5 are "odd", d2 and d4 are "even", and n equals
    // the number in the id. The expected ids of the cases follow from this.
    QList<Write> seed;
    for (int i = 1; i <= 5; ++i) {
        QVariantMap data{{QStringLiteral("n"), qint64(i)}, {QStringLiteral("parity"), i % 2 ? "odd" : "even"}};
        seed.append(Write{WriteKind::Set, doc(QStringLiteral("d%1").arg(i)), data});
    }
    await(rpc->commit(seed));

    const auto query = [&](QList<Filter> filters, QList<Ordering> orders = {}) {
        QuerySpec s;
        s.collectionPath = collection;
        s.filters = std::move(filters);
        s.orders = std::move(orders);
        return s;
    };
    const Ordering byN{QStringLiteral("n"), false};
    const Ordering byNDesc{QStringLiteral("n"), true};
    QuerySpec top2 = query({}, {byNDesc});
    top2.limit = 2;
    // Ascending order with limitToLast takes the end of the result yet keeps its order: d4, d5.
    // The descending query with the same limit picks the same two documents but gives d5, d4.
    QuerySpec last2 = query({}, {byN});
    last2.limit = 2;
    last2.limitToLast = true;
    const struct {
        const char* name;
        QuerySpec spec;
        QStringList ids;
    } cases[] = {
        {"range", query({{QStringLiteral("n"), FilterOp::Greater, qint64(2)}}), {"d3", "d4", "d5"}},
        {"equality and range",
         query({{QStringLiteral("parity"), FilterOp::Equal, QStringLiteral("odd")},
                {QStringLiteral("n"), FilterOp::Less, qint64(5)}}),
         {"d1", "d3"}},
        {"in", query({{QStringLiteral("n"), FilterOp::In, QVariantList{qint64(1), qint64(5)}}}), {"d1", "d5"}},
        {"descending with limit", top2, {"d5", "d4"}},
        {"limit to last", last2, {"d4", "d5"}},
    };
    // The count must agree with the same spec's query, limits included: "descending with limit"
    // counts 2, not the 5 documents of the collection.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(await(rpc->runQuery(c.spec))), c.ids);
        EXPECT_EQ(await(rpc->runCount(c.spec)), c.ids.size());
    }
}

// One transform per write: the emulator applies only the first of a write.
TEST_F(GrpcFirestoreRpcTest, MergeUpdateTransformsAndDelete)
{
    const QString path = doc(QStringLiteral("w"));
    // An absent document reads as an empty map, and value() on it gives an invalid QVariant, so a
    // lost document shows up as a failed comparison and not as a crash.
    const auto read = [&] {
        const BatchGetResult got = await(rpc->batchGet({path}));
        return got.found.isEmpty() ? QVariantMap() : got.found.first().data;
    };
    // Sends a single write to the same path and waits for it, so each step starts from the stored
    // result of the one before. The commit time it returns is needed for the server timestamp
    // below.
    const auto commitOne = [&](WriteKind kind, QVariantMap data) {
        return await(rpc->commit({Write{kind, path, std::move(data)}}));
    };
    commitOne(WriteKind::Set, {{QStringLiteral("a"), QVariantMap{{QStringLiteral("x"), qint64(1)}, {QStringLiteral("y"), qint64(2)}}},
                               {QStringLiteral("n"), qint64(1)},
                               {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}}});

    // Merge: only the leaves named by the data change.
    commitOne(WriteKind::Merge, {{QStringLiteral("a"), QVariantMap{{QStringLiteral("x"), qint64(10)}}},
                                 {QStringLiteral("n"), FieldValue::increment(qint64(2))}});
    // a.x went from 1 to 10 while a.y, which the merge did not name, is still 2; n is 1 + 2 = 3.
    QVariantMap data = read();
    EXPECT_EQ(data.value(QStringLiteral("a")),
              (QVariantMap{{QStringLiteral("x"), qint64(10)}, {QStringLiteral("y"), qint64(2)}}));
    EXPECT_EQ(data.value(QStringLiteral("n")), qint64(3));

    // Update: the dotted key replaces one nested field.
    commitOne(WriteKind::Update, {{QStringLiteral("a.y"), qint64(20)},
                                  {QStringLiteral("tags"), FieldValue::arrayUnion({QStringLiteral("c"), QStringLiteral("a")})}});
    data = read();
    EXPECT_EQ(data.value(QStringLiteral("a")),
              (QVariantMap{{QStringLiteral("x"), qint64(10)}, {QStringLiteral("y"), qint64(20)}}));
    // "a" was already in the array, so the union of "c" and "a" appends just "c" and leaves the
    // existing order alone.
    EXPECT_EQ(data.value(QStringLiteral("tags")),
              (QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    commitOne(WriteKind::Update, {{QStringLiteral("tags"), FieldValue::arrayRemove({QStringLiteral("a")})}});
    EXPECT_EQ(read().value(QStringLiteral("tags")), (QVariantList{QStringLiteral("b"), QStringLiteral("c")}));
    // Adding 0.5 to the integer 3 must give the double 3.5, not a value cut back to an integer.
    commitOne(WriteKind::Merge, {{QStringLiteral("n"), FieldValue::increment(0.5)}});
    EXPECT_EQ(read().value(QStringLiteral("n")), 3.5);

    const QDateTime stamped = commitOne(WriteKind::Merge, {{QStringLiteral("at"), FieldValue::serverTimestamp()}});
    const QVariant at = read().value(QStringLiteral("at"));
    EXPECT_EQ(at.typeId(), QMetaType::QDateTime);
    // The stored stamp and the commit time need not be equal to the millisecond, so a gap of up to
    // one second is accepted.
    EXPECT_LE(qAbs(at.toDateTime().msecsTo(stamped)), 1000);

    // An update requires an existing document. This path was never written, so the commit must
    // fail instead of creating it.
    const Write updateMissing{WriteKind::Update, doc(QStringLiteral("none")), {{QStringLiteral("a"), qint64(1)}}};
    EXPECT_EQ(failureCode(ignoreResult(rpc->commit({updateMissing}))), "not-found");

    commitOne(WriteKind::Delete, {});
    EXPECT_EQ(await(rpc->batchGet({path})).missing, QStringList{path});
}

// The id from beginTransaction() ties the read and the commit together, and the later read without
// an id shows that the write was kept. The second transaction ends by rollback and passes if that
// call does not throw.
TEST_F(GrpcFirestoreRpcTest, TransactionsCommitTheirWritesOrRollBack)
{
    const QString path = doc(QStringLiteral("tx"));
    const QByteArray tx = await(rpc->beginTransaction());
    ASSERT_FALSE(tx.isEmpty());
    EXPECT_EQ(await(rpc->batchGet({path}, tx)).missing, QStringList{path});
    await(rpc->commit({Write{WriteKind::Set, path, {{QStringLiteral("v"), qint64(1)}}}}, tx));
    EXPECT_EQ(await(rpc->batchGet({path})).found.size(), 1);

    const QByteArray abandoned = await(rpc->beginTransaction());
    await(rpc->rollback(abandoned));
}

// One target per stream: the emulator reads only the first request of a
// stream (no second target, no removal), and sends deletions as a reset.
TEST_F(GrpcFirestoreRpcTest, ListenFollowsADocumentAndAQueryThroughAnotherClientsWrites)
{
    const QString path = doc(QStringLiteral("live"));
    await(rpc->commit({Write{WriteKind::Set, path, {{QStringLiteral("n"), qint64(1)}}}}));

    QuerySpec query;
    query.collectionPath = collection;
    query.filters = {{QStringLiteral("n"), FilterOp::GreaterOrEqual, qint64(1)}};
    const struct {
        const char* name;
        ListenTarget target;
    } cases[] = {{"document", ListenTarget{path, {}}}, {"query", ListenTarget{query, {}}}};

    using T = ListenResponse::TargetChangeType;
    // Matches a change of this document with value n, tagged with target 5. The value is part of
    // the match, so an older change still in the log cannot be taken for the new one.
    const auto changed = [&](const ListenLog& log, qint64 n) {
        return log.has([&](const ListenResponse& r) {
            return r.kind == ListenResponse::Kind::DocumentChange && r.document.path == path
                   && r.document.data.value(QStringLiteral("n")) == n && r.targetIds.contains(5)
                   && r.document.updateTime.isValid();
        });
    };
    auto other = emulatorRpc(FirestoreEmulator::shared());
    // Carries over from case to case: the document target starts at 1 and sees 2, then the query
    // target must start at 2 and sees 3.
    qint64 n = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListenLog log;
        std::unique_ptr<ListenStream> stream = rpc->listen(log.callbacks());
        stream->addTarget(5, c.target);
        // Two signs are awaited: target 5 is current, and a target change without ids carries a
        // read time, which in the Listen protocol marks a consistent snapshot. By then the initial
        // document has been delivered too, so it can be checked without a further wait.
        ASSERT_TRUE(waitUntil([&] {
            return log.has([](const auto& r) { return isTargetChange(r, T::Current, 5); })
                   && log.has([](const auto& r) {
                          return r.kind == ListenResponse::Kind::TargetChange && r.change == T::NoChange
                                 && r.targetIds.isEmpty() && r.readTime.isValid();
                      });
        })) << log.responses.size();
        EXPECT_TRUE(isTargetChange(log.responses.first(), T::Add, 5));
        EXPECT_TRUE(changed(log, n));

        // Another client's write reaches the open stream.
        ++n;
        await(other->commit({Write{WriteKind::Set, path, {{QStringLiteral("n"), n}}}}));
        EXPECT_TRUE(waitUntil([&] { return changed(log, n); }));

        // A close asked for by the caller is not a failure. Events are drained before the check,
        // so that a late callback would still be caught.
        stream->close();
        zerya::test::drainEvents();
        EXPECT_FALSE(log.closed.has_value());
    }
}

// Runs on a private emulator, since stopping the shared one would break the tests that follow.
TEST(GrpcFirestoreRpcLifetime, ListenReportsTheServerGoingAwayAndClientShutsDownWithCallsInFlight)
{
    FirestoreEmulator emulator;
    ASSERT_TRUE(emulator.start()) << emulator.error().toStdString();
    auto rpc = emulatorRpc(emulator);
    const QString path = FirestoreEmulator::uniqueCollection(QStringLiteral("gone")) + QStringLiteral("/d");

    // The owner drops the client when its stream fails; the stream outlives it.
    ListenLog log;
    // The failure callback destroys the client from inside a delivery of that client's own stream,
    // so the client must bear being deleted while it is calling out.
    ListenCallbacks callbacks{[&](const ListenResponse& r) { log.responses.append(r); },
                              [&](const FirestoreException& e) {
                                  log.closed = e;
                                  rpc.reset();
                              }};
    auto stream = rpc->listen(std::move(callbacks));
    stream->addTarget(7, ListenTarget{path, {}});
    ASSERT_TRUE(waitUntil([&] {
        return log.has([](const auto& r) { return isTargetChange(r, ListenResponse::TargetChangeType::Current, 7); });
    }));

    emulator.stop();
    ASSERT_TRUE(waitUntil([&] { return log.closed.has_value(); }));
    EXPECT_EQ(log.closed->code(), "unavailable");
    EXPECT_EQ(rpc, nullptr);
    // The stream has failed and its client is gone, yet the caller still holds it: adding a target
    // and then destroying it must both be tolerated.
    stream->addTarget(8, ListenTarget{path, {}});
    stream.reset();

    // Calls still in flight when the client goes: the stream is cancelled
    // without a word; a call ends with the client's closing, so that its
    // coroutine does not wait forever.
    ASSERT_TRUE(emulator.start()) << emulator.error().toStdString();
    auto second = emulatorRpc(emulator);
    ListenLog quiet;
    auto open = second->listen(quiet.callbacks());
    open->addTarget(1, ListenTarget{path, {}});
    // A QCoro task starts running when it is called, so this read is already under way when the
    // client is destroyed on the next line.
    auto pending = second->batchGet({path});
    second.reset();
    zerya::test::drainEvents();
    EXPECT_FALSE(quiet.closed.has_value());
    open.reset();
    // Checked before awaiting, because awaiting a task that never ends would hang the test instead
    // of failing it.
    ASSERT_TRUE(pending.isReady());
    EXPECT_EQ(failureCode(ignoreResult(std::move(pending))), "cancelled");
}
