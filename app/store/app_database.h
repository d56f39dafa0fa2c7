#pragma once

// The device's local database "zerya.sqlite": conversations and messages of
// every workspace that signs in here, the outbox of writes waiting for the
// network, visibility tokens, the full-text index over contacts, counters
// snapshots and the accounts that signed in. Schema version 8; older files
// are upgraded step by step, each step in its own transaction together with
// the version it reaches, so an interrupted upgrade resumes where it stopped.

#include "base/completion.h"
#include "base/stream.h"
#include "common/db/connection.h"
#include "common/db/sql_row.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace zerya::db {

class AccountDao;
class Connection;
class ConversationDao;
class MessageDao;
class OutboxDao;
class ChipCounterDao;

class AppDatabase : public std::enable_shared_from_this<AppDatabase> {
public:
    static constexpr int schemaVersion = 8;

    // "zerya.sqlite" in the application's documents folder.
    static QString defaultPath();
    // Opens the file (":memory:" for a private one) on its own worker; the
    // file is checked (PRAGMA quick_check) and its schema created or
    // upgraded before any statement of the DAOs runs; a 32 MB page cache.
    // Once ready, the planner's statistics are refreshed on the worker where
    // missing or stale (PRAGMA optimize).
    // A damaged file is set aside beside it under "<name>.endommagee-<date>"
    // (never deleted, with its -wal and -shm) and a new store takes its
    // place, holding what existed only on this device and could still be
    // read from the damaged one (the outbox, messages not yet sent, the
    // accounts that signed in); the notice says what was kept and what not.
    // A file of a newer schema is refused and left untouched.
    static std::shared_ptr<AppDatabase> open(const QString& path);
    ~AppDatabase();

    // The file it opened (":memory:" for a private one).
    const QString& path() const { return m_path; }

    // Completes once the schema is ready; throws the open or upgrade failure
    // (a DbError in French) when no store could be made.
    QCoro::Task<void> ready();

    // The connection of a store that opened; throws that failure otherwise.
    // Before ready() completes, its jobs queue behind the check and upgrade.
    Connection& connection();
    // A live query (Connection::watch) that starts once the store is ready;
    // a store that could not be made is the stream's error.
    Stream<QList<SqlRow>> watch(QString sql, QVariantList args, QStringList tables);
    // The same, each delivery being mapper(rows), run where the rows are
    // read (Connection::watch with a mapper).
    template<class F>
    auto watch(QString sql, QVariantList args, QStringList tables, F mapper)
        -> Stream<std::remove_cvref_t<std::invoke_result_t<F&, const QList<SqlRow>&>>>
    {
        using T = std::remove_cvref_t<std::invoke_result_t<F&, const QList<SqlRow>&>>;
        if (Connection* open = openConnection())
            return open->watch(std::move(sql), std::move(args), std::move(tables), std::move(mapper));
        return Stream<T>(deferredWatch(
            [sql = std::move(sql), args = std::move(args), tables = std::move(tables),
             mapper = std::move(mapper)](Connection& connection, std::weak_ptr<zerya::detail::StreamCore> core) {
                return forwardTo<T>(connection.watch(sql, args, tables, mapper), std::move(core));
            }));
    }

    ConversationDao& conversationDao() { return *m_conversationDao; }
    MessageDao& messageDao() { return *m_messageDao; }
    OutboxDao& outboxDao() { return *m_outboxDao; }
    AccountDao& accountDao() { return *m_accountDao; }
    ChipCounterDao& chipCounterDao() { return *m_chipCounterDao; }

    // Once ready() has completed: the French sentence the person must read
    // about this opening (a damaged file set aside, or no store at all), the
    // first time it is asked for; empty otherwise.
    QString takeNotice();
    // Where a damaged file was set aside at this opening; empty when none.
    QString setAsidePath() const { return m_setAsidePath; }
    // True once per workspace when this opening replaced a damaged file:
    // what the device kept about the old file's contents (sync cursors) no
    // longer holds for the empty store.
    bool takeFreshStart(const QString& tenantId);

    // What a damaged file still gave of the rows found only on this device.
    struct Rescue;

private:
    explicit AppDatabase(QString path);
    // A live query asked for before the store was ready: `follow` listens to
    // it on the connection once there is one, into the stream returned.
    using Follow = std::function<Subscription(Connection&, std::weak_ptr<zerya::detail::StreamCore>)>;
    std::shared_ptr<zerya::detail::StreamCore> deferredWatch(Follow follow);
    Connection* openConnection() const;

    template<class T>
    static Subscription forwardTo(const Stream<T>& source, std::weak_ptr<zerya::detail::StreamCore> core)
    {
        return source.listen(
            [core](const T& value) {
                if (auto c = core.lock())
                    c->post(zerya::detail::dataVisit<T>(value));
            },
            [core](std::exception_ptr error) {
                if (auto c = core.lock())
                    c->postError(std::move(error));
            },
            [core] {
                if (auto c = core.lock())
                    c->close();
            });
    }

    static QCoro::Task<void> prepare(std::shared_ptr<AppDatabase> self);
    QCoro::Task<void> checkAndMigrate();
    QCoro::Task<void> migrate();
    // Closes the damaged file and renames it with its companions; false
    // when it cannot be moved (nothing is deleted then).
    bool setAside();
    // Puts the rescued rows into the new store, before anything else runs.
    QCoro::Task<void> restoreRescued();
    QString damageNotice() const;

    QString m_path;
    std::shared_ptr<Connection> m_connection;
    std::exception_ptr m_failure; // why there is no connection
    std::shared_ptr<Completion> m_ready = std::make_shared<Completion>();
    QString m_notice;
    bool m_noticeTaken = false;
    QString m_setAsidePath;
    QSet<QString> m_freshStartsTaken;
    std::shared_ptr<Rescue> m_rescue;
    std::unique_ptr<ConversationDao> m_conversationDao;
    std::unique_ptr<MessageDao> m_messageDao;
    std::unique_ptr<OutboxDao> m_outboxDao;
    std::unique_ptr<AccountDao> m_accountDao;
    std::unique_ptr<ChipCounterDao> m_chipCounterDao;
};

} // namespace zerya::db
