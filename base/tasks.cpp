/*
 * Builds awaitable pauses from clock timers: each coroutine waits on a shared Completion that its
 * timer, or wakeAll for a group, finishes.
 */
#include "base/tasks.h"

namespace zerya {

QCoro::Task<void> pause(qint64 ms)
{
    auto done = std::make_shared<Completion>();
    std::function<void()> fire = [done] { done->finish(); };
    Subscription timer = Clock::current().singleShot(ms, std::move(fire));
    co_await Completion::wait(done);
}

QCoro::Task<bool> PauseGroup::pause(qint64 ms)
{
    auto done = std::make_shared<Completion>();
    auto timedOut = std::make_shared<bool>(false);
    // Drops finished waits, so a long-lived group does not grow.
    std::erase_if(m_waits, [](const std::weak_ptr<Completion>& w) { return w.expired(); });
    m_waits.push_back(done);
    std::function<void()> fire = [done, timedOut] {
        *timedOut = true;
        done->finish();
    };
    Subscription timer = Clock::current().singleShot(ms, std::move(fire));
    // From here only locals are used: the group may be gone on waking.
    co_await Completion::wait(done);
    co_return *timedOut;
}

void PauseGroup::wakeAll()
{
    // Emptied first, so a pause begun during waking joins the new list.
    const auto waits = std::exchange(m_waits, {});
    for (const auto& wait : waits) {
        if (const auto done = wait.lock())
            done->finish();
    }
}

} // namespace zerya
