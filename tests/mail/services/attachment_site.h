/*
 * Answers the download tests over a loopback HTTP server and lets them hold an answer back for as
 * long as they need. The routes are registered before the server starts; their handlers then run
 * on the server's side while the test calls url(), someoneWaits() and release() from its own
 * thread. Both sides share a released flag and a count of waiting handlers, guarded by one mutex.
 * A release is final: later requests to the held route no longer wait.
 */
#pragma once

// Attachments served on 127.0.0.1: a whole file with its length, a stream
// without one, a missing file, a transfer cut midway, and one held until
// the test lets it go.

#include "tests/support/loopback_site.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <string>

namespace zerya::test {

class AttachmentSite {
public:
    static constexpr size_t kFileSize = 300 * 1024;
    // Size of one part of a streamed answer; "/flux" sends two of them, 20000 bytes in all.
    static constexpr size_t kStreamPart = 10000;

    // The letters follow the byte's index, so a shifted or reordered stretch shows when compared:
    // byte 25 is 'z' and byte 26 is 'a' again.
    static std::string fileBody()
    {
        std::string body(kFileSize, '\0');
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = char('a' + i % 26);
        return body;
    }

    AttachmentSite()
    {
        auto& server = m_site.server();
        server.Get("/piece.pdf", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(fileBody(), "application/pdf");
        });
        server.Get("/absent", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        server.Get("/coupe", [](const httplib::Request&, httplib::Response& response) {
            // The first call, at offset 0, sends 1000 bytes. The second comes at offset 1000 and
            // returns false, which leaves the client 99000 bytes short of the announced length.
            response.set_content_provider(100000, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0)
                                                  return false; // the connection drops midway
                                              const std::string part(1000, 'x');
                                              sink.write(part.data(), part.size());
                                              return true;
                                          });
        });
        server.Get("/flux", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [](size_t offset, httplib::DataSink& sink) {
                                                      // The offset counts what was already sent: parts go
                                                      // out at 0 and 10000, and the call at 20000 closes
                                                      // the stream.
                                                      if (offset >= 2 * kStreamPart) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      const std::string part(kStreamPart, 'f');
                                                      sink.write(part.data(), part.size());
                                                      return true;
                                                  });
        });
        // A first part of a stream without length, the rest once released;
        // before the head when asked at "/retenu?avant".
        server.Get("/retenu", [this](const httplib::Request& request, httplib::Response& response) {
            // The parameter's presence is enough, without a value. While the handler waits here it
            // has not returned, so the client has not even received a status.
            if (request.has_param("avant"))
                waitRelease();
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this](size_t offset, httplib::DataSink& sink) {
                                                      if (offset == 0) {
                                                          const std::string part(kStreamPart, 'r');
                                                          sink.write(part.data(), part.size());
                                                          return true;
                                                      }
                                                      // Reached at offset 10000, when the client already
                                                      // has the head and the first part.
                                                      waitRelease();
                                                      sink.done();
                                                      return true;
                                                  });
        });
        m_site.start();
    }
    // Wakes held handlers before the members are destroyed; otherwise stopping the server could
    // wait for a handler that nobody would wake.
    ~AttachmentSite() { release(); }

    QString url(const QString& path) const { return m_site.origin() + path; }

    void release()
    {
        {
            // Setting the flag under the mutex keeps a handler that has just tested it, and is
            // about to sleep, from missing the wake-up.
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }
    // Tells a test that its request has arrived and is being held, which is the moment to move a
    // clock.
    bool someoneWaits()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting > 0;
    }

private:
    void waitRelease()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        // The condition is tested before sleeping and after each wake, so a call made after
        // release() returns at once and a spurious wake changes nothing.
        m_wake.wait(lock, [this] { return m_released; });
        --m_waiting;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    int m_waiting = 0;
    LoopbackSite m_site; // last: stopped first, while the rest still stands
};

} // namespace zerya::test
