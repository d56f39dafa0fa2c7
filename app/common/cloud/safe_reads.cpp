/*
 * One-shot reads go through readSafely, which orders the cache and the server by the network's
 * `online` flag and bounds the server's answer. Live streams go through ResilientLink, which holds
 * a source open while its hub has listeners and counts the failures in a row. A failed source is
 * dropped, the refusal hook runs if the server refused, then a timer opens a fresh source. A value
 * resets the count, and the last listener's departure resets everything.
 */
#include "common/cloud/safe_reads.h"

#include "base/errors.h"
#include "base/log.h"
#include "common/cloud/network_service.h"

#include <algorithm>

namespace zerya::services {

namespace {

using cloud::DocumentReference;
using cloud::DocumentSnapshot;
using cloud::Query;
using cloud::QuerySnapshot;
using cloud::Source;

RefusHook& refusHook()
{
    // Built on first call, so the hook can be installed from any static initialiser.
    static RefusHook hook;
    return hook;
}

bool isOnline()
{
    return NetworkService::instance().online();
}

// The cache's answer; none when the cache cannot answer.
template<class Snapshot, class Target>
QCoro::Task<std::optional<Snapshot>> cachedCopy(Target target)
{
    try {
        co_return co_await target.get(Source::Cache);
    } catch (...) {
    }
    co_return std::nullopt;
}

// Offline, the cache first; then the server, within kServerWaitMs; then the
// cache, whose failure reaches the caller. `Target` is a query or a document.
template<class Snapshot, class Target>
QCoro::Task<Snapshot> readSafely(Target target)
{
    // `online` only sets the order: when the cache fails offline, the server is still tried, then
    // the cache once more.
    if (!isOnline()) {
        std::optional<Snapshot> cached = co_await cachedCopy<Snapshot>(target);
        if (cached)
            co_return std::move(*cached);
    }
    // Stays empty after a timeout or a server error. The fallback sits below the try block because
    // a handler cannot co_await.
    std::optional<Snapshot> fresh;
    try {
        fresh = co_await withDeadline(target.get(Source::Default), kServerWaitMs);
    } catch (...) {
    }
    if (fresh)
        co_return std::move(*fresh);
    co_return co_await target.get(Source::Cache);
}

// Once the hook has run, reconnect unless everyone left meanwhile.
QCoro::Task<void> retryAfterRefusal(std::weak_ptr<detail::ResilientLink> weak, RefusHook hook, qint64 delayMs)
{
    // `hook` is this coroutine's own copy, so replacing the process's hook during the wait does
    // not disturb it.
    try {
        co_await hook();
    } catch (...) {
        // The renewal's failure shows in the next attempt, if at all.
    }
    if (auto link = weak.lock())
        link->retryAfter(delayMs);
}

} // namespace

void setSurRefusServeur(RefusHook hook)
{
    refusHook() = std::move(hook);
}

RefusHook surRefusServeur()
{
    return refusHook();
}

// One-shot reads --------------------------------------------------------------

QCoro::Task<QuerySnapshot> safeGet(Query query)
{
    return readSafely<QuerySnapshot>(std::move(query));
}

QCoro::Task<DocumentSnapshot> safeGetDoc(DocumentReference ref)
{
    return readSafely<DocumentSnapshot>(std::move(ref));
}

QCoro::Task<QuerySnapshot> cacheDabord(Query query)
{
    std::optional<QuerySnapshot> cached = co_await cachedCopy<QuerySnapshot>(query);
    // An empty cached result may mean "nothing matches" or "never fetched", so the server decides.
    if (cached && !cached->isEmpty())
        co_return std::move(*cached);
    co_return co_await safeGet(std::move(query));
}

QCoro::Task<DocumentSnapshot> cacheDabordDoc(DocumentReference ref)
{
    std::optional<DocumentSnapshot> cached = co_await cachedCopy<DocumentSnapshot>(ref);
    if (cached && cached->exists)
        co_return std::move(*cached);
    co_return co_await safeGetDoc(std::move(ref));
}

QCoro::Task<qint64> safeCount(Query query)
{
    co_return co_await withDeadline(query.count(), kServerWaitMs);
}

// Resilient streams -------------------------------------------------------------

qint64 resilientRetryDelayMs(int failures, bool quotaExceeded)
{
    // The second failure in a row waits 120000 + 1500 * 2 = 123000 ms.
    if (quotaExceeded)
        return 120000 + 1500 * qint64(std::max(failures, 0));
    // Clamping bounds the shift: 0 counts as 1 (1 s), 3 gives 1000 << 2 = 4 s, and 9 counts as 5
    // (16 s).
    const int c = std::clamp(failures, 1, 5);
    return qint64(1000) << (c - 1);
}

bool estQuotaDepasse(const QString& errorText)
{
    const QString t = errorText.toLower();
    return t.contains(QLatin1String("resource-exhausted")) || t.contains(QLatin1String("resource_exhausted")) ||
           t.contains(QLatin1String("quota exceeded"));
}

bool estRefus(const QString& errorText)
{
    const QString t = errorText.toLower();
    return t.contains(QLatin1String("permission-denied")) || t.contains(QLatin1String("permission_denied"));
}

namespace detail {

bool ResilientLink::hubHasListener() const
{
    auto h = hub.lock();
    return h && h->hasListener();
}

void ResilientLink::connect()
{
    // Set before open(), since a source that fails at once clears it through errorReceived; set
    // afterwards, it would block the retry.
    m_connected = true;
    try {
        m_source = open();
    } catch (...) {
        errorReceived(std::current_exception());
    }
}

void ResilientLink::firstListener()
{
    if (!m_connected)
        connect();
}

void ResilientLink::lastListenerLeft()
{
    // A hook still running is not cancelled here; retryAfter finds no listener when it ends.
    // Clearing the count makes the next listener start again from the 1 s delay.
    m_retry.cancel();
    m_failures = 0;
    m_connected = false;
    m_source.cancel();
}

void ResilientLink::valueReceived(zerya::detail::StreamCore::Visit visit)
{
    m_failures = 0;
    if (auto h = hub.lock())
        h->post(std::move(visit));
}

void ResilientLink::errorReceived(std::exception_ptr error)
{
    // Cleared even when nobody listens, so that the next first listener opens a new source.
    m_connected = false;
    m_source.cancel();
    auto h = hub.lock();
    if (!h || !h->hasListener())
        return;

    ++m_failures;
    const QString text = errorText(error);
    const bool refus = estRefus(text);
    if (m_failures == 1 && refus)
        zlog(LogTag::stream, QStringLiteral("refus initial (session en cours de restauration) — jeton neuf demandé, "
                                            "nouvelle tentative"));
    else
        zlog(LogTag::stream, QStringLiteral("échec %1 : %2").arg(m_failures).arg(text));

    // With the ordinary delays, listeners hear of an outage after waits of 1 s and 2 s. Posting
    // does not stop the retries.
    if (m_failures >= 3)
        h->postError(error);

    const qint64 delay = resilientRetryDelayMs(m_failures, estQuotaDepasse(text));
    RefusHook hook = refus ? surRefusServeur() : RefusHook();
    if (hook) {
        // The dropped task keeps running by itself. The delay starts only once the hook has ended.
        retryAfterRefusal(weak_from_this(), std::move(hook), delay);
        return;
    }
    retryAfter(delay);
}

void ResilientLink::retryAfter(qint64 delayMs)
{
    if (!hubHasListener())
        return;
    std::weak_ptr<ResilientLink> weak = weak_from_this();
    m_retry = Clock::current().singleShot(delayMs, [weak] {
        auto self = weak.lock();
        // Listeners may have left and come back during the wait, which already reconnected;
        // connecting again would open a second source.
        if (self && self->hubHasListener() && !self->m_connected)
            self->connect();
    });
}

} // namespace detail

Stream<QuerySnapshot> SafeQuerySnapshots::safeSnapshots(const Query& query)
{
    // The query is captured by copy because the opener runs again at each reconnection, long after
    // this call.
    std::function<Stream<QuerySnapshot>()> opener = [query] { return query.snapshots(); };
    return resilientStream<QuerySnapshot>(std::move(opener));
}

Stream<DocumentSnapshot> SafeDocSnapshots::safeSnapshots(const DocumentReference& ref, bool includeMetadataChanges)
{
    std::function<Stream<DocumentSnapshot>()> opener = [ref, includeMetadataChanges] {
        return ref.snapshots(includeMetadataChanges);
    };
    return resilientStream<DocumentSnapshot>(std::move(opener));
}

} // namespace zerya::services
