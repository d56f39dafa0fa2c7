#include "tests/server/server_fixture.h"

#include "server/kept_book.h"
#include "server/store.h"

#include "tests/support/test_support.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace zerya::test {
namespace {

// Each document's number "n", in the order the book was given them.
struct PreparedItems {
    using Prepared = std::optional<qint64>;
    QStringList order;
    QHash<QString, qint64> values;

    static Prepared prepare(const QString&, const std::optional<QVariantMap>& now)
    {
        if (!now)
            return std::nullopt;
        const QVariant n = now->value(QStringLiteral("n"));
        if (n.typeId() != QMetaType::LongLong)
            throw std::runtime_error("n n'est pas un nombre");
        return n.toLongLong();
    }
    void place(const QString& path, Prepared prepared)
    {
        values.remove(path);
        if (prepared) {
            order << path;
            values.insert(path, *prepared);
        }
    }
};

// The same, moved whole.
struct MovedItems {
    QStringList order;
    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        if (now)
            order << path;
    }
};

// Only counts the documents it is given.
struct CountedItems {
    static inline std::atomic<int> moves{0};
    void move(const QString&, const std::optional<QVariantMap>& now)
    {
        if (now)
            ++moves;
    }
};

const QString kKeptItems = QStringLiteral("tenants/t1/keptItems/");

QString keptPath(int i)
{
    return kKeptItems + QStringLiteral("i%1").arg(i, 5, 10, QLatin1Char('0'));
}

} // namespace

// A request reads the workspace whole, its documents decoded and prepared
// on several threads: the book is given them in the order of their paths,
// as slices would give them, then follows the writes; a document that
// cannot be read fails that request and the next.
TEST_F(ServerTest, AKeptBookReadWholeByARequestFollowsThePathsThenTheWrites)
{
    constexpr int kCount = 3000;
    QList<cloud::Write> writes;
    for (int i = kCount - 1; i >= 0; --i)
        writes << cloud::Write{cloud::WriteKind::Set, keptPath(i), {{"n", qint64(i)}}};
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });

    std::vector<Subscription> subs;
    server::ServerEnvironment& env = server->environment();
    server::KeptBook<PreparedItems>::start(env, QStringLiteral("testPreparedItems"), QStringLiteral("keptItems"), subs);
    server::KeptBook<MovedItems>::start(env, QStringLiteral("testMovedItems"), QStringLiteral("keptItems"), subs);
    QStringList expected;
    for (int i = 0; i < kCount; ++i)
        expected << keptPath(i);

    const auto read = [&](auto* tag, const QString& name) {
        using Book = server::KeptBook<std::remove_pointer_t<decltype(tag)>>;
        return server::LocalStore(cloud.backend).runSync([&](server::Store& b) {
            const auto book = Book::find(env, name);
            return book->of(QStringLiteral("t1"), b);
        });
    };
    const PreparedItems prepared = read(static_cast<PreparedItems*>(nullptr), QStringLiteral("testPreparedItems"));
    EXPECT_EQ(prepared.order, expected);
    EXPECT_EQ(prepared.values.value(keptPath(1234)), 1234);
    EXPECT_EQ(read(static_cast<MovedItems*>(nullptr), QStringLiteral("testMovedItems")).order, expected);

    cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
        b.documents().commit({cloud::Write{cloud::WriteKind::Set, keptPath(7), {{"n", qint64(70)}}},
                              cloud::Write{cloud::WriteKind::Delete, keptPath(8), {}}});
    });
    const PreparedItems moved = read(static_cast<PreparedItems*>(nullptr), QStringLiteral("testPreparedItems"));
    EXPECT_EQ(moved.values.value(keptPath(7)), 70);
    EXPECT_FALSE(moved.values.contains(keptPath(8)));
    EXPECT_EQ(moved.values.size(), kCount - 1);

    // A document the book cannot read drops its figures: each request then
    // reads the workspace again and fails on it.
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
        b.documents().commit({cloud::Write{cloud::WriteKind::Set, keptPath(2500), {{"n", QStringLiteral("x")}}}});
    });
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(read(static_cast<PreparedItems*>(nullptr), QStringLiteral("testPreparedItems")), std::runtime_error);
    for (Subscription& s : subs)
        s.cancel();
}

// A book starts on the caller's thread without waiting for the worker (the
// application's window waits on that start), and on a server that holds its
// first reading it reads nothing until that reading is let go.
TEST_F(ServerTest, AKeptBookStartsWithoutWaitingForTheWorkerAndReadsWhenLetGo)
{
    constexpr int kCount = 50;
    QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1"), {{"name", "Boutique"}}}};
    for (int i = 0; i < kCount; ++i)
        writes << cloud::Write{cloud::WriteKind::Set, keptPath(i), {{"n", qint64(i)}}};
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    CountedItems::moves = 0;

    server::ServerOptions options = quickServerOptions(mailOutFolder());
    options.holdFirstReading = true;
    const auto store = std::make_shared<server::LocalStore>(cloud.backend);
    server::ServerEnvironment env(store, options);
    std::vector<Subscription> subs;

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> busy;
    std::thread occupied([&] {
        store->runSync([&](server::Store&) {
            busy.set_value();
            released.wait();
        });
    });
    busy.get_future().wait();
    auto started = std::async(std::launch::async, [&] {
        server::KeptBook<CountedItems>::start(env, QStringLiteral("testCountedItems"), QStringLiteral("keptItems"),
                                              subs);
    });
    const bool startedWhileBusy = started.wait_for(std::chrono::milliseconds(test::patienceMs()))
                                  == std::future_status::ready;
    release.set_value();
    occupied.join();
    started.wait();
    EXPECT_TRUE(startedWhileBusy);

    // Found at once, read by nobody until the reading is let go.
    store->runSync([&](server::Store&) {
        EXPECT_NE(server::KeptBook<CountedItems>::find(env, QStringLiteral("testCountedItems")), nullptr);
    });
    store->runSync([](server::Store&) {});
    EXPECT_EQ(CountedItems::moves, 0);
    env.startReading();
    EXPECT_TRUE(test::waitUntil([] { return CountedItems::moves == kCount; }));
    for (Subscription& s : subs)
        s.cancel();
}

} // namespace zerya::test
