#pragma once

// A web server on a loopback port for the tests, serving the routes its
// owner adds before start(). start() returns once the server accepts, so
// that stopping it right after cannot race its loop.

#include <httplib.h>

#include <QString>

#include <atomic>
#include <thread>

namespace zerya::test {

class LoopbackSite {
public:
    LoopbackSite() = default;
    LoopbackSite(const LoopbackSite&) = delete;
    LoopbackSite& operator=(const LoopbackSite&) = delete;
    ~LoopbackSite()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    httplib::Server& server() { return m_server; }

    void start()
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            m_ended = true;
        });
        while (!m_server.is_running() && !m_ended)
            std::this_thread::yield();
    }

    int port() const { return m_port; }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
    int m_port = 0;
};

} // namespace zerya::test
