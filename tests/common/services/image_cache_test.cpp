#include "common/services/image_cache.h"
#include "common/services/picture_work.h"

#include "tests/fixtures/picture_threads.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <vector>

using namespace zerya;

// A row repainted while its photo comes: read, decoded, scaled and saved once,
// on the pictures' pool; the answers reach the asking thread.
TEST(ImageCacheWork, DecodesScalesAndSavesAwayFromTheUiThreadOncePerPicture)
{
    QTemporaryDir dir;
    auto& cache = services::ImageCache::instance();
    cache.setFolder(dir.filePath(QStringLiteral("cache")));
    QImage big(600, 300, QImage::Format_RGB32);
    big.fill(Qt::blue);
    const QString file = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(big.save(file));
    const QUrl url = QUrl::fromLocalFile(file);
    QThread* const ui = QThread::currentThread();

    test::PictureThreads work;
    QObject receiver;
    int answers = 0;
    QImage got;
    QList<QThread*> answeredOn;
    for (int i = 0; i < 20; ++i)
        cache.fetch(url, 256, &receiver, [&](const QImage& image) {
            ++answers;
            got = image;
            answeredOn << QThread::currentThread();
        });
    ASSERT_TRUE(test::waitUntil([&] { return answers == 20; }));
    EXPECT_EQ(got.size(), QSize(256, 128));
    EXPECT_EQ(answeredOn, QList<QThread*>(20, ui));
    // The cache folder looked at (empty), then the download decoded and saved.
    ASSERT_EQ(work.threads().size(), 2);
    EXPECT_FALSE(work.threads().contains(ui));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("cache"))).entryList({QStringLiteral("*.png")}).size(), 1);

    // Memory forgotten and the source gone: read back from the cache folder, on the pool too.
    cache.setFolder(dir.filePath(QStringLiteral("cache")));
    ASSERT_TRUE(QFile::remove(file));
    answers = 0;
    got = QImage();
    cache.fetch(url, 256, &receiver, [&](const QImage& image) {
        ++answers;
        got = image;
    });
    ASSERT_TRUE(test::waitUntil([&] { return answers == 1; }));
    EXPECT_EQ(got.size(), QSize(256, 128));
    ASSERT_EQ(work.threads().size(), 3);
    EXPECT_FALSE(work.threads().contains(ui));
    cache.setFolder(QString());
}

// A bubble closed while the pool is busy: its picture is never decoded.
TEST(ImageCacheWork, TheWorkOfAnOwnerGoneBeforeItStartsIsSkipped)
{
    QObject keeper;
    QSemaphore hold;
    std::atomic<int> holding{0};
    std::vector<QCoro::Task<QImage>> busy;
    for (int i = 0; i < services::kPictureThreads; ++i) {
        std::function<QImage()> wait = [&] {
            ++holding;
            hold.acquire();
            return QImage();
        };
        busy.push_back(services::inPicturePool(&keeper, std::move(wait)));
    }
    ASSERT_TRUE(test::waitUntil([&] { return holding.load() == services::kPictureThreads; }));

    std::atomic<bool> ran{false};
    auto* owner = new QObject;
    std::function<QImage()> decode = [&ran] {
        ran = true;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
    QCoro::Task<QImage> skipped = services::inPicturePool(owner, std::move(decode));
    delete owner;
    hold.release(services::kPictureThreads);
    EXPECT_TRUE(test::await(std::move(skipped)).isNull());
    EXPECT_FALSE(ran.load());
    for (QCoro::Task<QImage>& task : busy)
        test::await(std::move(task));
}
