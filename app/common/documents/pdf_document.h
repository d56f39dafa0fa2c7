#pragma once

// A PDF document: pages of one format, the content flowing over them, and
// an optional "Page x sur y" footer. Built without widgets (QPdfWriter and
// QPainter only), so a long document is built off the UI thread from a copy:
//
//     PdfDocument doc(PageFormat::a4(margins));
//     doc.body().text(...).table(...);
//     QByteArray pdf = co_await buildInBackground(std::move(doc));

#include "common/documents/page_format.h"
#include "common/documents/pdf_block.h"
#include "common/documents/text_style.h"
#include "common/models/palette.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

namespace zerya::documents {

// Shared between a build and whoever waits for it, from any thread: how far
// the build is, and a way to stop it.
class PdfBuildProgress {
public:
    // From 0 to 1: the rows of the tables measured, then the pages painted.
    double fraction() const;
    // The build stops at its next row or page and throws PdfBuildCancelled.
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // The build's side.
    void setRows(qint64 rows) { m_rows.store(rows, std::memory_order_relaxed); }
    void rowsMeasured(qint64 rows) { m_rowsDone.fetch_add(rows, std::memory_order_relaxed); }
    void setPages(qint64 pages) { m_pages.store(pages, std::memory_order_relaxed); }
    void pagesPainted(qint64 pages) { m_pagesDone.fetch_add(pages, std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_rows{0}, m_rowsDone{0}, m_pages{0}, m_pagesDone{0};
    std::atomic<bool> m_cancelled{false};
};

// What a build throws once its progress was cancelled.
class PdfBuildCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "PDF build cancelled"; }
};

class PdfDocument {
public:
    explicit PdfDocument(PageFormat format);

    PdfBlock& body() { return m_body; }
    const PdfBlock& body() const { return m_body; }
    const PageFormat& format() const { return m_format; }

    void setTitle(const QString& title) { m_title = title; }
    // Written to the document's XMP metadata (dc:creator); empty: none.
    void setAuthor(const QString& author) { m_author = author; }
    // "Page x sur y" under the content of every page, in this style;
    // `onlyWhenSeveral`: none on a document of one page.
    void setPageNumbers(bool shown,
                        TextStyle style = {8, false, false, Qt::AlignHCenter,
                                           QColor::fromRgba(palette::paper::kGreyTextPlain)},
                        bool onlyWhenSeveral = false);
    // The page-number text, %1 the page and %2 the count.
    void setPageNumberFormat(QString format) { m_numberFormat = std::move(format); }
    // A note on the left of the page-number line (in its style), a rule of
    // this colour across the page above that line (invalid: none), and the
    // gap between the content and the footer.
    void setFooterNote(QString note, QColor rule = {}, double gap = 4);
    // The note in a style of its own rather than the page number's.
    void setFooterNoteStyle(TextStyle style) { m_noteStyle = std::move(style); }

    // Painted at the top of every page but the first, above the content
    // (the first page's own header belongs to the body).
    void setLaterPageHeader(PdfBlock header) { m_laterHeader = std::move(header); }

    // A text drawn behind the content of every page, centred on the page
    // and turned `radians` counter-clockwise.
    struct Watermark {
        QString text;
        TextStyle style;
        double opacity = 0.1;
        double radians = 0;
    };
    void setWatermark(Watermark watermark) { m_watermark = std::move(watermark); }

    // Followed while it is built; none by default.
    void setProgress(std::shared_ptr<PdfBuildProgress> progress) { m_progress = std::move(progress); }
    // The most threads its rows are measured and its pages painted by; 0:
    // the cores there are. Either way the same pages.
    void setMostThreads(int most) { m_mostThreads = most; }

    // Lays the content out (to know the page count), then paints it; the PDF
    // bytes. Any thread. Throws PdfBuildCancelled when its progress was
    // cancelled.
    QByteArray build() const;

private:
    PageFormat m_format;
    PdfBlock m_body;
    QString m_title;
    QString m_author;
    PdfBlock m_laterHeader;
    Watermark m_watermark;
    bool m_pageNumbers = false;
    bool m_numbersOnlyWhenSeveral = false;
    TextStyle m_numberStyle;
    QString m_numberFormat = QStringLiteral("Page %1 sur %2");
    QString m_footerNote;
    std::optional<TextStyle> m_noteStyle;
    QColor m_footerRule;
    double m_footerGap = 4;
    std::shared_ptr<PdfBuildProgress> m_progress;
    int m_mostThreads = 0;
};

// Builds the document on the process's thread pool.
QCoro::Task<QByteArray> buildInBackground(PdfDocument document);

} // namespace zerya::documents
