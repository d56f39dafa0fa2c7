#pragma once

// Broadcast streams delivered asynchronously on the event loop of the thread
// that created the controller. A listener sees the events posted after it
// started listening and before it cancelled; cancelling is immediate, even in
// the middle of a delivery.

#include "base/subscription.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class QObject;

namespace zerya {

namespace detail {

struct ListenerCore {
    virtual ~ListenerCore() = default;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
    bool active = true;
};

template<class T>
struct TypedListener final : ListenerCore {
    std::function<void(const T&)> onData;
};

template<class T>
std::function<void(ListenerCore&)> dataVisit(T value)
{
    return [v = std::move(value)](ListenerCore& l) {
        auto& typed = static_cast<TypedListener<T>&>(l);
        if (typed.onData)
            typed.onData(v);
    };
}

class StreamCore : public std::enable_shared_from_this<StreamCore> {
public:
    using Visit = std::function<void(ListenerCore&)>;

    StreamCore();
    ~StreamCore();
    StreamCore(const StreamCore&) = delete;
    StreamCore& operator=(const StreamCore&) = delete;

    Subscription listen(std::shared_ptr<ListenerCore> listener);
    void post(Visit visit);                 // any thread
    void postError(std::exception_ptr error); // any thread
    void close();                           // any thread, idempotent
    bool isClosed() const { return m_closed.load(); }
    bool hasListener() const { return !m_listeners.empty(); }

    std::function<void()> onListen; // first listener arrived
    std::function<void()> onCancel; // last listener left
    // Every new listener, after onListen for the first one. `sendToNew`,
    // usable during the call, reaches that listener alone, after the events
    // posted before it: a stream replays its last value to late listeners.
    std::function<void(const std::function<void(Visit)>& sendToNew)> onEachListen;

private:
    friend class ListenerHandle;
    void enqueue(std::function<void(StreamCore&)> job);
    void deliver(const Visit& visit);
    void deliverDone();
    void remove(ListenerCore* listener);

    QObject* m_context;
    std::vector<std::shared_ptr<ListenerCore>> m_listeners;
    std::atomic<bool> m_closed{false};
    bool m_doneDelivered = false;
};

} // namespace detail

template<class T>
class Stream {
public:
    using DataHandler = std::function<void(const T&)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    using DoneHandler = std::function<void()>;

    Stream() = default;
    explicit Stream(std::shared_ptr<detail::StreamCore> core) : m_core(std::move(core)) {}

    [[nodiscard]] Subscription listen(DataHandler onData, ErrorHandler onError = {},
                                      DoneHandler onDone = {}) const
    {
        auto listener = std::make_shared<detail::TypedListener<T>>();
        listener->onData = std::move(onData);
        listener->onError = std::move(onError);
        listener->onDone = std::move(onDone);
        if (!m_core)
            return {};
        return m_core->listen(std::move(listener));
    }

    bool isValid() const { return m_core != nullptr; }

    // A stream of fn(value) for each value of this one. It listens to this
    // stream while it has listeners itself; errors and the end pass through.
    // A value that fn cannot map (it throws) becomes an error event; later
    // values are mapped again.
    template<class F>
    auto map(F fn) const -> Stream<std::invoke_result_t<F, const T&>>
    {
        using U = std::invoke_result_t<F, const T&>;
        auto core = std::make_shared<detail::StreamCore>();
        auto upstream = std::make_shared<Subscription>();
        std::weak_ptr<detail::StreamCore> weak = core;
        core->onListen = [weak, source = *this, fn = std::move(fn), upstream] {
            *upstream = source.listen(
                [weak, fn](const T& v) {
                    auto c = weak.lock();
                    if (!c)
                        return;
                    try {
                        c->post(detail::dataVisit<U>(fn(v)));
                    } catch (...) {
                        c->postError(std::current_exception());
                    }
                },
                [weak](std::exception_ptr e) {
                    if (auto c = weak.lock())
                        c->postError(std::move(e));
                },
                [weak] {
                    if (auto c = weak.lock())
                        c->close();
                });
        };
        core->onCancel = [upstream] { upstream->cancel(); };
        return Stream<U>(core);
    }

private:
    std::shared_ptr<detail::StreamCore> m_core;
};

// Owns a broadcast stream. Destroying the controller closes the stream.
template<class T>
class StreamController {
public:
    StreamController() : m_core(std::make_shared<detail::StreamCore>()) {}
    StreamController(StreamController&&) noexcept = default;
    StreamController& operator=(StreamController&& other) noexcept
    {
        if (this != &other) {
            if (m_core)
                m_core->close();
            m_core = std::move(other.m_core);
        }
        return *this;
    }
    ~StreamController()
    {
        if (m_core)
            m_core->close();
    }

    Stream<T> stream() const { return Stream<T>(m_core); }

    void add(T value) { m_core->post(detail::dataVisit<T>(std::move(value))); }
    void addError(std::exception_ptr error) { m_core->postError(std::move(error)); }
    void close() { m_core->close(); }

    bool isClosed() const { return m_core->isClosed(); }
    bool hasListener() const { return m_core->hasListener(); }
    void setOnListen(std::function<void()> f) { m_core->onListen = std::move(f); }
    void setOnCancel(std::function<void()> f) { m_core->onCancel = std::move(f); }

private:
    std::shared_ptr<detail::StreamCore> m_core;
};

// A stream that gives each listener the one value, then nothing more.
template<class T>
Stream<T> streamOf(T value)
{
    auto core = std::make_shared<detail::StreamCore>();
    core->onEachListen = [v = std::move(value)](const std::function<void(detail::StreamCore::Visit)>& sendToNew) {
        sendToNew(detail::dataVisit<T>(v));
    };
    return Stream<T>(core);
}

} // namespace zerya
