#include "print_channel.h"

#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zerya::host {

namespace {

using channel::MethodCall;
using channel::MethodResponder;

const QString kBadArgs = QStringLiteral("bad_args");
const QString kBadPdf = QStringLiteral("bad_pdf");
const QString kNoOp = QStringLiteral("no_op");

// Rendering resolution cap: pages are rasterised, and printer resolutions of
// 1200 dpi would make images of several hundred megabytes.
constexpr double kMaxRenderDpi = 300.0;

struct WindowHold {
    QPointer<QWidget> window;
};

struct OpenedPdf {
    QByteArray data;
    QBuffer buffer;
    QPdfDocument document;
};

std::unique_ptr<OpenedPdf> openPdf(QByteArray data)
{
    auto pdf = std::make_unique<OpenedPdf>();
    pdf->data = std::move(data);
    pdf->buffer.setData(pdf->data);
    if (!pdf->buffer.open(QIODevice::ReadOnly))
        return nullptr;
    pdf->document.load(&pdf->buffer);
    // A well-formed document without pages ends in the Error status with no
    // error: it opens, and then yields no print operation.
    const auto status = pdf->document.status();
    if (pdf->document.error() != QPdfDocument::Error::None
        || (status != QPdfDocument::Status::Ready && status != QPdfDocument::Status::Error))
        return nullptr;
    return pdf;
}

void drawPage(QPainter& painter, QPdfDocument& document, int page, const QRectF& area, double resolution)
{
    const QSizeF pagePt = document.pagePointSize(page);
    if (pagePt.isEmpty())
        return;
    // Turn the page when its orientation differs from the paper's.
    const bool pageLandscape = pagePt.width() > pagePt.height();
    const bool areaLandscape = area.width() > area.height();
    const bool rotate = pagePt.width() != pagePt.height() && pageLandscape != areaLandscape;
    const QSizeF placed = rotate ? pagePt.transposed() : pagePt;
    const double scale = std::min(area.width() / placed.width(), area.height() / placed.height());
    const QSizeF drawn = pagePt * scale; // device pixels, before turning

    const double rasterFactor = std::min(1.0, kMaxRenderDpi / resolution);
    const QSize imageSize = (drawn * rasterFactor).toSize().expandedTo(QSize(1, 1));
    const QImage image = document.render(page, imageSize);

    painter.save();
    painter.translate(area.center());
    if (rotate)
        painter.rotate(90);
    painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), image);
    painter.restore();
}

// The paper of the document's first page, upright, when its pages share it.
std::optional<QPageLayout> documentPaper(QPdfDocument& document)
{
    const QSizeF first = document.pagePointSize(0);
    if (first.isEmpty())
        return std::nullopt;
    for (int page = 1; page < document.pageCount(); ++page)
        if (document.pagePointSize(page) != first)
            return std::nullopt;
    const bool landscape = first.width() > first.height();
    return QPageLayout(QPageSize(landscape ? first.transposed() : first, QPageSize::Point, QString(),
                                 QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

bool samePaper(const QPageLayout& a, const QPageLayout& b)
{
    const QSizeF x = a.fullRect(QPageLayout::Point).size();
    const QSizeF y = b.fullRect(QPageLayout::Point).size();
    return std::abs(x.width() - y.width()) < 1 && std::abs(x.height() - y.height()) < 1;
}

// nullopt: no print operation can be made from this document.
std::optional<bool> runPrintOperation(OpenedPdf& pdf, const QString& jobName, QWidget* parent, PrintPanel& panel)
{
    QPdfDocument& document = pdf.document;
    const int pageCount = document.pageCount();
    if (pageCount <= 0)
        return std::nullopt;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    // The panel opens on the document's own paper (a receipt roll, not A4).
    const std::optional<QPageLayout> paper = documentPaper(document);
    if (paper)
        printer.setPageLayout(*paper);
    if (!panel.confirm(printer, pageCount, parent))
        return false;

    int first = 0;
    int last = pageCount - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, pageCount - 1);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, pageCount - 1);
    }

    // Printed to a PDF file in full, on the document's paper or from a paper
    // of its own (a receipt roll, which the file printer's panel offers on
    // none of its sizes and swaps for its default): the document itself is
    // that file, its text kept as text.
    const bool ownPaper = paper && paper->pageSize().id() == QPageSize::Custom;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() && paper &&
        (ownPaper || samePaper(printer.pageLayout(), *paper)) && first == 0 && last == pageCount - 1) {
        QSaveFile out(printer.outputFileName());
        return out.open(QIODevice::WriteOnly) && out.write(pdf.data) == pdf.data.size() && out.commit();
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    QProgressDialog progress(QStringLiteral("Impression de « %1 »…").arg(jobName), QStringLiteral("Annuler"), 0,
                             last - first + 1, parent);
    progress.setWindowTitle(QStringLiteral("Impression"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);

    const QRectF area(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    for (int page = first; page <= last; ++page) {
        if (progress.wasCanceled()) {
            printer.abort();
            return false;
        }
        if (page > first && !printer.newPage()) {
            printer.abort();
            return false;
        }
        drawPage(painter, document, page, area, printer.resolution());
        progress.setValue(page - first + 1);
    }
    return painter.end();
}

void handlePrintPdf(const QVariant& arguments, const MethodResponder& responder,
                    const std::shared_ptr<WindowHold>& hold, const std::shared_ptr<PrintPanel>& panel)
{
    if (arguments.typeId() != QMetaType::QVariantMap) {
        responder.error(kBadArgs, QStringLiteral("Arguments manquants"));
        return;
    }
    const QVariantMap args = arguments.toMap();
    const QVariant jobValue = args.value(QStringLiteral("jobName"));
    const QString jobName =
        jobValue.typeId() == QMetaType::QString ? jobValue.toString() : QStringLiteral("Document");

    const QString badPdf = QStringLiteral("PDF illisible ou introuvable");
    QByteArray data;
    const QVariant bytes = args.value(QStringLiteral("bytes"));
    const QVariant path = args.value(QStringLiteral("path"));
    if (bytes.typeId() == QMetaType::QByteArray) {
        data = bytes.toByteArray();
    } else if (path.typeId() == QMetaType::QString) {
        QFile file(QUrl::fromLocalFile(path.toString()).toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            responder.error(kBadPdf, badPdf);
            return;
        }
        data = file.readAll();
    } else {
        responder.error(kBadPdf, badPdf);
        return;
    }

    std::shared_ptr<OpenedPdf> pdf = openPdf(std::move(data));
    if (!pdf) {
        responder.error(kBadPdf, badPdf);
        return;
    }

    // The print panel is modal: run it from the event loop, after this call
    // has returned, and reply from there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pdf, jobName, hold, panel, responder] {
            QWidget* window = hold->window.data();
            const std::optional<bool> printed = runPrintOperation(*pdf, jobName, window, *panel);
            if (!printed)
                responder.error(kNoOp, QStringLiteral("Opération d'impression impossible"));
            else
                responder.success(*printed);
        },
        Qt::QueuedConnection);
}

} // namespace

bool SystemPrintPanel::confirm(QPrinter& printer, int pageCount, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimer « %1 »").arg(printer.docName()));
    dialog.setMinMax(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

void installPrintChannel(channel::BinaryMessenger& messenger, QWidget* window, std::shared_ptr<PrintPanel> panel)
{
    auto hold = std::make_shared<WindowHold>();
    hold->window = window;
    const channel::MethodChannel printChannel(&messenger, QString::fromLatin1(channel::kPrintChannel));
    printChannel.setMethodCallHandler([hold, panel](const MethodCall& call, MethodResponder responder) {
        if (call.method == u"warmup") {
            // Loads the print back-end now rather than on the first print.
            (void)QPrinterInfo::defaultPrinterName();
            responder.success(true);
            return;
        }
        if (call.method != u"printPdf") {
            responder.notImplemented();
            return;
        }
        handlePrintPdf(call.arguments, responder, hold, panel);
    });
}

} // namespace zerya::host
