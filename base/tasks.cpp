#include "base/tasks.h"

namespace zerya {

QCoro::Task<void> pause(qint64 ms)
{
    auto done = std::make_shared<Completion>();
    std::function<void()> fire = [done] { done->finish(); };
    Subscription timer = Clock::current().singleShot(ms, std::move(fire));
    co_await Completion::wait(done);
}

} // namespace zerya
