#pragma once

// Every query and write on the local conversations, their visibility tokens
// and the full-text index over contacts.

#include "base/stream.h"
#include "store/app_database.h"
#include "store/tables/conversations_table.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::db {

class AppDatabase;

// Conversation identifier → its tokens, in the order given.
using VisibilityByConversation = QList<QPair<QString, QStringList>>;

// Filters of the inbox lists; a given filter may be the empty text.
struct ConversationFilter {
    std::optional<QString> assignedTo;
    std::optional<QString> city;
    std::optional<QString> stage;
    std::optional<QString> status;
    bool unreadOnly = false;
};

// A search text as an FTS5 expression: one quoted term per word (letters,
// digits, '@' and '.'), joined by spaces, the last one a prefix. Empty
// without any word.
QString ftsMatchOf(const QString& text);

// The rows of a conversations statement as records.
QList<ConversationRow> toConversationRows(const QList<SqlRow>& rows);

// The statement behind watchList, with its arguments.
QPair<QString, QVariantList> listQuery(const QString& tenantId, int limit);
// The statements behind watchFiltered and countFiltered, with their arguments.
QPair<QString, QVariantList> filteredListQuery(const QString& tenantId, const ConversationFilter& filter, int limit);
QPair<QString, QVariantList> filteredCountQuery(const QString& tenantId, const ConversationFilter& filter);
// The statements of searchFts on "conversations", with sample arguments.
QList<QPair<QString, QVariantList>> searchConversationQueries(const QString& tenantId);

// Every chip count of the inbox over the open (not blocked) conversations.
struct OpenConversationCounts {
    struct Branch {
        qint64 total = 0;
        qint64 unread = 0;
        bool operator==(const Branch&) const = default;
    };
    qint64 total = 0;
    qint64 unread = 0;
    qint64 mine = 0;
    qint64 pending = 0;
    qint64 resolved = 0;
    QHash<QString, qint64> byStage; // stages without a conversation are absent
    QHash<QString, Branch> byCity;  // as are such branches

    bool operator==(const OpenConversationCounts&) const = default;
};

// The counts read from the conversations themselves, with its arguments.
QPair<QString, QVariantList> openCountsQuery(const QString& tenantId, const QString& assignee);
// The one statement behind countOpen: the counts the store keeps as rows change.
QPair<QString, QVariantList> keptCountsQuery(const QString& tenantId, const QString& assignee);

class ConversationDao {
public:
    explicit ConversationDao(AppDatabase& db) : m_db(db) {}

    const TableDef& conversations() const { return conversationsTable(); }

    // Cloud snapshots: rows replaced whole (a stored row keeps its rowid, and
    // one that did not change is left as it is but for its mapping time), the
    // listed conversations' tokens replaced, and their full-text rows written
    // again where their texts changed, in one transaction.
    QCoro::Task<void> upsertBatch(QString tenantId, QList<ConversationsCompanion> rows,
                                  VisibilityByConversation visibility = {});
    // A local edit: the given columns, and the row marked dirty.
    QCoro::Task<qint64> applyLocal(QString tenantId, QString conversationId, ConversationsCompanion changes);

    Stream<std::optional<ConversationRow>> watchOne(QString tenantId, QString conversationId);
    Stream<QList<ConversationRow>> watchList(int limit, QString tenantId);
    Stream<QList<ConversationRow>> watchFiltered(int limit, QString tenantId, ConversationFilter filter);
    // The same lists, each delivery being then(records), run where the rows
    // are read: the UI thread gets finished values. `then` must not touch
    // state of the UI thread.
    template<class F>
    auto watchList(int limit, QString tenantId, F then)
    {
        return watchRecords(listQuery(tenantId, limit), std::move(then));
    }
    template<class F>
    auto watchFiltered(int limit, QString tenantId, ConversationFilter filter, F then)
    {
        return watchRecords(filteredListQuery(tenantId, filter, limit), std::move(then));
    }
    QCoro::Task<qint64> countFiltered(QString tenantId, ConversationFilter filter);
    // All chip counts in one read; `assignee` gives "mine".
    QCoro::Task<OpenConversationCounts> countOpen(QString tenantId, QString assignee);
    // The same counts from the rows themselves (no chip reads them; for checks).
    QCoro::Task<OpenConversationCounts> countOpenFromRows(QString tenantId, QString assignee);
    QCoro::Task<qint64> count(QString tenantId);
    Stream<QList<ConversationRow>> watchFollowUpsDue(QString tenantId, qint64 untilMs);
    QCoro::Task<QList<ConversationRow>> listContactsPage(int limit, QString tenantId,
                                                         std::optional<QString> afterNameLower);
    // Conversations of the workspace matching every word, newest first, at
    // most `limit`; one job on the worker.
    QCoro::Task<QList<ConversationRow>> searchFts(QString tenantId, QString text, int limit = 30);
    QCoro::Task<QList<ConversationRow>> fetchOlder(QDateTime before, QString tenantId);
    Stream<QList<ConversationRow>> watchBlocked(QString tenantId);
    QCoro::Task<void> deleteOne(QString tenantId, QString conversationId);
    // The conversation and its messages, in one transaction.
    QCoro::Task<void> deleteWithMessages(QString tenantId, QString conversationId);
    QCoro::Task<void> grantVisibility(QString tenantId, QStringList conversationIds, QString token);

    // All tokens of one conversation (no list reads them; for checks).
    QCoro::Task<QStringList> visibilityTokens(QString tenantId, QString conversationId);

private:
    template<class F>
    auto watchRecords(QPair<QString, QVariantList> query, F then)
    {
        return m_db.watch(std::move(query.first), std::move(query.second), {QStringLiteral("conversations")},
                          [then = std::move(then)](const QList<SqlRow>& rows) { return then(toConversationRows(rows)); });
    }

    AppDatabase& m_db;
};

} // namespace zerya::db
