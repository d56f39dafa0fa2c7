/*
 * Checks how a picture in a bubble is fetched, scaled off the UI thread and reported, or marked as
 * failed. A loading starts on start(), emits changed as it advances and ends with either a cover
 * or a failure, so the tests poll for that end state. Its parent object stands for the bubble, and
 * deleting the parent cancels the work.
 */
#include "conversation/state/picture_loading.h"

#include "conversation/data/media_cache.h"
#include "tests/conversation/media_server.h"
#include "tests/fixtures/picture_threads.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

using namespace zerya;
using conversation::PictureLoading;

namespace {

constexpr PictureLoading::Fit kFit{540, 300, 280, 8};

class PictureLoadingTest : public ::testing::Test {
protected:
    // A held reply is let go and pending events run while the bubble, the cache and the folder
    // still exist.
    ~PictureLoadingTest() override
    {
        server.release();
        test::drainEvents();
    }
    test::MediaServer server;
    QTemporaryDir dir;
    conversation::MediaCache cache{dir.path()};
    QObject bubble;
};

} // namespace

TEST_F(PictureLoadingTest, APictureIsScaledAwayFromTheUiThreadAndAFileThatIsNoPictureFails)
{
    test::PictureThreads work;
    const QUrl url = server.url(QStringLiteral("vitrine.png"));
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Written straight to the cache path, so the loading finds a real picture there. The format is
    // named because it should not depend on the path's extension.
    ASSERT_TRUE(picture.save(cache.pathFor(url), "PNG"));
    auto* shown = new PictureLoading(url, cache, kFit, &bubble);
    shown->start();
    ASSERT_TRUE(test::waitUntil([&] { return !shown->cover().isNull(); }));
    // 800 × 600 scaled by 0.375 gives 300 × 225, the 4:3 shape kept.
    EXPECT_EQ(shown->cover().size(), QSize(300, 225));
    EXPECT_FALSE(shown->failed());
    // Without this assertion the next check would pass on an empty list, when no work had been
    // seen at all.
    ASSERT_FALSE(work.threads().isEmpty());
    EXPECT_FALSE(work.threads().contains(QThread::currentThread()));

    // Downloaded with its progress, but the bytes are no picture.
    auto* garbled = new PictureLoading(server.url(QStringLiteral("photo")), cache, kFit, &bubble);
    QList<std::optional<double>> progress;
    QObject::connect(garbled, &PictureLoading::changed, garbled, [&] {
        // changed also fires for the failure, which is not a progress step. The last step being
        // 1.0 shows that the download completed and that decoding is what failed.
        if (!garbled->failed())
            progress << garbled->progress();
    });
    garbled->start();
    ASSERT_TRUE(test::waitUntil([&] { return garbled->failed(); }));
    EXPECT_TRUE(garbled->cover().isNull());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 1.0);

    auto* missing = new PictureLoading(server.url(QStringLiteral("absent")), cache, kFit, &bubble);
    missing->start();
    EXPECT_TRUE(test::waitUntil([&] { return missing->failed(); }));
}

TEST_F(PictureLoadingTest, ABubbleGoneDuringTheDownloadStopsIt)
{
    server.hold();
    auto* row = new QObject;
    auto* loading = new PictureLoading(server.url(QStringLiteral("retenu-photo")), cache, kFit, row);
    loading->start();
    // Waits until the request has reached the server; deleting the row sooner would test a
    // download that never began.
    ASSERT_TRUE(test::waitUntil([&] { return server.count("retenu-photo") == 1; }));
    delete row; // nobody listens any more: the download stops
    server.release();
    test::drainEvents();
    EXPECT_FALSE(QFile::exists(cache.pathFor(server.url(QStringLiteral("retenu-photo")))));
}
