#pragma once

// Statements of the local schema shared by creation and upgrades.

#include <QString>
#include <QStringList>

namespace zerya::sqlite {
class Database;
}

namespace zerya::db::schema {

inline constexpr int kVersion = 12;

// The entities in creation order, and their statements.
QStringList entityNames();
QStringList creationStatements();

// Brings the database to the current version: creation when new, else each
// missing upgrade step in its own transaction with the version it reaches,
// so a failed upgrade resumes where it stopped. A file of a newer version is
// refused (DbError in French) and never written. Runs synchronously; throws
// on failure.
void migrate(sqlite::Database& db);

// The full-text table over contacts; diacritics and case folded. Its rowid
// is the conversation's; the column "workspace" holds ftsWorkspaceToken of
// the row's tenant, so a search names its workspace inside the match rather
// than reading each hit's row. Prefixes of one to six characters, a word as
// it is typed, have their own index: without one, a prefix query first
// merges every matching term's hits, the whole table for a common word.
QString createConversationsFts();
// Fills it from "conversations" (version 9). Business details that are not
// valid JSON give empty texts.
QString fillConversationsFts();
// One token that unicode61 keeps whole: 'w' and the tenant's UTF-8 in hex.
QString ftsWorkspaceToken(const QString& tenantId);

// The full-text table over what messages say (text, caption, transcript),
// diacritics and case folded; its rowid is the message row's. Triggers on
// "messages" keep it, so no writer of messages has anything more to do. An
// INSERT OR REPLACE gives the row a new rowid without a delete trigger:
// the entry of the row it replaces goes before the insert.
QString createMessagesFts();
QStringList messagesFtsTriggers();
// Fills it from "messages" (version 10).
QString fillMessagesFts();

// The chip counts of the open (not blocked) conversations, kept by triggers
// on "conversations" so that no writer has anything more to do and a count
// never disagrees with the rows: one row per workspace, kind and cell, `n`
// its conversations. Kinds: 'cell' (a stage, b branch), 'unread' (b branch,
// unread ones only), 'assignee' (a) and 'status' (a). Cells that fall to
// zero stay, with n = 0. Keys may be NULL: they are compared with IS.
// The table, then its index.
QStringList createConversationCounts();
QStringList conversationCountsTriggers();
// Fills it from "conversations" (version 11).
QString fillConversationCounts();

// The contacts' sort key without accents (version 12): the contacts list is
// in the French order, "Élodie" among the E.
QString foldContactNames();

struct IndexDef {
    const char* name;
    const char* table;
    const char* columns;
};
inline constexpr IndexDef kIndexes[] = {
    {"idx_conv_list", "conversations", "tenant_id, last_message_time"},
    {"idx_conv_stage", "conversations", "tenant_id, stage, last_message_time"},
    {"idx_conv_contact_name", "conversations", "tenant_id, contact_name_lower"},
    {"idx_conv_followup_due", "conversations", "tenant_id, follow_up_active, follow_up_due_at"},
    {"idx_visibility_lookup", "conversation_visibility", "tenant_id, token, conversation_id"},
    {"idx_msg_by_conv", "messages", "tenant_id, conversation_id, timestamp"},
    {"idx_msg_by_wamid", "messages", "tenant_id, wamid"},
    {"idx_outbox_pending", "outbox", "tenant_id, status, created_at"},
    {"idx_outbox_by_conv", "outbox", "tenant_id, conversation_id, status"},
};
QString createIndex(const IndexDef& index);

// Indexes of the inbox filters that the partial indexes over open rows
// (version 8) replaced; version 9 drops them, as each one slowed every
// conversation write. The stage alone keeps idx_conv_stage: no open-row
// index lists a stage in time order without a branch.
inline constexpr IndexDef kRetiredIndexes[] = {
    {"idx_conv_unread", "conversations", "tenant_id, has_unread, last_message_time"},
    {"idx_conv_assigned", "conversations", "tenant_id, assigned_to, last_message_time"},
    {"idx_conv_status", "conversations", "tenant_id, status, last_message_time"},
    {"idx_conv_city", "conversations", "tenant_id, city, last_message_time"},
};

// The inbox lists and chip counts leave blocked conversations out: partial
// indexes over the open ones, tenant first and the list's sort order last,
// for the filters the inbox offers (stage with or without a branch, branch,
// assignee, status, unread alone or with a branch). The columns of their own
// conditions come last: this SQLite does not see that a partial index holds
// them, and would read every row of a count without them. Version 9 made
// them so (version 8 had them without).
struct PartialIndexDef {
    const char* name;
    const char* columns;
    const char* where;
};
inline constexpr char kOpenRows[] = "blocked = 0";
// Must read as the lists' unread condition word for word, or SQLite will not
// see that the query implies it.
inline constexpr char kOpenUnreadRows[] = "blocked = 0 AND (has_unread = 1 OR unread_count > 0)";
inline constexpr PartialIndexDef kOpenIndexes[] = {
    {"idx_open_list", "tenant_id, last_message_time, blocked", kOpenRows},
    {"idx_open_stage_city", "tenant_id, stage, city, last_message_time, blocked, has_unread, unread_count", kOpenRows},
    {"idx_open_city", "tenant_id, city, last_message_time, blocked, has_unread, unread_count", kOpenRows},
    {"idx_open_assigned", "tenant_id, assigned_to, last_message_time, blocked", kOpenRows},
    {"idx_open_status", "tenant_id, status, last_message_time, blocked", kOpenRows},
    {"idx_open_unread", "tenant_id, last_message_time, blocked, has_unread, unread_count", kOpenUnreadRows},
    {"idx_open_unread_city", "tenant_id, city, last_message_time, blocked, has_unread, unread_count", kOpenUnreadRows},
};
QString createOpenIndex(const PartialIndexDef& index);

} // namespace zerya::db::schema
