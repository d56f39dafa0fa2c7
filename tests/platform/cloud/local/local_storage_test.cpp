/*
 * Uploads, downloads, metadata and deletion are checked against a storage service that keeps its
 * objects as ordinary files under one folder, so the tests can compare its answers with the disk.
 * An upload returns a task that moves forward chunk by chunk with the event loop; a recorder
 * listens to its events and may act on one, for instance to cancel or to cut the server off. Other
 * requests are coroutines whose error code is read by a helper. Several tests end by listing the
 * folder, since an upload that fails must leave no file behind.
 */
#include "platform/cloud/local/local_storage.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_faults.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrl>

using namespace zerya;
using namespace zerya::cloud;
using namespace zerya::cloud::local;
using zerya::test::drainEvents;
using zerya::test::waitUntil;

namespace {

constexpr qint64 chunk = LocalStorage::uploadChunkSize;

// The code of the StorageException a call throws at once, "(none)" when none.
template<class F>
std::string storageErrorCode(F&& run)
{
    // For refusals that come from the call itself, before any task exists, as with a bad upload
    // path.
    try {
        run();
    } catch (const StorageException& e) {
        return e.code().toStdString();
    }
    return "(none)";
}

// The code of the StorageException a task ends with. QCoro::waitFor never
// returns when the task throws, so the outcome is read inside a coroutine.
template<class T>
QCoro::Task<std::string> outcomeOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const StorageException& e) {
        co_return e.code().toStdString();
    }
    co_return "(none)";
}

template<class T>
std::string taskErrorCode(QCoro::Task<T> task)
{
    return QCoro::waitFor(outcomeOf(std::move(task)));
}

QByteArray pattern(qint64 size)
{
    // The loop sets every byte, so no initial fill is needed. The i / 251 term keeps the content
    // from repeating every 256 bytes: byte 0 is 0, while byte 256 gives 7936 + 1, whose low byte
    // is 1.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251) & 0xff); // zeros included
    return bytes;
}

bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& name)
{
    QFile file(name);
    // The marker text keeps a missing or unreadable file from passing for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(illisible)");
}

// Keeps the events in order of arrival. The callbacks capture this, so a Recorder must stay where
// it was built while it listens. No error handler is given: a failed upload is seen here as a last
// event in state Error.
struct Recorder {
    std::vector<TaskSnapshot> seen;
    bool done = false;
    // Declared last, hence destroyed first: the callbacks stop before the vector they write to
    // goes away.
    Subscription subscription;

    explicit Recorder(UploadTask& task, std::function<void(const TaskSnapshot&)> also = {})
    {
        subscription = task.snapshotEvents().listen(
            [this, also](const TaskSnapshot& s) {
                // Recorded before also runs, so the effect of an action taken there, such as a
                // cancel, shows in later entries.
                seen.push_back(s);
                if (also)
                    also(s);
            },
            {}, [this] { done = true; });
    }
    std::vector<TaskState> states() const
    {
        std::vector<TaskState> result;
        for (const auto& s : seen)
            result.push_back(s.state);
        return result;
    }
};

// The storage folder is a subfolder of the temporary one, which leaves room beside it for files
// that the service must not touch. The faults object is shared with the service, so a test can
// switch faults during an upload.
class LocalStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        folder = m_dir.filePath(QStringLiteral("storage"));
        backend = LocalBackend::inMemory(folder);
        faults = std::make_shared<DeviceFaults>();
        storage = std::make_unique<LocalStorage>(backend, faults);
    }

    QString outside(const QString& name) const { return m_dir.filePath(name); }

    // Every file under the storage folder, hidden ones included.
    QStringList storedFiles() const
    {
        // Relative paths make the list directly comparable with object paths; a leftover temporary
        // file or partial upload would appear in it too.
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        return files;
    }

    TaskSnapshot upload(const QString& path, const QByteArray& bytes, const QString& type = {})
    {
        return QCoro::waitFor(storage->putData(path, bytes, type)->result());
    }

    QTemporaryDir m_dir;
    QString folder;
    std::shared_ptr<LocalBackend> backend;
    std::shared_ptr<DeviceFaults> faults;
    std::unique_ptr<LocalStorage> storage;
};

TEST_F(LocalStorageTest, RoundTripThroughAFileUrl)
{
    // The second path holds characters that mean something in a URL: a space, "#", "?" and a
    // literal "%20". Left unescaped, "#" would begin a fragment and "%20" would turn into a space,
    // so the address would name another file.
    const QStringList paths{QStringLiteral("tenants/t1/config/catalogue/4f2a.jpg"),
                            QStringLiteral("dossier avec espace/é#1 (copie)%20?.png")};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = pattern(70'000);
        const TaskSnapshot done = upload(path, bytes, QStringLiteral("image/jpeg"));
        EXPECT_EQ(done.state, TaskState::Success);
        EXPECT_EQ(done.bytesTransferred, bytes.size());
        EXPECT_EQ(done.fullPath, path);

        const FullMetadata meta = QCoro::waitFor(storage->metadata(path));
        EXPECT_EQ(meta.fullPath, path);
        EXPECT_EQ(meta.name, path.section(QLatin1Char('/'), -1));
        EXPECT_EQ(meta.contentType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(meta.size, bytes.size());
        EXPECT_TRUE(meta.timeCreated.isValid());

        const QString url = QCoro::waitFor(storage->downloadUrl(path));
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->readAll(), bytes);
        EXPECT_EQ(storage->pathFromUrl(url), path);
        EXPECT_EQ(storage->pathFromUrl(QUrl(url).toString()), path) << "decoded form";
        // The size limit is inclusive: exactly the object's size is accepted, one byte less is
        // not.
        EXPECT_EQ(QCoro::waitFor(storage->getData(path, bytes.size())), bytes);
        EXPECT_EQ(taskErrorCode(storage->getData(path, bytes.size() - 1)), "object-too-large");

        QCoro::waitFor(storage->deleteObject(path));
        EXPECT_EQ(taskErrorCode(storage->metadata(path)), "object-not-found");
        EXPECT_EQ(taskErrorCode(storage->downloadUrl(path)), "object-not-found");
        EXPECT_EQ(taskErrorCode(storage->getData(path, bytes.size())), "object-not-found");
        EXPECT_EQ(taskErrorCode(storage->deleteObject(path)), "object-not-found");
    }
    EXPECT_TRUE(storedFiles().isEmpty()) << storedFiles().join(u' ').toStdString();
    // Deleting the last object of a folder also removes the folders that were made for it.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) << "empty folders left";
}

TEST_F(LocalStorageTest, WritingAgainReplacesTheObjectAndKeepsItsCreationTime)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    const QString path = QStringLiteral("tenants/t1/logo.png");
    upload(path, pattern(10), QStringLiteral("image/png"));
    const QDateTime created = clock.now();
    clock.advance(5'000);
    upload(path, "autre", {});

    const FullMetadata meta = QCoro::waitFor(storage->metadata(path));
    EXPECT_EQ(meta.timeCreated, created);
    EXPECT_EQ(meta.updated, clock.now());
    // An upload with an empty type gets the default one; the first upload's image/png is not kept.
    EXPECT_EQ(meta.contentType, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(meta.size, 5);
    EXPECT_EQ(readFile(folder + QStringLiteral("/") + path), QByteArray("autre"));
    EXPECT_EQ(storedFiles(), QStringList{path}) << "no temporary file left";
}

TEST_F(LocalStorageTest, ChunkedUploadReportsGrowingProgressFromDataAndFiles)
{
    // Two full chunks and a shorter third, which makes three Running events before Success.
    const QByteArray bytes = pattern(2 * chunk + chunk / 2 + 1);
    const QString local = outside(QStringLiteral("source.bin"));
    ASSERT_TRUE(writeFile(local, bytes));
    struct Case {
        const char* name;
        std::function<std::shared_ptr<UploadTask>(const QString&)> put;
    };
    const Case cases[] = {
        {"data", [&](const QString& p) { return storage->putData(p, bytes, QStringLiteral("x/y")); }},
        {"file", [&](const QString& p) { return storage->putFile(p, local, QStringLiteral("x/y")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("objets/") + QString::fromLatin1(c.name);
        auto task = c.put(path);
        EXPECT_EQ(task->snapshot().totalBytes, bytes.size());
        // Attached before the event loop runs again, so the first chunk's event is not missed.
        Recorder events(*task);
        ASSERT_TRUE(waitUntil([&] { return events.done; }));

        ASSERT_EQ(events.states(), (std::vector<TaskState>{TaskState::Running, TaskState::Running,
                                                           TaskState::Running, TaskState::Success}));
        qint64 previous = 0;
        for (const TaskSnapshot& s : events.seen) {
            EXPECT_EQ(s.totalBytes, bytes.size());
            if (s.state == TaskState::Running) {
                EXPECT_GT(s.bytesTransferred, previous);
            }
            previous = s.bytesTransferred;
        }
        EXPECT_EQ(events.seen.back().bytesTransferred, bytes.size());
        EXPECT_EQ(QCoro::waitFor(task->result()).state, TaskState::Success);
        EXPECT_EQ(task->snapshot().fullPath, path) << "the result leaves the task's own snapshot whole";
        EXPECT_EQ(readFile(folder + QStringLiteral("/") + path), bytes);
        // A finished upload answers no more.
        EXPECT_FALSE(task->pause());
        EXPECT_FALSE(task->resume());
        EXPECT_FALSE(task->cancel());
    }
}

TEST_F(LocalStorageTest, PauseResumeAndCancelAnswerAndCancelLeavesNoFile)
{
    auto task = storage->putData(QStringLiteral("a/gros.bin"), pattern(4 * chunk), {});
    std::vector<bool> cancelAnswers;
    Recorder events(*task, [&](const TaskSnapshot& s) {
        // The next chunk is not written before this event is delivered.
        if (s.state == TaskState::Running && s.bytesTransferred == chunk) {
            cancelAnswers.push_back(task->cancel());
            cancelAnswers.push_back(task->cancel());
        }
    });
    // The event loop has not run yet, so no chunk is written and the upload counts as Running with
    // 0 bytes.
    EXPECT_FALSE(task->resume()) << "resume while running";
    EXPECT_TRUE(task->pause());
    EXPECT_FALSE(task->pause());
    drainEvents();
    EXPECT_EQ(task->snapshot().state, TaskState::Paused);
    EXPECT_EQ(task->snapshot().bytesTransferred, 0) << "no progress while paused";
    EXPECT_TRUE(task->resume());
    EXPECT_FALSE(task->resume());
    ASSERT_TRUE(waitUntil([&] { return events.done; }));

    EXPECT_EQ(cancelAnswers, (std::vector<bool>{true, false}));
    // The second entry is the resume, still at 0 bytes; the third is the first chunk, in whose
    // handler the cancel is made.
    EXPECT_EQ(events.states(), (std::vector<TaskState>{TaskState::Paused, TaskState::Running, TaskState::Running,
                                                       TaskState::Canceled}));
    // With four chunks to send, stopping at one shows that the cancel took effect before the next
    // was written.
    EXPECT_EQ(task->snapshot().bytesTransferred, chunk);
    EXPECT_FALSE(task->pause());
    EXPECT_FALSE(task->resume());
    EXPECT_EQ(taskErrorCode(task->result()), "canceled");
    drainEvents();
    EXPECT_TRUE(storedFiles().isEmpty()) << storedFiles().join(u' ').toStdString();
}

TEST_F(LocalStorageTest, PathsLeavingTheFolderAreRefusedEverywhere)
{
    const QString secret = outside(QStringLiteral("dehors/secret.txt"));
    ASSERT_TRUE(QDir().mkpath(outside(QStringLiteral("dehors"))));
    ASSERT_TRUE(writeFile(secret, "secret"));
    // One link leads to a real folder outside, the next one to nothing. The text of a path cannot
    // reveal either, since "lien/secret.txt" looks like an ordinary object path.
    ASSERT_TRUE(QFile::link(outside(QStringLiteral("dehors")), folder + QStringLiteral("/lien")));
    ASSERT_TRUE(QFile::link(outside(QStringLiteral("nulle-part")), folder + QStringLiteral("/casse")));
    const QString local = outside(QStringLiteral("source.bin"));
    ASSERT_TRUE(writeFile(local, "x"));

    // Not only paths that leave the folder are refused: "a//b", "a/./b" and "a/" stay inside it,
    // but would give one object several names.
    const char* const paths[] = {
        "../x", "a/../../x", "/etc/passwd", "a//b", "a\\b", "", "a/./b", "a/", "a/\nb", "..",
        "lien/secret.txt",  // a link to a folder outside
        "lien/nouveau.txt", // a new file through that link
        "casse/x",          // a broken link
    };
    for (const char* text : paths) {
        SCOPED_TRACE(text);
        const QString path = QString::fromUtf8(text);
        // Uploads refuse at the call, so no task is made; the requests below refuse through their
        // coroutine.
        EXPECT_EQ(storageErrorCode([&] { storage->putData(path, "x", {}); }), "invalid-argument");
        EXPECT_EQ(storageErrorCode([&] { storage->putFile(path, local, {}); }), "invalid-argument");
        EXPECT_EQ(taskErrorCode(storage->downloadUrl(path)), "invalid-argument");
        EXPECT_EQ(taskErrorCode(storage->metadata(path)), "invalid-argument");
        EXPECT_EQ(taskErrorCode(storage->deleteObject(path)), "invalid-argument");
    }
    // Gives an upload wrongly started by a refused call the chance to write before the disk is
    // checked.
    drainEvents();
    EXPECT_EQ(readFile(secret), QByteArray("secret"));
    EXPECT_EQ(QDir(outside(QStringLiteral("dehors"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("secret.txt")});

    // An address must be a plain local one and lead to something strictly inside the folder.
    // Besides ways out of it, the folder itself, a query string, another scheme, a foreign host
    // and text that is no address are refused.
    const QString urls[] = {
        QStringLiteral("file:///etc/passwd"),
        QUrl::fromLocalFile(folder + QStringLiteral("/../dehors/secret.txt")).toString(),
        QUrl::fromLocalFile(folder + QStringLiteral("/lien/secret.txt")).toString(),
        QUrl::fromLocalFile(folder).toString(),
        QUrl::fromLocalFile(folder + QStringLiteral("/a")).toString() + QStringLiteral("?alt=media"),
        QStringLiteral("https://example.com") + folder + QStringLiteral("/a"),
        QStringLiteral("file://autre-machine") + folder + QStringLiteral("/a"),
        QStringLiteral("pas une adresse"),
        QString(),
    };
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(storageErrorCode([&] { storage->pathFromUrl(url); }), "invalid-url");
    }
    // Cleaning that stays inside is fine.
    EXPECT_EQ(storage->pathFromUrl(QUrl::fromLocalFile(folder + QStringLiteral("/a/../b.txt")).toString()),
              QStringLiteral("b.txt"));
}

TEST_F(LocalStorageTest, UploadOfAMissingLocalFileEndsInError)
{
    const QString cases[] = {outside(QStringLiteral("absent.jpg")), m_dir.path()};
    for (const QString& local : cases) {
        SCOPED_TRACE(local.toStdString());
        auto task = storage->putFile(QStringLiteral("a/photo.jpg"), local, QStringLiteral("image/jpeg"));
        Recorder events(*task);
        ASSERT_TRUE(waitUntil([&] { return events.done; }));
        // Error is the only event: the source fails before a first chunk is reported. Unlike a bad
        // object path, it does not make putFile() throw.
        EXPECT_EQ(events.states(), std::vector<TaskState>{TaskState::Error});
        EXPECT_EQ(taskErrorCode(task->result()), "unknown");
        EXPECT_EQ(taskErrorCode(storage->metadata(QStringLiteral("a/photo.jpg"))),
                  "object-not-found");
    }
    EXPECT_TRUE(storedFiles().isEmpty()) << storedFiles().join(u' ').toStdString();
}

TEST_F(LocalStorageTest, UnreachableServerStallsUploadsUntilTheRetryTimeRunsOut)
{
    struct Case {
        qint64 unreachableMs;
        std::string expected; // error code, empty for success
    };
    // One millisecond on either side of the 60,000 set as the retry time below.
    const Case cases[] = {{59'999, {}}, {60'001, "retry-limit-exceeded"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unreachableMs);
        VirtualClock clock;
        ScopedClock scope(clock);
        storage->setMaxUploadRetryTime(60'000);
        const QByteArray bytes = pattern(2 * chunk);
        auto task = storage->putData(QStringLiteral("lent/objet.bin"), bytes, {});
        // Cuts the server off after the first of two chunks, so the upload has to stall halfway.
        Recorder events(*task, [&](const TaskSnapshot& s) {
            if (s.bytesTransferred == chunk && s.state == TaskState::Running)
                faults->setUnreachable(true); // lost in the middle
        });
        ASSERT_TRUE(waitUntil([&] { return faults->state().unreachable; }));
        drainEvents();
        // A stalled upload still counts as Running: it waits for the server instead of failing at
        // once.
        EXPECT_EQ(task->snapshot().state, TaskState::Running);
        EXPECT_EQ(task->snapshot().bytesTransferred, chunk) << "no progress while unreachable";

        // The event loop does not run between this line and the next. The upload therefore wakes
        // to a server that is back, and the time elapsed on the clock decides the outcome.
        clock.advance(c.unreachableMs);
        faults->setUnreachable(false);
        ASSERT_TRUE(waitUntil([&] { return events.done; }));
        if (c.expected.empty()) {
            EXPECT_EQ(QCoro::waitFor(task->result()).bytesTransferred, bytes.size());
            EXPECT_EQ(readFile(folder + QStringLiteral("/lent/objet.bin")), bytes);
            // Removed so that the check below and the next case both find an empty folder.
            QCoro::waitFor(storage->deleteObject(QStringLiteral("lent/objet.bin")));
        } else {
            EXPECT_EQ(events.states().back(), TaskState::Error);
            EXPECT_EQ(taskErrorCode(task->result()), c.expected);
        }
        EXPECT_TRUE(storedFiles().isEmpty()) << storedFiles().join(u' ').toStdString();
    }
}

TEST_F(LocalStorageTest, FaultsFailRequestsAndHangingReadsWait)
{
    const QString path = QStringLiteral("tenants/t1/doc.pdf");
    const QString other = QStringLiteral("tenants/t2/doc.pdf");
    upload(path, "pdf");
    upload(other, "pdf");

    struct Case {
        const char* name;
        std::function<void()> apply;
        std::string expected;
    };
    // The refusal is raised as permission-denied and reaches the caller as unauthorized. It
    // applies to paths that begin with "tenants/t1/", which leaves the second object reachable.
    const Case cases[] = {
        {"unreachable", [&] { faults->setUnreachable(true); }, "unknown"},
        {"refusal", [&] { faults->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/")); },
         "unauthorized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply();
        EXPECT_EQ(taskErrorCode(storage->metadata(path)), c.expected);
        EXPECT_EQ(taskErrorCode(storage->downloadUrl(path)), c.expected);
        // The failed deletion must leave the object in place, since the next case and the later
        // check on disk still need it.
        EXPECT_EQ(taskErrorCode(storage->deleteObject(path)), c.expected);
        faults->clear();
    }

    // A refusal ends an upload; other paths are untouched.
    faults->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/"));
    EXPECT_EQ(taskErrorCode(storage->putData(path, "nouveau", {})->result()), "unauthorized");
    EXPECT_EQ(QCoro::waitFor(storage->metadata(other)).size, 3);
    faults->clear();
    EXPECT_EQ(readFile(folder + QStringLiteral("/") + path), QByteArray("pdf"));

    // With the second argument true, a read waits for the server instead of failing with "unknown"
    // as in the first case.
    faults->setUnreachable(true, true);
    auto pending = storage->metadata(path);
    drainEvents();
    EXPECT_FALSE(pending.isReady()) << "a hanging read waits for the server";
    faults->setUnreachable(false);
    // Once the server is back, the same request finishes with its normal answer.
    EXPECT_EQ(QCoro::waitFor(std::move(pending)).size, 3);
}

} // namespace
