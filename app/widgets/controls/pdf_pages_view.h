#pragma once

// A QPdfView that takes its page renderer's thread with it. QtPdf 6.4 stops
// that thread when the view goes but never deletes it; going back to one
// thread first lets the renderer stop, join and delete it itself.

#include <QPdfPageRenderer>
#include <QPdfView>

namespace zerya::ui {

class PdfPagesView : public QPdfView {
public:
    explicit PdfPagesView(QWidget* parent) : QPdfView(parent) {}
    ~PdfPagesView() override
    {
        for (auto* renderer : findChildren<QPdfPageRenderer*>(QString(), Qt::FindDirectChildrenOnly))
            renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
    }
    PdfPagesView(const PdfPagesView&) = delete;
    PdfPagesView& operator=(const PdfPagesView&) = delete;
};

} // namespace zerya::ui
