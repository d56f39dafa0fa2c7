#pragma once

// Snapshots of a live source handled one at a time, in arrival order: the
// next one starts only when the previous one's database writes are done, so
// an older snapshot can never land after a newer one. The owner derives from
// SnapshotQueue<Owner, T>, is made with std::make_shared and offers
// `QCoro::Task<void> handle(T)`, which must catch its own failures. A drain
// in progress keeps its owner alive until the queue is empty.

#include "base/errors.h"
#include "base/log.h"
#include "base/stream.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace zerya::sync {

// "CACHE" or "SERVEUR": where a snapshot came from, for the "[SYNC]" lines.
inline QString originText(bool fromCache)
{
    return fromCache ? QStringLiteral("CACHE") : QStringLiteral("SERVEUR");
}

template<class Owner, class T>
class SnapshotQueue : public std::enable_shared_from_this<Owner> {
public:
    void push(T snapshot)
    {
        m_waiting.push_back(std::move(snapshot));
        if (!m_draining)
            drain(this->shared_from_this());
    }

    int handledSnapshots() const { return m_handled; }
    bool draining() const { return m_draining; }

    // Pushes every value of the source opened by `open` into `owner`'s queue
    // while the owner lives and the subscription is kept. The source's
    // failure, or one while opening it, is logged as "<what> en panne : …";
    // the latter gives an empty subscription.
    static Subscription follow(const std::shared_ptr<Owner>& owner, const QString& what,
                               const std::function<Stream<T>()>& open)
    {
        try {
            std::weak_ptr<Owner> weak = owner;
            return open().listen(
                [weak](const T& snapshot) {
                    if (auto o = weak.lock())
                        o->push(snapshot);
                },
                [what](std::exception_ptr error) { reportBreakdown(what, error); });
        } catch (...) {
            reportBreakdown(what, std::current_exception());
            return {};
        }
    }

private:
    static void reportBreakdown(const QString& what, const std::exception_ptr& error)
    {
        zlog(LogTag::sync, what + QStringLiteral(" en panne : ") + errorText(error));
    }

    static QCoro::Task<void> drain(std::shared_ptr<Owner> owner)
    {
        SnapshotQueue& queue = *owner;
        queue.m_draining = true;
        while (!queue.m_waiting.empty()) {
            T next = std::move(queue.m_waiting.front());
            queue.m_waiting.pop_front();
            try {
                co_await owner->handle(std::move(next));
            } catch (...) {
                // handle() reports its own failures; one snapshot never stops the queue.
            }
            ++queue.m_handled;
        }
        queue.m_draining = false;
    }

    std::deque<T> m_waiting;
    bool m_draining = false;
    int m_handled = 0;
};

} // namespace zerya::sync
