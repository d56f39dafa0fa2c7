#pragma once

// The one way into a workspace's stock: reads and live views of the levels,
// the journal of moves, the agents' shares, the hand-overs waiting for their
// agent and the entries waiting for approval; the settings, which the
// application writes itself; and every change of stock, sent to a cloud
// function with an idempotency key `mu` drawn before the first attempt, so
// that a repeated request is applied once. Entries, exits and counts that
// cannot reach the cloud for want of network go to this device's offline
// money queue with their key, and are replayed later unchanged.
//
// The cloud functions refuse what a user may not do, and the refusal
// reaches the caller as a StockException. When the caller names the
// signed-in user (setUser), the same rights are checked here first, so a
// screen reached by another way than its menu cannot send or write what
// the user may not: moves need `mayManageStock`, cancelling a move
// `mayManageStockAnywhere`, the settings, the review of entries and the
// audit an administrator.

#include "base/stream.h"
#include "common/models/app_user.h"
#include "common/cloud/callable_client.h"
#include "stock/models/stock.h"
#include "sync/file_argent.h"
#include "sync/outbox_kind.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// The device's offline money queue (sync/file_argent.h).
using MiseEnFileArgent = sync::MiseEnFileArgent;

// A stock level and the document that holds it.
struct StockLevelDoc {
    QString id;
    models::StockLevel level;
};

// What changed in a branch's levels since the value before: first the whole
// list, by product name as watchLevels gives it; then the documents added or
// changed, and those gone. After a failure the whole list comes again.
struct StockLevelChanges {
    bool whole = false;
    QList<StockLevelDoc> set; // whole: every level; else those added or changed
    QStringList removed;      // documents gone
};

class StockRepository {
public:
    static constexpr int kMovesLimit = 300;
    static constexpr int kProductMovesLimit = 400;
    static constexpr int kAgentMovesLimit = 500;
    static constexpr int kHandoversLimit = 200;
    static constexpr int kPendingLimit = 200;
    static constexpr int kPendingCountLimit = 100;
    static constexpr int kMyEntriesLimit = 100;
    static constexpr int kOpeningWindow = 6;
    static constexpr int kOpeningPage = 50;
    static constexpr int kSalePartiesChunk = 30;

    // Null documents: the process's cloud connection. Without a queue, a
    // request that finds no network fails instead of waiting on the device.
    explicit StockRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                             CallableClient client = CallableClient(), MiseEnFileArgent file = {});

    // Stock moves ("register_stock_moves") as the outbox sends them again:
    // the queued request unchanged to the function the direct call uses.
    static QList<sync::OutboxKind> outboxKinds();

    // "M", the time in milliseconds in upper-case base 36, then 6 characters
    // drawn by the system's secure generator from A-Z without I and O, and
    // 2-9.
    static QString newMu();

    const QString& tenantId() const { return m_tenantId; }

    // The signed-in user whose rights are checked before each write; none:
    // the server alone decides.
    void setUser(std::optional<models::AppUser> user) { m_user = std::move(user); }
    const std::optional<models::AppUser>& user() const { return m_user; }

    // Levels of a branch (every branch when empty), cache first, as read.
    QCoro::Task<QList<models::StockLevel>> fetchLevels(QString cityId) const;
    // The same, live, by product name.
    Stream<QList<models::StockLevel>> watchLevels(const QString& cityId) const;
    // The same live levels as their changes, so that a change of one level
    // costs its listener that level alone. Each call gives a stream of its
    // own, for one listener.
    Stream<StockLevelChanges> watchLevelChanges(const QString& cityId) const;
    // The levels of the given products in a branch (every branch when
    // empty), from the server: what a page of products shows before the
    // whole branch is read.
    QCoro::Task<QList<StockLevelDoc>> fetchLevelsOf(QString cityId, QStringList productIds) const;
    // Agents' shares, by agent name then product name; filters when given.
    Stream<QList<models::AgentStock>> watchAllocations(const QString& cityId = {}, const QString& uid = {}) const;
    // The journal, newest first, at most 300.
    Stream<QList<models::StockMove>> watchMoves(const QString& cityId, const std::optional<QDateTime>& from = {},
                                                const std::optional<QDateTime>& to = {}) const;
    // One product's moves in one branch, newest first, at most 400.
    Stream<QList<models::StockMove>> watchProductMoves(const QString& cityId, const std::optional<QDateTime>& from,
                                                       const QString& productId,
                                                       const std::optional<QDateTime>& to = {}) const;
    // One agent's moves, newest first, at most 500.
    Stream<QList<models::StockMove>> watchAgentMoves(const QString& agentUid) const;
    // The quantity after the latest move strictly before `before` other than
    // an allocation or its return, read back page by page (6 moves, then 50
    // at a time); 0 when there is none.
    QCoro::Task<double> fetchOpeningBalance(QDateTime before, QString cityId, QString productId) const;

    // Pending hand-overs, newest first, among 200 read: an agent's when one
    // is given, else a branch's when one is given, else all.
    Stream<QList<models::StockHandover>> watchHandovers(const QString& agentUid = {},
                                                        const QString& cityId = {}) const;
    // Entries waiting ("pending", "approving"), newest first, among `limit` read.
    Stream<QList<models::PendingStockEntry>> watchPendingEntries(int limit = kPendingLimit) const;
    Stream<int> watchPendingCount() const;
    // The author's entries still worth showing him: waiting ones, and
    // refused ones less than 8 whole days old; never approved or dismissed.
    Stream<QList<models::PendingStockEntry>> watchMyEntries(const QString& uid) const;

    // Defaults when the document does not exist.
    QCoro::Task<models::StockSettings> fetchSettings() const;
    Stream<models::StockSettings> watchSettings() const;
    // Merged into the document with the server's time as "updatedAt".
    QCoro::Task<void> saveSettings(models::StockSettings settings) const;

    // Every user of the workspace as (name, uid), by lower-cased name; the
    // name is the display name, else the e-mail, else "—". Cache first.
    QCoro::Task<QList<std::pair<QString, QString>>> fetchAgents() const;

    // Operation id -> client and seller of that sale; ids without a document
    // are absent. Read 30 ids at a time, all at once.
    QCoro::Task<QMap<QString, models::StockSaleParty>> fetchSaleParties(QStringList operationIds) const;

    // Cloud requests. Failures are StockException; a request the server had
    // already applied (same key) counts as done.

    // Entries, exits and counts; queued on this device when the network
    // fails, with the same key (the result then has both flags false).
    QCoro::Task<models::StockMoveResult> registerMoves(QString cityId, QString invoiceNumber,
                                                       QList<models::StockMoveLine> lines, QString motif,
                                                       QString type) const;
    // Gives stock to an agent, or takes it back; true when the hand-over
    // waits for the agent's confirmation.
    QCoro::Task<bool> allocate(QString agentUid, bool takeBack, QString cityId, QString productId,
                               double qte) const;
    // "accept" or "refuse" by the agent, "cancel" by the manager.
    QCoro::Task<QVariantMap> confirmHandover(QString handoverId, QString verdict, QString reason = {}) const;
    QCoro::Task<models::StockMoveResult> reviewEntry(QString pendingId, bool approve, QString reason) const;
    QCoro::Task<QVariantMap> dismissMyEntry(QString pendingId) const;
    QCoro::Task<QVariantMap> deleteMove(QString moveId, QString motif) const;
    // Compares levels with the journal; every branch when empty.
    QCoro::Task<models::StockAuditResult> controler(QString cityId) const;

private:
    // Throw the French refusal when a user is set and lacks the right.
    void exigerGestion() const;
    void exigerGestionPartout() const;
    void exigerAdministrateur() const;

    // The reply of the callable; {duplicate: true} when the server had
    // already applied this key.
    QCoro::Task<QVariantMap> appeler(QString name, QVariantMap args) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
    MiseEnFileArgent m_file;
    std::optional<models::AppUser> m_user;
};

} // namespace zerya::data
