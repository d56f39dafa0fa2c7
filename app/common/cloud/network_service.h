#pragma once

// Watches of the network and of the document database's server, for the
// desktop's networks that drop, change or silently block the database's
// long-lived channel:
// - NetworkService: whether any link is up (`online`), a probe of the
//   server every 15 s while a workspace is open, and the recycling of the
//   database's network (off, then on) after a change of links, a return to
//   the foreground, two unanswered probes in a row, or a user's retry;
// - FirestoreHealth: whether the server has answered the workspace document
//   recently (`joignable`);
// - FunctionsHealth: whether the configured functions host answered the last
//   cloud-function call (`joignable`), as the callable client reports it;
// - estPanneReseau: whether an error means there is no network (money,
//   stock and clock-in operations then go to the offline queue);
// - ActivityService: records, at most every 15 minutes, that the user
//   opened the application.
// Each is one instance for the process; everything runs on the main thread.

#include "base/subscription.h"
#include "common/cloud/callable_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::network {
class Connectivity;
enum class LinkKind;
} // namespace zerya::network

namespace zerya::services {

inline constexpr qint64 kProbeIntervalMs = 15000;
inline constexpr qint64 kProbeTimeoutMs = 8000;
inline constexpr int kProbeSilencesBeforeRecycle = 2;
inline constexpr qint64 kRecycleRespiteMs = 45000;
inline constexpr qint64 kCacheOnlyGraceMs = 20000;
inline constexpr qint64 kActivityPingWindowMs = 15 * 60 * 1000;

// The name of this build's platform, sent with the activity ping.
inline constexpr char kPlatformName[] = "linux";

class NetworkService {
public:
    // The process's, built on first use over the system's connectivity and
    // the cloud connection's document store.
    static NetworkService& instance();
    // Makes another the process's (tests); null: back to the default one.
    static void setInstance(NetworkService* service);

    // Null connectivity: the system's. Null documents: the cloud
    // connection's (cloud_app.h), read at each use.
    explicit NetworkService(std::shared_ptr<network::Connectivity> connectivity = {},
                            std::shared_ptr<cloud::DocumentStore> documents = {});
    ~NetworkService();
    NetworkService(const NetworkService&) = delete;
    NetworkService& operator=(const NetworkService&) = delete;

    // Once, after the first screen shows: reads the links and follows their
    // changes. Later calls do nothing.
    void start();
    // The workspace to probe (the home shell, after its first frame).
    void watchTenant(const QString& tenantId);
    // The application went to the background / came back.
    void appPaused();
    void appResumed();
    // Turns the database's network off and on again; returns when done.
    // One at a time. Unforced ones (this service's own) are skipped within
    // 45 s of the previous unforced one; the user's retries pass `force`.
    QCoro::Task<void> recycle(bool force = false);

    // True at first and whenever the system cannot tell.
    bool online() const;
    // True while a recycle runs.
    bool recycling() const;
    // Called on each change of the value.
    [[nodiscard]] Subscription onOnlineChanged(std::function<void(bool)> callback);
    [[nodiscard]] Subscription onRecyclingChanged(std::function<void(bool)> callback);

    // Whether some link other than "none" is up.
    static bool hasLink(const QList<network::LinkKind>& links);
    // Whether the device's links decide if the database is reachable: not on
    // the embedded backend, whose database is on this computer.
    static bool linksMatter();

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

class FirestoreHealth {
public:
    static FirestoreHealth& instance();

    // Null documents: the cloud connection's, read when a watch starts.
    explicit FirestoreHealth(std::shared_ptr<cloud::DocumentStore> documents = {});
    ~FirestoreHealth();
    FirestoreHealth(const FirestoreHealth&) = delete;
    FirestoreHealth& operator=(const FirestoreHealth&) = delete;

    // Follows tenants/{tenantId} (a new workspace replaces the previous one;
    // an empty one is ignored).
    void watch(const QString& tenantId);
    // The workspace was left: nothing is followed until the next watch.
    void unwatch();

    // None until the server or the cache answers; true once the server has
    // answered; false after only the cache answered for 20 s.
    std::optional<bool> joignable() const;
    // joignable() is false (no answer yet counts as reachable).
    bool injoignable() const;
    [[nodiscard]] Subscription onJoignableChanged(std::function<void(std::optional<bool>)> callback);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

class FunctionsHealth {
public:
    static FunctionsHealth& instance();

    FunctionsHealth();
    ~FunctionsHealth();
    FunctionsHealth(const FunctionsHealth&) = delete;
    FunctionsHealth& operator=(const FunctionsHealth&) = delete;

    // What the last call of the process's client found: true when it got
    // any reply from the host (a refusal included), false when it could not
    // reach it, none when no host is configured (not an outage) or before
    // any call.
    void report(std::optional<bool> reached);

    std::optional<bool> joignable() const;
    // joignable() is false.
    bool injoignable() const;
    [[nodiscard]] Subscription onJoignableChanged(std::function<void(std::optional<bool>)> callback);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

// A CallableException with status "unavailable" or "deadline-exceeded" (in
// any case, "_" or "-"); any
// other error whose text, lower-cased, holds "unavailable", "deadline",
// "socket", "network", "timeout" or "failed host lookup".
bool estPanneReseau(const std::exception& error);
bool estPanneReseau(const std::exception_ptr& error);

class ActivityService {
public:
    static ActivityService& instance();

    explicit ActivityService(data::CallableClient client = data::CallableClient());

    // Calls "pingActivity" {"action": "ouverture", "platform": "linux"},
    // at most once per 15 minutes (failed pings included). Never fails.
    QCoro::Task<void> ping();

private:
    data::CallableClient m_client;
    std::optional<qint64> m_lastPingMs;
};

} // namespace zerya::services
