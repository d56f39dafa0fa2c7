/*
 * Cuts a device off from its server, or makes the server refuse, through the store's fault
 * switches, and checks what reads, writes and listeners then report. Data is put in place first,
 * then the fault is set, and in the outage tests lifting it lets waiting work finish. Operations
 * expected to stay pending run as coroutines started without being awaited, and the tests watch
 * the variables these set. The event loop must turn for that, hence waitUntil and drainEvents.
 */
#include "local_store_fixture.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/document_server.h"

using namespace zerya;
using namespace zerya::cloud;
using test::LocalStoreTest;

namespace {

const QString kDoc = QStringLiteral("tenants/t1/conversations/a");
const QString kConvs = QStringLiteral("tenants/t1/conversations");

// Returns the full text, not the bare code, so callers look for a code inside it. The task is made
// before the try block: only what it throws when awaited is caught.
template<class T>
QString codeOf(QCoro::Task<T>&& task)
{
    try {
        test::await(std::move(task));
    } catch (const CloudException& e) {
        return e.text();
    }
    return QStringLiteral("(aucune erreur)");
}

} // namespace

TEST_F(LocalStoreTest, UnreachableServerReadsComeFromTheCache)
{
    put(kDoc, {{"name", "Awa"}});
    test::await(store->doc(kDoc).get()); // now in this device's cache
    store->faults()->setUnreachable(true);

    EXPECT_TRUE(codeOf(store->doc(kDoc).get(Source::Server)).contains("unavailable"));
    EXPECT_TRUE(codeOf(store->collection(kConvs).count()).contains("unavailable"));

    const DocumentSnapshot cached = test::await(store->doc(kDoc).get());
    EXPECT_TRUE(cached.metadata.fromCache);
    EXPECT_EQ(cached.data.value("name"), QVariant("Awa"));

    // Never seen on this device: the cache cannot answer.
    EXPECT_TRUE(codeOf(store->doc(kConvs + "/jamais").get()).contains("unavailable"));
    // Unlike a document, a collection never read here gives an empty answer instead of an error;
    // fromCache tells it from an empty answer of the server.
    const QuerySnapshot empty = test::await(store->collection("tenants/t1/autres").get());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.metadata.fromCache);

    store->faults()->setUnreachable(false);
    EXPECT_FALSE(test::await(store->doc(kDoc).get()).metadata.fromCache);
}

TEST_F(LocalStoreTest, WritesStayPendingUntilTheServerIsBack)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    put(kDoc, {{"t", 1}});
    QList<QuerySnapshot> seen;
    const Subscription sub =
        store->collection(kConvs).snapshots(true).listen([&](const QuerySnapshot& s) { seen << s; });
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));

    store->faults()->setUnreachable(true);
    // The second snapshot comes without any write, from the loss of the server alone.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_TRUE(seen.last().metadata.fromCache);

    bool committed = false;
    const QVariantMap data{{"t", 2}, {"at", FieldValue::serverTimestamp()}};
    // The coroutine reads its captures through the lambda object, so the lambda is kept in a
    // variable that outlives the task.
    auto write = [&]() -> QCoro::Task<void> {
        co_await store->doc(kConvs + "/b").set(data);
        committed = true;
    };
    auto task = write();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_TRUE(seen.last().metadata.hasPendingWrites);
    EXPECT_EQ(seen.last().size(), 2);
    // Not yet on the server: its time is unknown.
    EXPECT_FALSE(seen.last().docs.value(1).data.value("at").isValid());
    EXPECT_FALSE(committed);
    EXPECT_EQ(store->pendingWriteCount(), 1);
    // Asks the backend directly, past this device's faults, to show that the write exists only on
    // the device.
    EXPECT_FALSE(backend->runSync([](auto& b) { return b.documents().get(kConvs + "/b").has_value(); }));

    // The clock moves between the write and its sending, so the last check tells the two times
    // apart: the stamp must be the later one, when the server takes the write.
    clock.advance(5000);
    store->faults()->setUnreachable(false);
    ASSERT_TRUE(test::waitUntil([&] { return committed; }));
    EXPECT_EQ(store->pendingWriteCount(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !seen.last().metadata.fromCache; }));
    EXPECT_FALSE(seen.last().metadata.hasPendingWrites);
    EXPECT_EQ(seen.last().docs.value(1).data.value("at").toDateTime(), clock.now());
}

TEST_F(LocalStoreTest, PendingUpdateOfAMissingDocumentFailsWhenSent)
{
    test::await(store->disableNetwork());
    // Three states: no value while the write waits, an empty text if it succeeds, otherwise the
    // error code.
    std::optional<QString> failure;
    const QVariantMap fields{{"t", 1}};
    auto write = [&]() -> QCoro::Task<void> {
        try {
            co_await store->doc(kConvs + "/absent").update(fields);
            failure = QString();
        } catch (const CloudException& e) {
            failure = e.code();
        }
    };
    auto task = write();
    test::drainEvents();
    // Offline, the missing document is no error yet; whether it exists is judged when the update
    // reaches the server.
    EXPECT_FALSE(failure.has_value());
    test::await(store->enableNetwork());
    ASSERT_TRUE(test::waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "not-found");
}

TEST_F(LocalStoreTest, HangingServerReadsWaitForTheServer)
{
    put(kDoc, {{"name", "Awa"}});
    // The second argument makes server reads wait, where the plain outage fails them with
    // "unavailable".
    store->faults()->setUnreachable(true, true);
    std::optional<DocumentSnapshot> result;
    auto read = [&]() -> QCoro::Task<void> { result = co_await store->doc(kDoc).get(Source::Server); };
    auto task = read();
    // Gives the read its chance to finish; otherwise the next check would prove nothing.
    test::drainEvents();
    EXPECT_FALSE(result.has_value());
    // The default source does not wait: it answers from the cache.
    EXPECT_TRUE(test::await(store->doc(kDoc).get()).metadata.fromCache);

    store->faults()->setUnreachable(false);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->metadata.fromCache);
}

TEST_F(LocalStoreTest, RefusalsReachReadsWritesAndListeners)
{
    put(kDoc, {{"name", "Awa"}});
    store->faults()->refuse("permission-denied", "tenants/t1/conversations");
    // A refusal reaches the caller even with the default source, which falls back to the cache
    // only in an outage.
    EXPECT_TRUE(codeOf(store->doc(kDoc).get()).contains("[cloud_firestore/permission-denied]"));
    EXPECT_TRUE(codeOf(store->doc(kDoc).set({{"x", 1}})).contains("permission-denied"));
    // The parent document lies outside the refused path, so it is still answered by the server.
    EXPECT_TRUE(test::await(store->doc("tenants/t1").get(Source::Server)).metadata.fromCache == false);

    QStringList errors;
    int done = 0;
    const Subscription sub = store->collection(kConvs).snapshots().listen(
        [](const QuerySnapshot&) {},
        [&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const CloudException& ex) {
                errors << ex.text();
            }
        },
        [&] { ++done; });
    // The error must come before the end of the stream, since the list is checked as soon as done
    // is 1.
    ASSERT_TRUE(test::waitUntil([&] { return done == 1; }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("permission-denied"));

    // Without a path the refusal applies to this collection too, and its code is the one reported.
    store->faults()->refuse("resource-exhausted");
    EXPECT_TRUE(codeOf(store->collection(kConvs).get()).contains("resource-exhausted"));
    store->faults()->clear();
    EXPECT_EQ(test::await(store->doc(kDoc).get()).data.value("name"), QVariant("Awa"));
}
