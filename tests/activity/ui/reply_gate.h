#pragma once

// Holds a fake server's replies until released, to catch a load in flight.

#include <condition_variable>
#include <mutex>

namespace zerya::test {

class ReplyGate {
public:
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_cv.notify_all();
    }
    // On the server's thread: returns once nothing holds the replies.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_held; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
};

} // namespace zerya::test
