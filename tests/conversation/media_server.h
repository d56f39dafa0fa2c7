/*
 * Runs an HTTP server on its own thread and picks the kind of answer from the requested path. The
 * constructor returns once the server is running or has stopped listening, so url() already has
 * its port. Each request is counted before it can be held, which lets a test wait on count() until
 * a download has arrived, then act, then call release(). The counts and the hold flag are shared
 * between the test and the server's threads under one mutex.
 */
#pragma once

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zerya::test {

// Media as Cloud Storage serves them, on 127.0.0.1: whole files with their
// length, a stream without one, a missing file, a cut transfer, and those
// held until the test lets them go ("retenu…", after hold()).
class MediaServer {
public:
    static constexpr qsizetype kPhotoSize = 300 * 1024;

    MediaServer()
    {
        // A held request keeps its worker thread, so two can be held at once and a third waits for
        // a free worker.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(2); };
        m_server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string path = request.matches[1];
            {
                // This lock ends with its block, before the wait below, so count() already shows a
                // request that is still held.
                std::lock_guard lock(m_mutex);
                ++m_counts[path];
            }
            // With position 0, rfind only tests whether the path starts with the word.
            if (path.rfind("retenu", 0) == 0) {
                std::unique_lock lock(m_mutex);
                m_released.wait(lock, [this] { return !m_holding; });
            }
            if (path == "absent") {
                response.status = 404;
            } else if (path == "coupe") {
                // Announces 100000 bytes but gives up at offset 1000, after one part, so the
                // client gets less than the stated length.
                response.set_content_provider(100000, "application/octet-stream",
                                              [](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset > 0)
                                                      return false; // the connection drops midway
                                                  const std::string part(1000, 'x');
                                                  sink.write(part.data(), part.size());
                                                  return true;
                                              });
            } else if (path == "flux") {
                response.set_chunked_content_provider("video/mp4", [](size_t offset, httplib::DataSink& sink) {
                    // Parts go out at offsets 0 and 10000; at 20000 the stream is ended, which
                    // makes 20000 bytes in all.
                    if (offset >= 20000) {
                        sink.done();
                        return true;
                    }
                    const std::string part(10000, 'v');
                    sink.write(part.data(), part.size());
                    return true;
                });
            } else {
                // The body repeats the first letter of the path, so "facture" is 307200 times 'f';
                // an empty path gives 'p'.
                response.set_content(std::string(kPhotoSize, path.empty() ? 'p' : path[0]), "image/jpeg");
            }
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            m_listenEnded = true;
        });
        // Connections queue on the bound socket already; this only makes
        // sure stop() below is not missed.
        while (!m_server.is_running() && !m_listenEnded)
            std::this_thread::yield();
    }
    ~MediaServer()
    {
        // Held handlers have to wake first: the join below waits for the listening thread, which
        // ends only after its workers do.
        release();
        m_server.stop();
        m_thread.join();
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path));
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_released.notify_all();
    }
    int count(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        // A path never requested reads as 0, as the map adds a zero entry for it.
        return m_counts[path];
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded{false};
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_holding = false;
    std::map<std::string, int> m_counts;
};

} // namespace zerya::test
