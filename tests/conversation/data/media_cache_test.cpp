#include "conversation/data/media_cache.h"

#include "base/errors.h"
#include "tests/conversation/media_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zerya;
using zerya::conversation::MediaCache;
using zerya::conversation::MediaDownloadEvent;
using zerya::test::MediaServer;

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(MediaCache, DownloadsOnceThenServesTheFileFromDisk)
{
    MediaServer server;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("medias"));
    const QUrl url = server.url(QStringLiteral("photo.jpg?alt=media&token=abc"));
    {
        MediaCache cache(folder);
        const QString path = test::await(cache.file(url));
        EXPECT_EQ(path, cache.pathFor(url));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
        EXPECT_FALSE(path.contains(QStringLiteral("photo")));
        EXPECT_EQ(contentOf(path), QByteArray(MediaServer::kPhotoSize, 'p'));
        EXPECT_EQ(test::await(cache.file(url)), path);
    }
    // A new process finds it on disk: no second request.
    MediaCache again(folder);
    EXPECT_EQ(test::await(again.file(url)), again.pathFor(url));
    EXPECT_EQ(server.count("photo.jpg"), 1);
    EXPECT_EQ(filesIn(folder).size(), 1);
}

TEST(MediaCache, ConcurrentAsksShareOneDownload)
{
    MediaServer server;
    QTemporaryDir dir;
    MediaCache cache(dir.path());
    const QUrl url = server.url(QStringLiteral("video.mp4"));

    bool streamReady = false;
    const Subscription sub = cache.download(url).listen([&](const MediaDownloadEvent& e) {
        if (e.isReady())
            streamReady = true;
    });
    auto first = cache.file(url);
    auto second = cache.file(url);
    const QString a = test::await(std::move(first));
    const QString b = test::await(std::move(second));
    ASSERT_TRUE(test::waitUntil([&] { return streamReady; }));
    EXPECT_EQ(a, b);
    EXPECT_EQ(server.count("video.mp4"), 1);
}

TEST(MediaCache, ReportsProgressThenTheReadyFile)
{
    MediaServer server;
    QTemporaryDir dir;
    MediaCache cache(dir.path());

    struct Case {
        QString path;
        std::optional<qint64> total;
        qint64 size;
    };
    const Case cases[] = {
        {QStringLiteral("photo.jpg"), MediaServer::kPhotoSize, MediaServer::kPhotoSize},
        {QStringLiteral("flux"), std::nullopt, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::vector<MediaDownloadEvent> events;
        bool done = false;
        bool failed = false;
        const Subscription sub = cache.download(server.url(c.path))
                                     .listen([&](const MediaDownloadEvent& e) { events.push_back(e); },
                                             [&](std::exception_ptr) { failed = true; }, [&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        EXPECT_FALSE(failed);
        ASSERT_GE(events.size(), 2u);
        ASSERT_TRUE(events.back().isReady());
        EXPECT_EQ(contentOf(events.back().file).size(), c.size);
        qint64 last = 0;
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            EXPECT_FALSE(events[i].isReady());
            EXPECT_EQ(events[i].total, c.total);
            EXPECT_GE(events[i].received, last);
            last = events[i].received;
        }
        EXPECT_EQ(last, c.size);
    }
}

TEST(MediaCache, FailedDownloadsLeaveNothingCached)
{
    MediaServer server;
    QTemporaryDir dir;
    MediaCache cache(dir.path());

    for (const char* path : {"absent", "coupe"}) {
        SCOPED_TRACE(path);
        const QUrl url = server.url(QString::fromLatin1(path));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            try {
                test::await(cache.file(url));
                ADD_FAILURE() << "the download should fail";
            } catch (const UserFacingError& e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Téléchargement du fichier impossible")))
                    << e.message().toStdString();
            }
            EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(u' ').toStdString();
            EXPECT_EQ(server.count(path), attempt); // nothing cached: asked again
        }
    }

    bool streamFailed = false;
    const Subscription sub =
        cache.download(server.url(QStringLiteral("absent"))).listen([](const MediaDownloadEvent&) {}, [&](std::exception_ptr) {
            streamFailed = true;
        });
    EXPECT_TRUE(test::waitUntil([&] { return streamFailed; }));
}

TEST(MediaCache, BeyondItsLimitDropsTheFilesUsedLeastRecently)
{
    MediaServer server;
    QTemporaryDir dir;
    MediaCache cache(dir.path(), 2 * MediaServer::kPhotoSize + MediaServer::kPhotoSize / 2);
    const QUrl a = server.url(QStringLiteral("a.jpg"));
    const QUrl b = server.url(QStringLiteral("b.jpg"));
    const QUrl c = server.url(QStringLiteral("c.jpg"));

    const auto age = [](const QString& path, int year) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime);
    };
    age(test::await(cache.file(a)), 2020);
    age(test::await(cache.file(b)), 2021);
    test::await(cache.file(a)); // used again: now the most recent
    test::await(cache.file(c));

    EXPECT_TRUE(QFile::exists(cache.pathFor(a)));
    EXPECT_FALSE(QFile::exists(cache.pathFor(b)));
    EXPECT_TRUE(QFile::exists(cache.pathFor(c)));
    EXPECT_EQ(server.count("a.jpg"), 1);
}

TEST(MediaCache, DownloadFractionOnlyWhenTheTotalCanBeTrusted)
{
    struct Case {
        qint64 received;
        std::optional<qint64> total;
        std::optional<double> fraction;
    };
    const Case cases[] = {
        {0, 100, 0.0}, {25, 100, 0.25}, {100, 100, 1.0},
        {150, 100, std::nullopt}, // the server under-reported its size
        {10, std::nullopt, std::nullopt}, {0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(conversation::downloadFraction(c.received, c.total), c.fraction) << c.received;
}

} // namespace
