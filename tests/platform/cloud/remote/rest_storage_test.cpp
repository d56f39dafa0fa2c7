/*
 * Drives RestStorage against a FakeStorageServer and checks both sides: the states, bytes and
 * error codes a caller sees, and the requests and objects the server recorded. A test starts an
 * upload or a request, lets it run through the fixture's helpers, then reads the server's log.
 * Retry waits pass on a virtual clock that the helpers push forward, so a long backoff needs no
 * real waiting. The user token comes from a string shared between the fixture and the storage,
 * which lets a test change the user after the storage is built.
 */
#include "platform/cloud/remote/rest_storage.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"

#include "tests/fixtures/fake_storage_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace zerya;
using namespace zerya::cloud;
using namespace zerya::cloud::remote;
using zerya::test::FakeStorageServer;
using zerya::test::waitUntil;

namespace {

// Test sizes and expected offsets are multiples of the storage's own chunk size, so they follow it
// if it changes.
constexpr qint64 restChunk = RestStorage::uploadChunkSize;

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is (7936
// + 1) & 0xff = 1. The sequence comes back to itself after 251 * 256 = 64256 bytes, so data stored
// at a wrong offset normally shows up in a comparison.
QByteArray restPattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251) & 0xff);
    return bytes;
}

// The code of the StorageException a call or a task ends with; "(none)".
std::string restErrorCode(const std::function<void()>& run)
{
    // Only StorageException is turned into text; another exception type leaves this helper and
    // fails the test. A run that throws nothing yields "(none)", which matches none of the codes
    // the tests expect.
    try {
        run();
    } catch (const StorageException& e) {
        return e.code().toStdString();
    }
    return "(none)";
}

// The task is already created when it gets here, so this sees what awaiting it throws. An
// exception thrown by the call that makes the task would escape; such calls go inside a lambda
// given to restErrorCode instead.
template<class T>
std::string restTaskErrorCode(QCoro::Task<T> task)
{
    return restErrorCode([&task] { zerya::test::await(std::move(task)); });
}

// Paused does not count as finished: waiting on a paused upload goes on until something resumes or
// cancels it.
bool restIsFinished(const std::shared_ptr<UploadTask>& task)
{
    const TaskState state = task->snapshot().state;
    return state == TaskState::Success || state == TaskState::Canceled || state == TaskState::Error;
}

// Sends a plain GET without an Authorization header, so the link has to grant the read by itself.
// Failures come back as marker texts, which then differ from the bytes the caller expects.
QByteArray restFetch(const QString& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    // On this early return the reply is still freed, since it is a child of the local network
    // manager.
    if (!waitUntil([reply] { return reply->isFinished(); }))
        return "(pas de réponse)";
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray("(erreur)");
}

// Keeps chunks, queries and cancels in the order they arrived, and drops session starts and
// requests that carry no upload command. The result is a copy, so an index taken from it stays
// valid while the server logs more.
QList<FakeStorageServer::Request> restUploadRequests(const FakeStorageServer& server)
{
    QList<FakeStorageServer::Request> uploads;
    for (const auto& request : server.requests()) {
        if (!request.uploadCommand.isEmpty() && request.uploadCommand != u"start")
            uploads.append(request);
    }
    return uploads;
}

// Members are built in the order declared, and that order matters: clockScope needs clock, and
// storage needs the server's bucket and host as well as the token. Subscriptions come last and so
// are released first, while the rest still exists.
class RestStorageTest : public ::testing::Test {
protected:
    RestStorageTest() : clockScope(clock) {}

    // Runs the upload to its end, moving the clock through its backoffs.
    void finishUpload(const std::shared_ptr<UploadTask>& task)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so callers check the
        // task's final state themselves.
        ASSERT_TRUE(waitUntil(
            [&] {
                // The clock moves by 1000 per poll and only while a timer is pending, so time
                // spent on requests does not count as backoff.
                if (clock.pendingTimers() > 0)
                    clock.advance(1000);
                return restIsFinished(task);
            }));
    }

    // Every snapshot the task sends until it ends.
    std::vector<TaskSnapshot> collect(const std::shared_ptr<UploadTask>& task,
                                      const std::function<void(const TaskSnapshot&)>& onEach = {})
    {
        // The listener stays in subscriptions after this method returns, so the list and the flag
        // are shared with it rather than living on the stack.
        auto events = std::make_shared<std::vector<TaskSnapshot>>();
        auto ended = std::make_shared<bool>(false);
        subscriptions.push_back(task->snapshotEvents().listen(
            [events, onEach](const TaskSnapshot& s) {
                events->push_back(s);
                if (onEach)
                    onEach(s);
            },
            {}, [ended] { *ended = true; }));
        finishUpload(task);
        // The task's state can be final before its stream has closed. Waiting for the close makes
        // the last element of the returned list the task's last snapshot.
        EXPECT_TRUE(waitUntil([ended] { return *ended; }));
        return *events;
    }

    VirtualClock clock;
    ScopedClock clockScope;
    FakeStorageServer server;
    // An empty string means no signed-in user. The storage's token callback holds the same pointer
    // and reads the string when called, so assigning to *token affects later calls.
    std::shared_ptr<QString> token = std::make_shared<QString>();
    RestStorage storage{server.bucket(), server.host(), [t = token]() -> QCoro::Task<QString> { co_return QString(*t); }};
    std::vector<Subscription> subscriptions;
};

TEST_F(RestStorageTest, UploadsInChunksWithGrowingProgressAndStoresTheBytes)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        qint64 size;
        bool fromFile;
    } cases[] = {
        {"données en trois morceaux", 2 * restChunk + restChunk / 2, false},
        {"fichier en trois morceaux", 2 * restChunk + restChunk / 2, true},
        {"exactement deux morceaux", 2 * restChunk, false},
        {"objet vide", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const QString path = QStringLiteral("uploads/%1.bin").arg(QString::fromUtf8(c.name));
        const QByteArray bytes = restPattern(c.size);
        std::shared_ptr<UploadTask> task;
        if (c.fromFile) {
            const QString file = dir.filePath(QStringLiteral("source.bin"));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            // Closing flushes QFile's buffer; without it the upload could read a shorter file than
            // the test expects.
            out.close();
            task = storage.putFile(path, file, QStringLiteral("image/png"));
        } else {
            task = storage.putData(path, bytes, QStringLiteral("image/png"));
        }
        const auto events = collect(task);

        ASSERT_FALSE(events.empty());
        // Starting at -1 lets a first snapshot at 0 bytes pass, after which the count must
        // strictly grow, up to and including the final Success. For the empty object this allows
        // exactly one event, since a second would need more than 0 bytes.
        qint64 previous = -1;
        for (const auto& event : events) {
            EXPECT_GT(event.bytesTransferred, previous);
            EXPECT_EQ(event.totalBytes, c.size);
            EXPECT_EQ(event.fullPath, path);
            previous = event.bytesTransferred;
        }
        EXPECT_EQ(events.back().state, TaskState::Success);
        EXPECT_EQ(events.back().bytesTransferred, c.size);
        const TaskSnapshot result = zerya::test::await(task->result());
        EXPECT_EQ(result.state, TaskState::Success);
        EXPECT_EQ(result.fullPath, path);
        EXPECT_EQ(task->snapshot().fullPath, path); // still whole after result()

        const auto stored = server.object(path);
        ASSERT_TRUE(stored.has_value());
        // Comparing inside EXPECT_TRUE keeps a failure from printing both buffers, which run to
        // several chunks.
        EXPECT_TRUE(stored->bytes == bytes);
        EXPECT_EQ(stored->contentType, QStringLiteral("image/png"));

        // Whole chunks at the offsets reached, the last one finalizing.
        const auto uploads = restUploadRequests(server);
        ASSERT_FALSE(uploads.empty());
        // For two and a half chunks the offsets are 0, restChunk and 2 * restChunk, with "upload,
        // finalize" on the third request alone. A query in the list would fail here too, so this
        // also shows that an undisturbed upload never asks for its offset.
        for (int i = 0; i < uploads.size(); ++i) {
            EXPECT_EQ(uploads[i].uploadOffset, i * restChunk);
            EXPECT_EQ(uploads[i].uploadCommand,
                      QLatin1String(i + 1 == uploads.size() ? "upload, finalize" : "upload"));
        }
        // For the empty object this leaves a single request at offset 0 with an empty body, which
        // still has to finalize.
        EXPECT_EQ(uploads.back().uploadOffset + uploads.back().bodySize, c.size);
    }
}

TEST_F(RestStorageTest, PauseStopsAfterTheChunkInFlightAndResumeAsksTheServersOffset)
{
    const QByteArray bytes = restPattern(4 * restChunk);
    const auto task = storage.putData(QStringLiteral("pause/gros.bin"), bytes, {});
    // The flag lets the listener pause once; otherwise the snapshots after resume() would pause
    // the upload again. pausedAt stays -1 until a Paused snapshot arrives, because pause() does
    // not stop the chunk already being sent.
    bool paused = false;
    qint64 pausedAt = -1;
    auto listening = task->snapshotEvents().listen([&, task](const TaskSnapshot& s) {
        if (!paused && s.state == TaskState::Running && s.bytesTransferred > 0)
            paused = task->pause();
        if (s.state == TaskState::Paused)
            pausedAt = s.bytesTransferred;
    });
    ASSERT_TRUE(waitUntil([&] { return pausedAt >= 0; }));
    EXPECT_EQ(task->snapshot().state, TaskState::Paused);
    EXPECT_FALSE(task->pause());
    EXPECT_LT(pausedAt, bytes.size());
    // This count later serves as the index of the first request sent after resume().
    const qsizetype chunksBeforePause = restUploadRequests(server).size();
    // Stopped where the server is.
    ASSERT_GT(chunksBeforePause, 0);
    const auto lastBeforePause = restUploadRequests(server).back();
    EXPECT_EQ(lastBeforePause.uploadOffset + lastBeforePause.bodySize, pausedAt);

    ASSERT_TRUE(task->resume());
    EXPECT_FALSE(task->resume());
    finishUpload(task);
    EXPECT_EQ(task->snapshot().state, TaskState::Success);
    EXPECT_TRUE(server.object(QStringLiteral("pause/gros.bin"))->bytes == bytes);

    const auto uploads = restUploadRequests(server);
    // Guards the two lookups below. With one chunk sent before the pause, index 0 is that chunk,
    // index 1 the query and index 2 the chunk that continues from pausedAt.
    ASSERT_GT(uploads.size(), chunksBeforePause + 1);
    EXPECT_EQ(uploads[chunksBeforePause].uploadCommand, QStringLiteral("query"));
    EXPECT_EQ(uploads[chunksBeforePause + 1].uploadOffset, pausedAt);
}

TEST_F(RestStorageTest, CancelEndsTheUploadAndTheServersSession)
{
    const struct {
        const char* name;
        bool pauseFirst;
    } cases[] = {{"pendant l'envoi", false}, {"en pause", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const QString path = QStringLiteral("annule/%1.bin").arg(QString::fromUtf8(c.name));
        const auto task = storage.putData(path, restPattern(4 * restChunk), {});
        bool canceled = false;
        // Without pauseFirst, the first snapshot that has bytes cancels the upload. With it,
        // Running snapshots only ask for a pause, and the Paused snapshot that follows reaches
        // cancel(). Once cancel() has returned true, later snapshots are ignored.
        const auto events = collect(task, [&](const TaskSnapshot& s) {
            if (canceled || s.bytesTransferred == 0)
                return;
            if (c.pauseFirst && s.state == TaskState::Running) {
                task->pause();
                return;
            }
            canceled = task->cancel();
        });
        EXPECT_TRUE(canceled);
        EXPECT_EQ(events.back().state, TaskState::Canceled);
        EXPECT_EQ(restTaskErrorCode(task->result()), "canceled");
        EXPECT_FALSE(task->cancel());
        EXPECT_FALSE(task->resume());
        EXPECT_FALSE(server.object(path).has_value());
        // The task can end before its cancel request reaches the server, so the log is polled.
        // Clearing it for each case keeps the first case's cancel from satisfying the second.
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto uploads = restUploadRequests(server);
                return std::any_of(uploads.cbegin(), uploads.cend(),
                                   [](const auto& request) { return request.uploadCommand == u"cancel"; });
            }));
    }
}

TEST_F(RestStorageTest, FailedChunksAreRetriedFromWhatTheServerKept)
{
    const QByteArray bytes = restPattern(3 * restChunk);
    const qint64 kept = 256 * 1024; // the part of a broken chunk the server holds
    // Must be set before putData so that the first two chunks are the ones to fail.
    server.failNextChunks(2, kept);
    const auto task = storage.putData(QStringLiteral("reprise/fichier.bin"), bytes, {});
    finishUpload(task);
    ASSERT_EQ(task->snapshot().state, TaskState::Success);
    EXPECT_TRUE(server.object(QStringLiteral("reprise/fichier.bin"))->bytes == bytes);

    // Each failure: a query, then the chunk from the size the server gave.
    const auto uploads = restUploadRequests(server);
    int failures = 0;
    // Expected sequence: the chunk at 0 fails, a query follows, the chunk at 262144 fails, another
    // query follows, then a chunk starts at 524288. A failure among the last two entries has no
    // room for its follow-ups and is not counted, which the total of 2 then reveals.
    for (int i = 0; i + 2 < uploads.size(); ++i) {
        if (uploads[i].status != 503)
            continue;
        ++failures;
        EXPECT_EQ(uploads[i + 1].uploadCommand, QStringLiteral("query"));
        EXPECT_EQ(uploads[i + 2].uploadOffset, uploads[i].uploadOffset + kept);
    }
    EXPECT_EQ(failures, 2);
}

TEST_F(RestStorageTest, AServerThatKeepsFailingEndsTheUploadAfterTheRetryTime)
{
    storage.setMaxUploadRetryTime(10'000);
    // Far more failures than the retry time leaves room for, so the time limit is what ends the
    // upload.
    server.failNextChunks(1'000'000);
    const QDateTime start = clock.now();
    const auto task = storage.putData(QStringLiteral("echec/fichier.bin"), restPattern(restChunk), {});
    finishUpload(task);
    EXPECT_EQ(task->snapshot().state, TaskState::Error);
    EXPECT_EQ(restTaskErrorCode(task->result()), "retry-limit-exceeded");
    EXPECT_FALSE(server.object(QStringLiteral("echec/fichier.bin")).has_value());
    // It retried, and gave up without waiting past the retry time.
    const qint64 waited = start.msecsTo(clock.now());
    EXPECT_GT(waited, 0);
    EXPECT_LE(waited, 10'000);
}

TEST_F(RestStorageTest, MetadataOfAnObject)
{
    const QByteArray bytes = restPattern(1000);
    server.putObject(QStringLiteral("docs/devis 12.pdf"), bytes, QStringLiteral("application/pdf"));
    const FullMetadata metadata = zerya::test::await(storage.metadata(QStringLiteral("docs/devis 12.pdf")));
    EXPECT_EQ(metadata.fullPath, QStringLiteral("docs/devis 12.pdf"));
    EXPECT_EQ(metadata.name, QStringLiteral("devis 12.pdf"));
    EXPECT_EQ(metadata.contentType, QStringLiteral("application/pdf"));
    EXPECT_EQ(metadata.size, 1000);
    const auto stored = server.object(QStringLiteral("docs/devis 12.pdf"));
    EXPECT_EQ(metadata.timeCreated, stored->timeCreated);
    EXPECT_EQ(metadata.updated, stored->updated);
    // QDateTime equality compares instants whatever their time spec, so UTC needs its own check.
    EXPECT_EQ(metadata.timeCreated.timeSpec(), Qt::UTC);
}

TEST_F(RestStorageTest, ReadsAnObjectsBytesWithinALimit)
{
    const QByteArray bytes = restPattern(1000);
    server.putObject(QStringLiteral("marque/logo 1.png"), bytes, QStringLiteral("image/png"));
    *token = QStringLiteral("jeton-utilisateur"); // the signed-in user's read, not a download link
    // The limit is inclusive: 1000 bytes fit a limit of 1000, and 999 is refused.
    EXPECT_EQ(zerya::test::await(storage.getData(QStringLiteral("marque/logo 1.png"), 1000)), bytes);
    EXPECT_EQ(restTaskErrorCode(storage.getData(QStringLiteral("marque/logo 1.png"), 999)), "object-too-large");
}

TEST_F(RestStorageTest, MissingObjectsAndRefusalsFailEveryRequest)
{
    server.putObject(QStringLiteral("present.txt"), "x", QStringLiteral("text/plain"));
    const struct {
        const char* name;
        std::function<void()> run;
    } operations[] = {
        {"metadata", [&] { zerya::test::await(storage.metadata(QStringLiteral("absent.txt"))); }},
        {"downloadUrl", [&] { zerya::test::await(storage.downloadUrl(QStringLiteral("absent.txt"))); }},
        {"deleteObject", [&] { zerya::test::await(storage.deleteObject(QStringLiteral("absent.txt"))); }},
        {"getData", [&] { zerya::test::await(storage.getData(QStringLiteral("absent.txt"), 100)); }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        // The previous round left refusals on, so they are switched off before the missing object
        // is tried. They stay on after the loop, which is what the upload below relies on.
        server.refuseAll(false);
        EXPECT_EQ(restErrorCode(operation.run), "object-not-found");
        server.refuseAll(true);
        EXPECT_EQ(restErrorCode(operation.run), "unauthorized");
    }

    const auto task = storage.putData(QStringLiteral("refuse.txt"), "x", {});
    finishUpload(task);
    EXPECT_EQ(restTaskErrorCode(task->result()), "unauthorized");
}

TEST_F(RestStorageTest, PathsTravelEncodedThroughUploadUrlAndDelete)
{
    // These hold characters that would otherwise split or alter a URL. The literal "%20" has to
    // travel as "%2520", or it would come back as a space.
    const QString paths[] = {
        QStringLiteral("pièces jointes/reçu n° 1.pdf"),
        QStringLiteral("a/b/c/d.txt"),
        QStringLiteral("question?réponse#ancre&x=1+2%20.txt"),
        QStringLiteral("été/日本.png"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Putting the path in front gives each object different content, so a mix-up between paths
        // would show.
        const QByteArray bytes = path.toUtf8() + restPattern(100);
        const auto task = storage.putData(path, bytes, QStringLiteral("text/plain"));
        finishUpload(task);
        ASSERT_EQ(task->snapshot().state, TaskState::Success);
        ASSERT_TRUE(server.object(path).has_value());

        const QString url = zerya::test::await(storage.downloadUrl(path));
        EXPECT_TRUE(url.startsWith(storage.objectsUrl() + QLatin1Char('/')));
        EXPECT_EQ(storage.pathFromUrl(url), path);
        EXPECT_TRUE(restFetch(url) == bytes);
        EXPECT_EQ(zerya::test::await(storage.metadata(path)).fullPath, path);

        zerya::test::await(storage.deleteObject(path));
        EXPECT_FALSE(server.object(path).has_value());
    }
    // The server turns away any path that reached it unencoded.
    for (const auto& request : server.requests())
        EXPECT_NE(request.status, 400) << request.target.toStdString();
}

TEST_F(RestStorageTest, UrlsOfOtherPlacesAreRefused)
{
    const QString ours = storage.objectsUrl();
    // Takes the port after the colon of the server's host, so this address differs from the
    // accepted one by its host alone.
    const QString otherHost = QStringLiteral("http://127.0.0.2:%1").arg(server.host().section(u':', 1));
    // The entries with "%2F" are joined with + because arg() would take "%2" for a placeholder.
    // "/a%2F..%2Fb" decodes to "a/../b", so the path has to be checked after decoding.
    const QString urls[] = {
        otherHost + QStringLiteral("/v0/b/%1/o/a.txt?alt=media").arg(server.bucket()),
        QStringLiteral("https://firebasestorage.googleapis.com/v0/b/%1/o/a.txt").arg(server.bucket()),
        QStringLiteral("http://%1/v0/b/autre-bucket/o/a.txt").arg(server.host()),
        QStringLiteral("http://%1/v0/b/%2/a.txt").arg(server.host(), server.bucket()),
        ours,
        ours + QStringLiteral("/"),
        ours + QStringLiteral("/a%2F..%2Fb"),
        QStringLiteral("gs://%1/a.txt").arg(server.bucket()),
        QStringLiteral("pas une adresse"),
    };
    for (const QString& url : urls)
        EXPECT_EQ(restErrorCode([&] { storage.pathFromUrl(url); }), "invalid-url") << url.toStdString();
    // The counterpart that must pass: the query is dropped and "%2F" becomes a slash.
    EXPECT_EQ(storage.pathFromUrl(ours + QStringLiteral("/a%2Fb.txt?alt=media&token=t")), QStringLiteral("a/b.txt"));
}

TEST_F(RestStorageTest, RequestsCarryTheSignedInUsersToken)
{
    const struct {
        QString token;
        QString header;
    } cases[] = {{QStringLiteral("jeton-1"), QStringLiteral("Firebase jeton-1")}, {QString(), QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        *token = c.token;
        server.clearRequests();
        const auto task = storage.putData(QStringLiteral("jeton.txt"), "abc", {});
        finishUpload(task);
        ASSERT_EQ(task->snapshot().state, TaskState::Success);
        zerya::test::await(storage.metadata(QStringLiteral("jeton.txt")));
        zerya::test::await(storage.deleteObject(QStringLiteral("jeton.txt")));
        const auto requests = server.requests();
        // At least the session start, one chunk, the metadata read and the delete, so the header
        // check below covers all four kinds.
        ASSERT_GE(requests.size(), 4);
        for (const auto& request : requests)
            EXPECT_EQ(request.authorization, c.header) << request.target.toStdString();
    }
}

TEST_F(RestStorageTest, AnUploadSessionElsewhereNeverGetsTheToken)
{
    // It has the same bucket name, so the host is what sets the two servers apart.
    FakeStorageServer elsewhere(server.bucket());
    server.sendUploadsTo(elsewhere.host());
    *token = QStringLiteral("jeton-secret");
    const auto task = storage.putData(QStringLiteral("detourne.txt"), "abc", {});
    finishUpload(task);
    EXPECT_EQ(restTaskErrorCode(task->result()), "unknown");
    // No request at all arrived there, which also rules out one carrying the token.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(RestStorageTest, BadPathsAndMissingFilesAreRefused)
{
    for (const QString& path : {QString(), QStringLiteral("/absolu"), QStringLiteral("a//b"),
                                QStringLiteral("a/../b"), QStringLiteral("a\\b")}) {
        SCOPED_TRACE(path.toStdString());
        // putData throws from the call itself, before there is a task to wait for. A missing
        // source file, further down, is reported by the task instead.
        EXPECT_EQ(restErrorCode([&] { storage.putData(path, "x", {}); }), "invalid-argument");
        EXPECT_EQ(restErrorCode([&] { zerya::test::await(storage.metadata(path)); }), "invalid-argument");
    }
    const auto task = storage.putFile(QStringLiteral("a.bin"), QStringLiteral("/nulle/part/absent.bin"), {});
    finishUpload(task);
    EXPECT_EQ(restTaskErrorCode(task->result()), "unknown");
    // Covers the whole test: bad paths and the unreadable file are turned down before anything is
    // sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
