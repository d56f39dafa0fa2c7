#pragma once

// The clients directory as the server lets the signed-in user see it
// (cloud function "listDirectoryContacts", which limits a sales agent to
// their own portfolio), and the same clients found in the local store's
// full-text index.

#include "common/models/conversation.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {

// One client as the directory shows it; a missing value is "".
struct DirectoryContact {
    QString id;
    QString contactName;      // trimmed
    QString contactNameLower; // the paging key
    QString phone;            // WhatsApp digits, as received
    QString entreprise;
    QString email;
    QString assignedTo;       // the agent who follows the client
    QString assignedToName;

    // A key of the wrong type throws models::FormatError.
    static DirectoryContact fromMap(const QVariantMap& map);
    // "?" without a word; the first letters of the first and last words.
    QString initials() const;
    // The conversation the field sheets need: open, read, no flag set,
    // business details holding only the company, number and e-mail.
    models::Conversation toConversation() const;
    // The page cursor this contact continues from.
    QString pagingKey() const { return contactNameLower.isEmpty() ? contactName.toLower() : contactNameLower; }
};

struct DirectoryPage {
    QList<DirectoryContact> contacts;
    bool scoped = false; // the list is limited to the user's portfolio
};

class DirectoryRepository {
public:
    static constexpr int kPageSize = 50;
    static constexpr int kSearchLimit = 80;

    using CallFunction = std::function<QCoro::Task<QVariantMap>(QString name, QVariantMap args)>;

    // None: a CallableClient of the process's connection; the local
    // database none: the process's.
    explicit DirectoryRepository(QString tenantId, CallFunction call = {},
                                 std::shared_ptr<db::AppDatabase> local = nullptr);

    // Empty cursor and query are not sent. Failures of the call propagate.
    QCoro::Task<DirectoryPage> fetch(int limit, QString afterNameLower = {}, QString query = {}) const;
    // The local full-text search, at most 80 rows; a sales agent keeps only
    // the clients assigned to them. Any failure finds nothing.
    QCoro::Task<QList<DirectoryContact>> searchLocal(QString query, QString uid, bool salesAgent) const;

    static DirectoryPage pageOf(const QVariantMap& reply);

private:
    QString m_tenantId;
    CallFunction m_call;
    std::shared_ptr<db::AppDatabase> m_local;
};

} // namespace zerya::data
