/*
 * Tests the attachment viewer at two levels: rules that turn plain values into a view kind, a
 * position text or sheet rows, and whole screens opened on files in a temporary folder. The
 * fixture puts recorders in place of the system opener and the save dialog, so a file handed over
 * can be checked without another program starting. Path, title and type are given separately: the
 * type and title choose the view, while the content is read from the path. Content may arrive
 * after the screen opens, so tests that read it first wait for its widget or for the error label.
 */
#include "common/documents/spreadsheet_reader.h"
#include "common/documents/spreadsheet_writer.h"
#include "common/services/file_export.h"
#include "common/services/print_service.h"
#include "mail/register.h"
#include "mail/ui/attachment_viewer_screen.h"
#include "platform/files/save_dialog.h"
#include "platform/media/media_playback.h"
#include "platform/media/media_support.h"
#include "session/section_registry.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace zerya;
using namespace zerya::ui;
using Kind = AttachmentViewerScreen::ViewKind;

namespace {

class AttachmentViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Returning true tells the screen that the system took the file; the address is kept for
        // the test to compare.
        AttachmentViewerScreen::setSystemOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        files::setSaveDialog(&saveDialog);
        host.resize(700, 800);
        // A child widget is visible only if its parent is, so the host is shown before any screen
        // is opened in it.
        host.show();
    }
    void TearDown() override
    {
        // Both replacements point into this fixture, one through its captured this and the other
        // through a raw pointer, so they are withdrawn before it is destroyed.
        AttachmentViewerScreen::setSystemOpener({});
        files::setSaveDialog(nullptr);
    }

    // The file is closed when the QFile leaves its scope, so its bytes are on disk before a screen
    // opens the returned path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString writePdf(const QString& name, int pages)
    {
        const QString path = dir.filePath(name);
        QPdfWriter writer(path);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            // The writer starts with its first page open, so a page is added only from the second
            // on: three pages take two calls to newPage().
            if (i > 0)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("Page %1").arg(i + 1));
        }
        // Ends the document, so that the PDF is complete on disk before the path is used.
        painter.end();
        return path;
    }
    QString writePng(const QString& name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    AttachmentViewerScreen* open(const QString& path, const QString& title, const QString& mimeType)
    {
        // The host owns the screen. A test may delete it sooner; otherwise it lives until the
        // fixture goes.
        auto* screen = new AttachmentViewerScreen({path, title, mimeType, true, {}}, &host);
        screen->resize(host.size());
        screen->show();
        return screen;
    }
    static QString errorText(AttachmentViewerScreen* screen)
    {
        QLabel* error = nullptr;
        // The condition stores the label as it looks for it. If none appears before the wait ends,
        // the result is an empty text, which matches no expected message.
        test::waitUntil([&] { return (error = screen->findChild<QLabel*>(QStringLiteral("viewerError"))) != nullptr; });
        return error ? error->text() : QString();
    }

    QTemporaryDir dir;
    // Declared after dir, so the screens it owns are destroyed before the folder with their files
    // is removed.
    QWidget host;
    QList<QUrl> opened;
    test::RecordingSaveDialog saveDialog;
};

TEST(AttachmentViewerRules, CanViewDecidesByTypeThenName)
{
    struct Case {
        const char* type;
        const char* name;
        bool viewed;
    };
    // A general type such as application/octet-stream, or none at all, leaves the choice to the
    // extension, in capitals or not. The last case shows that ".png" does not make up for a type
    // that is not recognised, whereas ".csv", ".txt", ".xlsx" and ".pdf" do.
    const Case cases[] = {
        {"image/jpeg", "photo.jpg", true},
        {"", "Facture.PDF", true},
        {"application/pdf", "sans-nom", true},
        {"audio/ogg", "note.ogg", true},
        {"application/octet-stream", "liste.csv", true},
        {"application/octet-stream", "notes.TXT", true},
        {"text/html", "page.html", true},
        {"application/octet-stream", "stock.xlsx", true},
        {"", "stock.xlsx", true},
        {"video/mp4", "clip.mp4", false},
        {"video/mp4", "stock.xlsx", false}, // a video type wins over the name
        {"video/mp4", "film.pdf", true},    // but not over a PDF name
        {"application/vnd.ms-excel", "stock.xls", false},
        {"application/zip", "archive.zip", false},
        {"IMAGE/PNG", "x.png", false}, // types are taken as written
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttachmentViewerScreen::canView(QString::fromUtf8(c.type), QString::fromUtf8(c.name)), c.viewed)
            << c.type << " " << c.name;
        // The overload that takes a whole attachment must decide just as the one that takes two
        // strings.
        models::EmailAttachment attachment;
        attachment.name = QString::fromUtf8(c.name);
        attachment.contentType = QString::fromUtf8(c.type);
        EXPECT_EQ(AttachmentViewerScreen::canView(attachment), c.viewed) << c.type << " " << c.name;
    }
}

TEST(AttachmentViewerRules, ViewFollowsTypeThenTitle)
{
    struct Case {
        const char* type;
        const char* title;
        Kind kind;
        bool pdf;
    };
    // A kind is given even to what canView refuses: clip.mp4 is Video here, and a file that
    // neither type nor title identifies falls back to Text. A recognised type wins over the title,
    // so an audio type keeps "stock.xlsx" among the sounds, while "IMAGE/PNG" is not recognised
    // and lets ".pdf" decide.
    const Case cases[] = {
        {"image/png", "photo.png", Kind::Image, false},
        {"image/png", "scan.pdf", Kind::Image, true}, // an image first, yet printable as a PDF
        {"application/pdf", "document", Kind::Pdf, true},
        {"", "Rapport.PDF", Kind::Pdf, true},
        {"IMAGE/PNG", "x.pdf", Kind::Pdf, true},
        {"audio/ogg", "note.ogg", Kind::Audio, false},
        {"video/mp4", "clip.mp4", Kind::Video, false},
        {"", "Stock.XLSX", Kind::Spreadsheet, false},
        {"audio/mpeg", "stock.xlsx", Kind::Audio, false},
        {"text/plain", "note.txt", Kind::Text, false},
        {"", "inconnu.bin", Kind::Text, false},
    };
    for (const Case& c : cases) {
        const QString type = QString::fromUtf8(c.type), title = QString::fromUtf8(c.title);
        EXPECT_EQ(AttachmentViewerScreen::viewKindFor(type, title), c.kind) << c.type << " " << c.title;
        // Asked apart from the kind, because printing depends on it even where another view is
        // shown.
        EXPECT_EQ(AttachmentViewerScreen::isPdf(type, title), c.pdf) << c.type << " " << c.title;
    }
}

TEST(AttachmentViewerRules, PositionText)
{
    // Milliseconds are cut down to whole seconds, so 999 is still 0:00. Minutes do not turn into
    // hours: 4502000 ms is 4502 s, or 75 × 60 + 2, hence 75:02.
    EXPECT_EQ(viewerPositionText(0), QStringLiteral("0:00"));
    EXPECT_EQ(viewerPositionText(999), QStringLiteral("0:00"));
    EXPECT_EQ(viewerPositionText(187'000), QStringLiteral("3:07"));
    EXPECT_EQ(viewerPositionText(4'502'000), QStringLiteral("75:02"));
}

TEST(AttachmentViewerRules, SheetRowsKeepTheFirstSheetsFirst300Rows)
{
    QList<QVariantList> big;
    // Each row carries its own index, so the last one kept tells where the cut fell: r299 is the
    // 300th row. The second sheet, with its single row, must not be added.
    for (int i = 0; i < 1000; ++i)
        big << QVariantList{QStringLiteral("r%1").arg(i), i};
    const QByteArray bytes = services::writeXlsx({{QStringLiteral("Grande"), big}, {QStringLiteral("Autre"), {{1}}}});
    const QList<QStringList> rows = viewerSheetRows(bytes);
    // Fatal, because first() and last() need a row to look at.
    ASSERT_EQ(rows.size(), kViewerMaxSheetRows);
    // Numbers come back as text, without decimals when they are whole.
    EXPECT_EQ(rows.first(), (QStringList{QStringLiteral("r0"), QStringLiteral("0")}));
    EXPECT_EQ(rows.last(), (QStringList{QStringLiteral("r299"), QStringLiteral("299")}));

    // An empty row in the middle keeps its place; short rows stay short.
    const QByteArray gaps = services::writeXlsx({{{}, {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                                        {},
                                                        {QVariant(), QStringLiteral("x")}}}});
    // The missing first cell of the last row becomes an empty string, so "x" stays in the second
    // column. Rows are not padded at this stage; the table does that later.
    EXPECT_EQ(viewerSheetRows(gaps),
              (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                  {},
                                  {QString(), QStringLiteral("x")}}));
    // A sheet without rows gives an empty list, not a list with one empty row.
    EXPECT_TRUE(viewerSheetRows(services::writeXlsx({{QStringLiteral("Vide"), {}}})).isEmpty());
}

TEST_F(AttachmentViewerTest, PdfShowsAllItsPagesAndOffersPrinting)
{
    const QString path = writePdf(QStringLiteral("rapport.pdf"), 3);
    // No type is given, so the capital extension in the title alone makes this a PDF.
    AttachmentViewerScreen* screen = open(path, QStringLiteral("Rapport.PDF"), QString());
    EXPECT_EQ(screen->viewKind(), Kind::Pdf);
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Rapport.PDF"));
    QPdfView* pages = nullptr;
    // The pages' widget is looked for until it exists, and the condition keeps it for the checks
    // below.
    ASSERT_TRUE(test::waitUntil([&] { return (pages = screen->findChild<QPdfView*>()) != nullptr; }));
    ASSERT_NE(pages->document(), nullptr);
    EXPECT_EQ(pages->document()->pageCount(), 3);
    EXPECT_EQ(pages->pageMode(), QPdfView::PageMode::MultiPage);

    QStringList entries;
    // Texts and order are both compared, since the list is built in the order of the menu.
    for (QAction* action : screen->optionsButton()->menu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Partager"), QStringLiteral("Imprimer"),
                                    QStringLiteral("Ouvrir avec une autre application")}));
    EXPECT_EQ(screen->optionsButton()->toolTip(), QStringLiteral("Options"));

    // No host serves the print channel here: the print is not done.
    test::await(screen->printPdf());
    // The await above returned normally: a print that is not done is told in a snack bar rather
    // than thrown.
    SnackBar* snack = SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("Impression annulée ou indisponible."));
}

TEST_F(AttachmentViewerTest, CtrlAndTheWheelZoomThePdfsPagesTheWheelAloneScrolls)
{
    AttachmentViewerScreen* screen = open(writePdf(QStringLiteral("rapport.pdf"), 3), QStringLiteral("rapport.pdf"), QString());
    QPdfView* pages = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (pages = screen->findChild<QPdfView*>()) != nullptr; }));
    EXPECT_EQ(pages->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    // Qt counts a wheel's turn in eighths of a degree, and a usual notch is 120 of them, so steps
    // is a number of notches. sendEvent delivers at once, which lets the zoom be read right after
    // the call. The event goes to the viewport, where a scroll area receives its wheel events.
    const auto wheel = [&](int steps, Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent event(at, pages->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pages->viewport(), &event);
    };

    wheel(-1, Qt::NoModifier);
    EXPECT_EQ(pages->zoomMode(), QPdfView::ZoomMode::FitToWidth);

    // Read before zooming: the factor fitted to the width is what the first notch multiplies.
    const qreal fitted = pages->zoomFactor();
    wheel(1, Qt::ControlModifier);
    EXPECT_EQ(pages->zoomMode(), QPdfView::ZoomMode::Custom);
    // Each unit of angle multiplies by 1.0015, so a notch of 120 gives about 1.197. A fitted
    // factor of 1 would thus become 1.197; the result is kept between 0.25 and 5.
    EXPECT_NEAR(pages->zoomFactor(), std::clamp(fitted * std::pow(1.0015, 120), 0.25, 5.0), 1e-9);
    // Up to five times, however far the wheel turns.
    wheel(40, Qt::ControlModifier);
    // Forty notches alone would multiply by more than 1300, so the ceiling decides here whatever
    // the fitted factor was.
    EXPECT_DOUBLE_EQ(pages->zoomFactor(), 5.0);
}

TEST_F(AttachmentViewerTest, PrintIsOfferedOnlyForPdfs)
{
    const QString png = writePng(QStringLiteral("photo.png"));
    AttachmentViewerScreen* image = open(png, QStringLiteral("photo.png"), QStringLiteral("image/png"));
    // An entry that is not offered is a null pointer. The options can be asked for as soon as the
    // screen is built, while the picture further down has to be waited for.
    EXPECT_EQ(image->option(QStringLiteral("imprimer")), nullptr);
    ASSERT_NE(image->option(QStringLiteral("partager")), nullptr);
    ASSERT_NE(image->option(QStringLiteral("ouvrir")), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return image->findChild<QWidget*>(QStringLiteral("zoomableImage")) != nullptr; }));

    // The same picture under a PDF title keeps the image view but gains the print entry, as isPdf
    // also looks at the title.
    AttachmentViewerScreen* scan = open(png, QStringLiteral("scan.pdf"), QStringLiteral("image/png"));
    EXPECT_EQ(scan->viewKind(), Kind::Image);
    EXPECT_NE(scan->option(QStringLiteral("imprimer")), nullptr);

    AttachmentViewerScreen* text = open(write(QStringLiteral("a.txt"), "a"), QStringLiteral("a.txt"), QString());
    EXPECT_EQ(text->option(QStringLiteral("imprimer")), nullptr);
}

TEST_F(AttachmentViewerTest, EachKindGetsItsView)
{
    struct Case {
        const char* type;
        const char* title;
        const char* view;
    };
    const QString png = writePng(QStringLiteral("p.png"));
    const QString pdf = writePdf(QStringLiteral("d.pdf"), 1);
    const Case cases[] = {
        {"image/png", "p.png", "imageView"},    {"application/pdf", "document.pdf", "pdfView"},
        {"audio/ogg", "note.ogg", "audioView"}, {"video/mp4", "clip.mp4", "videoView"},
        {"", "stock.xlsx", "excelView"},        {"text/plain", "note.txt", "textView"},
    };
    for (const Case& c : cases) {
        const QString title = QString::fromUtf8(c.title);
        // The picture and the PDF need real content; the other kinds get a single byte, because
        // only the presence of their view is looked at.
        const QString path = title.endsWith(QLatin1String(".png"))   ? png
                             : title.endsWith(QLatin1String(".pdf")) ? pdf
                                                                      : write(title, "x");
        AttachmentViewerScreen* screen = open(path, title, QString::fromUtf8(c.type));
        // Looked up without waiting, so each view must carry its name from the moment the screen
        // opens, whatever becomes of its content.
        EXPECT_NE(screen->findChild<QWidget*>(QString::fromUtf8(c.view)), nullptr) << c.view;
        // Removed before the next round, so the screens do not pile up in the host.
        delete screen;
    }
}

TEST_F(AttachmentViewerTest, MissingFileSaysSoInFrench)
{
    struct Case {
        const char* type;
        const char* title;
        const char* start;
    };
    // The opening words change with the kind, while the reason and the quoted title are built
    // alike.
    const Case cases[] = {
        {"application/pdf", "absent.pdf", "PDF illisible : fichier introuvable (« absent.pdf »)"},
        {"image/png", "absent.png", "Image illisible : fichier introuvable (« absent.png »)"},
        {"", "absent.xlsx", "Classeur illisible : fichier introuvable (« absent.xlsx »)"},
        {"video/mp4", "absent.mp4", "Vidéo illisible : fichier introuvable (« absent.mp4 »)"},
        {"text/plain", "absent.txt", "Fichier illisible : fichier introuvable (« absent.txt »)"},
    };
    for (const Case& c : cases) {
        const QString title = QString::fromUtf8(c.title);
        // The path points into the folder, but nothing was written there.
        AttachmentViewerScreen* screen = open(dir.filePath(title), title, QString::fromUtf8(c.type));
        EXPECT_EQ(errorText(screen), QString::fromUtf8(c.start));
        delete screen;
    }
}

// A media backend that would crash while building a player gets none: the
// video says it cannot be read, the sound stays silent.
TEST_F(AttachmentViewerTest, WithoutAUsablePlayerNoneIsBuilt)
{
    // Holds for the screens built from here on. The last line gives the decision back with
    // nullopt, after both screens are deleted, so that later tests are not affected.
    media::setCanPlayMediaForTests(false);
    AttachmentViewerScreen* video = open(write(QStringLiteral("clip.mp4"), "x"), QStringLiteral("clip.mp4"),
                                         QStringLiteral("video/mp4"));
    EXPECT_EQ(errorText(video), QStringLiteral("Vidéo illisible : lecture impossible"));
    // The error text alone would not prove that no player was made and then dropped into the
    // screen, so its children are searched as well.
    EXPECT_TRUE(video->findChildren<media::MediaPlayback*>().isEmpty());
    AttachmentViewerScreen* audio = open(write(QStringLiteral("note.ogg"), "x"), QStringLiteral("note.ogg"),
                                         QStringLiteral("audio/ogg"));
    // The sound's view is still there with its controls; only the player behind it is missing.
    EXPECT_NE(audio->findChild<QWidget*>(QStringLiteral("audioView")), nullptr);
    EXPECT_TRUE(audio->findChildren<media::MediaPlayback*>().isEmpty());
    delete video;
    delete audio;
    media::setCanPlayMediaForTests(std::nullopt);
}

TEST_F(AttachmentViewerTest, UnreadableContentNamesItsKind)
{
    AttachmentViewerScreen* pdf = open(write(QStringLiteral("faux.pdf"), "pas un pdf"), QStringLiteral("faux.pdf"),
                                       QStringLiteral("application/pdf"));
    // Only the beginning is compared, since the reason after it depends on what the reader
    // reports. The three screens stay open side by side, and errorText() searches just the one it
    // is given.
    EXPECT_TRUE(errorText(pdf).startsWith(QStringLiteral("PDF illisible : ")));
    AttachmentViewerScreen* image =
        open(write(QStringLiteral("faux.png"), "pas une image"), QStringLiteral("faux.png"), QStringLiteral("image/png"));
    EXPECT_TRUE(errorText(image).startsWith(QStringLiteral("Image illisible : ")));
    AttachmentViewerScreen* sheet = open(write(QStringLiteral("faux.xlsx"), "pas un classeur"),
                                         QStringLiteral("faux.xlsx"), QString());
    EXPECT_TRUE(errorText(sheet).startsWith(QStringLiteral("Classeur illisible : ")));
}

TEST_F(AttachmentViewerTest, WorkbookShowsHeadingsAndPaddedRows)
{
    // The first row serves as the headings; 999 rows follow, far more than are shown.
    QList<QVariantList> rows{{QStringLiteral("Article"), QStringLiteral("Prix"), QStringLiteral("Stock")}};
    // Row 1 has a single cell, to be padded; each other row starts with its own index, such as
    // a299.
    for (int i = 1; i < 1000; ++i)
        rows << (i == 1 ? QVariantList{QStringLiteral("court")} : QVariantList{QStringLiteral("a%1").arg(i), i, 3});
    rows[2] << QVariant() << QVariant() << QStringLiteral("bonus"); // the longest row: six columns
    const QString path = write(QStringLiteral("stock.xlsx"), services::writeXlsx({{QStringLiteral("S"), rows}}));
    AttachmentViewerScreen* screen = open(path, QStringLiteral("stock.xlsx"), QString());
    QTableWidget* table = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (table = screen->findChild<QTableWidget*>()) != nullptr; }));
    // The limit of 300 rows includes the headings, which leaves 299. A table row is therefore one
    // less than its row in the sheet: item(1, 5) is the bonus cell of rows[2], and item(298, 0) is
    // a299.
    EXPECT_EQ(table->rowCount(), 299);
    ASSERT_EQ(table->columnCount(), 6);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Article"));
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("Stock"));
    // The three headings are padded to the six columns with empty texts.
    EXPECT_TRUE(table->horizontalHeaderItem(5)->text().isEmpty());
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("court"));
    // The short row has real, empty items up to the last column, so reading its text does not meet
    // a null pointer.
    EXPECT_TRUE(table->item(0, 5)->text().isEmpty());
    EXPECT_EQ(table->item(1, 5)->text(), QStringLiteral("bonus"));
    EXPECT_EQ(table->item(298, 0)->text(), QStringLiteral("a299"));

    AttachmentViewerScreen* empty = open(write(QStringLiteral("vide.xlsx"), services::writeXlsx({{QStringLiteral("V"), {}}})),
                                         QStringLiteral("vide.xlsx"), QString());
    // A workbook that can be read but has no rows gets this plain message, without the words used
    // for an unreadable one.
    EXPECT_EQ(errorText(empty), QStringLiteral("Feuille vide."));
}

TEST_F(AttachmentViewerTest, TextReplacesMalformedBytes)
{
    // The two bytes c3 a9 are the UTF-8 form of é and must be kept. The byte ff cannot occur in
    // UTF-8, so it becomes one replacement character and the text after it survives.
    const QString path = write(QStringLiteral("note.txt"), QByteArray("Caf\xc3\xa9 \xff fin"));
    AttachmentViewerScreen* screen = open(path, QStringLiteral("note.txt"), QStringLiteral("text/plain"));
    QTextEdit* text = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (text = screen->findChild<QTextEdit*>()) != nullptr; }));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Café \uFFFD fin"));
    EXPECT_TRUE(text->isReadOnly());
}

// Shown means parsed in memory: a file past the bound is refused unread.
TEST_F(AttachmentViewerTest, AFileOverTheBoundIsNotShown)
{
    const struct {
        const char* title;
        const char* type;
        const char* kind;
    } cases[] = {{"gros.txt", "text/plain", "Fichier"}, {"gros.xlsx", "", "Classeur"}};
    // Text and workbooks share one bound, although the constant is named after spreadsheets.
    for (const auto& c : cases) {
        const QString title = QString::fromUtf8(c.title);
        // The file has to exist before it can be resized by its path.
        const QString path = write(title, "x");
        QFile file(path);
        ASSERT_TRUE(file.resize(services::kSpreadsheetMaxFileBytes + 1)); // sparse: nothing written
        AttachmentViewerScreen* screen = open(path, title, QString::fromUtf8(c.type));
        // One byte past the bound is enough to be refused, and the message sends the reader to
        // another application.
        EXPECT_EQ(errorText(screen), QString::fromUtf8(c.kind)
                                         + QStringLiteral(" illisible : trop volumineux pour l'aperçu (plus de 20 Mo) "
                                                          ": ouvrez-le avec une autre application."));
        delete screen;
    }
}

TEST_F(AttachmentViewerTest, AudioWaitsForTheFirstPress)
{
    // A single byte is no sound, which does not matter here: the test looks only at the controls
    // before the first press.
    AttachmentViewerScreen* screen =
        open(write(QStringLiteral("note.ogg"), "x"), QStringLiteral("note.ogg"), QStringLiteral("audio/ogg"));
    auto* time = screen->findChild<QLabel*>(QStringLiteral("audioTime"));
    auto* slider = screen->findChild<QSlider*>(QStringLiteral("audioSlider"));
    auto* button = screen->findChild<QPushButton*>(QStringLiteral("audioToggle"));
    // Fatal, since the three pointers are used from here on.
    ASSERT_TRUE(time && slider && button);
    EXPECT_EQ(time->text(), QStringLiteral("0:00 / 0:00"));
    // The duration is not known yet, so the slider's maximum is 1 rather than 0.
    EXPECT_EQ(slider->maximum(), 1);
    EXPECT_EQ(button->text(), QStringLiteral("Écouter"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("audioTitle"))->text(), QStringLiteral("note.ogg"));
}

TEST_F(AttachmentViewerTest, ShareSavesACopyUnderTheTitle)
{
    // The file's own name differs from the title, so the name suggested below shows which of the
    // two is used.
    const QString path = write(QStringLiteral("tmp-123.pdf"), "%PDF contenu");
    AttachmentViewerScreen* screen = open(path, QStringLiteral("Facture 12.pdf"), QStringLiteral("application/pdf"));
    const QString target = dir.filePath(QStringLiteral("copie.pdf"));
    // The recorder needs its answer before share() asks for a place to save.
    saveDialog.answer = target;
    test::await(screen->share());
    EXPECT_EQ(saveDialog.suggested, QStringList{QStringLiteral("Facture 12.pdf")});
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF contenu"));
    // The copy succeeded, so the system's opener was not called as a fallback.
    EXPECT_TRUE(opened.isEmpty());

    // A cancelled save is no failure.
    saveDialog.answer.reset();
    test::await(screen->share());
    // A cancelled dialog is told apart from a failed share, which does call the opener.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AttachmentViewerTest, FailedShareFallsBackToTheSystem)
{
    // Nothing is written at this path, so there is no file to copy.
    const QString path = dir.filePath(QStringLiteral("parti.pdf"));
    AttachmentViewerScreen* screen = open(path, QStringLiteral("parti.pdf"), QStringLiteral("application/pdf"));
    // The failure does not come out of the await; it shows as a snack bar, and the path is passed
    // to the system's opener.
    test::await(screen->share());
    SnackBar* snack = SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("Partage indisponible sur cet appareil."));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // The dialog was never opened: the user is not asked for a place when there is nothing to
    // save.
    EXPECT_TRUE(saveDialog.suggested.isEmpty());
}

TEST_F(AttachmentViewerTest, OpenEntryHandsTheFileToTheSystem)
{
    const QString path = write(QStringLiteral("a.txt"), "a");
    AttachmentViewerScreen* screen = open(path, QStringLiteral("a.txt"), QString());
    // trigger() runs the entry's action before it returns, so the address can be compared on the
    // next line.
    screen->option(QStringLiteral("ouvrir"))->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
}

TEST_F(AttachmentViewerTest, RegisteredByNameWithItsParameters)
{
    // Registration has to come first, because createScreen() below finds the screen by its name.
    registerMail();
    ScreenArgs args;
    args.showBack = true;
    // These keys are what a caller must use to open the screen by name: the title reaches the app
    // bar, and the type and title lead to the text view.
    args.params = {{QStringLiteral("path"), write(QStringLiteral("n.txt"), "n")},
                   {QStringLiteral("title"), QStringLiteral("n.txt")},
                   {QStringLiteral("mimeType"), QStringLiteral("text/plain")}};
    QWidget* page = createScreen(QStringLiteral("AttachmentViewerScreen"), args, &host);
    // The factory gives a plain QWidget. The cast is null if the name led to another class or to
    // nothing, which stops the test before the screen is used.
    auto* screen = qobject_cast<AttachmentViewerScreen*>(page);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->viewKind(), Kind::Text);
    EXPECT_TRUE(screen->appBar()->showBack());
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("n.txt"));
    // Clears the application-wide PDF viewer after the mail registration, so that it does not
    // reach later tests.
    services::setPdfViewer({});
}

} // namespace
