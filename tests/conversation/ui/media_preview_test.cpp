/*
 * Checks the preview of a single media message: its badge and labels, the viewer it opens and the
 * thread its picture is read on. The fixture swaps the process-wide playback factory, media
 * viewers and PDF viewer for recorders that write into `opened`, and puts them aside again after
 * the test. Files come from a local media server through a cache in a temporary folder. A test
 * builds a preview with preview(), opens it and compares the recorded lines.
 */
#include "conversation/ui/media_preview.h"

#include "common/services/file_export.h"
#include "conversation/data/media_cache.h"
#include "conversation/state/audio_playback.h"
#include "conversation/ui/audio_message.h"
#include "tests/conversation/media_server.h"
#include "tests/fixtures/picture_threads.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QThread>
#include <QTemporaryDir>

using namespace zerya;
using namespace zerya::conversation;
using test::waitUntil;

namespace {

// Does nothing on any call, so an audio preview can be built without a sound device.
class SilentPreviewPlayback final : public AudioPlayback {
public:
    void setListener(Listener) override {}
    void play(const QUrl&) override {}
    void pause() override {}
    void seek(qint64) override {}
};

class MediaPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousPlayback = AudioPlayback::factory();
        AudioPlayback::factory() = [] { return std::make_unique<SilentPreviewPlayback>(); };
        previousViewers = MediaViewers::current();
        MediaViewers::current().image = [this](QWidget*, const QUrl& url) { opened << "image " + url.path(); };
        MediaViewers::current().video = [this](QWidget*, const QUrl& url) { opened << "video " + url.path(); };
        // A local file and a remote URL are recorded with different prefixes, which tells the
        // cached copy from the fallback to the URL. Returning true means that something outside
        // took it.
        MediaViewers::current().external = [this](const QUrl& url) {
            opened << (url.isLocalFile() ? QStringLiteral("outside local ") + url.toLocalFile()
                                         : QStringLiteral("outside ") + url.path());
            return true;
        };
        // The path is kept apart in pdfPaths because the test reads the file behind it, while the
        // title and type are compared as text.
        services::setPdfViewer([this](QObject*, QString chemin, QString titre, QString type) -> QCoro::Task<void> {
            opened << QStringLiteral("in-app %1 %2").arg(titre, type);
            pdfPaths << chemin;
            co_return;
        });
        host.resize(500, 400);
        host.show();
    }
    void TearDown() override
    {
        // These hooks are global and the recorders capture `this`; left in place, they would point
        // to a fixture that no longer exists.
        AudioPlayback::factory() = previousPlayback;
        MediaViewers::current() = previousViewers;
        services::setPdfViewer({});
    }
    MediaPreview* preview(const QString& type, const QString& path, const QString& fileName = {},
                          std::optional<qint64> durationMs = {}, std::optional<qint64> size = {})
    {
        // The host owns the preview, so one that a test does not delete goes with the host.
        auto* made = new MediaPreview(type, server.url(path), fileName, durationMs, size, &host, &cache);
        made->show();
        return made;
    }

    test::MediaServer server;
    QTemporaryDir dir;
    // Needs `dir` to be built first, and is declared before `host` so that it outlives the
    // previews, which hold its address.
    MediaCache cache{dir.path()};
    QWidget host;
    QStringList opened;
    QStringList pdfPaths;
    AudioPlayback::Factory previousPlayback;
    MediaViewers previousViewers;
};

} // namespace

TEST_F(MediaPreviewTest, KindsAndBadges)
{
    struct Case {
        QString type;
        std::optional<qint64> durationMs;
        std::optional<qint64> size;
        QString badge;
    };
    // The badge joins a duration and a size. 65000 ms is 1 min 5 s, "1:05"; 1536000 bytes is 1500
    // Ko, or 1.46 Mo, rounded to "1,5 Mo"; 2048 bytes is "2,0 Ko". A video shows whichever of the
    // two it has, a picture ignores the duration, and the other kinds have no badge.
    const Case cases[] = {
        {QStringLiteral("video"), 65000, 1536000, QStringLiteral("1:05  ·  1,5 Mo")},
        {QStringLiteral("video"), std::nullopt, std::nullopt, {}},
        {QStringLiteral("video"), 65000, std::nullopt, QStringLiteral("1:05")},
        {QStringLiteral("video"), std::nullopt, 2048, QStringLiteral("2,0 Ko")},
        {QStringLiteral("image"), std::nullopt, std::nullopt, {}},
        {QStringLiteral("image"), 65000, 2048, QStringLiteral("2,0 Ko")},
        {QStringLiteral("audio"), 65000, 2048, {}},
        {QStringLiteral("document"), std::nullopt, 2048, {}},
        {QStringLiteral("gif"), 65000, 2048, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " " + c.badge.toStdString());
        EXPECT_EQ(MediaPreview::badgeText(c.type, c.durationMs, c.size), c.badge);
        MediaPreview* shown = preview(c.type, QStringLiteral("media"), {}, c.durationMs, c.size);
        // A preview without a badge may return null here, which counts as an empty text.
        EXPECT_EQ(shown->badge() ? shown->badge()->text() : QString(), c.badge);
        EXPECT_EQ(shown->findChild<AudioMessage*>() != nullptr, c.type == u"audio");
        delete shown;
    }

    MediaPreview* gif = preview(QStringLiteral("gif"), QStringLiteral("media"));
    EXPECT_EQ(gif->size(), QSize(0, 0)) << "an unknown kind shows nothing";
    gif->open();
    EXPECT_TRUE(opened.isEmpty());

    // Without a file name the title falls back to "Document", and the size goes to a label of its
    // own since documents carry no badge.
    MediaPreview* document = preview(QStringLiteral("document"), QStringLiteral("media"), {}, {}, 1536000);
    EXPECT_EQ(document->findChild<QLabel*>(QStringLiteral("mediaDocumentName"))->text(), QStringLiteral("Document"));
    EXPECT_EQ(document->findChild<QLabel*>(QStringLiteral("mediaDocumentSize"))->text(), QStringLiteral("1,5 Mo"));

    preview(QStringLiteral("image"), QStringLiteral("photo.jpg"))->open();
    preview(QStringLiteral("video"), QStringLiteral("clip.mp4"))->open();
    EXPECT_EQ(opened, (QStringList{"image /photo.jpg", "video /clip.mp4"}));
}

TEST_F(MediaPreviewTest, PdfsOpenInTheAppOtherDocumentsOutside)
{
    // The cache path depends on the URL alone, so the "report" cases share it whatever their file
    // name.
    const QString local = cache.pathFor(server.url(QStringLiteral("report")));
    struct Case {
        QString path;
        QString fileName;
        QString opened;
    };
    // The file name decides, in any letter case: a PDF goes to the viewer in the app, another name
    // or none goes outside as the local copy. When the file cannot be fetched, as for "absent",
    // the URL goes outside even for a PDF name.
    const Case cases[] = {
        {QStringLiteral("report"), QStringLiteral("REPORT.PDF"), QStringLiteral("in-app REPORT.PDF application/pdf")},
        {QStringLiteral("report"), QStringLiteral("report.docx"), QStringLiteral("outside local ") + local},
        {QStringLiteral("report"), QString(), QStringLiteral("outside local ") + local},
        {QStringLiteral("absent"), QStringLiteral("report.pdf"), QStringLiteral("outside /absent")},
        {QStringLiteral("absent"), QStringLiteral("report.docx"), QStringLiteral("outside /absent")},
    };
    for (const Case& c : cases) {
        opened.clear();
        MediaPreview* shown = preview(QStringLiteral("document"), c.path, c.fileName);
        // Awaited so that the download has ended before `opened` is read.
        test::await(shown->openDocument());
        EXPECT_EQ(opened, QStringList{c.opened}) << c.fileName.toStdString();
        delete shown;
    }
    // One of the five cases reaches the PDF viewer: the PDF name whose file could be fetched.
    ASSERT_EQ(pdfPaths.size(), 1);
    QFile copy(pdfPaths[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.size(), test::MediaServer::kPhotoSize);

    // When nothing outside can open the local copy, the URL itself goes.
    opened.clear();
    MediaViewers::current().external = [this](const QUrl& url) {
        opened << url.toString();
        // Refusing local files forces the second attempt, so both URLs are recorded, the local one
        // first.
        return !url.isLocalFile();
    };
    MediaPreview* shown = preview(QStringLiteral("document"), QStringLiteral("report"), QStringLiteral("a.docx"));
    test::await(shown->openDocument());
    EXPECT_EQ(opened, (QStringList{QUrl::fromLocalFile(local).toString(), server.url(QStringLiteral("report")).toString()}));
}

// Read and scaled on the pictures' pool; the preview only shows it.
TEST_F(MediaPreviewTest, APictureIsReadAndScaledAwayFromTheUiThread)
{
    test::PictureThreads work;
    const QUrl url = server.url(QStringLiteral("apercu.png"));
    QImage picture(900, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Stored under the cache's own path for this URL, so the preview reads a picture of known
    // size.
    ASSERT_TRUE(picture.save(cache.pathFor(url), "PNG"));
    MediaPreview* shown = preview(QStringLiteral("image"), QStringLiteral("apercu.png"));
    auto* label = shown->findChild<QLabel*>(QStringLiteral("mediaImage"));
    ASSERT_TRUE(label);
    ASSERT_TRUE(waitUntil([&] { return !label->pixmap().isNull(); }));
    // 900 × 600 is scaled by 0.3 to 270 × 180, which keeps the 3:2 shape.
    EXPECT_EQ(label->pixmap().size(), QSize(270, 180));
    ASSERT_FALSE(work.threads().isEmpty());
    // The list was checked not to be empty just before; otherwise this would pass without any work
    // having been recorded.
    EXPECT_FALSE(work.threads().contains(QThread::currentThread()));
}
