/*
 * Follows a video from its URL to a running player: download to the cache, or fall back to the
 * URL, then open, then play. A fake player logs what it is asked and stays in open() until the
 * test finishes the shared completion, which lets a test act at any point in between. The log is
 * shared, so it can still be read after the player has been destroyed.
 */
#include "conversation/state/video_opening.h"

#include "base/completion.h"
#include "base/errors.h"
#include "conversation/data/media_cache.h"
#include "tests/conversation/media_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zerya;
using namespace zerya::conversation;

namespace {

// What the player was asked; the test decides when it has loaded.
struct PlayerLog {
    QList<QUrl> opened;
    bool playing = false;
    // Starts true so that reading false later proves setLooping(false) was called.
    bool looping = true;
    bool released = false;
    std::shared_ptr<Completion> loaded = std::make_shared<Completion>();
};

class FakeVideoPlayback final : public VideoPlayback {
public:
    explicit FakeVideoPlayback(std::shared_ptr<PlayerLog> log) : m_log(std::move(log)) {}
    // The only trace that the player was destroyed, since the test never holds the player itself.
    ~FakeVideoPlayback() override
    {
        m_log->playing = false;
        m_log->released = true;
    }
    // Logs the source first, so a test can wait for it and know that opening is pending. If the
    // completion finishes with an exception, co_await rethrows it and open() fails with it.
    QCoro::Task<void> open(QUrl source) override
    {
        m_log->opened.append(source);
        co_await Completion::wait(m_log->loaded);
    }
    void setLooping(bool looping) override { m_log->looping = looping; }
    void play() override { m_log->playing = true; }

private:
    std::shared_ptr<PlayerLog> m_log;
};

struct VideoFixture {
    test::MediaServer server;
    QTemporaryDir dir;
    MediaCache cache{dir.path()};
    std::shared_ptr<PlayerLog> log = std::make_shared<PlayerLog>();

    std::unique_ptr<VideoOpening> opening(const QString& path)
    {
        // The factory keeps its own copy of the shared log, and runs only when the opening decides
        // to make a player.
        auto made = std::make_unique<VideoOpening>(server.url(path), cache, [log = log] {
            return std::make_unique<FakeVideoPlayback>(log);
        });
        return made;
    }
};

TEST(VideoOpening, PlaysTheCachedFileOnceDownloadedOrStreamsTheUrl)
{
    struct Case {
        QString path;
        bool cached;
        bool fractionShown;
    };
    const Case cases[] = {
        {QStringLiteral("video.mp4"), true, true},
        {QStringLiteral("flux"), true, false}, // no size reported: the ring turns
        {QStringLiteral("absent"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new server, folder and log for each case, so no cached file or earlier open carries
        // over.
        VideoFixture f;
        auto opening = f.opening(c.path);
        bool sawFraction = false;
        QObject::connect(opening.get(), &VideoOpening::changed, [&] {
            if (opening->progress())
                sawFraction = true;
        });
        opening->start();
        opening->start(); // once only
        ASSERT_TRUE(test::waitUntil([&] { return !f.log->opened.isEmpty(); }));
        EXPECT_EQ(f.log->opened.size(), 1);
        // When the download fails, as for "absent", the player gets the server's URL instead of a
        // local file.
        const QUrl expected = c.cached ? QUrl::fromLocalFile(f.cache.pathFor(f.server.url(c.path))) : f.server.url(c.path);
        EXPECT_EQ(f.log->opened.value(0), expected);
        EXPECT_EQ(sawFraction, c.fractionShown);
        // The player exists by now but is not offered until it has loaded.
        EXPECT_EQ(opening->playback(), nullptr);

        f.log->loaded->finish();
        ASSERT_TRUE(test::waitUntil([&] { return opening->playback() != nullptr; }));
        EXPECT_TRUE(f.log->playing);
        EXPECT_FALSE(f.log->looping);
        EXPECT_TRUE(opening->error().isEmpty());
    }
}

TEST(VideoOpening, AVideoThatCannotBeOpenedLeavesTheErrorForTheScreen)
{
    VideoFixture f;
    auto opening = f.opening(QStringLiteral("video.mp4"));
    opening->start();
    ASSERT_TRUE(test::waitUntil([&] { return !f.log->opened.isEmpty(); }));
    // Ends the pending open() with an error, whose message must reach error() unchanged.
    f.log->loaded->finish(std::make_exception_ptr(UserFacingError(QStringLiteral("Format de vidéo non pris en charge."))));
    ASSERT_TRUE(test::waitUntil([&] { return !opening->error().isEmpty(); }));
    EXPECT_EQ(opening->error(), QStringLiteral("Format de vidéo non pris en charge."));
    EXPECT_EQ(opening->playback(), nullptr);
    EXPECT_TRUE(f.log->released);
}

TEST(VideoOpening, ClosingWhileOpeningLeavesNoPlayerRunning)
{
    VideoFixture f;
    auto opening = f.opening(QStringLiteral("video.mp4"));
    opening->start();
    ASSERT_TRUE(test::waitUntil([&] { return !f.log->opened.isEmpty(); }));
    // Closes while open() is still suspended; the completion is finished only afterwards, so the
    // opening resumes with its owner gone and must let the player go.
    opening.reset();
    f.log->loaded->finish();
    ASSERT_TRUE(test::waitUntil([&] { return f.log->released; }));
    EXPECT_FALSE(f.log->playing);

    // Closed while the file still downloads: no player is even made.
    VideoFixture g;
    auto early = g.opening(QStringLiteral("video.mp4"));
    early->start();
    // No event has been processed since start(), so the download cannot have finished. Draining
    // then gives any leftover step its chance to open a player.
    early.reset();
    test::drainEvents();
    EXPECT_TRUE(g.log->opened.isEmpty());
}

} // namespace
