/*
 * Builds SQLite files in the layout of each schema version, runs the migration on them and checks
 * the resulting tables, indexes, triggers and search contents. buildVersion() derives the old
 * layouts from the current table definitions by leaving out what came later, and the small query
 * helpers read the outcome back. The remaining tests open such files through AppDatabase, stop an
 * upgrade halfway and present a file whose version is too new. Each test works in its own
 * temporary directory, so no state passes from one to the next.
 */
#include "common/db/db_error.h"
#include "platform/sqlite/sqlite.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/schema.h"
#include "store/tables/chip_counters_table.h"
#include "store/tables/conversation_visibility_table.h"
#include "store/tables/conversations_table.h"
#include "store/tables/local_accounts_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/outbox_table.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zerya;
using namespace zerya::db;

namespace {

// Works on a copy of the current definition, so a column added to the schema later also appears in
// the simulated old files unless its name is put in the skipped list for the versions before it.
QString createWithout(const TableDef& table, const QStringList& skipped)
{
    TableDef old = table;
    old.columns.removeIf([&](const ColumnDef& c) { return skipped.contains(c.name); });
    return old.createSql();
}

// Returns -1 when the query gives no row, which keeps "no row" apart from a count of 0. The
// statement is reset before returning so that its read does not stay open.
qint64 scalar(sqlite::Database& db, const QString& sql)
{
    auto s = db.prepare(sql);
    const qint64 v = s.step() ? s.columnInt(0) : -1;
    s.reset();
    return v;
}

// An unknown table yields an empty list, not an error, so a check that a column is absent also
// passes when the whole table is.
QStringList columnsOf(sqlite::Database& db, const QString& table)
{
    QStringList out;
    auto s = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    while (s.step())
        out << s.columnText(0);
    s.reset();
    return out;
}

// Looks the name up without regard to the kind of object, so the same call serves for tables and
// indexes.
bool exists(sqlite::Database& db, const QString& name)
{
    auto s = db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"));
    s.bindText(1, name);
    const bool found = s.step();
    s.reset();
    return found;
}

// The full-text table of versions 2 to 8: tenant and identifier stored in
// each row, no prefix index.
const char kOldFts[] =
    "CREATE VIRTUAL TABLE conversations_fts USING fts5(tenant_id UNINDEXED, conversation_id UNINDEXED, "
    "contact_name, business_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client, "
    "tokenize = 'unicode61 remove_diacritics 2')";

// A file as an older release left it: the tables of that version, the FTS
// table when it existed (filled with the names), every index of its time
// but idx_conv_contact_name, and three conversations.
void buildVersion(sqlite::Database& db, int version)
{
    // The thresholds tell which upgrade step brings each column: blocked with version 4, the
    // transcript pair with 6, ai_muted with 7. A file built at version 5 thus has blocked but
    // neither of the others.
    QStringList skippedConversations;
    if (version < 4)
        skippedConversations << "blocked";
    if (version < 7)
        skippedConversations << "ai_muted";
    db.exec(createWithout(conversationsTable(), skippedConversations));
    db.exec(createWithout(messagesTable(), version < 6 ? QStringList{"transcript", "transcript_status"} : QStringList{}));
    db.exec(conversationVisibilityTable().createSql());
    db.exec(outboxTable().createSql());
    db.exec(chipCountersTable().createSql());
    if (version >= 3)
        db.exec(localAccountsTable().createSql());
    if (version >= 9)
        db.exec(schema::createConversationsFts());
    else if (version >= 2)
        db.exec(QString::fromLatin1(kOldFts));
    // The one index left out lets the upgrade test prove that migrating does not add it.
    for (const auto& index : schema::kIndexes) {
        if (QLatin1String(index.name) != QLatin1String("idx_conv_contact_name"))
            db.exec(schema::createIndex(index));
    }
    // Files before version 9 still carry these indexes, which gives the upgrade something to drop.
    if (version < 9) {
        for (const auto& index : schema::kRetiredIndexes)
            db.exec(schema::createIndex(index));
    }
    if (version == 8) {
        // Version 8's open indexes: without the columns of their conditions.
        for (const auto& index : schema::kOpenIndexes) {
            // Keeps the text before the first ", blocked": a list such as "a, b, blocked, c"
            // becomes "a, b". The index keeps its name and condition, so only its column list
            // differs from the current one.
            const QString columns = QString::fromLatin1(index.columns).section(QStringLiteral(", blocked"), 0, 0);
            db.exec(QStringLiteral("CREATE INDEX %1 ON conversations (%2) WHERE %3")
                        .arg(QString::fromLatin1(index.name), columns, QString::fromLatin1(index.where)));
        }
    }
    // The triggers must exist before the conversations are inserted below, since it is they that
    // count the rows in a file of version 11 or later.
    if (version >= 11) {
        for (const QString& sql : schema::createConversationCounts() + schema::conversationCountsTriggers())
            db.exec(sql);
    }
    // Each row has its purpose: the first carries full business details, with idmClient as a JSON
    // number; the second has an empty object; the third belongs to another workspace, has an
    // accented name and holds text that is not JSON.
    db.exec(QStringLiteral(
        "INSERT INTO conversations (id, tenant_id, contact_name, phone, last_message_time, business_json) VALUES "
        "('243810000001', 't1', 'Garage Central', '243810000001', 1, "
        " '{\"entreprise\":\"Société Nord\",\"idmClient\":42,\"telWhatsapp\":\"+243 81\",\"email\":\"a@b.cd\"}'),"
        "('243810000002', 't1', 'Awa', '243810000002', 2, '{}'),"
        "('243810000003', 't2', 'Cassé', '243810000003', 3, 'pas du json')"));
    // Created before the message is inserted, so the triggers index it. In a file below version 10
    // the message has no index entry, and the upgrade must add it.
    if (version >= 10) {
        db.exec(schema::createMessagesFts());
        for (const QString& trigger : schema::messagesFtsTriggers())
            db.exec(trigger);
    }
    db.exec(QStringLiteral("INSERT INTO messages (id, tenant_id, conversation_id, direction, type, message_text, "
                           "timestamp) VALUES ('m1', 't1', '243810000001', 'incoming', 'text', 'La facture payée', 5)"));
    // For versions 2 to 8 only the names are copied, leaving the business columns empty. The
    // upgrade test can then tell a rebuilt index from one that was merely kept.
    if (version >= 9)
        db.exec(schema::fillConversationsFts());
    else if (version >= 2)
        db.exec(QStringLiteral("INSERT INTO conversations_fts (rowid, tenant_id, conversation_id, contact_name) "
                               "SELECT rowid, tenant_id, id, contact_name FROM conversations"));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

} // namespace

TEST(Schema, ANewFileGetsEveryEntityInOrder)
{
    QTemporaryDir dir;
    sqlite::Database db(dir.filePath("zerya.sqlite"));
    schema::migrate(db);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), schema::kVersion);
    QStringList created;
    // The rowid of sqlite_master follows the order of creation, which is what entityNames() is
    // compared with. The patterns hide the internal tables of the two full-text indexes but keep
    // the indexes themselves, since "conversations_fts" has nothing after it to match the rest of
    // the pattern.
    auto s = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index') "
                                       "AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'conversations_fts_%' "
                                       "AND name NOT LIKE 'messages_fts_%' "
                                       "ORDER BY rowid"));
    while (s.step())
        created << s.columnText(0);
    s.reset();
    created.removeIf([](const QString& n) { return n.startsWith("sqlite_autoindex"); });
    EXPECT_EQ(created, schema::entityNames());
    // These totals are fixed by hand: a column added to one of the three tables must be counted
    // here too.
    EXPECT_EQ(columnsOf(db, "conversations").size(), 36);
    EXPECT_EQ(columnsOf(db, "messages").size(), 27);
    EXPECT_EQ(columnsOf(db, "outbox").size(), 12);
}

TEST(Schema, UpgradesFromEveryOlderVersion)
{
    // The range includes the current version, so a file that is already up to date goes through
    // the same checks.
    for (int version = 1; version <= schema::kVersion; ++version) {
        SCOPED_TRACE(version);
        QTemporaryDir dir;
        sqlite::Database db(dir.filePath("zerya.sqlite"));
        buildVersion(db, version);
        // Plants an accented sort key. Versions below 12 must turn it into "casse"; from 12 on it
        // must stay as planted, which shows that the folding step is not run again.
        db.exec("UPDATE conversations SET contact_name_lower = 'cassé' WHERE id = '243810000003'");
        schema::migrate(db);

        EXPECT_EQ(scalar(db, "PRAGMA user_version"), schema::kVersion);
        {
            auto name = db.prepare(QStringLiteral("SELECT contact_name_lower FROM conversations WHERE id = '243810000003'"));
            ASSERT_TRUE(name.step());
            EXPECT_EQ(name.columnText(0), version < 12 ? QStringLiteral("casse") : QStringLiteral("cassé"))
                << "the contacts' sort key loses its accents";
        }
        EXPECT_TRUE(columnsOf(db, "conversations").contains("blocked"));
        EXPECT_TRUE(columnsOf(db, "conversations").contains("ai_muted"));
        EXPECT_TRUE(columnsOf(db, "messages").contains("transcript_status"));
        EXPECT_TRUE(exists(db, "local_accounts"));
        EXPECT_FALSE(exists(db, "idx_conv_contact_name")) << "upgrades create no index older files lacked";
        for (const auto& index : schema::kRetiredIndexes)
            EXPECT_FALSE(exists(db, QString::fromLatin1(index.name))) << index.name;
        if (version < 9) {
            for (const auto& index : schema::kOpenIndexes) {
                EXPECT_TRUE(exists(db, QString::fromLatin1(index.name))) << index.name;
                // Version 8 has indexes of the same names without these columns, so finding the
                // name is not enough: the stored SQL must show that they were recreated.
                EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1' AND sql "
                                                    "LIKE '%, blocked%'")
                                         .arg(QString::fromLatin1(index.name))),
                          1)
                    << index.name << " holds the columns of its condition";
            }
            // INDEXED BY makes SQLite raise an error if the index cannot serve the query, so the
            // count of 2 really comes from the index and not from a scan of the table.
            EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM conversations INDEXED BY idx_open_list "
                                 "WHERE tenant_id = 't1' AND blocked = 0"),
                      2)
                << "the open rows' indexes hold the rows already there";
        }
        EXPECT_EQ(scalar(db, "SELECT SUM(n) FROM conversation_counts WHERE tenant_id = 't1' AND kind = 'cell'"), 2)
            << "the kept chip counts hold the rows already there";
        db.exec("UPDATE conversations SET blocked = 1 WHERE id = '243810000002'");
        EXPECT_EQ(scalar(db, "SELECT SUM(n) FROM conversation_counts WHERE tenant_id = 't1' AND kind = 'cell'"), 1)
            << "and follow their writes";
        // The stored text says "payée": finding it with "payee" also shows that accents are
        // folded.
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM messages_fts WHERE messages_fts MATCH '\"payee\"'"), 1)
            << "the messages already held are searchable";
        db.exec("DELETE FROM messages WHERE id = 'm1'");
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM messages_fts"), 0) << "and the index follows their writes";
        // Rebuilt from the conversations in the new layout, whatever was there.
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM conversations_fts"), 3);
        // The old layout had this column, so its absence proves that the table was replaced.
        EXPECT_FALSE(columnsOf(db, "conversations_fts").contains("tenant_id"));
        // The index shares its rowids with the conversations table, and that is how an entry is
        // tied back to its conversation. The number 42 must come out as the text "42".
        auto s = db.prepare(QStringLiteral(
            "SELECT workspace, business_entreprise, phone_whatsapp, idm_client, email FROM conversations_fts "
            "WHERE rowid = (SELECT rowid FROM conversations WHERE id = '243810000001')"));
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.columnText(0), schema::ftsWorkspaceToken("t1"));
        EXPECT_EQ(s.columnText(1), "Société Nord");
        EXPECT_EQ(s.columnText(2), "+243 81");
        EXPECT_EQ(s.columnText(3), "42");
        EXPECT_EQ(s.columnText(4), "a@b.cd");
        s.reset();
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM conversations_fts WHERE conversations_fts MATCH '\"societe\"*'"), 1)
            << "accents and case are folded";
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM conversations_fts WHERE contact_name = 'Cassé' "
                             "AND business_entreprise = ''"),
                  1)
            << "business details that are not JSON give empty texts";
    }
}

// A version-8 store with conversations opens with its search working.
TEST(Schema, SearchWorksOnAStoreUpgradedFromVersion8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zerya.sqlite");
    {
        // The inner block closes this connection before AppDatabase opens the same file.
        sqlite::Database old(path);
        buildVersion(old, 8);
    }
    auto store = AppDatabase::open(path);
    test::await(store->ready());
    QStringList found;
    // "no" is only the beginning of "Nord": an unfinished last word must be enough to find the
    // row.
    for (const auto& row : test::await(store->conversationDao().searchFts("t1", "societe no")))
        found << row.id;
    EXPECT_EQ(found, QStringList{"243810000001"});
    EXPECT_TRUE(test::await(store->conversationDao().searchFts("t1", "casse")).isEmpty()) << "another workspace";
    EXPECT_EQ(test::await(store->conversationDao().searchFts("t2", "casse")).size(), 1);
}

TEST(Schema, AnInterruptedUpgradeResumesWhereItStopped)
{
    QTemporaryDir dir;
    sqlite::Database db(dir.filePath("zerya.sqlite"));
    buildVersion(db, 3);
    // A column already there makes the version-6 step fail.
    db.exec("ALTER TABLE messages ADD COLUMN transcript TEXT");
    // The failing step must be undone as a whole while the steps before it stay committed. Version
    // 3 therefore ends at 5, with blocked added and transcript_status not.
    EXPECT_THROW(schema::migrate(db), sqlite::SqliteError);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 5) << "steps 4 and 5 stay applied and recorded";
    EXPECT_TRUE(columnsOf(db, "conversations").contains("blocked"));
    EXPECT_FALSE(columnsOf(db, "messages").contains("transcript_status")) << "the failed step left nothing";

    // With the obstacle gone, the second run has to start from step 6. Repeating step 4 would
    // fail, because the blocked column is already there.
    db.exec("ALTER TABLE messages DROP COLUMN transcript");
    schema::migrate(db);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), schema::kVersion);
    EXPECT_TRUE(columnsOf(db, "messages").contains("transcript"));
    EXPECT_TRUE(columnsOf(db, "conversations").contains("ai_muted"));
}

TEST(Schema, AFileOfANewerVersionIsRefusedAndNeverRewritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zerya.sqlite");
    {
        sqlite::Database db(path);
        buildVersion(db, schema::kVersion);
        // A pending entry acts as a witness: it must still be in the file at the end of the test.
        db.exec(QStringLiteral("INSERT INTO outbox (local_id, tenant_id, kind, payload_json, status, created_at, "
                               "updated_at) VALUES ('v1', 't1', 'register_operation', '{}', 'pending', 1, 1)"));
        // The layout is the current one and only the number is raised, so the refusal can rest on
        // nothing but the version.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::kVersion + 1));
        EXPECT_THROW(schema::migrate(db), DbError);
        EXPECT_EQ(scalar(db, "PRAGMA user_version"), schema::kVersion + 1);
    }

    // Opening returns a store even for this file; the refusal comes out when ready() is awaited.
    auto store = AppDatabase::open(path);
    try {
        test::await(store->ready());
        ADD_FAILURE() << "a newer store was opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(u"version plus récente")) << e.what();
    }
    const QString notice = store->takeNotice();
    EXPECT_TRUE(notice.contains(u"Elle est laissée telle quelle")) << notice.toStdString();
    EXPECT_TRUE(store->setAsidePath().isEmpty()) << "not damaged: left where it is";
    // Lets go of the store before the file is read directly, so that the last checks see what it
    // left on disk.
    store.reset();

    sqlite::Database db(path);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), schema::kVersion + 1);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM outbox"), 1);
}
