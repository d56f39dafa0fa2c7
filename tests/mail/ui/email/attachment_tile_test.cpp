/*
 * Takes an AttachmentTile through idle, downloading, ready and failed, and checks its status text,
 * its visible buttons and the file left on disk. Downloads run against a local test site, and kept
 * files go to a temporary Documents folder. The fixture swaps the system opener and the page
 * opener for recorders, so opening a file launches nothing and can be read back from `opened`,
 * `pages` and `pageParams`. A request for /retenu gets a first part and then waits for release():
 * a test looks at the tile in between, and has to release before it waits for the end.
 */
#include "common/theme/zerya_theme.h"
#include "mail/services/attachment_download.h"
#include "mail/ui/attachment_viewer_screen.h"
#include "mail/ui/email/attachment_tile.h"
#include "platform/paths/standard_paths.h"
#include "tests/mail/services/attachment_site.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using namespace zerya::ui;
using State = AttachmentTile::State;

namespace {

class AttachmentTileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder override below was already built from this directory's path, so nothing can
        // be tested if the directory could not be made.
        ASSERT_TRUE(documents.isValid());
        // The answer is read from `systemOpens` at each call, so a test may change it after its
        // tile is built.
        AttachmentViewerScreen::setSystemOpener([this](const QUrl& url) {
            opened << url;
            return systemOpens;
        });
        // Records the request and builds no page; the null return is what the caller gets back.
        setPageOpener([this](const QString& screen, const ScreenArgs& args, QWidget*) -> QWidget* {
            pages << screen;
            pageParams = args.params;
            return nullptr;
        });
        host.resize(700, 400);
        // The layout belongs to `host`, and tile() fetches it through host.layout().
        new QVBoxLayout(&host);
        // isVisible() is true only when the ancestors are visible too, so shown() depends on this.
        host.show();
    }
    void TearDown() override
    {
        // Both hooks outlive the test and capture `this`; left in place, they would call into a
        // destroyed fixture.
        AttachmentViewerScreen::setSystemOpener({});
        setPageOpener({});
    }

    // A size of 0 means that the message announces none: the tile then writes no size and has no
    // announced total to measure progress against.
    static models::EmailAttachment attachment(const QString& url, const QString& name, const QString& type = {},
                                              qint64 size = 0)
    {
        models::EmailAttachment a;
        a.url = url;
        a.name = name;
        a.contentType = type;
        a.size = size;
        return a;
    }
    // The tile belongs to `host`, so the pointer stays good until the test ends or deletes it. Its
    // state can be read at once, as the search for a kept file is done by then.
    AttachmentTile* tile(const models::EmailAttachment& a)
    {
        auto* t = new AttachmentTile(a, &host);
        host.layout()->addWidget(t);
        t->show();
        return t;
    }
    // A file already kept for the attachment.
    QString keep(const models::EmailAttachment& a)
    {
        // Built from the url and the name, the same pair the tile starts from. Call keep() before
        // tile(), or the tile starts idle.
        const QString path = services::cheminPieceJointe(a.url, a.name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Seven bytes whatever size the attachment announces: a file is taken as kept because it
        // exists, not because its size matches. The bytes are flushed when `file` is destroyed on
        // return.
        file.write("deja la");
        return path;
    }
    static QString status(AttachmentTile* t) { return t->findChild<QLabel*>(QStringLiteral("attachmentStatus"))->text(); }
    // A child that does not exist counts as not shown.
    static bool shown(AttachmentTile* t, const char* name)
    {
        auto* w = t->findChild<QWidget*>(QString::fromUtf8(name));
        return w && w->isVisible();
    }
    // Looked up as QAbstractButton, which fits push buttons and tool buttons alike. click() runs
    // the handlers before it returns, but does nothing on a disabled button.
    static void click(AttachmentTile* t, const char* name)
    {
        t->findChild<QAbstractButton*>(QString::fromUtf8(name))->click();
    }

    QTemporaryDir documents;
    // Declared after `documents`, whose path it needs, and so destroyed before the directory is
    // removed.
    paths::ScopedFolder documentsFolder{paths::Folder::Documents, documents.path()};
    test::AttachmentSite site;
    // Destroyed before `site`, so the tiles go while their server still exists.
    QWidget host;
    QList<QUrl> opened;
    bool systemOpens = true;
    QStringList pages;
    QVariantMap pageParams;
};

TEST_F(AttachmentTileTest, AFileAlreadyKeptMakesTheTileReady)
{
    struct Case {
        qint64 size;
        QString status;
    };
    // Without a size the status is a plain sentence; with one, 2048 / 1024 gives "2 Ko".
    const Case cases[] = {
        {0, QStringLiteral("Prête à ouvrir")},
        {2048, QStringLiteral("2 Ko · téléchargée")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The size in the query gives each case its own url, although the name is the same.
        const auto a = attachment(site.url(QStringLiteral("/piece.pdf?%1").arg(c.size)), QStringLiteral("f.pdf"),
                                  QStringLiteral("application/pdf"), c.size);
        const QString path = keep(a);
        AttachmentTile* t = tile(a);
        EXPECT_EQ(t->state(), State::ready);
        EXPECT_EQ(t->localPath(), path);
        EXPECT_EQ(status(t), c.status);
        EXPECT_TRUE(shown(t, "attachmentOpen"));
        EXPECT_TRUE(shown(t, "attachmentOpenWith"));
        EXPECT_FALSE(shown(t, "attachmentDownload"));
    }
}

TEST_F(AttachmentTileTest, ADownloadEndsReadyToOpen)
{
    AttachmentTile* t = tile(attachment(site.url(QStringLiteral("/piece.pdf")), QStringLiteral("Devis 12.pdf"),
                                        QStringLiteral("application/pdf"), 0));
    EXPECT_EQ(t->state(), State::idle);
    // Idle and without an announced size, the tile has nothing to say.
    EXPECT_EQ(status(t), QString());
    EXPECT_TRUE(shown(t, "attachmentDownload"));
    EXPECT_EQ(t->findChild<QPushButton*>(QStringLiteral("attachmentDownload"))->text(), QStringLiteral("Télécharger"));

    click(t, "attachmentDownload");
    EXPECT_EQ(t->state(), State::downloading);
    // Waits for the end of the download rather than for `ready`, so a failure shows at once in the
    // next check instead of as a timeout.
    ASSERT_TRUE(test::waitUntil([t] { return t->state() != State::downloading; }));
    EXPECT_EQ(t->state(), State::ready);
    EXPECT_EQ(status(t), QStringLiteral("Prête à ouvrir"));
    EXPECT_EQ(t->findChild<QPushButton*>(QStringLiteral("attachmentOpen"))->text(), QStringLiteral("Ouvrir"));
    EXPECT_EQ(QFileInfo(t->localPath()).size(), qint64(test::AttachmentSite::kFileSize));
    EXPECT_FALSE(shown(t, "attachmentProgress"));
}

TEST_F(AttachmentTileTest, AFailureSaysWhyAndOffersToRetry)
{
    AttachmentTile* t = tile(attachment(site.url(QStringLiteral("/absent")), QStringLiteral("x.pdf")));
    click(t, "attachmentDownload");
    ASSERT_TRUE(test::waitUntil([t] { return t->state() == State::failed; }));
    EXPECT_EQ(status(t), QStringLiteral("Échec : HTTP 404"));
    EXPECT_TRUE(shown(t, "attachmentRetry"));
    EXPECT_FALSE(shown(t, "attachmentDownload"));
    // A partial file left under the final path would make the next tile for this attachment ready.
    EXPECT_FALSE(QFileInfo::exists(services::cheminPieceJointe(site.url(QStringLiteral("/absent")), QStringLiteral("x.pdf"))));

    click(t, "attachmentRetry");
    // The retry leaves `failed` within the click and drops the old reason, so the wait below can
    // only be met by a second failure.
    EXPECT_EQ(t->state(), State::downloading);
    EXPECT_EQ(t->failure(), QString());
    ASSERT_TRUE(test::waitUntil([t] { return t->state() == State::failed; }));
}

TEST_F(AttachmentTileTest, WithoutAnySizeTheBarRunsWithoutValue)
{
    struct Case {
        qint64 size;
        QString status;
        int barMaximum; // 0: running without a value
    };
    // One part has arrived in both cases. Against an announced size of two parts that is 50 %;
    // against 0 there is no total, so the text stays at 0 %.
    const Case cases[] = {
        {0, QStringLiteral("Téléchargement… 0 %"), 0},
        {2 * test::AttachmentSite::kStreamPart, QStringLiteral("Téléchargement… 50 %"), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // A new site for each case, so someoneWaits() cannot answer for the previous download.
        test::AttachmentSite held; // sends a first part, then waits
        AttachmentTile* t = tile(attachment(held.url(QStringLiteral("/retenu")), QStringLiteral("n.bin"), {}, c.size));
        click(t, "attachmentDownload");
        ASSERT_TRUE(test::waitUntil([&] { return held.someoneWaits(); }));
        // The site having sent its part does not mean that the tile has received it, hence this
        // second wait.
        ASSERT_TRUE(test::waitUntil([&] { return status(t) == c.status; })) << status(t).toStdString();
        auto* bar = t->findChild<QProgressBar*>(QStringLiteral("attachmentProgress"));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->maximum(), c.barMaximum);
        EXPECT_TRUE(shown(t, "attachmentSpinner"));
        EXPECT_FALSE(shown(t, "attachmentDownload"));
        held.release();
        // The tile lives on in `host` while `held` ends with this round, so the download has to
        // finish here. It ends ready after one part even where two were announced: the announced
        // size serves the progress, not a check.
        ASSERT_TRUE(test::waitUntil([t] { return t->state() == State::ready; }));
    }
}

TEST_F(AttachmentTileTest, ATileClosedMidwayStillKeepsTheFile)
{
    const auto a = attachment(site.url(QStringLiteral("/retenu")), QStringLiteral("n.bin"));
    AttachmentTile* t = tile(a);
    click(t, "attachmentDownload");
    ASSERT_TRUE(test::waitUntil([&] { return site.someoneWaits(); }));
    // From here no state can be polled; the file itself is the sign that the download went on
    // without its tile.
    delete t;
    site.release();
    const QString path = services::cheminPieceJointe(a.url, a.name);
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(path); }));
    // Measured as soon as the path exists, so the file may take its final name only once it is
    // complete.
    EXPECT_EQ(QFileInfo(path).size(), qint64(test::AttachmentSite::kStreamPart));
    // The next tile for it finds the file.
    EXPECT_EQ(tile(a)->state(), State::ready);
}

TEST_F(AttachmentTileTest, OpenUsesTheViewerForWhatItShows)
{
    struct Case {
        QString name;
        QString type;
        bool inApp;
    };
    // The two kinds the viewer shows, then one that goes to the system. Each case also checks that
    // the other way was not used.
    const Case cases[] = {
        {QStringLiteral("facture.pdf"), QStringLiteral("application/pdf"), true},
        {QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"), true},
        {QStringLiteral("lettre.docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        pages.clear();
        opened.clear();
        const auto a = attachment(site.url(QStringLiteral("/") + c.name), c.name, c.type);
        // With the file already there, open() has nothing to download.
        const QString path = keep(a);
        AttachmentTile* t = tile(a);
        test::await(t->open());
        if (c.inApp) {
            EXPECT_EQ(pages, QStringList{QStringLiteral("AttachmentViewerScreen")});
            EXPECT_EQ(pageParams.value(QStringLiteral("path")).toString(), path);
            EXPECT_EQ(pageParams.value(QStringLiteral("title")).toString(), c.name);
            EXPECT_EQ(pageParams.value(QStringLiteral("mimeType")).toString(), c.type);
            EXPECT_TRUE(opened.isEmpty());
        } else {
            EXPECT_TRUE(pages.isEmpty());
            EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        }
    }
}

TEST_F(AttachmentTileTest, NoApplicationToOpenItSaysWhereTheFileLies)
{
    const auto a = attachment(site.url(QStringLiteral("/l")), QStringLiteral("lettre.docx"));
    const QString path = keep(a);
    AttachmentTile* t = tile(a);
    systemOpens = false;
    click(t, "attachmentOpenWith");
    // Read straight after the click, with no wait: the refusal is reported before click() returns.
    SnackBar* snack = SnackBar::current(t);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("Aucune application ne sait ouvrir « lettre.docx ». Le fichier est "
                                               "enregistré : ")
                                    + path);
    EXPECT_TRUE(QFileInfo::exists(path));
}

// Puts a tile in each of the four states into one picture.
TEST_F(AttachmentTileTest, Shots)
{
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    const auto ready = attachment(site.url(QStringLiteral("/piece.pdf?pret")), QStringLiteral("Facture FA-2025-0042.pdf"),
                                  QStringLiteral("application/pdf"), 245760);
    keep(ready);
    tile(ready);
    tile(attachment(site.url(QStringLiteral("/piece.pdf?idle")), QStringLiteral("Photo du chantier.jpg"),
                    QStringLiteral("image/jpeg"), 1572864));
    AttachmentTile* downloading = tile(attachment(site.url(QStringLiteral("/retenu")),
                                                  QStringLiteral("Tableau des stocks de fin d'année.xlsx"), {},
                                                  2 * test::AttachmentSite::kStreamPart));
    AttachmentTile* failed = tile(attachment(site.url(QStringLiteral("/absent")), QStringLiteral("Contrat.docx")));
    click(downloading, "attachmentDownload");
    click(failed, "attachmentDownload");
    // The picture needs both downloads settled: one has failed, the other stands still at its
    // first part until release().
    ASSERT_TRUE(test::waitUntil([&] {
        return failed->state() == State::failed && downloading->progress() > 0;
    }));
    // The stretch takes the height left over, so the tiles keep their own height at the top.
    qobject_cast<QVBoxLayout*>(host.layout())->addStretch(1);
    test::shootWidget(&host, QStringLiteral("attachment_tiles"));
    // Lets the held download end before the fixture is taken down.
    site.release();
    ASSERT_TRUE(test::waitUntil([&] { return downloading->state() == State::ready; }));
}

} // namespace
