/*
 * Ties an editor's fixed height to its document's line count, once at the call and again at each
 * size change the document's layout reports.
 */
#include "widgets/basics/growing_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

void growWithLines(QPlainTextEdit* edit, int minLines, int maxLines, int padding)
{
    const auto fit = [edit, minLines, maxLines, padding] {
        // The plain-text layout measures its height in lines.
        int lines = std::max(int(std::ceil(edit->document()->documentLayout()->documentSize().height())), minLines);
        // Applied after the minimum, so maxLines wins if it is the smaller.
        if (maxLines > 0)
            lines = std::min(lines, maxLines);
        const int frame = int(2 * edit->document()->documentMargin()) + 2 * edit->frameWidth() + padding;
        // 3 lines of 18 with a frame of 12 give 66.
        edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + frame);
    };
    // With `edit` as context the connection ends with the editor, whose bare pointer the lambda
    // holds. It is tied to the layout in place now, so set another document before this call.
    QObject::connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit, fit);
    fit();
}

} // namespace zerya::ui
