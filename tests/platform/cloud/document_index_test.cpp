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
