#pragma once

// What the workspace's server keeps beside its documents: where the e-mails
// it sends are written, the delays of its sandboxes, and the worker-side
// timer for work that follows a call. Its calls run on the store's worker.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace zerya::cloud::local {
class LocalBackend;
}

namespace zerya::server {

class Accounts;
class Store;

struct ServerOptions {
    // Where each e-mail sent is written as one .eml file (empty: not kept).
    QString mailOutFolder;
    // The platform operator's own workspace (empty: none); some rights are
    // handed out only there.
    QString operatorTenantId;
    // The maker's website (http(s) or empty), where renewal links point.
    QString makerWebsite;
    // The WhatsApp sandbox: a message written "pending" becomes "sent", then "delivered".
    int sentDelayMs = 400;
    int deliveredDelayMs = 900;
    // A template submitted for review is approved after this delay.
    int templateReviewDelayMs = 3000;
    // How often reminders and scheduled sends that fell due are looked for.
    int dueWorkPollMs = 5000;
    // The inbox counters are written this long after the first conversation
    // write that moved them, once for all the writes of that time.
    int countersDelayMs = 250;
    // How many conversations a count of the counters reads between two
    // turns of the worker's other work.
    int countersSliceSize = 1000;
    // Several servers share the store (zerya-server): the work that falls
    // due (reminders, scheduled sends, digests, purges) runs on the one
    // holding the store's lease, renewed at each turn and taken over by
    // another once it has lapsed this long.
    bool sharedStore = false;
    int leaseMs = 30000;
    // The books' first reading of every document waits for
    // ServerEnvironment::startReading(): a server inside the application
    // leaves the cores to its first screen. Requests that come first read
    // their workspace themselves, as they do while the books read.
    bool holdFirstReading = false;
};

struct AwayGate;

// How a job run away from the worker brings its outcome back.
class AwayReturn {
public:
    // job on the worker, unless the server has stopped meanwhile.
    void operator()(std::function<void(Store&)> job) const;

private:
    friend class ServerEnvironment;
    explicit AwayReturn(std::shared_ptr<AwayGate> gate) : m_gate(std::move(gate)) {}
    std::shared_ptr<AwayGate> m_gate;
};

class ServerEnvironment {
public:
    // Without accounts, the embedded backend's (the store must then be it).
    ServerEnvironment(std::shared_ptr<Store> store, ServerOptions options, std::shared_ptr<Accounts> accounts = {});
    ~ServerEnvironment();
    ServerEnvironment(const ServerEnvironment&) = delete;
    ServerEnvironment& operator=(const ServerEnvironment&) = delete;

    const ServerOptions& options() const { return m_options; }
    const std::shared_ptr<Store>& store() const { return m_store; }
    // The embedded backend when it is the store; none otherwise.
    std::shared_ptr<cloud::local::LocalBackend> localBackend() const;
    // The accounts of the store's users. Worker only.
    Accounts& accounts() const { return *m_accounts; }

    // job on the worker after delayMs; dropped when the server stops first. Any thread.
    void schedule(int delayMs, std::function<void(Store&)> job);
    // job on the worker when nothing else waits for it: the clients'
    // requests and the other jobs queued go first, and background jobs run
    // one at a time, in the order given, so that a request waits for one
    // at most. For long reading in slices. Dropped when the server stops
    // first. Any thread.
    void whenIdle(std::function<void(Store&)> job);
    // The first reading of what a watch keeps (a book read whole at start):
    // job on the worker now, or once startReading() is called while the
    // options hold it. Any thread.
    void whenReading(std::function<void(Store&)> job);
    // Lets the held first readings go. Any thread; again does nothing.
    void startReading();
    // job on the worker every intervalMs while the server runs; on a
    // shared store, only while this server holds the lease. Any thread.
    void every(int intervalMs, std::function<void(Store&)> job);

    // job on a thread of its own, for a wait on an outside service (an AI
    // provider, a web page) that must not hold the worker; it hands its
    // outcome to `back`. Nothing runs once the server has stopped. Any thread.
    void away(std::function<void(AwayReturn back)> job);

    // What a watch keeps beside the documents for the functions to read (a
    // book of figures moved by each commit), by name. Any thread: the
    // watches start on the caller's, which must not wait for the worker's
    // first slices.
    void keep(const QString& name, std::shared_ptr<void> kept)
    {
        const std::lock_guard lock(m_keptMutex);
        m_kept.insert(name, std::move(kept));
    }
    template<class T>
    std::shared_ptr<T> kept(const QString& name) const
    {
        const std::lock_guard lock(m_keptMutex);
        return std::static_pointer_cast<T>(m_kept.value(name));
    }

    // Waits a few seconds for the jobs away, stops the timers, waits for the
    // worker. Called before the store goes. A job still away after that
    // finds the server gone: its outcome is dropped.
    void stop();

private:
    // Whether this server holds the shared store's lease, taking or
    // renewing it as needed. Worker only.
    bool holdsLease(Store& store);
    void releaseLease();

    // arm(context, backend) on the worker, where the timers live.
    void onTimerThread(std::function<void(QObject* context, Store& backend)> arm);

    std::shared_ptr<Store> m_store;
    ServerOptions m_options;
    std::shared_ptr<Accounts> m_accounts;
    QObject* m_context = nullptr; // on the worker's thread
    std::shared_ptr<AwayGate> m_away;
    std::shared_ptr<struct IdleQueue> m_idle;
    std::mutex m_readingMutex;
    bool m_readingHeld = false;
    std::vector<std::function<void(Store&)>> m_heldReadings;
    mutable std::mutex m_keptMutex;
    QHash<QString, std::shared_ptr<void>> m_kept;
    QString m_instance;       // this server among those sharing the store
    qint64 m_leaseRenewAt = 0; // epoch ms; worker only
};

} // namespace zerya::server
