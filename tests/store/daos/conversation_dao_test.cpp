/*
 * Writes conversations as cloud snapshots and as local edits, then checks what the lists, counts,
 * full-text search and visibility tokens give back. The tests share the fixture's store through
 * dao() and build their rows with conv(). Where a result is too large to spell out, it is compared
 * with a second store written in a simpler way, or with a count made from the rows themselves.
 * Other tests ask SQLite for the plan of the queries, because a lost index would change no result.
 */
#include "tests/common/db/db_fixture.h"
#include "tests/support/stream_support.h"

#include "common/db/connection.h"
#include "platform/sqlite/sqlite.h"
#include "store/daos/conversation_dao.h"
#include "store/schema.h"

#include <QHash>
#include <QRegularExpression>

#include <functional>

using namespace zerya;
using namespace zerya::db;
using test::await;

namespace {

// The phone is the id and the name falls back to the id, so a search can hit a row through either.
// The lowercase name is a column of its own that the contact pages sort by, and it has to be set
// along with the name.
ConversationsCompanion conv(const QString& id, qint64 time, const QString& name = {}, const QString& tenant = "t1")
{
    ConversationsCompanion c = ConversationsCompanion::insert(id, tenant, time);
    const QString contact = name.isEmpty() ? id : name;
    c.set(conversations::contactName, contact);
    c.set(conversations::contactNameLower, contact.toLower());
    c.set(conversations::phone, id);
    return c;
}

// A missing value means no condition, while an empty string is a condition of its own that selects
// the rows whose city is empty.
ConversationFilter filter(std::optional<QString> city = {}, std::optional<QString> stage = {}, bool unreadOnly = false)
{
    ConversationFilter f;
    f.city = std::move(city);
    f.stage = std::move(stage);
    f.unreadOnly = unreadOnly;
    return f;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the content.
QStringList ids(const QList<ConversationRow>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.id;
    return out;
}

class ConversationDaoTest : public test::DbTest {
protected:
    ConversationDao& dao() { return db->conversationDao(); }

};

} // namespace

TEST_F(ConversationDaoTest, SnapshotsReplaceLocalEditsAndTokens)
{
    await(dao().upsertBatch("t1", {conv("c1", 10, "Awa")}, {{"c1", {"u1", "city:goma"}}}));
    ConversationsCompanion rename;
    rename.set(conversations::contactName, QStringLiteral("Awa D."));
    await(dao().applyLocal("t1", "c1", rename));
    // A local edit changes only the columns it sets and marks the row dirty.
    auto row = test::firstValue(dao().watchOne("t1", "c1"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->contactName, "Awa D.");
    EXPECT_TRUE(row->localDirty);

    // The snapshot wins over the local edit: the old name returns and the dirty mark goes. No
    // token map is given this time.
    await(dao().upsertBatch("t1", {conv("c1", 11, "Awa")}));
    row = test::firstValue(dao().watchOne("t1", "c1"));
    EXPECT_EQ(row->contactName, "Awa");
    EXPECT_FALSE(row->localDirty);
    // The tokens come back sorted, not in the order they were written.
    EXPECT_EQ(await(dao().visibilityTokens("t1", "c1")), (QStringList{"city:goma", "u1"}))
        << "a row without a token entry keeps its tokens";

    // An entry with an empty list is not the same as no entry: it removes all the tokens of c1. It
    // also works without any row in the batch.
    await(dao().upsertBatch("t1", {}, {{"c1", {}}}));
    EXPECT_TRUE(await(dao().visibilityTokens("t1", "c1")).isEmpty());
    // Granting the same token twice keeps one, and an empty token adds nothing, so only u2 is
    // left.
    await(dao().grantVisibility("t1", {"c1"}, "u2"));
    await(dao().grantVisibility("t1", {"c1"}, "u2"));
    await(dao().grantVisibility("t1", {"c1"}, ""));
    EXPECT_EQ(await(dao().visibilityTokens("t1", "c1")), QStringList{"u2"});

    EXPECT_FALSE(test::firstValue(dao().watchOne("t1", "absent")).has_value());
    // A row that sets no column at all, not even its key, is refused with an error of its own.
    EXPECT_THROW(await(dao().upsertBatch("t1", {ConversationsCompanion()})), InvalidDataError);
}

// Rows of one snapshot with different columns: each is written with its
// own, the stored row updated in place (same rowid, so its full-text row
// stays attached) and the columns it lacks back to their default.
TEST_F(ConversationDaoTest, SnapshotRowsWithDifferentColumns)
{
    ConversationsCompanion first = conv("c1", 10, "Awa");
    first.set(conversations::city, std::optional<QString>("goma"));
    await(dao().upsertBatch("t1", {first}));
    const QString rowidSql = QStringLiteral("SELECT rowid FROM conversations WHERE tenant_id = 't1' AND id = 'c1'");
    const qint64 rowid = await(db->connection().selectOne(rowidSql))->integer(u"rowid");

    // This snapshot carries only the key, the time and the stage. The city and the name stored
    // before must therefore fall back to null and to the empty string.
    ConversationsCompanion staged = ConversationsCompanion::insert("c1", "t1", 11);
    staged.set(conversations::stage, std::optional<QString>("Nouveau"));
    ConversationsCompanion other = conv("c2", 12, "Bea");
    other.set(conversations::city, std::optional<QString>("bukavu"));
    // Three different sets of columns go into one batch, one over a stored row and two new.
    await(dao().upsertBatch("t1", {staged, other, conv("c3", 13)}, {{"c2", {"u1", "u2", "u3"}}}));

    const auto c1 = test::firstValue(dao().watchOne("t1", "c1"));
    ASSERT_TRUE(c1.has_value());
    EXPECT_EQ(c1->lastMessageTime, 11);
    EXPECT_EQ(c1->stage, std::optional<QString>("Nouveau"));
    EXPECT_FALSE(c1->city.has_value());
    EXPECT_EQ(c1->contactName, "");
    EXPECT_EQ(await(db->connection().selectOne(rowidSql))->integer(u"rowid"), rowid);
    EXPECT_EQ(test::firstValue(dao().watchOne("t1", "c2"))->city, std::optional<QString>("bukavu"));
    EXPECT_EQ(await(dao().count("t1")), 3);
    EXPECT_EQ(await(dao().visibilityTokens("t1", "c2")), (QStringList{"u1", "u2", "u3"}));
}

// Snapshots written over stored rows (the same again, a later mapping
// time, a local edit undone, a text or a column changed, columns dropped,
// one conversation twice in a batch) leave the rows, their full-text rows
// and the kept counts as the last snapshot of each, written into an empty
// store, gives them.
TEST_F(ConversationDaoTest, SnapshotsOverStoredRowsEqualTheirLastOneWrittenAfresh)
{
    // The message time stays at 10, so between two snapshots that differ only in mappedAt nothing
    // else changes. A null city gives a null column.
    const auto snapshot = [](const QString& id, qint64 mappedAt, const QString& company, const char* city = "goma") {
        ConversationsCompanion c = conv(id, 10, QStringLiteral("Nom ") + id);
        c.set(conversations::businessJson, QStringLiteral("{\"entreprise\":\"%1\"}").arg(company));
        c.set(conversations::city, city ? std::optional<QString>(city) : std::nullopt);
        c.set(conversations::serverUpdatedAt, std::optional<qint64>(mappedAt));
        return c;
    };
    ConversationsCompanion bare = ConversationsCompanion::insert("c2", "t1", 10);
    bare.set(conversations::serverUpdatedAt, std::optional<qint64>(6));
    ConversationsCompanion edit;
    edit.set(conversations::stage, std::optional<QString>("Perdu"));
    struct Step {
        const char* what;
        QList<ConversationsCompanion> rows;
        std::optional<ConversationsCompanion> localEdit; // of c1, before the rows
    };
    const Step steps[] = {
        {"new rows", {snapshot("c1", 1, "Nord"), snapshot("c2", 1, "Sud")}, {}},
        {"the same, mapped later", {snapshot("c1", 2, "Nord"), snapshot("c2", 2, "Sud")}, {}},
        {"a local edit undone", {snapshot("c1", 3, "Nord")}, edit},
        {"a text changed", {snapshot("c1", 4, "Est")}, {}},
        {"a column changed", {snapshot("c1", 5, "Est", "bukavu")}, {}},
        {"columns dropped", {bare}, {}},
        {"twice in a batch", {snapshot("c3", 7, "Ouest"), snapshot("c3", 8, "Centre", nullptr)}, {}},
    };
    const QString rowsSql = QStringLiteral("SELECT * FROM conversations ORDER BY tenant_id, id");
    // The join pairs each conversation with its text row by rowid. The subquery counts the whole
    // text table, so a text row left behind without a conversation, which the join would hide,
    // still makes the comparison fail.
    const QString ftsSql = QStringLiteral(
        "SELECT c.id, f.workspace, f.contact_name, f.business_entreprise, f.phone, (SELECT COUNT(*) FROM "
        "conversations_fts) AS n FROM conversations_fts f JOIN conversations c ON c.rowid = f.rowid ORDER BY c.id");
    // Holds the latest snapshot of each id. Inserting replaces the earlier one, so of the two c3
    // rows in the last step the one with Centre stays.
    QHash<QString, ConversationsCompanion> last;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.localEdit)
            await(dao().applyLocal("t1", "c1", *step.localEdit));
        await(dao().upsertBatch("t1", step.rows));
        for (const ConversationsCompanion& row : step.rows)
            last.insert(row.value(QStringLiteral("id")).toString(), row);

        // Each step gets a new file, numbered by its position in the array, so the reference store
        // has never seen an earlier snapshot.
        auto fresh = AppDatabase::open(dir.filePath(QStringLiteral("fresh-%1.sqlite").arg(&step - steps)));
        await(fresh->ready());
        // The hash gives its rows in no fixed order, so rowids may differ between the two stores.
        // That is why the queries sort by id and do not select the rowid.
        await(fresh->conversationDao().upsertBatch("t1", last.values()));
        EXPECT_EQ(await(db->connection().select(rowsSql)), await(fresh->connection().select(rowsSql)));
        EXPECT_EQ(await(db->connection().select(ftsSql)), await(fresh->connection().select(ftsSql)));
        // The counts are kept apart from the rows, so equal rows alone would not prove them equal.
        EXPECT_EQ(await(dao().countOpen("t1", "u1")), await(fresh->conversationDao().countOpen("t1", "u1")));
    }
    // Words of replaced snapshots must be gone from the index: c1 went from Nord to Est, and c3
    // ended on Centre.
    EXPECT_EQ(ids(await(dao().searchFts("t1", "centre"))), QStringList{"c3"});
    EXPECT_TRUE(await(dao().searchFts("t1", "nord")).isEmpty());
}

// Rows of several shapes taking turns in a batch, new and stored: each row
// gets its own values, never the last row's, and its full-text row holds
// what the upgrade's fill (SQL over the stored rows) reads from it.
TEST_F(ConversationDaoTest, ShapesTakingTurnsInABatchKeepEachRowsOwnValues)
{
    // shape 0: name, phone and business texts; 1: a name alone; 2: the bare row.
    const auto row = [](int i, int shape, const QString& tag) {
        // Only the key, the workspace and the time are common to all shapes. The tag tells in
        // which batch a text was written.
        ConversationsCompanion c = ConversationsCompanion::insert(QStringLiteral("c%1").arg(i), "t1", 100 + i);
        if (shape == 0) {
            c.set(conversations::phone, QStringLiteral("24381%1").arg(i));
            c.set(conversations::businessJson,
                  QStringLiteral("{\"entreprise\":\"Société %1 %2\",\"email\":\"c%1@%2.cd\"}").arg(i).arg(tag));
        }
        if (shape != 2)
            c.set(conversations::contactName, QStringLiteral("Nom %1 %2").arg(i).arg(tag));
        return c;
    };
    QList<QList<ConversationsCompanion>> batches(2);
    for (int i = 0; i < 9; ++i)
        batches[0] << row(i, i % 3, "avant");
    // Shifting by one gives each stored row a new shape: c0 loses its phone and texts and keeps a
    // name, c2 goes from bare to full. The new rows c9, c10 and c11 take shapes 1, 2 and 0.
    for (int i = 0; i < 12; ++i) // the stored ones change shape, three are new
        batches[1] << row(i, (i + 1) % 3, "apres");
    // The reference store receives the same rows in the same order, one per batch, so no row there
    // can pick up a value from its neighbour.
    auto single = AppDatabase::open(dir.filePath(QStringLiteral("one-by-one.sqlite")));
    await(single->ready());
    for (const auto& batch : batches) {
        await(dao().upsertBatch("t1", batch));
        for (const ConversationsCompanion& one : batch)
            await(single->conversationDao().upsertBatch("t1", {one}));
    }

    // Rowids are compared too. Both stores insert in the same order, so they have to agree.
    const QString rowsSql = QStringLiteral("SELECT rowid AS r, * FROM conversations ORDER BY id");
    const QString ftsSql = QStringLiteral("SELECT rowid AS r, * FROM conversations_fts ORDER BY rowid");
    const QList<SqlRow> written = await(db->connection().select(ftsSql));
    ASSERT_EQ(written.size(), 12);
    EXPECT_EQ(await(db->connection().select(rowsSql)), await(single->connection().select(rowsSql)));
    EXPECT_EQ(written, await(single->connection().select(ftsSql)));
    // The text table is emptied and filled again by the schema's own SQL. The rows read before
    // must match, which ties the text written for each row to the text an upgrade would produce.
    await(db->connection().run([](sqlite::Database& d) {
        d.exec(QStringLiteral("DELETE FROM conversations_fts"));
        d.exec(schema::fillConversationsFts());
    }));
    EXPECT_EQ(written, await(db->connection().select(ftsSql)));
    // In the second batch c5 has shape (5 + 1) % 3 = 0, the one with an e-mail address. All nine
    // stored rows were rewritten, so no text with the first tag is left.
    EXPECT_EQ(ids(await(dao().searchFts("t1", "c5@apres.cd"))), QStringList{"c5"});
    EXPECT_TRUE(await(dao().searchFts("t1", "avant")).isEmpty());
}

TEST_F(ConversationDaoTest, ListsFiltersCountsAndPages)
{
    QList<ConversationsCompanion> rows;
    for (int i = 0; i < 6; ++i) {
        // Names run against time: c0 is the oldest and is called Nom 5, c5 is the newest and is
        // called Nom 0. A list sorted by the wrong column therefore comes out reversed.
        ConversationsCompanion c = conv(QStringLiteral("c%1").arg(i), 100 + i, QStringLiteral("Nom %1").arg(5 - i));
        c.set(conversations::stage, std::optional<QString>(i % 2 ? "Intéressé" : "Nouveau"));
        c.set(conversations::city, std::optional<QString>(i < 3 ? "goma" : ""));
        c.set(conversations::hasUnread, i == 4);
        c.set(conversations::blocked, i == 5);
        if (i == 1 || i == 5)
            c.set(conversations::assignedTo, std::optional<QString>("u1"));
        c.set(conversations::status, std::optional<QString>(i == 2 ? "pending" : i == 3 ? "resolved" : "open"));
        rows << c;
    }
    rows << conv("autre", 200, "Autre", "t2");
    // Each batch belongs to one workspace, so the seventh row goes in separately under t2 and must
    // appear in no result for t1.
    await(dao().upsertBatch("t1", rows.mid(0, 6)));
    await(dao().upsertBatch("t2", rows.mid(6)));

    EXPECT_EQ(ids(test::firstValue(dao().watchList(3, "t1"))), (QStringList{"c4", "c3", "c2"})) << "blocked left out";
    struct Case {
        ConversationFilter filter;
        QStringList expected;
    };
    const Case cases[] = {
        {filter(), {"c4", "c3", "c2", "c1", "c0"}},
        {filter(QString("goma")), {"c2", "c1", "c0"}},
        {filter(QString("")), {"c4", "c3"}},
        {filter({}, QString("Intéressé")), {"c3", "c1"}},
        {filter({}, {}, true), {"c4"}},
        {filter(QString("goma"), QString("Nouveau")), {"c2", "c0"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(test::firstValue(dao().watchFiltered(50, "t1", c.filter))), c.expected);
        // The count must agree with the list for the same filter. The limit of 50 is above every
        // expected size, so the list is not cut.
        EXPECT_EQ(await(dao().countFiltered("t1", c.filter)), c.expected.size());
    }
    EXPECT_EQ(await(dao().count("t1")), 6) << "count includes blocked conversations";

    // Worked out from c0 to c4, as c5 is blocked: c4 is unread, c1 belongs to u1, c2 is pending
    // and c3 is resolved. c5 is also assigned to u1, so counting it by mistake would give two for
    // mine.
    OpenConversationCounts expected;
    expected.total = 5;
    expected.unread = 1;
    expected.mine = 1;
    expected.pending = 1;
    expected.resolved = 1;
    expected.byStage = {{"Nouveau", 3}, {"Intéressé", 2}};
    // Each city has its total and its unread count. The only unread row, c4, has an empty city,
    // which has an entry of its own.
    expected.byCity = {{"goma", {3, 0}}, {"", {2, 1}}};
    EXPECT_EQ(await(dao().countOpen("t1", "u1")), expected) << "all chips in one read, blocked left out";
    EXPECT_EQ(await(dao().countOpen("t3", "u1")), OpenConversationCounts());
    EXPECT_EQ(ids(test::firstValue(dao().watchBlocked("t1"))), QStringList{"c5"});
    // The limit is strict: c3, written at exactly 103, is not among the older ones.
    EXPECT_EQ(ids(await(dao().fetchOlder(QDateTime::fromMSecsSinceEpoch(103), "t1"))), (QStringList{"c2", "c1", "c0"}));

    // Pages by name: "nom 0" (c5, blocked) … "nom 5" (c0).
    const auto page1 = await(dao().listContactsPage(2, "t1", std::nullopt));
    EXPECT_EQ(ids(page1), (QStringList{"c5", "c4"}));
    // The next page starts after the last lowercase name of the one before: after "nom 1" (c4)
    // come "nom 2" and "nom 3".
    EXPECT_EQ(ids(await(dao().listContactsPage(2, "t1", page1.last().contactNameLower))), (QStringList{"c3", "c2"}));
    // An empty name starts at the beginning, just like no name.
    EXPECT_EQ(ids(await(dao().listContactsPage(2, "t1", QString()))), (QStringList{"c5", "c4"}));
}

// The inbox's lists and chip counts leave blocked rows out. Each goes
// through an index, never a full scan, and the lists read in index order
// rather than sort; the partial indexes over open rows serve them, unread
// ones included, where no older index fits as well.
TEST_F(ConversationDaoTest, FilteredListsAndCountsUseIndexes)
{
    // Joins the steps of the plan into one line, with a separator that the check of the counts
    // splits on again.
    const auto planOf = [&](const QPair<QString, QVariantList>& query) {
        QStringList details;
        for (const SqlRow& row : await(db->connection().select("EXPLAIN QUERY PLAN " + query.first, query.second)))
            details << row.text(QStringLiteral("detail"));
        return details.join(QStringLiteral(" | "));
    };
    // Looks at the start of the plan, so the first step has to go through an index of the
    // conversations table. Reading a whole index passes, reading the table itself does not.
    const auto withIndex = [](const QString& plan) {
        static const QRegularExpression indexed(QStringLiteral("^(SEARCH|SCAN) conversations USING (COVERING )?INDEX "));
        return plan.contains(indexed);
    };
    ConversationFilter assigned;
    assigned.assignedTo = QString("uid-1");
    ConversationFilter status;
    status.status = QString("pending");
    struct Case {
        ConversationFilter filter;
        const char* index; // the start of the index name both must use; any when null
    };
    // Names are matched by their start, so "idx_open_" accepts the whole family. For a stage alone
    // more than one index will do, and only the general checks apply.
    const Case cases[] = {
        {filter(), "idx_open_"},
        {filter({}, {}, true), "idx_open_unread"},
        {assigned, "idx_open_assigned"},
        {status, "idx_open_status"},
        {filter({}, QString("Nouveau")), nullptr},
        {filter(QString("goma")), "idx_open_city"},
        {filter(QString("goma"), {}, true), "idx_open_unread_city"},
        {filter(QString("goma"), QString("Nouveau")), "idx_open_stage_city"},
        {filter(QString("goma"), QString("Nouveau"), true), "idx_open_stage_city"},
    };
    // Each part of the all-chips read: no scan of the table, no sort.
    const QStringList countsPlan = planOf(openCountsQuery("t1", "u1")).split(QStringLiteral(" | "));
    for (const QString& step : countsPlan) {
        if (step.contains(QStringLiteral("conversations"))) {
            EXPECT_TRUE(step.contains(QStringLiteral("COVERING INDEX idx_open_"))) << step.toStdString();
        }
        EXPECT_FALSE(step.contains(QStringLiteral("TEMP B-TREE"))) << step.toStdString();
    }
    for (const Case& c : cases) {
        const QString list = planOf(filteredListQuery("t1", c.filter, 50));
        const QString count = planOf(filteredCountQuery("t1", c.filter));
        SCOPED_TRACE(list.toStdString() + " / " + count.toStdString());
        EXPECT_TRUE(withIndex(list));
        // A temporary B-tree in the plan means that SQLite sorts the rows, so a short page would
        // cost as much as the whole list.
        EXPECT_FALSE(list.contains(QStringLiteral("TEMP B-TREE")));
        EXPECT_TRUE(withIndex(count));
        EXPECT_TRUE(count.contains(QStringLiteral("COVERING INDEX"))) << "a count reads no row";
        if (c.index) {
            EXPECT_TRUE(list.contains(QStringLiteral("INDEX ") + QLatin1String(c.index)));
            EXPECT_TRUE(count.contains(QStringLiteral("INDEX ") + QLatin1String(c.index)));
        }
    }
}

// The search reads hits' rows by rowid and walks the workspace in the
// index's order, never scanning or sorting the whole table.
TEST_F(ConversationDaoTest, SearchStatementsUseIndexes)
{
    // The expected steps go by position, one for each query: rows of hits by rowid, the walk
    // through the workspace, then rows by rowid again.
    const QString expected[] = {
        QStringLiteral("SEARCH conversations USING INTEGER PRIMARY KEY (rowid=?)"),
        QStringLiteral("SEARCH conversations USING COVERING INDEX idx_conv_list (tenant_id=?)"),
        QStringLiteral("SEARCH conversations USING INTEGER PRIMARY KEY (rowid=?)"),
    };
    const auto queries = searchConversationQueries("t1");
    // The loop reads three queries by index, so another number has to stop the test here.
    ASSERT_EQ(queries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QStringList details;
        for (const SqlRow& row :
             await(db->connection().select("EXPLAIN QUERY PLAN " + queries[i].first, queries[i].second)))
            details << row.text(QStringLiteral("detail"));
        SCOPED_TRACE(details.join(QStringLiteral(" | ")).toStdString());
        // In the list this asks for a step that equals the expected text exactly. The check below
        // looks in the joined text, so any scan of the table is found wherever it stands.
        EXPECT_TRUE(details.contains(expected[i]));
        EXPECT_FALSE(details.join(' ').contains(QStringLiteral("SCAN conversations")));
    }
}

TEST_F(ConversationDaoTest, FullTextSearch)
{
    // Each word is lowercased and quoted, and the last one gets a star to match as a prefix. A
    // hyphen, comma or quote splits words, while an address stays whole. A quote in the input thus
    // cannot end a quoted word early, and input without a word gives an empty expression.
    const struct {
        const char* text;
        const char* expected;
    } matchCases[] = {
        {"Garage-Central NORD", "\"garage\" \"central\" \"nord\"*"},
        {"a.b@c.cd", "\"a.b@c.cd\"*"},
        {" ,;!? ", ""},
        {"l\"ami", "\"l\" \"ami\"*"},
        {"Société 42 ", "\"société\" \"42\"*"},
        {"\"\"\" x", "\"x\"*"},
    };
    for (const auto& c : matchCases)
        EXPECT_EQ(ftsMatchOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;

    // One row has a number among its business values, the other has text that is not JSON. The
    // second must still be stored and found by its name.
    ConversationsCompanion garage = conv("243810000001", 10, "Garage Central");
    garage.set(conversations::businessJson, QStringLiteral("{\"entreprise\":\"Société Nord\",\"idmClient\":42}"));
    ConversationsCompanion awa = conv("243810000002", 20, "Awa Garagiste");
    awa.set(conversations::businessJson, QStringLiteral("pas du json"));
    await(dao().upsertBatch("t1", {garage, awa}));
    await(dao().upsertBatch("t2", {conv("243810000003", 30, "Garage Ailleurs", "t2")}));

    EXPECT_EQ(ids(await(dao().searchFts("t1", "gara"))), (QStringList{"243810000002", "243810000001"}))
        << "newest first, this workspace only";
    // The stored text is "Société Nord": accents and capitals make no difference to the match.
    EXPECT_EQ(ids(await(dao().searchFts("t1", "societe nord"))), QStringList{"243810000001"});
    EXPECT_EQ(ids(await(dao().searchFts("t1", "42"))), QStringList{"243810000001"});
    // Without a word to look for, the search gives no hits instead of an error or the whole list.
    EXPECT_TRUE(await(dao().searchFts("t1", "?!")).isEmpty());
    EXPECT_EQ(ids(await(dao().searchFts("t1", "gara", 1))), QStringList{"243810000002"});
    EXPECT_EQ(ids(await(dao().searchFts("t1", "garage"))), QStringList{"243810000001"}) << "prefixes, not substrings";
    EXPECT_EQ(ids(await(dao().searchFts("t1", "garage centr"))), QStringList{"243810000001"});
    EXPECT_TRUE(await(dao().searchFts("t1", "gara central")).isEmpty()) << "only the last word is a prefix";
    EXPECT_TRUE(await(dao().searchFts("t1", schema::ftsWorkspaceToken("t1"))).isEmpty())
        << "the workspace column is no text to find";

    // A later snapshot re-indexes the row under its new name.
    await(dao().upsertBatch("t1", {conv("243810000001", 40, "Atelier Sud")}));
    EXPECT_TRUE(await(dao().searchFts("t1", "societe")).isEmpty());
    EXPECT_EQ(ids(await(dao().searchFts("t1", "atelier"))), QStringList{"243810000001"});
    // Two rows of t1 and one of t2 make three. A fourth would mean that the new text was added
    // beside the old.
    EXPECT_EQ(await(db->connection().selectOne("SELECT COUNT(*) AS n FROM conversations_fts"))->integer(u"n"), 3);

    // Deleting a conversation takes its text row with it, and leaves the other row of t1 alone.
    await(dao().deleteOne("t1", "243810000001"));
    EXPECT_TRUE(await(dao().searchFts("t1", "atelier")).isEmpty());
    EXPECT_EQ(await(dao().count("t1")), 1);
}

// Enough hits that they are not all read at once, the newest conversations
// written first (lowest rowids), and newer ones in workspaces whose names
// share a start: each page holds this workspace's newest hits only.
TEST_F(ConversationDaoTest, BroadSearchGivesTheNewestPageOfItsWorkspace)
{
    QList<ConversationsCompanion> rows;
    QStringList all;
    QStringList matching;
    for (int i = 0; i < 4500; ++i) {
        // Padding makes the ids sort as numbers do, and the time falls as i rises, so c0000 is the
        // newest and the lists below are already in the expected order.
        const QString id = QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0'));
        // Two rows out of three are clients, 3000 of the 4500.
        const bool client = i % 3 != 0;
        rows << conv(id, 100'000 - i, QStringLiteral("%1 %2").arg(client ? "Client" : "Autre").arg(i));
        all << id;
        if (client)
            matching << id;
    }
    await(dao().upsertBatch("t1", rows));
    // These rows are all newer than those of t1, so any that leaked in would take the first places
    // of its pages.
    for (const QString tenant : {"t10", "t"}) {
        QList<ConversationsCompanion> others;
        for (int i = 0; i < 50; ++i)
            others << conv(tenant + QString::number(i), 200'000 + i, QStringLiteral("Client ailleurs"), tenant);
        await(dao().upsertBatch(tenant, others));
    }

    struct Case {
        const char* text;
        int limit;
        QStringList expected;
    };
    // The prefix 449 fits 449 itself and 4490 to 4499. Of these, 4491, 4494 and 4497 are multiples
    // of three and named Autre, which leaves eight. The padded phone "c0449" begins with a letter
    // and does not count as a number.
    const Case cases[] = {
        {"client", 30, matching.mid(0, 30)},
        {"c", 30, all.mid(0, 30)}, // the phones ("c0000"…) too
        {"cl", 1, matching.mid(0, 1)},
        {"autre", 5, {"c0000", "c0003", "c0006", "c0009", "c0012"}},
        {"client 449", 30, {"c0449", "c4490", "c4492", "c4493", "c4495", "c4496", "c4498", "c4499"}},
        {"ailleurs", 30, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(await(dao().searchFts("t1", c.text, c.limit))), c.expected) << c.text;
    // The limit of 100 is above the 50 rows of t10, so clients of the other workspaces would show
    // as a larger size.
    EXPECT_EQ(await(dao().searchFts("t10", "client", 100)).size(), 50);
}

TEST_F(ConversationDaoTest, FollowUpsDue)
{
    // Blocked on purpose: a follow-up falls due even when the conversation is left out of the
    // inbox.
    ConversationsCompanion due = conv("c1", 1);
    due.set(conversations::followUpActive, true);
    due.set(conversations::followUpDueAt, std::optional<qint64>(50));
    due.set(conversations::blocked, true);
    ConversationsCompanion later = conv("c2", 2);
    later.set(conversations::followUpActive, true);
    later.set(conversations::followUpDueAt, std::optional<qint64>(500));
    ConversationsCompanion noDate = conv("c3", 3);
    noDate.set(conversations::followUpActive, true);
    await(dao().upsertBatch("t1", {due, later, noDate}));
    // With the limit at 100, c1 at 50 is due and c2 at 500 is not. c3 is active but has no date,
    // and stays out.
    EXPECT_EQ(ids(test::firstValue(dao().watchFollowUpsDue("t1", 100))), QStringList{"c1"});
}

// The chip counts kept by the store follow every write: after each step
// they equal a count over the rows themselves, in both workspaces.
TEST_F(ConversationDaoTest, KeptChipCountsFollowEveryWrite)
{
    // A null pointer leaves the column null, which differs from an empty string: below, c2 has no
    // city and c3 has an empty one.
    const auto row = [](const QString& id, const QString& tenant, const char* stage, const char* city,
                        const char* status, const char* assignee, bool unread, bool blocked = false) {
        ConversationsCompanion c = conv(id, 100, id, tenant);
        c.set(conversations::stage, stage ? std::optional<QString>(stage) : std::nullopt);
        c.set(conversations::city, city ? std::optional<QString>(city) : std::nullopt);
        c.set(conversations::status, std::optional<QString>(status));
        c.set(conversations::assignedTo, assignee ? std::optional<QString>(assignee) : std::nullopt);
        c.set(conversations::hasUnread, unread);
        c.set(conversations::blocked, blocked);
        return c;
    };
    // Writes one column through the local edit path, always in t1. The row is otherwise left as
    // the steps before made it.
    const auto local = [this](const QString& id, auto column, auto value) {
        ConversationsCompanion change;
        change.set(column, value);
        await(dao().applyLocal("t1", id, change));
    };
    struct Step {
        const char* what;
        std::function<void()> write;
    };
    // The steps build on each other and cannot be reordered. For example, c4 arrives blocked and
    // enters the counts once unblocked, and c1 is blocked before its deletion, so deleting it must
    // not lower a count a second time.
    const Step steps[] = {
        {"inserts",
         [&] {
             await(dao().upsertBatch("t1", {row("c1", "t1", "Nouveau", "goma", "open", "u1", true),
                                            row("c2", "t1", "Nouveau", nullptr, "pending", nullptr, false),
                                            row("c3", "t1", nullptr, "", "resolved", "u2", true),
                                            row("c4", "t1", "Intéressé", "goma", "open", "u1", false, true)}));
             // The other workspace has a c1 as well. A write that forgot the workspace in its key
             // would disturb these counts.
             await(dao().upsertBatch("t2", {row("c1", "t2", "Nouveau", "goma", "pending", "u1", true)}));
         }},
        {"a snapshot moving stage, branch, status and unread",
         [&] {
             await(dao().upsertBatch("t1", {row("c1", "t1", "Intéressé", "bukavu", "resolved", "u1", false),
                                            row("c2", "t1", "Nouveau", nullptr, "pending", nullptr, false)}));
         }},
        {"an unread count", [&] { local("c2", conversations::unreadCount, qint64(3)); }},
        {"a second unread", [&] { local("c2", conversations::unreadCount, qint64(4)); }},
        {"read", [&] { local("c2", conversations::unreadCount, qint64(0)); }},
        {"a status", [&] { local("c3", conversations::status, QStringLiteral("pending")); }},
        {"an assignee", [&] { local("c3", conversations::assignedTo, std::optional<QString>("u1")); }},
        {"a branch cleared", [&] { local("c1", conversations::city, std::optional<QString>()); }},
        {"blocked", [&] { local("c1", conversations::blocked, true); }},
        {"unblocked", [&] { local("c4", conversations::blocked, false); }},
        {"the unread repository update",
         [&] {
             // Plain SQL goes past the DAO's write methods, so the kept counts have to follow the
             // table itself.
             await(db->connection().execute("UPDATE conversations SET has_unread = 1 WHERE tenant_id = 't1' AND "
                                            "id = 'c4'"));
         }},
        {"a delete", [&] { await(dao().deleteOne("t1", "c3")); }},
        {"a delete with messages", [&] { await(dao().deleteWithMessages("t1", "c4")); }},
        {"a blocked row deleted", [&] { await(dao().deleteOne("t1", "c1")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        // Both workspaces are checked after each step, although all later writes go to t1, to show
        // that t2 does not move. The two users check that mine follows the assignee.
        for (const char* tenant : {"t1", "t2"}) {
            for (const char* assignee : {"u1", "u2"}) {
                // This counts the rows afresh and serves as the reference for the kept counts read
                // next.
                const OpenConversationCounts full = await(dao().countOpenFromRows(tenant, assignee));
                EXPECT_EQ(await(dao().countOpen(tenant, assignee)), full) << tenant << " " << assignee;
            }
        }
    }
    // Spelled out, so that two counts wrong in the same way cannot pass. c2 is pending, read and
    // unassigned, and its null city gives no entry by city.
    OpenConversationCounts last;
    last.total = 1;
    last.pending = 1;
    last.byStage = {{"Nouveau", 1}};
    EXPECT_EQ(await(dao().countOpen("t1", "u1")), last) << "what is left: c2 alone";
}
