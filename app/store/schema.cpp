/*
 * Builds the SQL text of the local schema and applies it. Most functions only return statements;
 * migrate reads the file's user_version, then chooses full creation, a refusal or the upgrade
 * steps still due. Creation and upgrades draw on the same builders for search tables, counts and
 * triggers, so a change to a builder reaches both paths. The fill functions serve upgrades alone,
 * since a new file has no rows to carry over. Triggers keep messages_fts and conversation_counts
 * up to date, but none of these statements does so for conversations_fts.
 */
#include "store/schema.h"

#include "base/log.h"
#include "common/db/db_error.h"
#include "platform/sqlite/sqlite.h"
#include "store/tables/chip_counters_table.h"
#include "store/tables/conversation_visibility_table.h"
#include "store/tables/conversations_table.h"
#include "store/tables/local_accounts_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/outbox_table.h"

namespace zerya::db::schema {

// IF NOT EXISTS would keep an older table with different columns, which is why version9Statements
// drops the table before it calls this.
QString createConversationsFts()
{
    return QStringLiteral(
        "CREATE VIRTUAL TABLE IF NOT EXISTS conversations_fts USING fts5("
        "workspace, contact_name, business_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client, "
        "prefix = '1 2 3 4 5 6', tokenize = 'unicode61 remove_diacritics 2')");
}

// Hex leaves only letters and digits, so the tokenizer finds no punctuation to split at: "a-1"
// becomes "w612d31".
QString ftsWorkspaceToken(const QString& tenantId)
{
    return QLatin1Char('w') + QString::fromLatin1(tenantId.toUtf8().toHex());
}

// The rowid is copied so that a match leads back to its conversation. SQLite's hex() writes
// capitals, hence the lower() that makes the token equal to the one from ftsWorkspaceToken.
QString fillConversationsFts()
{
    // json_extract fails on text that is not JSON: such rows get empty texts
    // rather than stopping the upgrade for good.
    const auto member = [](const char* key) {
        // CASE evaluates json_extract only for valid JSON. The cast turns a number, such as a
        // phone stored without quotes, into text, and COALESCE turns a missing key or a JSON null
        // into an empty text.
        return QStringLiteral("CASE WHEN json_valid(business_json) THEN COALESCE(CAST(json_extract(business_json, '$.%1') "
                              "AS TEXT), '') ELSE '' END")
            .arg(QString::fromLatin1(key));
    };
    // The workspace token as ftsWorkspaceToken writes it.
    return QStringLiteral("INSERT INTO conversations_fts (rowid, workspace, contact_name, business_entreprise, phone, "
                          "phone_whatsapp, phone_appel, email, idm_client) "
                          "SELECT rowid, 'w' || lower(hex(tenant_id)), contact_name, %1, phone, %2, %3, %4, %5 "
                          "FROM conversations")
        .arg(member("entreprise"), member("telWhatsapp"), member("telAppel"), member("email"), member("idmClient"));
}

namespace {

// What one message row gives the index; `row` is "new" in a trigger, or a
// table name.
QString messageBody(const QString& row)
{
    // Joining with NULL makes the whole result NULL in SQL, so each part is coalesced first: a
    // message with only the caption "Devis" still gives " Devis ".
    return QStringLiteral("COALESCE(%1.message_text, '') || ' ' || COALESCE(%1.caption, '') || ' ' || "
                          "COALESCE(%1.transcript, '')")
        .arg(row);
}

} // namespace

// The table stores its own copy of the text, so an entry can be deleted by rowid alone, without
// supplying the old words.
QString createMessagesFts()
{
    return QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS messages_fts USING fts5("
                          "body, tokenize = 'unicode61 remove_diacritics 2')");
}

QStringList messagesFtsTriggers()
{
    // OR REPLACE lets one statement serve both the insert and the update trigger: on an update the
    // rowid already has an entry, which is overwritten.
    const QString write =
        QStringLiteral("INSERT OR REPLACE INTO messages_fts (rowid, body) VALUES (new.rowid, %1);").arg(messageBody("new"));
    // The first trigger must run before the insert, while the row about to be replaced can still
    // be found by its key and give its old rowid. For a new message the lookup gives NULL and
    // nothing is deleted. The update trigger lists only the three indexed columns, so a change of
    // delivery status does not touch the index.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS messages_fts_replace BEFORE INSERT ON messages BEGIN "
                       "DELETE FROM messages_fts WHERE rowid = (SELECT rowid FROM messages WHERE tenant_id = "
                       "new.tenant_id AND conversation_id = new.conversation_id AND id = new.id); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS messages_fts_insert AFTER INSERT ON messages BEGIN %1 END")
            .arg(write),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS messages_fts_update AFTER UPDATE OF message_text, caption, "
                       "transcript ON messages BEGIN %1 END")
            .arg(write),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS messages_fts_delete AFTER DELETE ON messages BEGIN "
                       "DELETE FROM messages_fts WHERE rowid = old.rowid; END"),
    };
}

// Expects an index without entries for these rows, as the insert is a plain one and a rowid
// already present would make it fail.
QString fillMessagesFts()
{
    return QStringLiteral("INSERT INTO messages_fts (rowid, body) SELECT rowid, %1 FROM messages")
        .arg(messageBody("messages"));
}

namespace {

// The unread condition of the inbox lists, over a trigger's row.
QString schemaUnreadOf(const QString& row)
{
    // The outer brackets are needed: callers put AND in front of this text or compare it as a
    // whole with IS NOT.
    return QStringLiteral("(%1.has_unread = 1 OR %1.unread_count > 0)").arg(row);
}

// One kind of chip count: its label, the columns that form its key, and whether only unread rows
// enter it. A null column name becomes NULL in the SQL.
struct SchemaCountCell {
    const char* kind;
    const char* a; // a column of the row, or NULL
    const char* b;
    bool unreadOnly;
};
// Shared by the triggers and the first fill, so both count alike. An open unread conversation
// counts in one cell of each of the four kinds; once read, it leaves only its 'unread' cell.
constexpr SchemaCountCell kSchemaCountCells[] = {
    {"cell", "stage", "city", false},
    {"unread", nullptr, "city", true},
    {"assignee", "assigned_to", nullptr, false},
    {"status", "status", nullptr, false},
};

// The statements that count `row` ("new" or "old") in or out of its cells,
// each guarded by the row being open.
QString schemaCountRowStatements(const QString& row, int delta)
{
    const auto column = [&](const char* name) {
        return name ? row + QLatin1Char('.') + QLatin1String(name) : QStringLiteral("NULL");
    };
    QString out;
    for (const SchemaCountCell& cell : kSchemaCountCells) {
        // The guard is repeated in each statement because the update trigger runs the "old" and
        // "new" halves together, and either row may be blocked.
        QString when = row + QStringLiteral(".blocked = 0");
        if (cell.unreadOnly)
            when += QStringLiteral(" AND ") + schemaUnreadOf(row);
        // With = a NULL key would match nothing, so a conversation without an assignee would never
        // find its cell again; IS treats two NULLs as equal.
        const QString key = QStringLiteral("tenant_id = %1.tenant_id AND kind = '%2' AND a IS %3 AND b IS %4")
                                .arg(row, QLatin1String(cell.kind), column(cell.a), column(cell.b));
        // Only counting in may need a new cell. It starts at 0, and the UPDATE that follows adds
        // the 1, the same way for a new cell as for an existing one. Counting out skips this,
        // since the row was counted in earlier and cells are not removed.
        if (delta > 0) {
            out += QStringLiteral("INSERT INTO conversation_counts (tenant_id, kind, a, b, n) SELECT %1.tenant_id, "
                                  "'%2', %3, %4, 0 WHERE %5 AND NOT EXISTS (SELECT 1 FROM conversation_counts WHERE "
                                  "%6); ")
                       .arg(row, QLatin1String(cell.kind), column(cell.a), column(cell.b), when, key);
        }
        out += QStringLiteral("UPDATE conversation_counts SET n = n %1 1 WHERE %2 AND %3; ")
                   .arg(delta > 0 ? QLatin1Char('+') : QLatin1Char('-'))
                   .arg(key, when);
    }
    return out;
}

} // namespace

// The index has the same columns as the key looked up by the triggers' UPDATE and NOT EXISTS, so a
// conversation write need not scan the counts.
QStringList createConversationCounts()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS conversation_counts (tenant_id TEXT NOT NULL, kind TEXT NOT "
                           "NULL, a TEXT, b TEXT, n INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_counts_cell ON conversation_counts (tenant_id, kind, a, b)")};
}

// The update condition uses IS NOT so that a change from or to NULL is noticed, and compares
// blocked only as open or not open.
QStringList conversationCountsTriggers()
{
    // An update moves the row only when something a chip reads changed: an
    // unread count going from 1 to 2 writes nothing here.
    const QString moved = QStringLiteral(
        "old.tenant_id IS NOT new.tenant_id OR old.stage IS NOT new.stage OR old.city IS NOT new.city OR "
        "old.assigned_to IS NOT new.assigned_to OR old.status IS NOT new.status OR "
        "(old.blocked = 0) IS NOT (new.blocked = 0) OR %1 IS NOT %2")
                              .arg(schemaUnreadOf(QStringLiteral("old")), schemaUnreadOf(QStringLiteral("new")));
    // An update counts the old row out, then the new row in. Moving an open conversation from Lyon
    // to Paris takes 1 from the Lyon cell and adds 1 to the Paris one, while its assignee cell
    // goes down and up by 1. Blocking it runs only the first half, because the guard on the new
    // row fails. Each generated statement ends in "; ", so END can follow directly.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS conversation_counts_insert AFTER INSERT ON conversations "
                       "WHEN new.blocked = 0 BEGIN %1END")
            .arg(schemaCountRowStatements(QStringLiteral("new"), 1)),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS conversation_counts_update AFTER UPDATE OF tenant_id, stage, "
                       "city, assigned_to, status, has_unread, unread_count, blocked ON conversations WHEN %1 "
                       "BEGIN %2%3END")
            .arg(moved, schemaCountRowStatements(QStringLiteral("old"), -1),
                 schemaCountRowStatements(QStringLiteral("new"), 1)),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS conversation_counts_delete AFTER DELETE ON conversations "
                       "WHEN old.blocked = 0 BEGIN %1END")
            .arg(schemaCountRowStatements(QStringLiteral("old"), -1)),
    };
}

// Makes one SELECT per kind and joins them into a single insert. For 'unread' it selects NULL and
// city, grouped by tenant_id and city. GROUP BY gathers NULL keys into one group, which agrees
// with the triggers' use of IS.
QString fillConversationCounts()
{
    QStringList parts;
    for (const SchemaCountCell& cell : kSchemaCountCells) {
        const auto column = [](const char* name) { return name ? QLatin1String(name) : QLatin1String("NULL"); };
        // These are the triggers' guards with bare column names. The two must change together: a
        // count filled under another condition would start off wrong, and the triggers would carry
        // the difference along.
        QString where = QStringLiteral("blocked = 0");
        if (cell.unreadOnly)
            where += QStringLiteral(" AND (has_unread = 1 OR unread_count > 0)");
        QStringList groups{QStringLiteral("tenant_id")};
        for (const char* name : {cell.a, cell.b}) {
            if (name)
                groups << QLatin1String(name);
        }
        parts << QStringLiteral("SELECT tenant_id, '%1', %2, %3, COUNT(*) FROM conversations WHERE %4 GROUP BY %5")
                     .arg(QLatin1String(cell.kind), column(cell.a), column(cell.b), where,
                          groups.join(QStringLiteral(", ")));
    }
    return QStringLiteral("INSERT INTO conversation_counts (tenant_id, kind, a, b, n) ") +
           parts.join(QStringLiteral(" UNION ALL "));
}

// Without IF NOT EXISTS, an index name already in use raises an error and stops the transaction it
// runs in.
QString createIndex(const IndexDef& index)
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(QString::fromLatin1(index.name), QString::fromLatin1(index.table), QString::fromLatin1(index.columns));
}

// The table is fixed to conversations, and the WHERE text is copied as given, since SQLite
// compares it with a query's own conditions.
QString createOpenIndex(const PartialIndexDef& index)
{
    return QStringLiteral("CREATE INDEX %1 ON conversations (%2) WHERE %3")
        .arg(QString::fromLatin1(index.name), QString::fromLatin1(index.columns), QString::fromLatin1(index.where));
}

namespace {

QStringList openIndexStatements()
{
    QStringList statements;
    for (const auto& index : kOpenIndexes)
        statements << createOpenIndex(index);
    return statements;
}

// Order matters: the search table is dropped, created and then filled, and the open indexes are
// dropped before they are created again under the same names. IF EXISTS is needed because a file
// coming from version 7 or earlier need not have them.
QStringList version9Statements()
{
    QStringList statements{QStringLiteral("DROP TABLE IF EXISTS conversations_fts"), createConversationsFts(),
                           fillConversationsFts()};
    for (const auto& index : kRetiredIndexes)
        statements << QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(index.name));
    // Version 8's open indexes lacked the columns of their own conditions.
    for (const auto& index : kOpenIndexes)
        statements << QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(index.name));
    statements << openIndexStatements();
    return statements;
}

} // namespace

// The table names are listed by hand and must follow creationStatements; most index names come
// from the arrays that creation reads too. Triggers are not listed.
QStringList entityNames()
{
    QStringList names{"conversations_fts", "conversations", "conversation_visibility", "messages",
                      "outbox",            "chip_counters", "local_accounts",          "messages_fts",
                      "conversation_counts", "idx_counts_cell"};
    for (const auto& index : kIndexes)
        names << QString::fromLatin1(index.name);
    for (const auto& index : kOpenIndexes)
        names << QString::fromLatin1(index.name);
    return names;
}

// Tables come before indexes and triggers, as SQLite refuses to create either on a table that does
// not exist.
QStringList creationStatements()
{
    QStringList statements{
        createConversationsFts(),    conversationsTable().createSql(), conversationVisibilityTable().createSql(),
        messagesTable().createSql(), outboxTable().createSql(),        chipCountersTable().createSql(),
        localAccountsTable().createSql(), createMessagesFts(),
    };
    statements << createConversationCounts();
    for (const auto& index : kIndexes)
        statements << createIndex(index);
    statements << openIndexStatements();
    statements << messagesFtsTriggers();
    statements << conversationCountsTriggers();
    return statements;
}

// Nests one replace() per letter around the column, so "élodie" becomes "elodie". Each row is
// rewritten, and a second run would change nothing. The count triggers do not watch this column,
// so they stay quiet.
QString foldContactNames()
{
    // The names were lower-cased with their accents: each French accented
    // letter becomes its plain one, as sansAccentNiCasse writes new rows.
    static const std::pair<const char*, const char*> kFolds[] = {
        {"à", "a"}, {"â", "a"}, {"ä", "a"}, {"á", "a"}, {"ã", "a"}, {"ç", "c"}, {"é", "e"}, {"è", "e"}, {"ê", "e"},
        {"ë", "e"}, {"í", "i"}, {"ì", "i"}, {"î", "i"}, {"ï", "i"}, {"ñ", "n"}, {"ó", "o"}, {"ò", "o"}, {"ô", "o"},
        {"ö", "o"}, {"õ", "o"}, {"ú", "u"}, {"ù", "u"}, {"û", "u"}, {"ü", "u"}, {"ý", "y"}, {"ÿ", "y"},
    };
    QString folded = QStringLiteral("contact_name_lower");
    for (const auto& [accented, plain] : kFolds)
        folded = QStringLiteral("replace(%1, '%2', '%3')").arg(folded, QString::fromUtf8(accented), QString::fromLatin1(plain));
    return QStringLiteral("UPDATE conversations SET contact_name_lower = %1").arg(folded);
}

namespace {

// A step with no statements still moves the file's version forward.
struct UpgradeStep {
    int version; // reached by this step
    QStringList statements;
};

// Steps must stay in ascending order, as later ones rely on columns added earlier: version 9's
// indexes and version 11's counts read blocked from version 4, and version 10 reads transcript
// from version 6. A new step goes last, with kVersion raised to match.
QList<UpgradeStep> upgradeSteps()
{
    // The full-text tables of versions 2 and 5 are replaced whole by version 9.
    return {
        {2, {}},
        {3, {localAccountsTable().createSql()}},
        {4, {conversationsTable().addColumnSql(QStringLiteral("blocked"))}},
        {5, {}},
        {6,
         {messagesTable().addColumnSql(QStringLiteral("transcript")),
          messagesTable().addColumnSql(QStringLiteral("transcript_status"))}},
        {7, {conversationsTable().addColumnSql(QStringLiteral("ai_muted"))}},
        {8, {}}, // the indexes over open conversations come with version 9
        {9, version9Statements()},
        {10, QStringList{createMessagesFts(), fillMessagesFts()} + messagesFtsTriggers()},
        {11, createConversationCounts() + QStringList{fillConversationCounts()} + conversationCountsTriggers()},
        {12, {foldContactNames()}},
    };
}

void runInTransaction(sqlite::Database& db, const QStringList& statements, int version)
{
    sqlite::Transaction tx(db);
    for (const QString& sql : statements)
        db.exec(sql);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    tx.commit();
}

} // namespace

void migrate(sqlite::Database& db)
{
    auto select = db.prepare(QStringLiteral("PRAGMA user_version"));
    const int version = select.step() ? int(select.columnInt(0)) : 0;
    // Ends the read before any schema change: SQLite refuses to drop a table while a SELECT on the
    // same connection is still running.
    select.reset();
    if (version == kVersion)
        return;
    // SQLite reports 0 for a file whose version was never set. Such a file goes straight to
    // kVersion without passing through the upgrade steps.
    if (version == 0) {
        runInTransaction(db, creationStatements(), kVersion);
        return;
    }
    if (version > kVersion) {
        // Left exactly as it is: this program does not know what the newer
        // steps changed, and its writes could spoil rows (the outbox among
        // them) that only the newer program can read right.
        throw DbError(QStringLiteral("La copie locale de vos données a été créée par une version plus récente de "
                                     "Zerya Business (format %1, cette version-ci lit le format %2). Elle est laissée "
                                     "telle quelle : installez la dernière version de l'application pour la retrouver.")
                          .arg(version)
                          .arg(kVersion),
                      0, QStringLiteral("user_version %1 > %2").arg(version).arg(kVersion));
    }
    // The version read at the start is enough for the whole loop, since the steps ascend: a file
    // at 9 skips the steps up to 9, then runs 10, 11 and 12.
    for (const UpgradeStep& step : upgradeSteps()) {
        if (version < step.version) {
            runInTransaction(db, step.statements, step.version);
            zlog("[DB]", QStringLiteral("base locale mise à niveau en version %1").arg(step.version));
        }
    }
}

} // namespace zerya::db::schema
