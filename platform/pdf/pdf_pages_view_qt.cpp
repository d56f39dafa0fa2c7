// libzerya_pdf.so: the pages view on Qt Pdf Widgets' QPdfView.

#include "platform/pdf/pdf_qt.h"

#include <QBuffer>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QVBoxLayout>

namespace zerya::pdf::qt {

namespace {

// A QPdfView that takes its page renderer's thread with it. QtPdf 6.4 stops
// that thread when the view goes but never deletes it; going back to one
// thread first lets the renderer stop, join and delete it itself.
class RendererJoiningView final : public QPdfView {
public:
    explicit RendererJoiningView(QWidget* parent) : QPdfView(parent) {}
    ~RendererJoiningView() override
    {
        for (auto* renderer : findChildren<QPdfPageRenderer*>(QString(), Qt::FindDirectChildrenOnly))
            renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
    }
    RendererJoiningView(const RendererJoiningView&) = delete;
    RendererJoiningView& operator=(const RendererJoiningView&) = delete;
};

class QtPdfPagesView final : public PdfPagesView {
public:
    explicit QtPdfPagesView(QWidget* parent)
        : PdfPagesView(parent), m_document(new QPdfDocument(this)), m_view(new RendererJoiningView(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        m_view->setDocument(m_document);
        setFocusProxy(m_view);
    }
    ~QtPdfPagesView() override
    {
        // The document may read from m_buffer, which goes before the
        // children: the view's renderer thread stops and the document lets
        // go of the buffer first.
        delete m_view;
        m_document->close();
    }
    QtPdfPagesView(const QtPdfPagesView&) = delete;
    QtPdfPagesView& operator=(const QtPdfPagesView&) = delete;

    PdfError loadFile(const QString& path) override
    {
        m_document->close();
        m_buffer.close();
        const QPdfDocument::Error error = m_document->load(path);
        if (error == QPdfDocument::Error::None && m_document->status() != QPdfDocument::Status::Ready)
            return PdfError::Unknown;
        return fromQt(error);
    }
    void loadBytes(const QByteArray& bytes) override
    {
        m_document->close();
        m_buffer.close();
        m_buffer.setData(bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_document->load(&m_buffer);
    }
    void setPageMode(PageMode mode) override
    {
        m_view->setPageMode(mode == PageMode::MultiPage ? QPdfView::PageMode::MultiPage
                                                        : QPdfView::PageMode::SinglePage);
    }
    void setZoomMode(ZoomMode mode) override
    {
        switch (mode) {
        case ZoomMode::Custom:
            m_view->setZoomMode(QPdfView::ZoomMode::Custom);
            break;
        case ZoomMode::FitToWidth:
            m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
            break;
        case ZoomMode::FitInView:
            m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
            break;
        }
    }
    qreal zoomFactor() const override { return m_view->zoomFactor(); }
    void setZoomFactor(qreal factor) override { m_view->setZoomFactor(factor); }
    QWidget* viewport() const override { return m_view->viewport(); }

private:
    QBuffer m_buffer;
    QPdfDocument* m_document;
    QPdfView* m_view;
};

} // namespace

PdfPagesView* makePagesView(QWidget* parent)
{
    return new QtPdfPagesView(parent);
}

} // namespace zerya::pdf::qt
