/*
 * Runs stream events as queued calls on a context object tied to the thread that built the core.
 * Events, errors, replayed values and the end share that queue, so they arrive in posting order.
 * Closing has two stages: m_closed refuses new events at once, while m_doneDelivered is set when
 * the queued end runs, so events queued before it still arrive. The listener list has no lock, so
 * listen and cancel belong on the delivery thread; posting may happen elsewhere.
 */
#include "base/stream.h"

#include "base/log.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <algorithm>

namespace zerya::detail {

namespace {

// One delivery context per thread, so that events reach listeners on the
// thread that owns the controller, in the order they were posted.
QObject* currentThreadContext()
{
    thread_local QObject* context = nullptr;
    if (!context) {
        context = new QObject;
        context->setObjectName(QStringLiteral("zerya.stream.delivery"));
        QThread* thread = QThread::currentThread();
        // A worker's context goes with its thread: deferred deletions are still handled after
        // finished, and the direct connection makes the request from the ending thread itself.
        if (QCoreApplication::instance() && thread != QCoreApplication::instance()->thread()) {
            QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater,
                             Qt::DirectConnection);
        }
    }
    return context;
}

} // namespace

class ListenerHandle final : public Cancelable {
public:
    // Holds the stream: a derived stream lives as long as someone listens.
    ListenerHandle(std::shared_ptr<StreamCore> core, std::shared_ptr<ListenerCore> listener)
        : m_core(std::move(core)), m_listener(std::move(listener))
    {
    }
    void cancel() override
    {
        // Also false once the end was delivered; deliverDone has then already emptied the list.
        if (!m_listener->active)
            return;
        // Cleared before removal, so a delivery walking its snapshot skips this listener from here
        // on.
        m_listener->active = false;
        // The local reference keeps the stream alive through remove and its onCancel, then lets it
        // go.
        if (auto core = std::exchange(m_core, nullptr))
            core->remove(m_listener.get());
    }
    bool isActive() const override { return m_listener->active; }

private:
    std::shared_ptr<StreamCore> m_core;
    std::shared_ptr<ListenerCore> m_listener;
};

StreamCore::StreamCore() : m_context(currentThreadContext()) {}

StreamCore::~StreamCore() = default;

Subscription StreamCore::listen(std::shared_ptr<ListenerCore> listener)
{
    auto handle = std::make_shared<ListenerHandle>(shared_from_this(), listener);
    if (m_closed.load()) {
        // A late listener still hears that the stream is over, asynchronously.
        QMetaObject::invokeMethod(
            m_context,
            [listener] {
                if (!listener->active)
                    return;
                listener->active = false;
                if (listener->onDone)
                    listener->onDone();
            },
            Qt::QueuedConnection);
        return Subscription(handle);
    }
    // True again whenever the list had emptied, so onListen can run several times in a stream's
    // life.
    const bool first = m_listeners.empty();
    m_listeners.push_back(listener);
    if (first && onListen)
        onListen();
    if (onEachListen) {
        std::weak_ptr<ListenerCore> weak = listener;
        onEachListen([this, weak](Visit visit) {
            if (m_closed.load())
                return;
            enqueue([weak, visit = std::move(visit)](StreamCore& core) {
                auto l = weak.lock();
                if (!core.m_doneDelivered && l && l->active)
                    visit(*l);
            });
        });
    }
    return Subscription(handle);
}

void StreamCore::enqueue(std::function<void(StreamCore&)> job)
{
    // The job holds the core, so an end queued by a controller being destroyed still reaches its
    // listeners. Queued even on the same thread: a listener never runs inside the call that posts.
    QMetaObject::invokeMethod(
        m_context, [self = shared_from_this(), job = std::move(job)] { job(*self); },
        Qt::QueuedConnection);
}

void StreamCore::post(Visit visit)
{
    if (m_closed.load()) {
        zlog(LogTag::stream, QStringLiteral("événement ignoré : flux déjà fermé"));
        return;
    }
    enqueue([visit = std::move(visit)](StreamCore& core) { core.deliver(visit); });
}

void StreamCore::postError(std::exception_ptr error)
{
    if (m_closed.load())
        return;
    post([error](ListenerCore& l) {
        if (l.onError) {
            l.onError(error);
            return;
        }
        // Rethrowing is how the text inside an exception_ptr is reached.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            zlog(LogTag::stream, QStringLiteral("erreur non traitée : %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            zlog(LogTag::stream, QStringLiteral("erreur non traitée"));
        }
    });
}

void StreamCore::close()
{
    // The exchange lets one caller through when two threads close together, so the end is queued
    // once.
    if (m_closed.exchange(true))
        return;
    enqueue([](StreamCore& core) { core.deliverDone(); });
}

void StreamCore::deliver(const Visit& visit)
{
    // A post that passed the closed check just before close() may be queued behind the end; it is
    // dropped here.
    if (m_doneDelivered)
        return;
    // Snapshot: listeners added during this delivery wait for the next event;
    // those cancelled during it are skipped through their flag.
    const auto snapshot = m_listeners;
    for (const auto& listener : snapshot) {
        if (listener->active)
            visit(*listener);
    }
}

void StreamCore::deliverDone()
{
    if (m_doneDelivered)
        return;
    m_doneDelivered = true;
    // Emptied before the callbacks run, so a cancel made inside onDone finds nothing to remove and
    // onCancel stays silent at the end.
    const auto snapshot = std::exchange(m_listeners, {});
    for (const auto& listener : snapshot) {
        if (!listener->active)
            continue;
        listener->active = false;
        if (listener->onDone)
            listener->onDone();
    }
}

void StreamCore::remove(ListenerCore* listener)
{
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [listener](const auto& l) { return l.get() == listener; });
    // Listeners that came after closing were never in the list; returning here keeps them from
    // setting off onCancel.
    if (it == m_listeners.end())
        return;
    m_listeners.erase(it);
    if (m_listeners.empty() && onCancel)
        onCancel();
}

} // namespace zerya::detail
