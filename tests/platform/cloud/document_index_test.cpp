#include "local_store_fixture.h"

#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/query_engine.h"
#include "platform/cloud/local/value_codec.h"
#include "platform/sqlite/sqlite.h"

#include <QRandomGenerator>

using namespace zerya;
using namespace zerya::cloud;
using test::LocalStoreTest;

namespace {

const QString kIdxItems = QStringLiteral("tenants/t1/items");

qint64 idxCount(sqlite::Database& db, const QString& sql)
{
    sqlite::Statement select = db.prepare(sql);
    select.step();
    return select.columnInt(0);
}

QStringList idxIds(const QList<local::StoredDoc>& docs)
{
    QStringList out;
    for (const local::StoredDoc& d : docs)
        out << d.id;
    return out;
}

QuerySpec idxByScore(bool descending = false)
{
    QuerySpec spec;
    spec.collectionPath = kIdxItems;
    spec.orders = {Ordering{QStringLiteral("score"), descending}};
    return spec;
}

} // namespace

// The index of a field is built on its first query and then kept by the
// writes: every kind of change to a document, once its fields are indexed,
// must leave the indexed answers equal to a scan of the documents.
TEST_F(LocalStoreTest, IndexesKeptByWritesAgreeWithAFullScan)
{
    QRandomGenerator rng(7);
    QHash<QString, QVariantMap> model;
    const QStringList groups{"a", "b", "c"};
    for (int round = 0; round < 400; ++round) {
        const QString id = QStringLiteral("d%1").arg(rng.bounded(40), 2, 10, QLatin1Char('0'));
        const QString path = kIdxItems + "/" + id;
        const int change = rng.bounded(6);
        if (change == 0) {
            test::await(store->doc(path).remove());
            model.remove(path);
        } else if (change == 1 && model.contains(path)) {
            // A field dropped: the document leaves that field's index.
            test::await(store->doc(path).update({{"score", FieldValue::deleteField()}}));
            model[path].remove("score");
        } else if (change == 2 && model.contains(path)) {
            // A field the queries never read: no index entry moves.
            test::await(store->doc(path).update({{"note", QStringLiteral("n%1").arg(round)}}));
            model[path].insert("note", QStringLiteral("n%1").arg(round));
        } else {
            const QVariantMap data{{"score", rng.bounded(6)}, {"group", groups.at(rng.bounded(3))},
                                   {"meta", QVariantMap{{"rank", rng.bounded(4)}}}};
            test::await(store->doc(path).set(data));
            model.insert(path, data);
        }

        QList<local::StoredDoc> all;
        for (auto it = model.cbegin(); it != model.cend(); ++it)
            all.append({it.key(), cloud::lastSegment(it.key()), it.value()});
        Query q = store->collection(kIdxItems);
        const int shape = rng.bounded(4);
        if (shape == 0)
            q = q.orderBy("score", rng.bounded(2)).limit(1 + rng.bounded(8));
        else if (shape == 1)
            q = q.where("group", FilterOp::Equal, groups.at(rng.bounded(3)));
        else if (shape == 2)
            q = q.orderBy("meta.rank").orderBy("score");
        else
            q = q.where("score", FilterOp::GreaterOrEqual, rng.bounded(6));
        ASSERT_EQ(run(q, Source::Server), idxIds(local::finishQuery(all, q.spec()))) << "round " << round;
    }
}

// Two programs on one database file (the application and the command-line
// tools): an index one builds is kept by the other's writes, and a store of
// the former layout, which indexed every field, is read right once opened.
TEST(DocumentIndexes, AreSharedByTheProgramsOfOneFileAndRebuiltFromTheFormerLayout)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("documents.db");
    {
        sqlite::Database db(file);
        db.exec(QStringLiteral(
            "CREATE TABLE documents (path TEXT PRIMARY KEY, parent TEXT NOT NULL, id TEXT NOT NULL, "
            "data BLOB NOT NULL, created INTEGER NOT NULL, updated INTEGER NOT NULL) WITHOUT ROWID;"
            "CREATE TABLE document_fields (parent TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL, "
            "doc TEXT NOT NULL, PRIMARY KEY (parent, field, key, doc)) WITHOUT ROWID;"
            "CREATE INDEX document_fields_doc ON document_fields (doc);"));
        for (int i = 0; i < 3; ++i) {
            sqlite::Statement insert = db.prepare(QStringLiteral(
                "INSERT INTO documents VALUES (?, ?, ?, ?, 0, 0)"));
            const QString id = QStringLiteral("old%1").arg(i);
            insert.bindText(1, kIdxItems + "/" + id).bindText(2, kIdxItems).bindText(3, id);
            insert.bindBlob(4, local::encodeDocument({{"score", 10 - i}, {"label", id}})).exec();
            // A stale entry, as a damaged former index could hold: not trusted.
            sqlite::Statement entry = db.prepare(QStringLiteral("INSERT INTO document_fields VALUES (?, ?, ?, ?)"));
            entry.bindText(1, kIdxItems).bindText(2, "score").bindBlob(3, local::indexKey(i)).bindText(4, kIdxItems + "/" + id);
            entry.exec();
        }
    }

    sqlite::Database appDb(file);
    sqlite::Database toolDb(file);
    local::DocumentServer app(appDb);
    local::DocumentServer tool(toolDb);
    EXPECT_EQ(idxCount(appDb, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'document_fields_doc'"), 0);
    EXPECT_EQ(idxIds(app.query(idxByScore())), (QStringList{"old2", "old1", "old0"}));

    // The tool's store learnt of the index from the file: its writes keep it.
    tool.commit({Write{WriteKind::Set, kIdxItems + "/new", {{"score", 0}, {"label", "new"}}},
                 Write{WriteKind::Update, kIdxItems + "/old2", {{"score", 20}}}});
    EXPECT_EQ(idxIds(app.query(idxByScore())), (QStringList{"new", "old1", "old0", "old2"}));

    // Only the queried field is indexed: the labels cost no entry.
    EXPECT_EQ(idxCount(appDb, "SELECT COUNT(*) FROM document_fields"), 4);
    EXPECT_EQ(app.indexedFields(kIdxItems), QStringList{"score"});
}

// A rule that reads inside a refused batch may have built an index in its
// transaction: the refusal takes the entries back, and the store must not
// go on believing the field indexed.
TEST(DocumentIndexes, AnIndexBuiltInsideARefusedBatchIsForgotten)
{
    sqlite::Database db(QStringLiteral(":memory:"));
    local::DocumentServer server(db);
    server.commit({Write{WriteKind::Set, kIdxItems + "/a", {{"score", 2}}},
                   Write{WriteKind::Set, kIdxItems + "/b", {{"score", 1}}}});
    EXPECT_THROW(server.commit({Write{WriteKind::Set, kIdxItems + "/c", {{"score", 0}}}},
                               [&](const QString&, const auto&, const auto&, const QDateTime&) {
                                   server.query(idxByScore());
                                   throw FirestoreException(QStringLiteral("permission-denied"), QStringLiteral("non"));
                               }),
                 FirestoreException);
    server.commit({Write{WriteKind::Set, kIdxItems + "/d", {{"score", 3}}}});
    EXPECT_EQ(idxIds(server.query(idxByScore(true))), (QStringList{"d", "a", "b"}));
}

// A store of the layout before (documents by path, a second tree listing
// each collection, index entries naming documents by path) opens with every
// document, mark and order in place, and once moved is not moved again.
TEST(DocumentIndexes, AStoreKeptByPathOpensWithEverythingInPlace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("documents.db");
    const QStringList paths{kIdxItems + "/a", kIdxItems + "/b", kIdxItems + "/a/sub/x", kIdxItems + "/c",
                            QStringLiteral("tenants/t1/other/z")};
    {
        sqlite::Database db(file);
        db.exec(QStringLiteral(
            "CREATE TABLE documents (path TEXT PRIMARY KEY, parent TEXT NOT NULL, id TEXT NOT NULL, "
            "data BLOB NOT NULL, created INTEGER NOT NULL, updated INTEGER NOT NULL) WITHOUT ROWID;"
            "CREATE INDEX documents_parent ON documents (parent, path);"
            "CREATE TABLE document_marks (name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
            "CREATE TABLE document_indexes (parent TEXT NOT NULL, field TEXT NOT NULL, "
            "PRIMARY KEY (parent, field)) WITHOUT ROWID;"
            "CREATE TABLE document_fields (parent TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL, "
            "doc TEXT NOT NULL, PRIMARY KEY (parent, field, key, doc)) WITHOUT ROWID;"
            "INSERT INTO document_marks VALUES ('layout', 2), ('generation', 41), ('seen.books', 40), ('indexes', 3);"
            "INSERT INTO document_indexes VALUES ('tenants/t1/items', 'score');"));
        for (int i = 0; i < paths.size(); ++i) {
            sqlite::Statement insert = db.prepare(QStringLiteral("INSERT INTO documents VALUES (?, ?, ?, ?, 0, 0)"));
            insert.bindText(1, paths.at(i)).bindText(2, cloud::parentPath(paths.at(i)));
            insert.bindText(3, cloud::lastSegment(paths.at(i)));
            insert.bindBlob(4, local::encodeDocument({{"score", 10 - i}, {"label", paths.at(i)}})).exec();
            sqlite::Statement entry = db.prepare(QStringLiteral("INSERT INTO document_fields VALUES (?, ?, ?, ?)"));
            entry.bindText(1, cloud::parentPath(paths.at(i))).bindText(2, "score").bindBlob(3, local::indexKey(10 - i));
            entry.bindText(4, paths.at(i)).exec();
        }
    }

    for (int opening = 0; opening < 2; ++opening) {
        sqlite::Database db(file);
        local::DocumentServer server(db);
        for (int i = 0; i < paths.size(); ++i) {
            const int score = opening == 1 && i == 3 ? 11 : 10 - i;
            const QVariantMap expected{{"score", score}, {"label", paths.at(i)}};
            EXPECT_EQ(server.get(paths.at(i)).value_or(QVariantMap()), expected) << qPrintable(paths.at(i));
        }
        EXPECT_EQ(server.generation(), 41 + opening);
        EXPECT_EQ(server.readerMark("books"), 40);
        // A collection's own documents, in the order of their paths, a page at a time.
        EXPECT_EQ(idxIds(server.page(kIdxItems, {}, 10)), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(idxIds(server.page(kIdxItems, kIdxItems + "/a", 10)), (QStringList{"b", "c"}));
        EXPECT_EQ(idxIds(server.page(kIdxItems, kIdxItems + "/a/sub/x", 10)), (QStringList{"b", "c"}));
        EXPECT_EQ(idxIds(server.page(kIdxItems, QStringLiteral("tenants/t0"), 1)), QStringList{"a"});
        EXPECT_TRUE(server.page(kIdxItems, QStringLiteral("tenants/t2"), 10).isEmpty());
        if (opening == 0) {
            EXPECT_EQ(idxIds(server.query(idxByScore())), (QStringList{"c", "b", "a"}));
        }
        QuerySpec equal;
        equal.collectionPath = kIdxItems;
        equal.filters = {Filter{QStringLiteral("score"), FilterOp::Equal, 9}};
        EXPECT_EQ(idxIds(server.query(equal)), QStringList{"b"});
        QuerySpec all;
        all.collectionPath = kIdxItems;
        EXPECT_EQ(server.count(all), 3);
        if (opening == 0) {
            server.commit({Write{WriteKind::Update, kIdxItems + "/c", {{"score", 11}}}});
        } else {
            EXPECT_EQ(idxIds(server.query(idxByScore(true))), (QStringList{"c", "a", "b"}));
        }
    }
    sqlite::Database db(file);
    EXPECT_EQ(idxCount(db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('documents_parent', 'documents_by_path')"), 0);
    EXPECT_EQ(idxCount(db, "SELECT COUNT(*) FROM pragma_table_info('documents') WHERE name = 'path'"), 0);
}

// A document written again with the same values is left as stored, but a
// value of another type is another value: it must come back as written.
TEST(DocumentIndexes, ARewriteKeepsTheTypesWritten)
{
    sqlite::Database db(QStringLiteral(":memory:"));
    local::DocumentServer server(db);
    const QString path = kIdxItems + "/a";
    const QList<QPair<QVariant, QVariant>> cases{
        {QVariant(qint64(1)), QVariant(1.0)},
        {QVariant(2.0), QVariant(qint64(2))},
        {QVariant(true), QVariant(qint64(1))},
        {QVariant(QStringLiteral("1")), QVariant(qint64(1))},
        {QVariant(qint64(0)), QVariant()},
    };
    QStringList committed;
    const Subscription watch = server.onCommit([&](const QStringList& written) { committed << written; });
    for (const auto& [first, second] : cases) {
        server.commit({Write{WriteKind::Set, path, {{"n", first}}}});
        const qint64 generation = server.generation();
        committed.clear();
        server.commit({Write{WriteKind::Set, path, {{"n", first}}}});
        EXPECT_EQ(server.generation(), generation + 1);
        EXPECT_EQ(committed, QStringList{path});
        EXPECT_EQ(server.get(path)->value("n").typeId(), first.typeId());
        server.commit({Write{WriteKind::Set, path, {{"n", second}}}});
        const QVariant stored = server.get(path)->value("n");
        EXPECT_EQ(stored.typeId(), second.typeId()) << first.typeName() << " -> " << second.typeName();
        EXPECT_EQ(stored, second);
    }
}
