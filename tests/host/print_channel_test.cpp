/*
 * Calls the print channel as a client would: a MethodChannel sends through a LocalMessenger to the
 * handler that installPrintChannel registered, and the reply comes back later through a callback.
 * FakePanel replaces the print dialog and turns the QPrinter it receives into a PDF writer, so the
 * tests reopen the result and check its pages, sizes, text and pixels. Fixture and channel share
 * one panel: a test sets its fields before a call and reads what it recorded afterwards.
 */
#include "print_channel.h"

#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"
#include "tests/support/loaded_libraries.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

using namespace zerya;
using channel::MethodResult;

namespace {

// Stands for the system print dialog: cancels or confirms, printing to a
// PDF file that the test reads back.
class FakePanel final : public host::PrintPanel {
public:
    // What confirm() returns. False plays a cancelled dialog, although the printer has already
    // been pointed at the PDF file by then.
    bool accept = true;
    bool keepPaper = false; // leaves the paper the panel was opened with
    QPageSize paper{QPageSize::A4}; // what it ends on otherwise
    QString outputPath;
    // This list and the two below get one entry per opening, so an empty list shows that the panel
    // was not opened.
    QStringList jobNames;
    QList<QWidget*> parents;
    QList<QSizeF> paperShown;

    bool confirm(QPrinter& printer, int, QWidget* parent) override
    {
        jobNames << printer.docName();
        parents << parent;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputPath);
        // Recorded before the paper is changed below: this is the size, in points, with which the
        // channel opened the panel.
        paperShown << printer.pageLayout().fullRect(QPageLayout::Point).size();
        // By default the panel ends on its own paper in portrait, so the channel has to fit the
        // document onto a sheet of another size or direction.
        if (!keepPaper) {
            printer.setPageSize(paper);
            printer.setPageOrientation(QPageLayout::Portrait);
        }
        return accept;
    }
};

// An A5 PDF whose pages have their left half black.
QByteArray makePdf(int pages, QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageOrientation(orientation);
    // Without margins the writer's width and height span the whole page, so the black half reaches
    // the page's edges.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer already stands on its first page, so two pages take a single newPage() call.
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height()), Qt::black);
    }
    // Ending the painter completes the PDF; before that the bytes are not a whole document.
    painter.end();
    return bytes;
}

// Rendered pages are transparent where nothing was drawn.
bool isDark(QRgb pixel)
{
    // Alpha has to be tested as well: an untouched pixel has alpha 0 and grey 0, and would pass
    // for black on its grey alone.
    return qAlpha(pixel) > 128 && qGray(pixel) < 64;
}

// Gives the dark part of one pixel row as a number from 0 to 1: 168 dark pixels out of 210 give
// 0.8.
double darkShareOfRow(const QImage& image, int y)
{
    int dark = 0;
    for (int x = 0; x < image.width(); ++x)
        dark += isDark(image.pixel(x, y));
    return double(dark) / image.width();
}

// pages stays at -1 when the file cannot be loaded, which keeps a missing output apart from a
// document with zero pages.
struct Printed {
    int pages = -1;
    QSizeF firstPageSize;
};

Printed readBack(const QString& path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return {};
    return {doc.pageCount(), doc.pagePointSize(0)};
}

class PrintChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        panel->outputPath = dir.filePath("imprime.pdf");
        host::installPrintChannel(messenger, &window, panel);
    }

    // Makes the asynchronous call synchronous by waiting until the callback has filled result.
    // Without a reply in time the caller gets a "timeout" error result, so it never reads an empty
    // optional.
    MethodResult call(const QString& method, const QVariant& args = {})
    {
        std::optional<MethodResult> result;
        library.invokeMethod(method, args, [&](MethodResult r) { result = std::move(r); });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        return result.value_or(MethodResult::error("timeout", "pas de réponse"));
    }

    // Returns the full path for the call's "path" argument. The QFile is closed, and its data
    // flushed, when it goes out of scope on return.
    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

    QTemporaryDir dir;
    QWidget window;
    channel::LocalMessenger messenger;
    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>();
    // Has to stay declared after messenger, whose address it takes: members are built in
    // declaration order.
    channel::MethodChannel library{&messenger, QString::fromLatin1(channel::kPrintChannel)};
};

// The assertion ends this helper and not the calling test, so a test with a list of refused calls
// goes on to the next one.
void expectError(const MethodResult& r, const char* code, const char* message)
{
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.errorCode, code);
    EXPECT_EQ(r.errorMessage, QString::fromUtf8(message));
    EXPECT_FALSE(r.errorDetails.isValid());
}

} // namespace

// The start loads neither Qt Pdf nor Qt Print Support: they come with
// libzerya_print.so, which the channel opens beside the program.
TEST_F(PrintChannelTest, TheProgramLeavesQtPdfAndPrintSupportToThePrintLibrary)
{
    // The check on Qt Widgets proves that the list was really read: on an empty list the loop
    // below would pass without testing a single name.
    const QStringList program = test::neededByFile(QStringLiteral(ZERYA_HOST_PROGRAM));
    ASSERT_TRUE(program.contains(QStringLiteral("libQt6Widgets.so.6"))) << program.join(QLatin1Char(' ')).toStdString();
    for (const QString& library : program) {
        EXPECT_FALSE(library.contains(QLatin1String("Qt6Pdf"))) << library.toStdString();
        EXPECT_FALSE(library.contains(QLatin1String("PrintSupport"))) << library.toStdString();
    }

    // A real print goes through the print library, whose own dependencies are then read: the two
    // Qt modules absent from the program must be listed there.
    const MethodResult r = call("printPdf", QVariantMap{{"bytes", makePdf(2)}});
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(readBack(panel->outputPath).pages, 2);
    const QStringList printing = test::neededBy(QStringLiteral("libzerya_print.so"));
    EXPECT_TRUE(printing.contains(QStringLiteral("libQt6PrintSupport.so.6"))) << printing.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(printing.contains(QStringLiteral("libQt6Pdf.so.6")));
}

TEST_F(PrintChannelTest, WarmupAndUnknownMethods)
{
    for (const QVariant& args : {QVariant(), QVariant(12), QVariant(QVariantMap{{"x", 1}})}) {
        const MethodResult r = call("warmup", args);
        ASSERT_TRUE(r.isSuccess());
        EXPECT_EQ(r.value, QVariant(true));
    }
    EXPECT_TRUE(call("print").isNotImplemented());
    EXPECT_TRUE(call("").isNotImplemented());
}

TEST_F(PrintChannelTest, ArgumentAndDocumentErrors)
{
    const char* args = "Arguments manquants";
    const char* pdf = "PDF illisible ou introuvable";
    expectError(call("printPdf"), "bad_args", args);
    // A map wrapped in a list does not count as an argument map.
    expectError(call("printPdf", QVariantList{QVariantMap{{"path", "/x.pdf"}}}), "bad_args", args);
    expectError(call("printPdf", QVariant::fromValue(channel::ChannelMap{{1, QByteArray("%PDF")}})), "bad_args",
                args);
    // An empty map is valid as arguments, so the error moves on from the arguments to the
    // document.
    expectError(call("printPdf", QVariantMap{}), "bad_pdf", pdf);
    expectError(call("printPdf", QVariantMap{{"bytes", 12}}), "bad_pdf", pdf);
    expectError(call("printPdf", QVariantMap{{"path", dir.filePath("absent.pdf")}}), "bad_pdf", pdf);
    expectError(call("printPdf", QVariantMap{{"path", writeFile("note.txt", "ceci n'est pas un PDF")}}), "bad_pdf",
                pdf);
    expectError(call("printPdf", QVariantMap{{"bytes", QByteArray("%PDF-1.4 tronqué")}}), "bad_pdf", pdf);
    expectError(call("printPdf", QVariantMap{{"path", dir.path()}}), "bad_pdf", pdf); // a folder
    EXPECT_TRUE(panel->jobNames.isEmpty()) << "no print panel for a refused call";
}

TEST_F(PrintChannelTest, BytesWinOverPathAndTextBytesFallBackToThePath)
{
    const QString twoPages = writeFile("deux.pdf", makePdf(2));

    // One page in the bytes and two in the file tell the sources apart: the page count of the
    // output shows which of them was printed.
    MethodResult r = call("printPdf", QVariantMap{{"bytes", makePdf(1)}, {"path", twoPages}, {"jobName", "Reçu"}});
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.value, QVariant(true));
    EXPECT_EQ(readBack(panel->outputPath).pages, 1);

    r = call("printPdf", QVariantMap{{"bytes", "pas des octets"}, {"path", twoPages}});
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.value, QVariant(true));
    EXPECT_EQ(readBack(panel->outputPath).pages, 2);
    EXPECT_EQ(panel->parents.value(0), &window);
}

TEST_F(PrintChannelTest, JobNameDefaultsToDocument)
{
    const QByteArray pdf = makePdf(1);
    call("printPdf", QVariantMap{{"bytes", pdf}});
    // A job name that is not text is treated like a missing one, not as an error.
    call("printPdf", QVariantMap{{"bytes", pdf}, {"jobName", 42}});
    call("printPdf", QVariantMap{{"bytes", pdf}, {"jobName", "Facture F-0012"}});
    EXPECT_EQ(panel->jobNames, (QStringList{"Document", "Document", "Facture F-0012"}));
}

TEST_F(PrintChannelTest, CancellingThePanelRepliesFalse)
{
    panel->accept = false;
    const MethodResult r = call("printPdf", QVariantMap{{"bytes", makePdf(1)}});
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.value, QVariant(false));
    // The printer was already set to this file when the panel was cancelled, so a missing file
    // shows that no printing was started.
    EXPECT_FALSE(QFile::exists(panel->outputPath));
}

TEST_F(PrintChannelTest, PrintingFailureRepliesFalse)
{
    // The folders in this path do not exist, so the output file cannot be created. The call still
    // succeeds as a call; its value carries the failure.
    panel->outputPath = dir.filePath("absent/dossier/imprime.pdf");
    const MethodResult r = call("printPdf", QVariantMap{{"bytes", makePdf(1)}});
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.value, QVariant(false));
}

TEST_F(PrintChannelTest, LandscapePagesAreTurnedAndScaledOntoThePaper)
{
    const MethodResult r = call("printPdf", QVariantMap{{"bytes", makePdf(1, QPageLayout::Landscape)}});
    ASSERT_TRUE(r.isSuccess());
    ASSERT_EQ(r.value, QVariant(true));

    // On the A4 portrait sheet the landscape page stands upright (its black
    // left half on top), scaled up to nearly the sheet's width, centred.
    QPdfDocument doc;
    ASSERT_EQ(doc.load(panel->outputPath), QPdfDocument::Error::None);
    const QSizeF paper = doc.pagePointSize(0);
    EXPECT_LT(paper.width(), paper.height());
    const QImage image = doc.render(0, QSize(210, 297)); // 1 px per mm
    // Row 297 / 4 = 74 lies in the upper, black half of the sheet, and row 891 / 4 = 222 in the
    // lower, white half.
    EXPECT_GT(darkShareOfRow(image, 297 / 4), 0.8);
    EXPECT_LT(darkShareOfRow(image, 3 * 297 / 4), 0.05);
    // Centred: as much white on the left of the dark band as on its right.
    const int row = 297 / 4;
    // Both ends walk inwards to the first dark pixel. With left at 6 and right at 203 on 210
    // pixels, the margins are 6 and 209 - 203 = 6; a difference of two pixels is accepted.
    int left = 0, right = image.width() - 1;
    while (left < image.width() && !isDark(image.pixel(left, row)))
        ++left;
    while (right > 0 && !isDark(image.pixel(right, row)))
        --right;
    EXPECT_NEAR(left, image.width() - 1 - right, 2);
}

// A receipt roll's page: 81 mm wide, as long as its text.
QByteArray makeReceiptPdf(const QString& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // ExactMatch keeps Qt from replacing the custom size by a standard paper of nearly the same
    // size. 229.6 points are 229.6 / 72 * 25.4 = 81 mm.
    writer.setPageSize(QPageSize(QSizeF(229.6, 500), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.drawText(QRectF(0, 0, writer.width(), writer.height() / 4), text);
    painter.end();
    return bytes;
}

TEST_F(PrintChannelTest, AReceiptPrintedToAFileKeepsItsPaperAndItsText)
{
    // The panel leaves the paper alone, so the sizes checked below are the ones the channel took
    // from the document.
    panel->keepPaper = true;
    const QString text = QStringLiteral("REÇU DE VENTE Payé");
    const MethodResult r = call("printPdf", QVariantMap{{"bytes", makeReceiptPdf(text)}, {"jobName", "VTE-1-ticket.pdf"}});
    ASSERT_TRUE(r.isSuccess());
    ASSERT_EQ(r.value, QVariant(true));
    ASSERT_EQ(panel->paperShown.size(), 1);
    EXPECT_NEAR(panel->paperShown.first().width(), 229.6, 1) << "the panel opens on the receipt's paper";
    EXPECT_NEAR(panel->paperShown.first().height(), 500, 1);

    QPdfDocument doc;
    ASSERT_EQ(doc.load(panel->outputPath), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_NEAR(doc.pagePointSize(0).width(), 229.6, 1);
    EXPECT_NEAR(doc.pagePointSize(0).height(), 500, 1);
    EXPECT_TRUE(doc.getAllText(0).text().contains(text)) << "text, not a picture of it";
}

// The file printer's panel knows no roll: it ends on its default paper.
TEST_F(PrintChannelTest, AReceiptPrintedToAFileFromThePanelsDefaultPaperStaysOnItsRoll)
{
    // A Letter sheet measures 612 by 792 points, while the output must still measure about 229.6
    // by 500: for this document the panel's paper does not win.
    panel->paper = QPageSize(QPageSize::Letter);
    const QString text = QStringLiteral("REÇU DE VENTE Payé");
    const MethodResult r = call("printPdf", QVariantMap{{"bytes", makeReceiptPdf(text)}, {"jobName", "VTE-1-ticket.pdf"}});
    ASSERT_TRUE(r.isSuccess());
    QPdfDocument doc;
    ASSERT_EQ(doc.load(panel->outputPath), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_NEAR(doc.pagePointSize(0).width(), 229.6, 1);
    EXPECT_NEAR(doc.pagePointSize(0).height(), 500, 1);
    EXPECT_TRUE(doc.getAllText(0).text().contains(text)) << "text, not a picture of it";
}

TEST_F(PrintChannelTest, DocumentWithoutPagesHasNoPrintOperation)
{
    // A well-formed PDF whose page tree is empty.
    const QByteArray objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    QByteArray pdf = "%PDF-1.4\n";
    // The xref table needs byte offsets from the start of the file, so each object's position is
    // noted just before the object is appended.
    QList<qsizetype> offsets;
    for (int i = 0; i < 2; ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    // An xref entry has a fixed width with a ten-digit offset. The header line is 9 bytes long, so
    // the first object gets 0000000009.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

    // The document itself loads, so the code is "no_op" and not "bad_pdf", and the call ends
    // before the panel is opened.
    expectError(call("printPdf", QVariantMap{{"bytes", pdf}}), "no_op", "Opération d'impression impossible");
    EXPECT_TRUE(panel->jobNames.isEmpty());
}

TEST(PrintChannel, PrintsEvenWhenTheWindowIsGone)
{
    QTemporaryDir dir;
    auto panel = std::make_shared<FakePanel>();
    panel->outputPath = dir.filePath("imprime.pdf");
    channel::LocalMessenger messenger;
    // Held by a unique_ptr, unlike the fixture's window, because the test destroys it between the
    // call and its handling.
    auto window = std::make_unique<QWidget>();
    host::installPrintChannel(messenger, window.get(), panel);

    const channel::MethodChannel library(&messenger, QString::fromLatin1(channel::kPrintChannel));
    std::optional<MethodResult> result;
    library.invokeMethod("printPdf", QVariantMap{{"bytes", makePdf(1)}}, [&](MethodResult r) { result = r; });
    window.reset(); // before the call is even delivered
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->isSuccess());
    EXPECT_EQ(result->value, QVariant(true));
    // The panel was asked with a null parent: the handler noticed that its window was gone and
    // went on without it.
    EXPECT_EQ(panel->parents, QList<QWidget*>{nullptr});
}
