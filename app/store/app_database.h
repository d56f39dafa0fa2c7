#pragma once

// The device's local database "zerya.sqlite": conversations and messages of
// every workspace that signs in here, the outbox of writes waiting for the
// network, visibility tokens, the full-text index over contacts, counters
// snapshots and the accounts that signed in. Schema version 7; older files
// are upgraded step by step, each step in its own transaction together with
// the version it reaches, so an interrupted upgrade resumes where it stopped.

#include "base/completion.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::db {

class AccountDao;
class Connection;
class ConversationDao;
class MessageDao;
class OutboxDao;
class ChipCounterDao;

class AppDatabase : public std::enable_shared_from_this<AppDatabase> {
public:
    static constexpr int schemaVersion = 7;

    // "zerya.sqlite" in the application's documents folder.
    static QString defaultPath();
    // Opens the file (":memory:" for a private one) on its own worker; the
    // schema is created or upgraded before any statement of the DAOs runs.
    static std::shared_ptr<AppDatabase> open(const QString& path);
    ~AppDatabase();

    // Completes once the schema is ready; throws the open or upgrade failure.
    QCoro::Task<void> ready();

    Connection& connection() { return *m_connection; }
    ConversationDao& conversationDao() { return *m_conversationDao; }
    MessageDao& messageDao() { return *m_messageDao; }
    OutboxDao& outboxDao() { return *m_outboxDao; }
    AccountDao& accountDao() { return *m_accountDao; }
    ChipCounterDao& chipCounterDao() { return *m_chipCounterDao; }

private:
    AppDatabase() = default;
    QCoro::Task<void> migrate();

    std::shared_ptr<Connection> m_connection;
    std::shared_ptr<Completion> m_ready = std::make_shared<Completion>();
    std::unique_ptr<ConversationDao> m_conversationDao;
    std::unique_ptr<MessageDao> m_messageDao;
    std::unique_ptr<OutboxDao> m_outboxDao;
    std::unique_ptr<AccountDao> m_accountDao;
    std::unique_ptr<ChipCounterDao> m_chipCounterDao;
};

} // namespace zerya::db
