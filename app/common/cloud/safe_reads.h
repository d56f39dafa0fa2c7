#pragma once

// Reads of the document database that survive a desktop's networks:
// one-shot reads answered by the cache while offline and bounded to 8 s
// online (then the cache), cache-first reads, a count with a deadline, and
// live-query streams that reconnect with a back-off, wait long after quota
// exhaustion, ask the session for a fresh ID token after a refusal, keep one
// live query for any number of listeners and replay the last value to late
// listeners. Repositories read the cloud through these, never directly.

#include "base/background.h"
#include "base/clock.h"
#include "base/completion.h"
#include "base/stream.h"
#include "base/timeout.h"
#include "platform/cloud/document_store.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zerya::services {

// How long a one-shot read or a count waits for the server.
inline constexpr qint64 kServerWaitMs = 8000;

// The bounded wait every one-shot read uses.
using zerya::DeadlineExceeded;
using zerya::withDeadline;

// The process-wide action run after a server refusal, before a stream
// reconnects. The session controller installs its own when it is created:
// note the refusal, renew the ID token, one renewal in flight at a time.
// Its failures are ignored. An empty function removes it.
using RefusHook = std::function<QCoro::Task<void>()>;
void setSurRefusServeur(RefusHook hook);
RefusHook surRefusServeur();

// Offline (NetworkService::online() false): the cache, unless it fails.
// Online: the server within 8 s, else the cache. Only the last cache read's
// failure reaches the caller.
QCoro::Task<cloud::QuerySnapshot> safeGet(cloud::Query query);
QCoro::Task<cloud::DocumentSnapshot> safeGetDoc(cloud::DocumentReference ref);
// The cache when it holds at least one document (the document, for
// cacheDabordDoc), else safeGet / safeGetDoc.
QCoro::Task<cloud::QuerySnapshot> cacheDabord(cloud::Query query);
QCoro::Task<cloud::DocumentSnapshot> cacheDabordDoc(cloud::DocumentReference ref);
// The server's count within 8 s; no fallback (DeadlineExceeded or the
// server's error).
QCoro::Task<qint64> safeCount(cloud::Query query);

// Wait before a resilient stream reconnects after its failures-th failure
// in a row: 1, 2, 4, 8, then 16 s; after quota exhaustion, 120 s plus 1.5 s
// per failure.
qint64 resilientRetryDelayMs(int failures, bool quotaExceeded);
// The tests on an error's text (case ignored).
bool estQuotaDepasse(const QString& errorText);
bool estRefus(const QString& errorText);

// A broadcast stream over a re-openable source: opened with the first
// listener (opener() gives a fresh source each time), one source whatever
// the number of listeners, the last value sent first to each new listener.
// On a source error it reopens after resilientRetryDelayMs (after the
// refusal hook for a permission refusal); listeners see errors only from
// the third failure in a row. Idle again, keeping the last value, when the
// last listener leaves. It never ends.
template<class T>
Stream<T> resilientStream(std::function<Stream<T>()> opener);

struct SafeQuerySnapshots {
    static Stream<cloud::QuerySnapshot> safeSnapshots(const cloud::Query& query);
};

struct SafeDocSnapshots {
    // includeMetadataChanges: also the snapshots that change only
    // fromCache / hasPendingWrites.
    static Stream<cloud::DocumentSnapshot> safeSnapshots(const cloud::DocumentReference& ref,
                                                         bool includeMetadataChanges = false);
};

// ---------------------------------------------------------------------------

namespace detail {

// The value-independent half of a resilient stream.
class ResilientLink : public std::enable_shared_from_this<ResilientLink> {
public:
    std::function<Subscription()> open; // listens to a fresh source
    std::weak_ptr<zerya::detail::StreamCore> hub;

    void firstListener();
    void lastListenerLeft();
    void valueReceived(zerya::detail::StreamCore::Visit visit);
    void errorReceived(std::exception_ptr error);
    void retryAfter(qint64 delayMs);

private:
    bool hubHasListener() const;
    void connect();

    Subscription m_source;
    bool m_connected = false;
    Subscription m_retry;
    int m_failures = 0;
};

} // namespace detail

template<class T>
Stream<T> resilientStream(std::function<Stream<T>()> opener)
{
    // The hub's hooks own the link; the link and the sources only point back
    // weakly, so the whole goes when the stream and its listeners go.
    auto hub = std::make_shared<zerya::detail::StreamCore>();
    auto link = std::make_shared<detail::ResilientLink>();
    // The last value goes with the stream's last holder, often a screen that
    // closes: a year's snapshot is let go on the thread pool.
    auto last = std::shared_ptr<std::optional<T>>(new std::optional<T>(), [](std::optional<T>* value) {
        if (QCoreApplication::instance())
            releaseInBackground(std::shared_ptr<std::optional<T>>(value));
        else
            delete value;
    });
    link->hub = hub;
    std::weak_ptr<detail::ResilientLink> weakLink = link;
    link->open = [weakLink, opener = std::move(opener), last]() -> Subscription {
        return opener().listen(
            [weakLink, last](const T& value) {
                if (auto l = weakLink.lock()) {
                    *last = value;
                    l->valueReceived(zerya::detail::dataVisit<T>(value));
                }
            },
            [weakLink](std::exception_ptr error) {
                if (auto l = weakLink.lock())
                    l->errorReceived(std::move(error));
            });
    };
    hub->onListen = [link] { link->firstListener(); };
    hub->onCancel = [link] { link->lastListenerLeft(); };
    hub->onEachListen = [last](const std::function<void(zerya::detail::StreamCore::Visit)>& sendToNew) {
        if (*last)
            sendToNew(zerya::detail::dataVisit<T>(**last));
    };
    return Stream<T>(hub);
}

} // namespace zerya::services
