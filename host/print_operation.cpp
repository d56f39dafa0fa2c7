// libzerya_print.so: a PDF printed through the system print dialog, its
// pages drawn by Qt Pdf; the host's print channel opens it (print_library.h).

#include "print_channel.h"
#include "print_library.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zerya::host {

struct PrintablePdf {
    QByteArray data;
    QBuffer buffer;
    QPdfDocument document;
};

namespace {

// Rendering resolution cap: pages are rasterised, and printer resolutions of
// 1200 dpi would make images of several hundred megabytes.
constexpr double kMaxRenderDpi = 300.0;

std::shared_ptr<PrintablePdf> openPdf(QByteArray data)
{
    auto pdf = std::make_shared<PrintablePdf>();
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
std::optional<bool> runPrintOperation(PrintablePdf& pdf, const QString& jobName, QWidget* parent, PrintPanel& panel)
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

bool confirmInSystemDialog(QPrinter& printer, int pageCount, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimer « %1 »").arg(printer.docName()));
    dialog.setMinMax(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

void warmUp()
{
    (void)QPrinterInfo::defaultPrinterName();
}

const PrintFunctions kFunctions{&warmUp, &openPdf, &runPrintOperation, &confirmInSystemDialog};

} // namespace

} // namespace zerya::host

extern "C" Q_DECL_EXPORT const zerya::host::PrintFunctions* zerya_print_functions()
{
    return &zerya::host::kFunctions;
}
