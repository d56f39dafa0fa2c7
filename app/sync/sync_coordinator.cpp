/*
 * Runs the sync of one workspace at a time. start() builds the engines and launches three delayed
 * coroutines, stop() takes everything down, and both advance m_run, by which a coroutine that
 * resumes later sees that its run is over. The outbox drain needs both start() and
 * configureOutbox() for the same tenant, and the later of the two creates it. A money request
 * becomes a database row first and is sent by the drain, unless a hold on its local id keeps it
 * back during a direct call.
 */
#include "sync/sync_coordinator.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/ids.h"
#include "base/log.h"
#include "base/tasks.h"
#include "common/cloud/network_service.h"
#include "store/app_database.h"
#include "store/daos/message_dao.h"
#include "store/daos/outbox_dao.h"
#include "store/tables/outbox_table.h"
#include "sync/conversation_backfill.h"
#include "sync/conversation_sync_engine.h"
#include "sync/counters_sync_engine.h"
#include "store/cloud_chat_repository.h"
#include "sync/message_prefetcher.h"
#include "sync/message_sync_engine.h"
#include "sync/outbox_drain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

namespace zerya::sync {

// The two engines of one open conversation, its messages and its document, started and stopped
// together.
struct SyncCoordinator::ConversationWatch {
    std::unique_ptr<MessageSyncEngine> messages;
    std::unique_ptr<ConversationDocSyncEngine> document;
};

SyncCoordinator::SyncCoordinator(std::shared_ptr<db::AppDatabase> database,
                                 std::shared_ptr<cloud::DocumentStore> documents)
    : m_db(std::move(database)), m_documents(std::move(documents))
{
}

SyncCoordinator::~SyncCoordinator()
{
    // Runs while all members still exist: the list and network callbacks hold a bare `this` and
    // must be gone before the members are.
    stop();
}

QList<qint64> SyncCoordinator::backfillDelaysMs()
{
    return {6000, 30000, 120000, 300000, 900000};
}

void SyncCoordinator::start(const QString& tenantId, const QString& uid, cloud::ConversationReach reach)
{
    // A set m_tenantId means a run is in progress. The same tenant with another uid or reach
    // changes nothing either: that takes a stop() first.
    if (m_tenantId == tenantId)
        return;
    stop();
    m_tenantId = tenantId;
    // stop() has just advanced the number too: the first start goes from 0 to 1 there and to 2
    // here. Jobs of this run hold 2, and the next stop() makes it 3, which they no longer match.
    const quint64 run = ++m_run;
    auto database = m_db;

    m_prefetcher = std::make_shared<MessagePrefetcher>(database, tenantId, m_documents);
    std::weak_ptr<MessagePrefetcher> prefetcher = m_prefetcher;
    m_list = std::make_unique<ConversationSyncEngine>(
        database, tenantId,
        [this, prefetcher](const QString& conversationId, qint64 lastMessageMs) {
            // A watched conversation has its own live message engine, so prefetching it would only
            // repeat that work. The prefetcher is held weakly here, so the list's callback doesn't
            // keep it alive past stop().
            if (m_watches.contains(conversationId))
                return;
            if (auto p = prefetcher.lock())
                p->refreshIfStale(conversationId, lastMessageMs);
        },
        m_documents, reach);
    m_list->start();
    m_counters = std::make_unique<CountersSyncEngine>(database, tenantId, m_documents);
    m_counters->start(uid);
    m_backfill = std::make_shared<ConversationBackfill>(database, tenantId, m_documents, reach);
    maybeStartOutbox();
    zlog(LogTag::sync, QStringLiteral("coordinateur démarré pour ") + tenantId);

    // Not awaited: each job runs up to its first pause and hands control back. The warm-up wakes
    // after 3 s, the first backfill attempt after 6 s and the retention pass after 45 s.
    rattrapageDiffere(run);
    prechauffageDiffere(run);
    menageDiffere(run);
}

void SyncCoordinator::stop()
{
    // A later start, even of the same workspace, never meets these jobs again.
    ++m_run;
    // Ends the jobs that are still in a pause. Those already past it are caught by comparing their
    // run number with m_run.
    m_pauses.wakeAll();
    if (m_list)
        m_list->stop();
    if (m_counters)
        m_counters->stop();
    for (const auto& watch : std::as_const(m_watches)) {
        watch->messages->stop();
        watch->document->stop();
    }
    m_watches.clear();
    m_watchOrder.clear();
    m_list.reset();
    m_counters.reset();
    m_backfill.reset();
    if (m_prefetcher) {
        m_prefetcher->dispose();
        m_prefetcher.reset();
    }
    m_networkSub.cancel();
    if (m_drain) {
        m_drain->dispose();
        m_drain.reset();
    }
    // An empty tenant lets start() accept the same workspace again; until then new watches and
    // money requests are turned away.
    m_tenantId.reset();
}

// ---- outbox ------------------------------------------------------------------------

void SyncCoordinator::configureOutbox(const QString& tenantId, std::shared_ptr<data::CloudChatRepository> cloud)
{
    m_outboxTenantId = tenantId;
    m_outboxCloud = std::move(cloud);
    maybeStartOutbox();
}

void SyncCoordinator::maybeStartOutbox()
{
    // Called from both start() and configureOutbox(), in either order. With workspace A running
    // and the outbox configured for B, nothing starts until B does; an existing drain is never
    // replaced here.
    if (!m_tenantId || !m_outboxCloud || m_outboxTenantId != m_tenantId || m_drain)
        return;
    m_drain = std::make_unique<OutboxDrain>(m_db, *m_tenantId, m_outboxCloud, OutboxLimits{},
                                            m_outboxKinds ? *m_outboxKinds : registeredOutboxKinds());
    zlog(LogTag::outbox, QStringLiteral("videur de file démarré pour ") + *m_tenantId);
    // Asks for a first pass at once, for rows queued before this drain existed.
    m_drain->poke();
    m_networkSub = services::NetworkService::instance().onOnlineChanged([this](bool online) {
        if (online && m_drain)
            m_drain->reseauRetabli();
    });
}

void SyncCoordinator::pokeOutbox()
{
    // Also while a pass runs: the drain then looks once more before that
    // pass ends, else a row queued during its last read would wait for
    // the next poke.
    if (m_drain)
        m_drain->poke();
}

QCoro::Task<qint64> SyncCoordinator::messagesWaiting(QString tenantId)
{
    if (!m_db)
        co_return 0;
    // The local copy keeps the database open across the suspension, even if the coordinator goes
    // away meanwhile.
    const std::shared_ptr<db::AppDatabase> database = m_db;
    co_return co_await database->outboxDao().countWaitingMessages(tenantId);
}

QCoro::Task<std::optional<QString>> SyncCoordinator::ecrireArgent(QString kind, QVariantMap payload, bool held)
{
    if (!m_drain || !m_tenantId)
        co_return std::nullopt;
    const QString localId = newUuid();
    // Held before the row exists: no pass can pick it up in between.
    if (held)
        OutboxDrain::tenir(localId);
    try {
        const qint64 now = zerya::now().toMSecsSinceEpoch();
        const QString json =
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact));
        db::OutboxCompanion row = db::OutboxCompanion::insert(localId, *m_tenantId, kind, json, now, now);
        // Explicitly null: the request belongs to no conversation.
        row.set(db::outbox::conversationId, std::optional<QString>());
        auto database = m_db;
        co_await database->outboxDao().enqueue(row);
    } catch (const std::exception& e) {
        // Without this, a failed write would leave a hold on an id that no row carries.
        OutboxDrain::relacher(localId);
        zlog(LogTag::outbox,
             QStringLiteral("mise en file impossible (%1) : %2").arg(kind, QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
    // A held row gets no poke, since its direct call is still to be answered; lacherArgent() pokes
    // if that call finds no network.
    if (m_drain && !held)
        m_drain->poke();
    co_return localId;
}

QCoro::Task<bool> SyncCoordinator::enqueueArgent(QString kind, QVariantMap payload)
{
    const std::optional<QString> localId = co_await ecrireArgent(std::move(kind), std::move(payload), false);
    co_return localId.has_value();
}

QCoro::Task<std::optional<QString>> SyncCoordinator::tenirArgent(QString kind, QVariantMap payload)
{
    const std::optional<QString> localId = co_await ecrireArgent(std::move(kind), std::move(payload), true);
    co_return localId;
}

QCoro::Task<void> SyncCoordinator::rayerArgent(QString localId)
{
    // stop() clears m_tenantId but keeps the outbox configuration, so an answer that arrives after
    // the workspace stopped can still strike its row.
    const std::optional<QString> tenantId = m_tenantId ? m_tenantId : m_outboxTenantId;
    try {
        if (tenantId) {
            auto database = m_db;
            co_await database->outboxDao().deleteOne(*tenantId, localId);
        }
    } catch (const std::exception& e) {
        zlog(LogTag::outbox, QStringLiteral("retrait de la file impossible : ") + QString::fromUtf8(e.what()));
    }
    // Only after the deletion: released earlier, the row could be picked up by a pass although its
    // request is already answered. It also runs when the deletion failed, so that the row doesn't
    // stay held.
    OutboxDrain::relacher(localId);
}

void SyncCoordinator::lacherArgent(const QString& localId)
{
    // Released before the poke, else the pass it triggers could still find the row held.
    OutboxDrain::relacher(localId);
    if (m_drain)
        m_drain->poke();
}

// ---- open conversations ---------------------------------------------------------------

void SyncCoordinator::watchConversationMessages(const QString& conversationId, int limit)
{
    if (!m_tenantId)
        return;
    // A repeated request moves the conversation to the recent end: with the order A, B, C, asking
    // for A gives B, C, A.
    if (auto watch = m_watches.value(conversationId)) {
        m_watchOrder.removeAll(conversationId);
        m_watchOrder.append(conversationId);
        // The window never shrinks.
        if (watch->messages->limit() < limit)
            watch->messages->start(limit);
        return;
    }
    auto watch = std::make_shared<ConversationWatch>();
    watch->messages = std::make_unique<MessageSyncEngine>(m_db, *m_tenantId, conversationId, m_documents);
    watch->messages->start(limit);
    watch->document = std::make_unique<ConversationDocSyncEngine>(m_db, *m_tenantId, conversationId, m_documents);
    watch->document->start();
    m_watches.insert(conversationId, watch);
    m_watchOrder.append(conversationId);
    // With kMaxWatches at 8, a ninth conversation brings the size to 9 and the first in the order
    // is dropped. The new one was just appended at the end, so it is never the one to go.
    while (m_watchOrder.size() > kMaxWatches) {
        const QString oldest = m_watchOrder.takeFirst();
        if (auto dropped = m_watches.take(oldest)) {
            dropped->messages->stop();
            dropped->document->stop();
        }
    }
}

int SyncCoordinator::watchLimit(const QString& conversationId) const
{
    const auto watch = m_watches.value(conversationId);
    // 0 means the conversation isn't watched.
    return watch ? watch->messages->limit() : 0;
}

QCoro::Task<int> SyncCoordinator::fetchOlderConversations(QDateTime before, int count,
                                                          std::optional<QStringList> tokens)
{
    if (!m_tenantId || !m_backfill)
        co_return 0;
    // stop() resets m_backfill, so a local share keeps the object alive while the page loads.
    auto backfill = m_backfill;
    co_return co_await backfill->fetchOlder(before, count, tokens);
}

// ---- delayed jobs ---------------------------------------------------------------------

QCoro::Task<void> SyncCoordinator::rattrapageDiffere(quint64 run)
{
    const QPointer<QObject> self(&m_lifetime);
    // Each pause follows the previous attempt. If every load failed at once, the attempts would
    // fall 6, 36, 156, 456 and 1356 s after the start; real loads add their own duration.
    for (qint64 delay : backfillDelaysMs()) {
        const bool waited = co_await m_pauses.pause(delay);
        if (!waited)
            co_return;
        // Must come before any member is read: the coordinator may have been destroyed during the
        // pause, and `self` turns null when m_lifetime goes.
        endIfGone(self);
        if (m_run != run || !m_backfill)
            co_return;
        // The load holds its own state, not the backfill: stop() drops the
        // backfill, which ends a load in progress before its next page
        // instead of letting it run beside the next start's.
        QCoro::Task<bool> load = m_backfill->runFull();
        const bool loaded = co_await guarded(&m_lifetime, std::move(load));
        if (loaded)
            co_return;
        // A run that ended during the load leaves here, without another pause and without logging
        // that the backfill gave up.
        if (m_run != run)
            co_return;
    }
    zlog(LogTag::sync,
         QStringLiteral("rattrapage : abandon pour cette session (reprendra au prochain démarrage, curseur conservé)"));
}

QCoro::Task<void> SyncCoordinator::prechauffageDiffere(quint64 run)
{
    const QPointer<QObject> self(&m_lifetime);
    const bool waited = co_await m_pauses.pause(kWarmUpDelayMs);
    if (!waited)
        co_return;
    endIfGone(self);
    if (m_run != run || !m_prefetcher)
        co_return;
    // Shared locally because stop() disposes of the prefetcher and drops the member while
    // warmTop() may still be suspended.
    auto prefetcher = m_prefetcher;
    co_await prefetcher->warmTop();
}

QCoro::Task<void> SyncCoordinator::menageDiffere(quint64 run)
{
    const QPointer<QObject> self(&m_lifetime);
    const bool waited = co_await m_pauses.pause(kRetentionDelayMs);
    if (!waited)
        co_return;
    endIfGone(self);
    if (m_run != run || !m_tenantId)
        co_return;
    // Copied, as stop() may clear m_tenantId during the trim. From here on the job uses only
    // locals, so it needs no further check after the await.
    const QString tenantId = *m_tenantId;
    try {
        auto database = m_db;
        const qint64 removed = co_await database->messageDao().trimAll(tenantId);
        if (removed > 0)
            zlog(LogTag::sync, QStringLiteral("rétention : %1 message(s) froid(s) purgé(s)").arg(removed));
    } catch (const std::exception& e) {
        zlog(LogTag::sync, QStringLiteral("rétention en échec : ") + QString::fromUtf8(e.what()));
    }
}

} // namespace zerya::sync
