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

QString createConversationsFts()
{
    return QStringLiteral(
        "CREATE VIRTUAL TABLE IF NOT EXISTS conversations_fts USING fts5("
        "workspace, contact_name, business_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client, "
        "prefix = '1 2 3 4 5 6', tokenize = 'unicode61 remove_diacritics 2')");
}

QString ftsWorkspaceToken(const QString& tenantId)
{
    return QLatin1Char('w') + QString::fromLatin1(tenantId.toUtf8().toHex());
}

QString fillConversationsFts()
{
    // json_extract fails on text that is not JSON: such rows get empty texts
    // rather than stopping the upgrade for good.
    const auto member = [](const char* key) {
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
    return QStringLiteral("COALESCE(%1.message_text, '') || ' ' || COALESCE(%1.caption, '') || ' ' || "
                          "COALESCE(%1.transcript, '')")
        .arg(row);
}

} // namespace

QString createMessagesFts()
{
    return QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS messages_fts USING fts5("
                          "body, tokenize = 'unicode61 remove_diacritics 2')");
}

QStringList messagesFtsTriggers()
{
    const QString write =
        QStringLiteral("INSERT OR REPLACE INTO messages_fts (rowid, body) VALUES (new.rowid, %1);").arg(messageBody("new"));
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

QString fillMessagesFts()
{
    return QStringLiteral("INSERT INTO messages_fts (rowid, body) SELECT rowid, %1 FROM messages")
        .arg(messageBody("messages"));
}

QString createIndex(const IndexDef& index)
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(QString::fromLatin1(index.name), QString::fromLatin1(index.table), QString::fromLatin1(index.columns));
}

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

QStringList entityNames()
{
    QStringList names{"conversations_fts", "conversations", "conversation_visibility", "messages",
                      "outbox",            "chip_counters", "local_accounts",          "messages_fts"};
    for (const auto& index : kIndexes)
        names << QString::fromLatin1(index.name);
    for (const auto& index : kOpenIndexes)
        names << QString::fromLatin1(index.name);
    return names;
}

QStringList creationStatements()
{
    QStringList statements{
        createConversationsFts(),    conversationsTable().createSql(), conversationVisibilityTable().createSql(),
        messagesTable().createSql(), outboxTable().createSql(),        chipCountersTable().createSql(),
        localAccountsTable().createSql(), createMessagesFts(),
    };
    for (const auto& index : kIndexes)
        statements << createIndex(index);
    statements << openIndexStatements();
    statements << messagesFtsTriggers();
    return statements;
}

namespace {

struct UpgradeStep {
    int version; // reached by this step
    QStringList statements;
};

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
    select.reset();
    if (version == kVersion)
        return;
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
    for (const UpgradeStep& step : upgradeSteps()) {
        if (version < step.version) {
            runInTransaction(db, step.statements, step.version);
            zlog("[DB]", QStringLiteral("base locale mise à niveau en version %1").arg(step.version));
        }
    }
}

} // namespace zerya::db::schema
