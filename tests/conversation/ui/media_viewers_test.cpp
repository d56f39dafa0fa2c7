/*
 * Checks the full-window picture and video viewers: how they open, load, save, share and close.
 * The video player is replaced by a fake whose loading ends when the test says so, and what it was
 * told is kept in a log shared with the test. The save dialog and the share target are global
 * hooks that the tests set and TearDown clears. Closing a page deletes it later, so the tests hold
 * it in a QPointer and let the event loop run before expecting null.
 */
#include "conversation/ui/media_viewers.h"

#include "base/completion.h"
#include "base/errors.h"
#include "conversation/data/media_cache.h"
#include "conversation/ui/share_target.h"
#include "conversation/ui/zoomable_image.h"
#include "platform/files/save_dialog.h"
#include "tests/conversation/media_server.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using namespace zerya::conversation;
using ui::ImageViewerScreen;
using ui::VideoPlayerScreen;
using test::waitUntil;

namespace {

// A closed page goes at the next turn of the event loop.
void letClosedPagesGo()
{
    test::drainEvents();
    // Processing events does not by itself deliver a deferred delete posted outside a running
    // event loop, so these are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shared by the test and the fake player, because the player is destroyed with its page and
// `released` has to be read after that.
struct ViewerPlayerLog {
    QList<QUrl> opened;
    bool playing = false;
    // Starts true, so that finding it false proves the viewer turned looping off.
    bool looping = true;
    bool released = false;
    // Stands for the end of loading: finish() lets open() return, and finish() with an exception
    // makes it fail.
    std::shared_ptr<Completion> loaded = std::make_shared<Completion>();
};

class FakeViewerPlayback final : public VideoPlayback {
public:
    explicit FakeViewerPlayback(std::shared_ptr<ViewerPlayerLog> log) : m_log(std::move(log)) {}
    ~FakeViewerPlayback() override { m_log->released = true; }
    QCoro::Task<void> open(QUrl source) override
    {
        // Recorded before the wait, so a test can see that the player was reached while it is
        // still loading.
        m_log->opened.append(source);
        co_await Completion::wait(m_log->loaded);
    }
    void setLooping(bool looping) override { m_log->looping = looping; }
    void play() override { m_log->playing = true; }

private:
    std::shared_ptr<ViewerPlayerLog> m_log;
};

using ViewerSaveDialog = test::RecordingSaveDialog;

class MediaViewersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = VideoPlayerScreen::playbackFactory();
        // `log` is read when the player is made, so a test that puts a new log in place before
        // opening a page gets a clean record for that page.
        VideoPlayerScreen::playbackFactory() = [this] { return std::make_unique<FakeViewerPlayback>(log); };
        window.resize(800, 600);
        from = new QWidget(&window);
        from->setGeometry(20, 20, 100, 100);
        window.show();
    }
    void TearDown() override
    {
        // A video still opening ends its wait with the test.
        if (!log->loaded->isDone())
            log->loaded->finish();
        // Gives the code waiting on the video its turn while the fixture's window and cache still
        // exist.
        test::drainEvents();
        VideoPlayerScreen::playbackFactory() = previous;
        ShareTarget::current() = {};
        // The dialog is a local of the test and is gone by now, so the global pointer must not
        // keep its address.
        files::setSaveDialog(nullptr);
    }
    QString snack() const
    {
        auto* bar = ui::SnackBar::current(&window);
        return bar ? bar->message() : QString();
    }
    // Gives the options as "key=title"; the key is the one that option() takes.
    QStringList optionTexts(ui::MediaViewerPage* page) const
    {
        QStringList texts;
        for (QAction* action : page->optionsMenu()->actions())
            texts << action->data().toString() + QLatin1Char('=') + action->text();
        return texts;
    }

    test::MediaServer server;
    QTemporaryDir dir;
    // A folder of its own inside `dir`, apart from the pictures and saved files that the tests put
    // there.
    MediaCache cache{dir.filePath(QStringLiteral("medias"))};
    std::shared_ptr<ViewerPlayerLog> log = std::make_shared<ViewerPlayerLog>();
    VideoPlaybackFactory previous;
    QWidget window;
    QWidget* from = nullptr;
};

} // namespace

TEST_F(MediaViewersTest, PictureViewerCoversTheWindowShowsTheCachedPictureAndCloses)
{
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString source = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(picture.save(source));

    // `from` is a child, yet the page must cover the whole window it belongs to. The QPointer
    // turns null when the page is deleted.
    QPointer<QWidget> opened = ImageViewerScreen::open(from, QUrl::fromLocalFile(source), &cache);
    auto* page = qobject_cast<ImageViewerScreen*>(opened.data());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), &window);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->geometry(), window.rect());
    window.resize(700, 500);
    test::drainEvents();
    EXPECT_EQ(page->geometry(), window.rect()) << "follows the window";

    // Waits for any end of loading, so a failed picture shows up at once as a wrong status instead
    // of as a timeout.
    ASSERT_TRUE(waitUntil([&] { return page->image()->status() != ZoomableImage::Status::Loading; }));
    EXPECT_EQ(page->image()->status(), ZoomableImage::Status::Ready);
    EXPECT_EQ(optionTexts(page), (QStringList{QStringLiteral("enregistrer=Enregistrer"),
                                              QStringLiteral("partager=Partager"),
                                              QStringLiteral("ouvrir=Ouvrir dans le navigateur")}));

    QTest::keyClick(page, Qt::Key_Escape);
    letClosedPagesGo();
    EXPECT_TRUE(opened.isNull());

    // The back arrow closes it too; without a window the viewer is one.
    opened = ImageViewerScreen::open(from, QUrl::fromLocalFile(source), &cache);
    static_cast<ImageViewerScreen*>(opened.data())->backButton()->click();
    letClosedPagesGo();
    EXPECT_TRUE(opened.isNull());
    opened = ImageViewerScreen::open(nullptr, QUrl::fromLocalFile(source), &cache);
    ASSERT_FALSE(opened.isNull());
    EXPECT_TRUE(opened->isWindow());
    // With no parent to delete it, the window has to be deleted by hand.
    delete opened.data();
}

TEST_F(MediaViewersTest, PictureSavesUnderASafeNameAndSharesWithItsFallbacks)
{
    ViewerSaveDialog dialog;
    files::setSaveDialog(&dialog);
    dialog.answer = dir.filePath(QStringLiteral("saved.jpg"));

    struct Case {
        QString path;
        QString suggested;
    };
    // The name comes from the decoded URL. %09 is a tab and is dropped, while %20 stays as a
    // space. %2F and %5C decode to a slash and a backslash, and what follows the last one is kept,
    // "passwd.jpg". A last part without an extension, "flux", gives way to "image.jpg".
    const Case cases[] = {
        {QStringLiteral("chats/photo%09du%20client.jpg"), QStringLiteral("photodu client.jpg")},
        {QStringLiteral("o/..%2F..%2Fetc%5Cpasswd.jpg"), QStringLiteral("passwd.jpg")},
        {QStringLiteral("flux"), QStringLiteral("image.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto* page = static_cast<ImageViewerScreen*>(ImageViewerScreen::open(from, server.url(c.path), &cache));
        dialog.suggested.clear();
        test::await(page->enregistrer());
        EXPECT_EQ(dialog.suggested, QStringList{c.suggested});
        EXPECT_TRUE(snack().startsWith(QStringLiteral("Image"))) << snack().toStdString();
        delete page;
    }

    auto* missing = static_cast<ImageViewerScreen*>(ImageViewerScreen::open(from, server.url(QStringLiteral("absent")), &cache));
    dialog.suggested.clear();
    // Triggered from the menu, which gives back no task to await; the message is what tells that
    // the action has ended.
    missing->option(QStringLiteral("enregistrer"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Enregistrement impossible : image introuvable."); }));
    // The picture is fetched before a place is asked for, so the dialog does not come up for one
    // that cannot be found.
    EXPECT_TRUE(dialog.suggested.isEmpty());
    delete missing;

    struct Shared {
        QString path, mime, name, text;
    } shared;
    // Switched off below to make the share sheet refuse the file, after which the viewer must try
    // the text.
    bool fileWorks = true;
    ShareTarget::current().file = [&](const QString& path, const QString& mime, const QString& name, QRect) {
        if (fileWorks)
            shared = {path, mime, name, {}};
        return fileWorks;
    };
    ShareTarget::current().text = [&](const QString& text, QRect) {
        shared = {{}, {}, {}, text};
        return true;
    };
    const QUrl url = server.url(QStringLiteral("photo.jpg"));
    auto* page = static_cast<ImageViewerScreen*>(ImageViewerScreen::open(from, url, &cache));
    test::await(page->partager());
    // What is shared is the cached copy itself, under the name from the URL.
    EXPECT_EQ(shared.path, cache.pathFor(url));
    EXPECT_EQ(shared.mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(shared.name, QStringLiteral("photo.jpg"));
    fileWorks = false;
    test::await(page->partager());
    // The text fallback is the remote address, which another device can open, and not the local
    // path.
    EXPECT_EQ(shared.text, url.toString());

    // The desktop has no share sheet.
    ShareTarget::current() = {};
    test::await(page->partager());
    EXPECT_EQ(snack(), QStringLiteral("Partage indisponible sur cet appareil."));
    delete page;
}

TEST_F(MediaViewersTest, VideoShowsTheRingThenPlaysTheCachedFileOrTheUrl)
{
    struct Case {
        QString path;
        bool cached;
    };
    // The first video is served, so the player gets the cached copy. The second cannot be fetched,
    // and the player gets the URL to try by itself.
    for (const Case& c : {Case{QStringLiteral("video.mp4"), true}, Case{QStringLiteral("absent"), false}}) {
        SCOPED_TRACE(c.path.toStdString());
        // A new log for each turn: the one before is already loaded and released. It must be in
        // place before the page opens.
        log = std::make_shared<ViewerPlayerLog>();
        const QUrl url = server.url(c.path);
        QPointer<QWidget> opened = VideoPlayerScreen::open(from, url, &cache);
        auto* page = static_cast<VideoPlayerScreen*>(opened.data());
        EXPECT_EQ(page->body(), VideoPlayerScreen::Body::Progress);
        // The player is asked to open only after the cache has answered, which takes the event
        // loop.
        ASSERT_TRUE(waitUntil([&] { return !log->opened.isEmpty(); }));
        EXPECT_EQ(log->opened.first(), c.cached ? QUrl::fromLocalFile(cache.pathFor(url)) : url);
        EXPECT_EQ(page->body(), VideoPlayerScreen::Body::Progress) << "until the player has loaded";

        log->loaded->finish();
        ASSERT_TRUE(waitUntil([&] { return page->body() == VideoPlayerScreen::Body::Video; }));
        EXPECT_TRUE(log->playing);
        EXPECT_FALSE(log->looping);

        QTest::keyClick(page, Qt::Key_Escape);
        letClosedPagesGo();
        EXPECT_TRUE(opened.isNull());
        // The player goes along with the page, which stops the video on closing.
        EXPECT_TRUE(log->released);
    }
}

TEST_F(MediaViewersTest, VideoThatCannotBeOpenedOrIsClosedWhileLoading)
{
    QPointer<QWidget> opened = VideoPlayerScreen::open(from, server.url(QStringLiteral("video.mp4")), &cache);
    auto* page = static_cast<VideoPlayerScreen*>(opened.data());
    ASSERT_TRUE(waitUntil([&] { return !log->opened.isEmpty(); }));
    log->loaded->finish(std::make_exception_ptr(UserFacingError(QStringLiteral("Format de vidéo non pris en charge."))));
    ASSERT_TRUE(waitUntil([&] { return page->body() == VideoPlayerScreen::Body::Error; }));
    // The page shows its own sentence and not the text of the player's error.
    EXPECT_EQ(page->errorText(), QStringLiteral("Impossible de lire la vidéo."));
    delete page;

    // Closed before the player is ready: it is let go, never played.
    log = std::make_shared<ViewerPlayerLog>();
    opened = VideoPlayerScreen::open(from, server.url(QStringLiteral("video.mp4")), &cache);
    ASSERT_TRUE(waitUntil([&] { return !log->opened.isEmpty(); }));
    static_cast<VideoPlayerScreen*>(opened.data())->backButton()->click();
    letClosedPagesGo();
    EXPECT_TRUE(opened.isNull());
    // Loading ends after the page is gone, so the code that resumes here must neither touch the
    // page nor start the video.
    log->loaded->finish();
    ASSERT_TRUE(waitUntil([&] { return log->released; }));
    EXPECT_FALSE(log->playing);
}

TEST_F(MediaViewersTest, VideoSaveAndShareHoldTheMenuWhileTheyRun)
{
    ViewerSaveDialog dialog;
    files::setSaveDialog(&dialog);
    dialog.answer = dir.filePath(QStringLiteral("saved.mp4"));
    auto* page = static_cast<VideoPlayerScreen*>(VideoPlayerScreen::open(from, server.url(QStringLiteral("flux")), &cache));
    EXPECT_EQ(optionTexts(page), (QStringList{QStringLiteral("enregistrer=Enregistrer"),
                                              QStringLiteral("partager=Partager"),
                                              QStringLiteral("ouvrir=Ouvrir en externe")}));

    // Kept and not awaited: the coroutine runs up to its first wait and returns, which lets the
    // test look at the page while the sharing is under way.
    QCoro::Task<void> sharing = page->partager();
    EXPECT_TRUE(page->busy());
    EXPECT_EQ(snack(), QStringLiteral("Préparation du partage…"));
    EXPECT_FALSE(page->option(QStringLiteral("enregistrer"))->isEnabled());
    EXPECT_FALSE(page->option(QStringLiteral("partager"))->isEnabled());
    // Opening outside stays possible, as the busy state holds back just saving and sharing.
    EXPECT_TRUE(page->option(QStringLiteral("ouvrir"))->isEnabled());
    test::await(page->enregistrer()); // ignored while busy
    EXPECT_TRUE(dialog.suggested.isEmpty());
    // The task can be moved but not copied. Once it ends the menu must be free again, even though
    // the sharing itself did not succeed.
    test::await(std::move(sharing));
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(page->option(QStringLiteral("partager"))->isEnabled());
    EXPECT_EQ(snack(), QStringLiteral("Partage indisponible sur cet appareil."));

    test::await(page->enregistrer());
    // "flux" has no extension, so the video falls back to its default name.
    EXPECT_EQ(dialog.suggested, QStringList{QStringLiteral("video.mp4")});
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Vidéo"))) << snack().toStdString();
    EXPECT_FALSE(page->busy());
    delete page;

    page = static_cast<VideoPlayerScreen*>(VideoPlayerScreen::open(from, server.url(QStringLiteral("absent")), &cache));
    test::await(page->enregistrer());
    EXPECT_EQ(snack(), QStringLiteral("Enregistrement impossible : vidéo introuvable."));
    delete page;
}
