/*
 * Checks which logo downloads are accepted, refused or remembered, against a local HTTP server and
 * the embedded cloud storage. The path asked for selects the server's answer, and its request
 * counts tell a cached logo from a fresh download. Refusals look alike to the caller, so captured
 * log lines tell which route failed. The cache is reached through free functions and not owned by
 * the fixture, which therefore clears it before and after a test.
 */
#include "common/documents/logo_cache.h"

#include "common/cloud/storage_media.h"
#include "platform/cloud/cloud_app.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace zerya;
using namespace zerya::documents;

namespace {

// Logos served on 127.0.0.1, the path naming the answer; counts requests.
class LogoTestServer {
public:
    // Returns only when the server runs or has given up, so a test can use the address at once.
    LogoTestServer()
    {
        // The server takes ownership of the queue returned here and deletes it itself.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(2); };
        // The capture is all that follows the leading slash, so "/gros" arrives as "gros".
        m_server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string path = request.matches[1];
            {
                // Handlers run on pool threads while the test reads the counts. The lock is
                // released before the body is built.
                std::lock_guard lock(m_mutex);
                ++m_counts[path];
            }
            // "juste" is one byte under the limit and "gros" exactly on it, to pin that the limit
            // itself is refused. Any unlisted path gets 1000 bytes.
            if (path == "absent")
                response.status = 404;
            else if (path == "vide")
                response.set_content(std::string(), "image/png");
            else if (path == "juste")
                response.set_content(std::string(kLogoMaxBytes - 1, 'j'), "image/png");
            else if (path == "gros")
                response.set_content(std::string(kLogoMaxBytes, 'g'), "image/png");
            else
                response.set_content(std::string(1000, 'l'), "image/png");
        });
        // Binding before the thread starts makes the port known to url() as soon as the
        // constructor ends.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            // Reached when listening ends, also on failure; without it the loop below could spin
            // forever.
            m_listenEnded = true;
        });
        while (!m_server.is_running() && !m_listenEnded)
            std::this_thread::yield();
    }
    ~LogoTestServer()
    {
        // stop() must come first: it makes the listening call return, and join() waits for that. A
        // thread still joinable when destroyed would end the program.
        m_server.stop();
        m_thread.join();
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path); }
    int count(const std::string& path)
    {
        // A path not yet requested is inserted with 0, which is why this method is not const.
        std::lock_guard lock(m_mutex);
        return m_counts[path];
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_listenEnded = false;
    // Destroyed before the server whose handler uses them; the join in the destructor has ended
    // the handlers by then.
    std::mutex m_mutex;
    std::map<std::string, int> m_counts;
};

class LogoCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        clearLogoCache();
    }
    // Runs before the members are destroyed, so the cloud app is reset while the services it was
    // installed with still exist.
    void TearDown() override
    {
        clearLogoCache();
        cloud::resetCloudApp();
    }
    // An empty optional stands for any refusal; the reason is only in the log.
    std::optional<QByteArray> fetch(const QString& url) { return test::await(fetchLogo(url)); }

    test::CloudFixture fixture;
    // Shared with the network service, so a test changes the link by calling report() here.
    // Members are built in declaration order: this and the fixture must precede the service, and
    // the service its scope.
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, fixture.documents()};
    test::ScopedNetworkService networkScope{network};
    LogoTestServer server;
    test::LogCapture log;
};

TEST_F(LogoCacheTest, OneDownloadPerUrlUntilTheCacheIsCleared)
{
    const QString url = server.url(QStringLiteral("logo.png"));
    // Surrounding blanks are not part of the cache key: the next fetch, without them, adds no
    // request.
    EXPECT_EQ(fetch(QStringLiteral("  ") + url + QStringLiteral(" \n")), QByteArray(1000, 'l'));
    EXPECT_EQ(fetch(url), QByteArray(1000, 'l'));
    EXPECT_EQ(server.count("logo.png"), 1);

    // A cached logo answers offline too.
    connectivity->report({network::LinkKind::None});
    network.start();
    // Stops here if the link is still up, since the next fetch would then prove nothing about
    // being offline.
    ASSERT_FALSE(network.online());
    EXPECT_EQ(fetch(url), QByteArray(1000, 'l'));
    EXPECT_EQ(server.count("logo.png"), 1);

    connectivity->report({network::LinkKind::Wifi});
    test::drainEvents();
    clearLogoCache();
    EXPECT_EQ(fetch(url), QByteArray(1000, 'l'));
    EXPECT_EQ(server.count("logo.png"), 2);
}

// Being offline is not an answer about the logo, so unlike an HTTP refusal it must not be
// remembered: the same address has to work once the link is back.
TEST_F(LogoCacheTest, BlankUrlsAndOfflineFetchesAreNotCached)
{
    EXPECT_EQ(fetch(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(fetch(QString()), std::nullopt);

    const QString url = server.url(QStringLiteral("hors-ligne.png"));
    connectivity->report({network::LinkKind::None});
    network.start();
    ASSERT_FALSE(network.online());
    EXPECT_EQ(fetch(url), std::nullopt);
    // Zero requests: the fetch ended before reaching the server.
    EXPECT_EQ(server.count("hors-ligne.png"), 0);

    connectivity->report({network::LinkKind::Wifi});
    test::drainEvents();
    ASSERT_TRUE(network.online());
    EXPECT_EQ(fetch(url), QByteArray(1000, 'l'));
    EXPECT_EQ(server.count("hors-ligne.png"), 1);
}

// With the limit at 1500000 bytes, 1499999 pass and 1500000 do not.
TEST_F(LogoCacheTest, HttpAcceptsOnly200WithOneToJustUnderTheLimit)
{
    const struct {
        const char* path;
        bool accepted;
        const char* line;
    } cases[] = {
        {"juste", true, nullptr},
        {"gros", false, "Logo HTTP 200, 1500000 o"},
        {"vide", false, "Logo HTTP 200, 0 o"},
        {"absent", false, "Logo HTTP 404, "},
    };
    for (const auto& c : cases) {
        const QString url = server.url(QString::fromUtf8(c.path));
        const auto logo = fetch(url);
        EXPECT_EQ(logo.has_value(), c.accepted) << c.path;
        // The accepted row has no line to look for. The count is taken before the second fetch.
        if (c.line) {
            EXPECT_EQ(log.linesWith(QString::fromUtf8(c.line)).size(), 1) << c.path;
        }
        // The answer, refusals included, is kept: no second request.
        EXPECT_EQ(fetch(url), logo) << c.path;
        EXPECT_EQ(server.count(c.path), 1) << c.path;
    }
    // The loop compares only presence, so the size is checked here, from the cached copy.
    EXPECT_EQ(fetch(server.url(QStringLiteral("juste")))->size(), kLogoMaxBytes - 1);

    // Text that is no address gets no HTTP status, hence the other log line.
    EXPECT_EQ(fetch(QStringLiteral("pas une adresse")), std::nullopt);
    EXPECT_EQ(log.linesWith(QStringLiteral("Logo via HTTP indisponible : ")).size(), 1);
}

TEST_F(LogoCacheTest, StorageLogosAreReadThroughTheStorageWithinTheLimit)
{
    const QString small = test::await(services::uploadConfigFile(QByteArray("PNGlogo"), QStringLiteral(".png"),
                                                                 QStringLiteral("branding"), QStringLiteral("image/png"),
                                                                 QStringLiteral("t1")));
    // Without this, a plain download could stand in for the storage read under test.
    ASSERT_TRUE(services::estUrlDeStockage(small));
    EXPECT_EQ(fetch(small), QByteArray("PNGlogo"));
    // Neither route complained, so the storage read was enough.
    EXPECT_TRUE(log.linesWith(QStringLiteral("Logo via")).isEmpty());

    // Too large for the storage read; the plain download then fails as well
    // (no HTTP for the embedded backend's file URLs).
    const QString large = test::await(services::uploadConfigFile(QByteArray(kLogoMaxBytes + 1, 'x'),
                                                                 QStringLiteral(".png"), QStringLiteral("branding"),
                                                                 QStringLiteral("image/png"), QStringLiteral("t1")));
    EXPECT_EQ(fetch(large), std::nullopt);
    // One line from each route shows that the download was tried as well as the storage.
    EXPECT_EQ(log.linesWith(QStringLiteral("Logo via Storage indisponible : ")).size(), 1);
    EXPECT_EQ(log.linesWith(QStringLiteral("Logo via HTTP indisponible : ")).size(), 1);
}

} // namespace
