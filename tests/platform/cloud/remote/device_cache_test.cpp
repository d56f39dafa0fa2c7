/*
 * Checks that the device's SQLite cache gives back what was put into it, keeps to its size bound
 * and recovers from a damaged file. The fixture opens caches on one file in a temporary folder,
 * and many tests open that file again to see what was stored rather than what an object remembers.
 * Documents, query targets and pending write batches share the file, so eviction and recovery are
 * checked on their mix: a pending write protects its document, and a target is forgotten once its
 * document is gone. The last tests look at disk syncs and threads.
 */
#include "platform/cloud/remote/device_cache.h"

#include "platform/cloud/local/value_codec.h"
#include "platform/sqlite/sqlite.h"
#include "tests/fixtures/disk_syncs.h"
#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

using namespace zerya::cloud;
using namespace zerya::cloud::remote;

namespace {

// The 123 milliseconds make a time stored in whole seconds come back different.
const QDateTime kCacheT0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);

// Update and read times are one second apart, so swapped columns would show: second = 5 gives an
// update at +5 and a read at +6.
CachedDocument cachedDoc(const QString& path, const QVariantMap& data, int second = 0)
{
    return CachedDocument{path, true, data, kCacheT0.addSecs(second), kCacheT0.addSecs(second + 1)};
}

QuerySpec cachedQuery(const QString& collection)
{
    QuerySpec query;
    query.collectionPath = collection;
    return query;
}

// Same value and same type all the way down: 1 and 1.0 differ here.
bool sameExactly(const QVariant& a, const QVariant& b)
{
    if (typeOrder(a) != typeOrder(b) || isFieldValue(a) != isFieldValue(b))
        return false;
    if (isFieldValue(a)) {
        const FieldValue fa = a.value<FieldValue>(), fb = b.value<FieldValue>();
        return fa.kind == fb.kind && sameExactly(fa.operand, fb.operand);
    }
    // Integers are compared as 64-bit integers: as doubles, 9007199254740993 would round to
    // 9007199254740992 and a lost last digit would pass.
    if (isNumber(a)) {
        const bool da = a.typeId() == QMetaType::Double, db = b.typeId() == QMetaType::Double;
        return da == db && (da ? a.toDouble() == b.toDouble() : a.toLongLong() == b.toLongLong());
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!sameExactly(la[i], lb[i]))
                return false;
        return true;
    }
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // Equal key lists mean that the lookups below find each key, so a missing entry cannot
        // pass as a null value.
        if (ma.keys() != mb.keys())
            return false;
        for (auto it = ma.begin(); it != ma.end(); ++it)
            if (!sameExactly(it.value(), mb.value(it.key())))
                return false;
        return true;
    }
    return valuesEqual(a, b) && a.typeId() == b.typeId();
}

class DeviceCacheTest : public ::testing::Test {
protected:
    QString file() const { return m_dir.filePath(QStringLiteral("cache/device.sqlite")); }
    // Hands ownership of the opened cache to the caller and leaves m_cache null, so a test that
    // edits the file itself resets its own pointer first. A small maxBytes brings the size bound
    // within reach of a few documents.
    std::unique_ptr<DeviceCache> reopen(qint64 maxBytes = kDeviceCacheBytes)
    {
        m_cache.reset(); // one connection at a time, as in the application
        m_cache = DeviceCache::open(file(), maxBytes);
        return std::move(m_cache);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DeviceCache> m_cache;
};

} // namespace

TEST_F(DeviceCacheTest, KeepsDocumentsAndThoseKnownMissing)
{
    auto cache = reopen();
    cache->putDocuments({cachedDoc("chats/a", {{"n", 1}}), CachedDocument{"chats/gone", false, {}, {}, kCacheT0}});
    cache->putDocuments({cachedDoc("chats/a", {{"n", 2}}, 5)}); // a newer version replaces it

    const auto a = cache->document("chats/a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->exists);
    EXPECT_EQ(a->data, (QVariantMap{{"n", 2}}));
    EXPECT_EQ(a->updateTime, kCacheT0.addSecs(5));
    EXPECT_EQ(a->readTime, kCacheT0.addSecs(6));

    const auto gone = cache->document("chats/gone");
    ASSERT_TRUE(gone); // known missing, unlike a document never seen
    EXPECT_FALSE(gone->exists);
    EXPECT_TRUE(gone->data.isEmpty());
    EXPECT_EQ(gone->readTime, kCacheT0);
    EXPECT_FALSE(cache->document("chats/never"));
    // Several in one call: those known, present or missing.
    QStringList known;
    // The answer follows the order asked for, where path order would put chats/a first, and leaves
    // out the unknown path.
    for (const CachedDocument& doc : cache->documents({"chats/gone", "chats/never", "chats/a"}))
        known << doc.path + (doc.exists ? "" : " (missing)");
    EXPECT_EQ(known, (QStringList{"chats/gone (missing)", "chats/a"}));

    // Forgetting differs from recording a document as missing: the lookup then gives nothing at
    // all instead of an entry with exists false.
    cache->forgetDocument("chats/a");
    EXPECT_FALSE(cache->document("chats/a"));

    // The size kept along the way is the one counted afresh.
    cache->putDocuments({cachedDoc("chats/b", {{"text", QString(300, 'b')}}), cachedDoc("chats/c", {})});
    // Replacing 300 characters by 30 has to take the old size off the running total; adding only
    // the new one would leave it too high.
    cache->putDocuments({cachedDoc("chats/b", {{"text", QString(30, 'b')}})});
    const qint64 kept = cache->documentBytes();
    EXPECT_GT(kept, 30);
    cache = reopen();
    EXPECT_EQ(cache->documentBytes(), kept);
}

TEST_F(DeviceCacheTest, CollectionListsItsExistingDirectChildrenOnly)
{
    auto cache = reopen();
    // Each neighbour here would slip in through a looser match: a plain prefix test on t/1/chats
    // accepts the subcollection, chats2 and the document t/1/chats itself.
    cache->putDocuments({
        cachedDoc("t/1/chats/b", {{"i", 2}}),
        cachedDoc("t/1/chats/a", {{"i", 1}}),
        cachedDoc("t/1/chats/a/messages/m", {}), // a subcollection's document
        cachedDoc("t/1/chats2/x", {}),           // a collection whose name starts alike
        cachedDoc("t/1/chats", {}),              // a document of the same path elsewhere in the tree
        cachedDoc("t/2/chats/c", {}),
        CachedDocument{"t/1/chats/deleted", false, {}, {}, kCacheT0},
    });

    QStringList paths;
    for (const CachedDocument& doc : cache->collection("t/1/chats"))
        paths << doc.path;
    EXPECT_EQ(paths, (QStringList{"t/1/chats/a", "t/1/chats/b"}));
    EXPECT_EQ(cache->collection("t/1/chats").value(1).data, (QVariantMap{{"i", 2}}));
    EXPECT_TRUE(cache->collection("t/1/none").isEmpty());
}

TEST_F(DeviceCacheTest, TargetsKeepTheirResultTokenAndTime)
{
    auto cache = reopen();
    QuerySpec open = cachedQuery("chats");
    open.filters = {{"status", FilterOp::Equal, "open"}};
    open.orders = {{"at", true}};
    open.limit = 20;
    const QString query = targetKey(open);
    const QString doc = targetKey(QStringLiteral("chats/a"));
    EXPECT_NE(query, doc);
    EXPECT_FALSE(cache->target(query));

    // The length is passed because the token begins with a zero byte, where a plain C string would
    // end.
    cache->putTarget(query, {{"chats/b", "chats/a", "chats/c"}, QByteArray("\x00tok", 4), kCacheT0});
    cache->putTarget(doc, {{"chats/a"}, "t2", {}});
    // Three paths give way to two, so a row left from the first result would show up as a third
    // path. The new order, c before b, is that of the result and not alphabetical.
    cache->putTarget(query, {{"chats/c", "chats/b"}, "tok3", kCacheT0.addSecs(1)}); // replaced, shorter

    cache = reopen();
    const auto q = cache->target(query);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->paths, (QStringList{"chats/c", "chats/b"}));
    EXPECT_EQ(q->resumeToken, QByteArray("tok3"));
    EXPECT_EQ(q->readTime, kCacheT0.addSecs(1));
    const auto d = cache->target(doc);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->paths, QStringList{"chats/a"});
    EXPECT_EQ(d->resumeToken, QByteArray("t2"));
    EXPECT_FALSE(d->readTime.isValid());
}

TEST(DeviceCacheTargetKey, DiffersWhenTheQueryDiffersAndOnlyThen)
{
    // Integer 1 for n, ascending order, a limit of 10 and an inclusive start at 5; each variant
    // below departs from this in one respect.
    const QuerySpec base{"t/1/chats", {{"n", FilterOp::Equal, qint64(1)}, {"s", FilterOp::In, QVariantList{"a"}}},
                         {{"at", false}}, 10, false, Bound{{qint64(5)}, true}, std::nullopt};
    auto with = [&](auto change) {
        QuerySpec q = base;
        change(q);
        return q;
    };
    // The first entries keep the look of 1 and change its type: double, text, boolean, reference,
    // bytes and a one-item list each need a key of their own, or two queries would share one
    // stored result and resume token.
    const QList<std::pair<const char*, QuerySpec>> different = {
        {"double", with([](QuerySpec& q) { q.filters[0].value = 1.0; })},
        {"text", with([](QuerySpec& q) { q.filters[0].value = QStringLiteral("1"); })},
        {"boolean", with([](QuerySpec& q) { q.filters[0].value = true; })},
        {"reference", with([](QuerySpec& q) { q.filters[0].value = QVariant::fromValue(DocumentPath{"1"}); })},
        {"bytes", with([](QuerySpec& q) { q.filters[0].value = QByteArray("1"); })},
        {"list", with([](QuerySpec& q) { q.filters[0].value = QVariantList{qint64(1)}; })},
        {"operator", with([](QuerySpec& q) { q.filters[0].op = FilterOp::GreaterOrEqual; })},
        {"field", with([](QuerySpec& q) { q.filters[0].field = QStringLiteral("m"); })},
        {"in list", with([](QuerySpec& q) { q.filters[1].value = QVariantList{"a", "b"}; })},
        {"collection", with([](QuerySpec& q) { q.collectionPath = QStringLiteral("t/1/chats2"); })},
        {"direction", with([](QuerySpec& q) { q.orders[0].descending = true; })},
        {"second order", with([](QuerySpec& q) { q.orders.append({"n"}); })},
        {"limit", with([](QuerySpec& q) { q.limit = 11; })},
        {"no limit", with([](QuerySpec& q) { q.limit.reset(); })},
        {"limit to last", with([](QuerySpec& q) { q.limitToLast = true; })},
        {"start after", with([](QuerySpec& q) { q.start->inclusive = false; })},
        {"end instead of start", with([](QuerySpec& q) { std::swap(q.start, q.end); })},
        {"cursor value", with([](QuerySpec& q) { q.start->values = {5.0}; })},
        // Quotes in text cannot forge another query's key.
        {"quote in a field", with([](QuerySpec& q) { q.filters[0].field = QStringLiteral("n\" 0 i:1) where(\"n"); })},
    };
    const QString key = targetKey(base);
    // Starting with the base key, the set makes each variant differ from the base and also from
    // all variants before it.
    QSet<QString> seen{key};
    for (const auto& [name, query] : different) {
        const QString other = targetKey(query);
        EXPECT_FALSE(seen.contains(other)) << name << ": " << qPrintable(other);
        seen.insert(other);
    }

    // The same query built again, filters in another order: the same key.
    QuerySpec again = base;
    std::swap(again.filters[0], again.filters[1]);
    EXPECT_EQ(targetKey(again), key);
    EXPECT_NE(targetKey(QStringLiteral("t/1/chats")), targetKey(cachedQuery("t/1/chats")));
}

TEST_F(DeviceCacheTest, PendingWritesKeepOrderValuesAndPlaceholdersAcrossRestarts)
{
    // Covers values that storage could blur: 1 beside 1.0, null beside empty text, and 2^53 + 1,
    // which a double cannot hold. Placeholders must come back unresolved, with the number type of
    // their operand.
    const QList<std::pair<const char*, QVariant>> values = {
        {"null", QVariant()},
        {"false", false},
        {"integer", qint64(1)},
        {"large integer", (qint64(1) << 53) + 1},
        {"double", 1.0},
        {"negative zero", -0.0},
        {"timestamp", kCacheT0},
        {"text", QStringLiteral("é\U0001F600")},
        {"empty text", QString()},
        {"bytes", QByteArray("\x00\xff", 2)},
        {"reference", QVariant::fromValue(DocumentPath{"t/1/chats/a"})},
        {"list", QVariantList{qint64(1), 1.5, QStringLiteral("x"), QVariantList{}}},
        {"map", QVariantMap{{"a", QVariantMap{{"b", kCacheT0}}}, {"c", QVariant()}}},
        {"server timestamp", FieldValue::serverTimestamp()},
        {"increment by an integer", FieldValue::increment(qint64(2))},
        {"increment by a double", FieldValue::increment(2.0)},
        {"array union", FieldValue::arrayUnion({qint64(1), QStringLiteral("1"), QVariantMap{{"k", 1.0}}})},
        {"array remove", FieldValue::arrayRemove({QVariant::fromValue(DocumentPath{"x/y"})})},
        {"delete", FieldValue::deleteField()},
        {"placeholder in a map", QVariantMap{{"at", FieldValue::serverTimestamp()}}},
    };
    QVariantMap data;
    for (const auto& [name, value] : values)
        data.insert(QString::fromLatin1(name), value);

    const QList<QList<Write>> written = {
        {{WriteKind::Set, "chats/a", data}, {WriteKind::Delete, "chats/b", {}}},
        {{WriteKind::Update, "chats/a", {{"n.m", FieldValue::increment(qint64(1))}}}},
        {{WriteKind::Merge, "chats/c", {{"x", 1.0}}}},
        {{WriteKind::Set, "pays/p", {{"m", 2.0}}, Precondition::Missing},
         {WriteKind::Delete, "pays/q", {}, Precondition::Exists},
         {WriteKind::Merge, "abos/a", {{"total", FieldValue::increment(2.0)}}}},
    };
    auto cache = reopen();
    QList<qint64> ids;
    for (const QList<Write>& writes : written)
        ids << cache->enqueue(writes);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    cache = reopen();
    const QList<PendingBatch> batches = cache->pendingBatches();
    ASSERT_EQ(batches.size(), written.size());
    for (qsizetype b = 0; b < batches.size(); ++b) {
        EXPECT_EQ(batches[b].id, ids[b]);
        ASSERT_EQ(batches[b].writes.size(), written[b].size());
        for (qsizetype w = 0; w < written[b].size(); ++w) {
            EXPECT_EQ(batches[b].writes[w].kind, written[b][w].kind);
            EXPECT_EQ(batches[b].writes[w].path, written[b][w].path);
            EXPECT_EQ(batches[b].writes[w].precondition, written[b][w].precondition);
        }
    }
    EXPECT_TRUE(sameExactly(batches[1].writes[0].data, written[1][0].data));
    EXPECT_TRUE(sameExactly(batches[2].writes[0].data, written[2][0].data));
    const QVariantMap back = batches[0].writes[0].data;
    // The fallback text matters for the null entry: without it, a key that was lost would give an
    // empty variant and pass as null.
    for (const auto& [name, value] : values)
        EXPECT_TRUE(sameExactly(back.value(QString::fromLatin1(name), QStringLiteral("absent")), value)) << name;
}

TEST_F(DeviceCacheTest, RemovedBatchesLeaveTheOthersInOrderAndIdsAreNeverReused)
{
    auto cache = reopen();
    const qint64 first = cache->enqueue({{WriteKind::Delete, "a/1", {}}});
    const qint64 second = cache->enqueue({{WriteKind::Delete, "a/2", {}}});
    const qint64 third = cache->enqueue({{WriteKind::Delete, "a/3", {}}});
    // The newest batches go, leaving first as the highest stored id. With ids 1, 2 and 3 handed
    // out, numbering from the highest row left would give 2 again; the next must be above 3, even
    // after the file is opened anew.
    cache->removeBatch(second);
    cache->removeBatch(third);

    cache = reopen();
    const qint64 fourth = cache->enqueue({{WriteKind::Delete, "a/4", {}}});
    EXPECT_GT(fourth, third);
    QList<qint64> ids;
    for (const PendingBatch& batch : cache->pendingBatches())
        ids << batch.id;
    EXPECT_EQ(ids, (QList<qint64>{first, fourth}));
}

TEST_F(DeviceCacheTest, EvictionDropsTheLeastUsedButNotPendingDocumentsAndForgetsBrokenTargets)
{
    const QVariantMap payload{{"text", QString(1000, QLatin1Char('x'))}};
    auto cache = reopen();
    cache->putDocuments({cachedDoc("c/probe", payload)});
    // Measures a document instead of assuming its size. The path c/probe is as long as the c/00000
    // form used below, so one unit fits all twenty.
    const qint64 oneDocument = cache->documentBytes();
    cache->forgetDocument("c/probe");

    // Twenty documents under a bound of twelve.
    cache = reopen(12 * oneDocument);
    auto path = [](int i) { return QStringLiteral("c/%1").arg(i, 5, 10, QLatin1Char('0')); };
    for (int i = 0; i < 20; ++i)
        cache->putDocuments({cachedDoc(path(i), payload)}); // in this order: 0 is the oldest
    cache->enqueue({{WriteKind::Update, path(0), {{"n", 1}}}});
    ASSERT_TRUE(cache->document(path(1))); // a read is a use
    // Two targets of different age: the older lists document 2, the newer document 19, which sets
    // up the choice made under the tighter bound.
    cache->putTarget(targetKey(path(2)), {{path(2)}, "older", kCacheT0});
    cache->putTarget(targetKey(cachedQuery("c")), {{path(19)}, "newer", kCacheT0});

    cache->collectGarbage();
    EXPECT_LE(cache->documentBytes(), 12 * oneDocument);
    EXPECT_TRUE(cache->document(path(0))) << "named by a pending write";
    EXPECT_TRUE(cache->document(path(1))) << "read recently";
    EXPECT_TRUE(cache->document(path(2))) << "listed by a target";
    EXPECT_TRUE(cache->document(path(19)));
    // Document 3 is the oldest with no read, pending write or target to hold it, so it is among
    // the eight or more that must go.
    EXPECT_FALSE(cache->document(path(3)));

    // Room for two: the pending write's document and the most recent target's.
    cache = reopen(oneDocument * 5 / 2);
    cache->collectGarbage();
    EXPECT_TRUE(cache->document(path(0)));
    EXPECT_FALSE(cache->document(path(1)));
    EXPECT_FALSE(cache->document(path(2)));
    // Its document gone, the target would resume as if the device still had it.
    EXPECT_FALSE(cache->target(targetKey(path(2))));
    EXPECT_TRUE(cache->document(path(19)));
    EXPECT_TRUE(cache->target(targetKey(cachedQuery("c"))));

    // Once the write is acknowledged, its document may go like any other.
    cache->removeBatch(cache->pendingBatches().value(0).id);
    // Five newer documents fill the bound twice over, so document 0 would survive only if
    // something still held it.
    for (int i = 20; i < 25; ++i)
        cache->putDocuments({cachedDoc(path(i), payload)});
    cache->collectGarbage();
    EXPECT_FALSE(cache->document(path(0)));
    EXPECT_TRUE(cache->document(path(24)));
    const qint64 kept = cache->documentBytes();
    cache = reopen(oneDocument * 5 / 2);
    EXPECT_EQ(cache->documentBytes(), kept);
}

TEST_F(DeviceCacheTest, ADamagedFileIsSetAsideAndANewCacheStarted)
{
    // The first damage also destroys the file's header, so SQLite no longer takes it for a
    // database; the second keeps the first 4096 bytes and looks valid until its other pages are
    // read.
    const QList<std::pair<const char*, std::function<void(QFile&)>>> damages = {
        {"not a database", [](QFile& f) { f.write(QByteArray(8192, 'z')); }},
        {"pages overwritten",
         [](QFile& f) {
             f.seek(4096); // past the header: only a check of the pages finds it
             f.write(QByteArray(f.size() - 4096, '\x5a'));
         }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        auto cache = reopen();
        for (int i = 0; i < 50; ++i)
            cache->putDocuments({cachedDoc(QStringLiteral("c/d%1").arg(i), {{"text", QString(200, 'y')}})});
        cache->enqueue({{WriteKind::Delete, "c/d1", {}}});
        // Closing first puts the damage on a file that no connection holds; an open one could
        // still serve its own pages or write over the damage.
        cache.reset();
        {
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            damage(f);
        }

        zerya::test::LogCapture log;
        cache = reopen();
        ASSERT_TRUE(cache);
        EXPECT_FALSE(cache->document("c/d1"));
        // With the header gone or all later pages overwritten, no batch can be read back, so the
        // queue starts empty.
        EXPECT_TRUE(cache->pendingBatches().isEmpty());
        cache->putDocuments({cachedDoc("c/new", {})});
        EXPECT_TRUE(cache->document("c/new"));
        EXPECT_TRUE(QFile::exists(file() + QStringLiteral(".damaged")));
        EXPECT_FALSE(log.linesWith(QStringLiteral("[SYNC]")).isEmpty());

        cache = reopen(); // the new file is a real one, kept across restarts
        EXPECT_TRUE(cache->document("c/new"));
        cache.reset();
        QFile::remove(file());
    }
}

namespace {

// The leaf pages of a table's tree in a closed file, in key order, with the
// rows on each.
QList<std::pair<qint64, qint64>> cacheLeavesOf(const QString& path, const QString& table)
{
    // Opens the file directly, so the cache on it must be closed by then. dbstat gives one row for
    // each page, with ncell as its number of entries; on a leaf of a table these are its rows.
    zerya::sqlite::Database db(path);
    auto st = db.prepare(QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                                        "ORDER BY path"));
    st.bindText(1, table);
    QList<std::pair<qint64, qint64>> pages;
    while (st.step())
        pages.append({st.columnInt(0), st.columnInt(1)});
    return pages;
}

} // namespace

TEST_F(DeviceCacheTest, PendingWritesOfADamagedFileAreKept)
{
    struct Case {
        const char* name;
        const char* damagedTable;
        bool queueDamaged;
    };
    const Case cases[] = {
        {"a page of the documents", "documents", false},
        {"a page of the queue", "pending_batches", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cache = reopen();
        for (int i = 0; i < 50; ++i)
            cache->putDocuments({cachedDoc(QStringLiteral("c/d%1").arg(i), {{"text", QString(200, 'y')}})});
        for (int i = 0; i < 50; ++i)
            cache->enqueue({{WriteKind::Set, QStringLiteral("ventes/v%1").arg(i), {{"note", QString(200, 'n')}}}});
        cache.reset();
        const auto leaves = cacheLeavesOf(file(), QString::fromLatin1(c.damagedTable));
        // Fifty texts of 200 characters take 10,000 bytes, more than two pages of 4096. With three
        // leaves or more, leaves[1] lies in the middle, and the first and last batch sit on pages
        // left intact.
        ASSERT_GE(leaves.size(), 3);
        {
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // SQLite numbers pages from 1, and the code counts on pages of 4096 bytes: page 5
            // starts at 4 * 4096 = 16384.
            ASSERT_TRUE(f.seek((leaves[1].first - 1) * 4096));
            f.write(QByteArray(4096, '\x5a'));
        }

        cache = reopen();
        EXPECT_TRUE(QFile::exists(file() + QStringLiteral(".damaged")));
        const QList<PendingBatch> batches = cache->pendingBatches();
        // The rows counted on the page before it was overwritten are those that cannot come back:
        // 18 rows there would leave 50 - 18 = 32 batches. Damage to the documents costs no batch.
        const qsizetype lost = c.queueDamaged ? leaves[1].second : 0;
        ASSERT_EQ(batches.size(), 50 - lost) << "every batch outside the unreadable page is kept";
        EXPECT_EQ(batches.first().writes.value(0).path, QStringLiteral("ventes/v0"));
        EXPECT_EQ(batches.last().writes.value(0).path, QStringLiteral("ventes/v49"));
        for (qsizetype i = 1; i < batches.size(); ++i)
            EXPECT_LT(batches[i - 1].id, batches[i].id) << "in the order they were made";
        EXPECT_EQ(batches.first().writes.value(0).data.value("note"), QVariant(QString(200, 'n')));
        const QString notice = cache->damageNotice();
        if (c.queueDamaged)
            EXPECT_EQ(notice, QStringLiteral("Le cache de cet appareil était endommagé : il a été mis de côté et "
                                             "recommencé. %1 écritures en attente d'envoi ont été récupérées ; d'autres "
                                             "n'ont pas pu être relues et ne seront pas envoyées.")
                                  .arg(50 - lost));
        else
            EXPECT_EQ(notice, QStringLiteral("Le cache de cet appareil était endommagé : il a été mis de côté et "
                                             "recommencé. Les 50 écritures en attente d'envoi ont été récupérées et "
                                             "partiront dès que possible."));

        // The next batch comes after them, and they stay across a restart.
        const qint64 next = cache->enqueue({{WriteKind::Delete, "ventes/v0", {}}});
        // Numbering continues above the recovered ids; a lower id would put the new write ahead of
        // older ones.
        EXPECT_GT(next, batches.last().id);
        cache = reopen();
        EXPECT_EQ(cache->pendingBatches().size(), 51 - lost);
        // The notice belongs to the opening that found the damage; the next one, on a good file,
        // has nothing to tell.
        EXPECT_EQ(cache->damageNotice(), QString());
        cache.reset();
        QFile::remove(file());
    }
}

TEST_F(DeviceCacheTest, APendingBatchReachesTheDiskBeforeEnqueueReturns)
{
    zerya::test::DiskSyncs syncs;
    {
        auto cache = reopen();
        // Counted after opening, since creating the file may sync the log by itself and would hide
        // an enqueue that does not.
        const int before = syncs.walSyncs();
        cache->enqueue({{WriteKind::Set, "ventes/v1", {{"total", 5.0}}}});
        EXPECT_GT(syncs.walSyncs(), before);
    }
}

TEST_F(DeviceCacheTest, TheFileIsOpenedReadAndWrittenOnTheCachesOwnThreadAndChangesDoNotWaitForIt)
{
    zerya::test::DiskSyncs files;
    {
        auto cache = reopen();
        ASSERT_NE(cache->thread(), QThread::currentThread());

        // The cache's thread held: a change returns at once, and what is
        // read next comes after it.
        QSemaphore hold;
        // Has no parent because an object with one cannot move to another thread; it later deletes
        // itself on the cache's thread.
        auto* onCache = new QObject;
        onCache->moveToThread(cache->thread());
        // The object lives on the cache's thread, so the call is queued there and the lambda
        // blocks that thread at acquire. hold is captured by reference and must live until the
        // lambda has run.
        QMetaObject::invokeMethod(onCache, [&hold, onCache] {
            hold.acquire();
            onCache->deleteLater();
        });
        // Both calls have to return while the thread is blocked. If either waited for it, release
        // would never be reached and the test would hang.
        cache->putDocuments({cachedDoc("chats/a", {{"n", 1}})});
        cache->collectGarbage();
        // Must come before the read: document waits for the cache's thread, which still has the
        // put to work through first.
        hold.release();
        const auto a = cache->document("chats/a");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->data, (QVariantMap{{"n", 1}}));

        cache->enqueue({{WriteKind::Set, "ventes/v1", {{"total", 5.0}}}});
        EXPECT_EQ(cache->pendingBatches().size(), 1);
        // A single thread in the set means that no recorded file access ran on the test's own
        // thread.
        EXPECT_EQ(files.threads(), QSet<QThread*>{cache->thread()});
    }
}
