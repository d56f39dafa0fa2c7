#pragma once

// A plain-text editor of the knowledge document: the Markdown headings of
// pasted or dropped text arrive as the document's section titles.

#include <QPlainTextEdit>

namespace zerya::ui {

class KnowledgePasteEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit KnowledgePasteEdit(QWidget* parent = nullptr);

signals:
    // What was pasted brought titles in.
    void titlesPasted();

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace zerya::ui
