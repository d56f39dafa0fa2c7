#pragma once

// Snapshots of a live source handled one at a time, in arrival order: the
// next one starts only when the previous one's database writes are done, so
// an older snapshot can never land after a newer one. The owner derives from
// SnapshotQueue<Owner, T>, is made with std::make_shared and offers
// `QCoro::Task<void> handle(T)`, which must catch its own failures. A drain
// in progress keeps its owner alive until the queue is empty.

#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <memory>

namespace zerya::sync {

// The text of a failure, for the "[SYNC]" log lines.
inline QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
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

private:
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
