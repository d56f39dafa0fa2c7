/*
 * Watches whether the device has a link, whether the document store still answers and whether the
 * functions host was reached, and notifies observers only when a value changes. Link changes, a
 * return to the foreground and repeated silent probes of the tenant document ask for a recycle,
 * which turns the store's network off and on. The two health classes keep an optional answer,
 * empty while unknown, fed by document snapshots in one and by callers' reports in the other.
 * Probes need a watched tenant, while start() begins the link watch alone.
 */
#include "common/cloud/network_service.h"

#include "base/callback_list.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "platform/cloud/document_store.h"
#include "platform/network/connectivity.h"

namespace zerya::services {

namespace {

constexpr char kSondeTag[] = "[SONDE]";

using network::LinkKind;

// Same kinds: as many entries, each new one among the previous ones.
bool memeLien(const QList<LinkKind>& previous, const QList<LinkKind>& next)
{
    // The membership loop alone would miss a lost link: going from two kinds to one of them, the
    // remaining kind is still found in the previous list.
    if (previous.size() != next.size())
        return false;
    for (LinkKind kind : next) {
        if (!previous.contains(kind))
            return false;
    }
    return true;
}

QString seconds(qint64 ms)
{
    // Gives "1.5s" for 1500 and "10s" for 10000.
    return QStringLiteral("%1s").arg(double(ms) / 1000.0);
}

// The cloud connection's store, or none before it is open.
std::shared_ptr<cloud::DocumentStore> storeOf(const std::shared_ptr<cloud::DocumentStore>& given)
{
    // Looked up at each use instead of being kept, so a service built before the cloud connection
    // opens finds its store later. Callers must accept null.
    if (given)
        return given;
    if (!cloud::hasCloudApp())
        return {};
    return cloud::cloudServices().documents;
}

NetworkService*& installedNetworkService()
{
    // Returned by reference so that setInstance() can write to it. The pointer is not owned:
    // whoever installs a service keeps it alive while it is installed.
    static NetworkService* installed = nullptr;
    return installed;
}

} // namespace

// NetworkService -----------------------------------------------------------------

struct NetworkService::Impl : std::enable_shared_from_this<Impl> {
    std::shared_ptr<network::Connectivity> connectivity;
    std::shared_ptr<cloud::DocumentStore> documents;
    QList<LinkKind> links;
    // Taken as online until the links have been read, so observers hear of the first reading only
    // if it finds no link.
    bool online = true;
    bool recycling = false;
    bool started = false;
    bool foreground = true;
    QString tenantId;
    Subscription probeTimer;
    // Empty until the first unforced recycle; forced ones neither read nor update it.
    std::optional<qint64> lastUnforcedRecycleMs;
    // Consecutive probes that met the deadline; an answer or a refusal sets it back to zero.
    int silences = 0;
    Subscription changes;
    CallbackList<bool> onlineChanged;
    CallbackList<bool> recyclingChanged;

    void setOnline(bool value)
    {
        if (online == value)
            return;
        // Stored before the notification, so an observer that calls online() reads the new value.
        online = value;
        onlineChanged.notify(value);
    }

    void setRecycling(bool value)
    {
        if (recycling == value)
            return;
        recycling = value;
        recyclingChanged.notify(value);
    }

    void start()
    {
        if (started)
            return;
        // Set before the attempt: a start that throws is not tried again by a later call.
        started = true;
        try {
            if (!connectivity)
                connectivity = network::Connectivity::system();
            links = connectivity->currentLinks();
            setOnline(hasLink(links));
            std::weak_ptr<Impl> weak = weak_from_this();
            // The subscription belongs to this Impl, so a strong pointer in its callback would
            // make a cycle and keep both alive.
            changes = connectivity->changes().listen([weak](const QList<LinkKind>& next) {
                if (auto self = weak.lock())
                    self->onChange(next);
            });
        } catch (...) {
            // With no way to read the links, the app must not stay marked offline, which would
            // also stop the probes.
            setOnline(true);
        }
    }

    void onChange(const QList<LinkKind>& next)
    {
        const QList<LinkKind> previous = std::exchange(links, next);
        setOnline(hasLink(links));
        // A lost connection has nothing to recycle. A changed set of links does, even when the
        // device was online before and after, since the store's channel may still hang on the old
        // link.
        if (online && !memeLien(previous, links))
            recycle(shared_from_this(), false);
    }

    void reprogrammerSonde()
    {
        // Cancelled before the checks, so that watching an empty tenant stops the probe.
        probeTimer.cancel();
        if (!foreground || tenantId.isEmpty())
            return;
        std::weak_ptr<Impl> weak = weak_from_this();
        // Each tick starts a coroutine whose task is dropped: QCoro tasks start at once and run on
        // without an owner.
        probeTimer = Clock::current().periodic(kProbeIntervalMs, [weak] {
            if (auto self = weak.lock())
                sonder(self);
        });
    }

    // Taken by value: the coroutine frame then holds the Impl across each suspension, even if the
    // service is destroyed meanwhile.
    static QCoro::Task<void> sonder(std::shared_ptr<Impl> self)
    {
        // Silence would mean nothing while offline or during a recycle, so such a tick leaves the
        // count as it is.
        if (self->tenantId.isEmpty() || !self->online || self->recycling)
            co_return;
        const std::shared_ptr<cloud::DocumentStore> store = storeOf(self->documents);
        if (!store)
            co_return;
        const QDateTime start = zerya::now();
        const QString at = start.toString(Qt::ISODateWithMs);
        // Recorded in the handlers and acted on after them, because C++ forbids co_await inside a
        // catch block and the silent case may await a recycle.
        enum class Outcome { Answered, Silent, Refused } outcome = Outcome::Answered;
        QString refusal;
        try {
            const cloud::DocumentReference ref = store->doc(cloudpath::tenant(self->tenantId));
            // Asked of the server explicitly: a document from the local cache would say nothing
            // about the channel.
            co_await withDeadline(ref.get(cloud::Source::Server), kProbeTimeoutMs);
        } catch (const DeadlineExceeded&) {
            outcome = Outcome::Silent;
        } catch (...) {
            outcome = Outcome::Refused;
            refusal = errorText(std::current_exception());
        }
        const qint64 elapsedMs = zerya::now().toMSecsSinceEpoch() - start.toMSecsSinceEpoch();

        switch (outcome) {
        case Outcome::Answered:
            self->silences = 0;
            zlog(kSondeTag, QStringLiteral("%1 ok (%2ms)").arg(at).arg(elapsedMs));
            co_return;
        case Outcome::Refused:
            // An answer, even a refusal, proves the channel works.
            self->silences = 0;
            zlog(kSondeTag,
                 QStringLiteral("%1 réponse en %2ms (%3) — canal vivant").arg(at).arg(elapsedMs).arg(refusal));
            co_return;
        case Outcome::Silent:
            break;
        }
        ++self->silences;
        // With a threshold of 2, for instance, the first silence is logged as 1/2 and waits, and
        // the second goes on to the recycle.
        if (self->silences < kProbeSilencesBeforeRecycle) {
            zlog(kSondeTag, QStringLiteral("%1 sans réponse en %2 (%3/%4) — on attend la sonde suivante")
                                .arg(at, seconds(kProbeTimeoutMs))
                                .arg(self->silences)
                                .arg(kProbeSilencesBeforeRecycle));
            co_return;
        }
        zlog(kSondeTag,
             QStringLiteral("%1 %2 silences consécutifs → canal jugé mort, recyclage").arg(at).arg(self->silences));
        // The count starts over even if the respite then turns the recycle down, so another full
        // run of silences is needed before the next request.
        self->silences = 0;
        co_await recycle(self, false);
    }

    static QCoro::Task<void> recycle(std::shared_ptr<Impl> self, bool force)
    {
        // Checked before the respite, so a call that arrives during a recycle does not use up the
        // next automatic one. It applies to forced calls too.
        if (self->recycling)
            co_return;
        if (!force) {
            const qint64 nowMs = Clock::current().nowMs();
            if (self->lastUnforcedRecycleMs && nowMs - *self->lastUnforcedRecycleMs < kRecycleRespiteMs) {
                zlog(LogTag::reseau,
                     QStringLiteral("recyclage automatique ignoré (répit de %1 après le précédent)")
                         .arg(seconds(kRecycleRespiteMs)));
                co_return;
            }
            // Noted before the work, so the respite runs from the start of this recycle, whether
            // or not it succeeds.
            self->lastUnforcedRecycleMs = nowMs;
        }
        // Raised before the first suspension, so a call made while this one waits sees it and
        // returns.
        self->setRecycling(true);
        const std::shared_ptr<cloud::DocumentStore> store = storeOf(self->documents);
        if (store) {
            // Each step has its own handler: a failed switch-off must not prevent the switch-on,
            // and neither error may leave the recycling flag raised.
            try {
                co_await store->disableNetwork();
            } catch (...) {
            }
            try {
                co_await store->enableNetwork();
            } catch (...) {
            }
        }
        self->setRecycling(false);
    }
};

NetworkService& NetworkService::instance()
{
    if (NetworkService* installed = installedNetworkService())
        return *installed;
    // Lives until the process ends, past the application object.
    static auto* service = new NetworkService();
    return *service;
}

void NetworkService::setInstance(NetworkService* service)
{
    // Null brings back the default service at the next instance() call.
    installedNetworkService() = service;
}

NetworkService::NetworkService(std::shared_ptr<network::Connectivity> connectivity,
                               std::shared_ptr<cloud::DocumentStore> documents)
    : d(std::make_shared<Impl>())
{
    // Either may be null: start() then uses the system's connectivity, and the store is looked up
    // through the cloud connection.
    d->connectivity = std::move(connectivity);
    d->documents = std::move(documents);
}

NetworkService::~NetworkService()
{
    // A probe or recycle already under way holds its own reference to the Impl and can still
    // finish after this.
    d->probeTimer.cancel();
    d->changes.cancel();
}

void NetworkService::start()
{
    d->start();
}

void NetworkService::watchTenant(const QString& tenantId)
{
    if (tenantId == d->tenantId)
        return;
    d->tenantId = tenantId;
    d->reprogrammerSonde();
}

void NetworkService::appPaused()
{
    // Remembered as well as cancelling the timer, so a tenant watched while paused starts no probe
    // until the app resumes.
    d->foreground = false;
    d->probeTimer.cancel();
}

void NetworkService::appResumed()
{
    d->foreground = true;
    // Unforced, so quick switches between apps cause at most one recycle per respite. The task is
    // dropped and runs on by itself.
    Impl::recycle(d, false);
    d->reprogrammerSonde();
}

QCoro::Task<void> NetworkService::recycle(bool force)
{
    return Impl::recycle(d, force);
}

bool NetworkService::online() const
{
    return d->online;
}

bool NetworkService::recycling() const
{
    return d->recycling;
}

Subscription NetworkService::onOnlineChanged(std::function<void(bool)> callback)
{
    return d->onlineChanged.add(std::move(callback));
}

Subscription NetworkService::onRecyclingChanged(std::function<void(bool)> callback)
{
    return d->recyclingChanged.add(std::move(callback));
}

bool NetworkService::linksMatter()
{
    // False only for an open connection on the Local backend; before any connection is open, links
    // count.
    return !cloud::hasCloudApp() || cloud::cloudSettings().backend != settings::Backend::Local;
}

bool NetworkService::hasLink(const QList<LinkKind>& links)
{
    // An empty list and a list of None alone both mean no link; one other kind beside None is
    // enough.
    for (LinkKind kind : links) {
        if (kind != LinkKind::None)
            return true;
    }
    return false;
}

// FirestoreHealth ----------------------------------------------------------------

struct FirestoreHealth::Impl : std::enable_shared_from_this<Impl> {
    std::shared_ptr<cloud::DocumentStore> documents;
    // Empty until a server snapshot arrives or the grace period runs out.
    std::optional<bool> joignable;
    QString tenantId;
    Subscription snapshots;
    Subscription timer;
    bool timerPending = false;
    CallbackList<std::optional<bool>> changed;

    void setJoignable(bool value)
    {
        if (joignable == value)
            return;
        joignable = value;
        changed.notify(joignable);
    }

    void serveurARepondu()
    {
        // Without this, a grace period begun by an earlier cached snapshot would later report the
        // server unreachable. The flag is lowered by hand because the cancelled callback will not
        // do it.
        timer.cancel();
        timerPending = false;
        setJoignable(true);
    }

    void cacheServi()
    {
        // Further cached snapshots do not extend a running grace period: it counts from the first
        // one. Once the server is held unreachable, only a server snapshot changes that.
        if (joignable == false || timerPending)
            return;
        timerPending = true;
        std::weak_ptr<Impl> weak = weak_from_this();
        timer = Clock::current().singleShot(kCacheOnlyGraceMs, [weak] {
            if (auto self = weak.lock()) {
                self->timerPending = false;
                self->setJoignable(false);
            }
        });
    }
};

FirestoreHealth& FirestoreHealth::instance()
{
    static auto* health = new FirestoreHealth();
    return *health;
}

FirestoreHealth::FirestoreHealth(std::shared_ptr<cloud::DocumentStore> documents) : d(std::make_shared<Impl>())
{
    d->documents = std::move(documents);
}

FirestoreHealth::~FirestoreHealth()
{
    d->snapshots.cancel();
    d->timer.cancel();
}

void FirestoreHealth::unwatch()
{
    // Cleared so that watching the same tenant again subscribes anew instead of returning early.
    // The last known answer stays.
    d->tenantId.clear();
    d->snapshots.cancel();
}

void FirestoreHealth::watch(const QString& tenantId)
{
    if (tenantId.isEmpty() || tenantId == d->tenantId)
        return;
    const std::shared_ptr<cloud::DocumentStore> store = storeOf(d->documents);
    // Returns before the tenant is noted, so a later call with the same id tries again once the
    // store exists.
    if (!store)
        return;
    d->tenantId = tenantId;
    d->snapshots.cancel();
    std::weak_ptr<Impl> weak = d;
    const cloud::DocumentReference ref = store->doc(cloudpath::tenant(tenantId));
    d->snapshots = SafeDocSnapshots::safeSnapshots(ref, true)
                       .listen(
                           [weak](const cloud::DocumentSnapshot& snapshot) {
                               auto self = weak.lock();
                               if (!self)
                                   return;
                               if (snapshot.metadata.fromCache)
                                   self->cacheServi();
                               else
                                   self->serveurARepondu();
                           },
                           [](std::exception_ptr) {
                               // The stream retries by itself.
                           });
}

std::optional<bool> FirestoreHealth::joignable() const
{
    return d->joignable;
}

bool FirestoreHealth::injoignable() const
{
    // An empty optional does not equal false, so an unknown state does not count as unreachable.
    return d->joignable == false;
}

Subscription FirestoreHealth::onJoignableChanged(std::function<void(std::optional<bool>)> callback)
{
    return d->changed.add(std::move(callback));
}

// FunctionsHealth ----------------------------------------------------------------

struct FunctionsHealth::Impl {
    // Empty both before the first report and when no host is configured.
    std::optional<bool> joignable;
    CallbackList<std::optional<bool>> changed;
};

FunctionsHealth& FunctionsHealth::instance()
{
    static auto* health = new FunctionsHealth();
    return *health;
}

FunctionsHealth::FunctionsHealth() : d(std::make_shared<Impl>()) {}

FunctionsHealth::~FunctionsHealth() = default;

void FunctionsHealth::report(std::optional<bool> reached)
{
    // Reports of empty, true, true, false on a new object log and notify twice: at the first true
    // and at the false.
    if (d->joignable == reached)
        return;
    // The first test asks whether the optional is empty, the second reads its value; swapping them
    // would dereference an empty one.
    zlog(LogTag::reseau, !reached   ? QStringLiteral("fonctions : aucun serveur configuré")
                          : *reached ? QStringLiteral("fonctions : serveur joignable")
                                     : QStringLiteral("fonctions : serveur injoignable"));
    d->joignable = reached;
    d->changed.notify(reached);
}

std::optional<bool> FunctionsHealth::joignable() const
{
    return d->joignable;
}

bool FunctionsHealth::injoignable() const
{
    return d->joignable == false;
}

Subscription FunctionsHealth::onJoignableChanged(std::function<void(std::optional<bool>)> callback)
{
    return d->changed.add(std::move(callback));
}

// estPanneReseau -----------------------------------------------------------------

bool estPanneReseau(const std::exception& error)
{
    // For these errors the status alone decides and the message is not searched.
    // "DEADLINE_EXCEEDED" becomes "deadline-exceeded" and matches; "PERMISSION_DENIED" does not. A
    // missing functions host carries "unavailable", so it counts as a network failure too.
    if (const auto* callable = dynamic_cast<const data::CallableException*>(&error)) {
        // Servers spell the code "UNAVAILABLE", "DEADLINE_EXCEEDED" as well.
        const QString status = callable->status().trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        return status == u"unavailable" || status == u"deadline-exceeded";
    }
    // Other exceptions have no status to read, so their lower-cased text is searched: "Socket
    // closed" matches through "socket".
    const QString text = QString::fromUtf8(error.what()).toLower();
    static const char* const markers[] = {"unavailable", "deadline", "socket", "network", "timeout",
                                          "failed host lookup"};
    for (const char* marker : markers) {
        if (text.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

bool estPanneReseau(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        // Rethrown because an exception_ptr gives no other access to its exception; one not
        // derived from std::exception counts as no network failure.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return estPanneReseau(e);
    } catch (...) {
        return false;
    }
}

// ActivityService ----------------------------------------------------------------

ActivityService& ActivityService::instance()
{
    static auto* service = new ActivityService();
    return *service;
}

ActivityService::ActivityService(data::CallableClient client) : m_client(std::move(client)) {}

QCoro::Task<void> ActivityService::ping()
{
    const qint64 nowMs = Clock::current().nowMs();
    // The first ping always passes, and so does one made exactly a full window after the last.
    if (m_lastPingMs && nowMs - *m_lastPingMs < kActivityPingWindowMs)
        co_return;
    // Noted before the call: a failed ping is not retried within the window.
    m_lastPingMs = nowMs;
    // Copied into the coroutine frame, so the call does not rely on the service's member while it
    // is suspended.
    const data::CallableClient client = m_client;
    QVariantMap args;
    args.insert(QStringLiteral("action"), QStringLiteral("ouverture"));
    args.insert(QStringLiteral("platform"), QString::fromLatin1(kPlatformName));
    try {
        // Failures end in the log: callers can drop or await the ping without handling a network
        // error.
        co_await client.call(QStringLiteral("pingActivity"), args);
    } catch (...) {
        zlog(LogTag::reseau, QStringLiteral("Ping activité ignoré : %1").arg(errorText(std::current_exception())));
    }
}

} // namespace zerya::services
