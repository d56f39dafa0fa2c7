/*
 * Pasted or dropped text with Markdown headings is turned into the document's own title form and
 * inserted as plain text, then titlesPasted tells the owner that the section may need splitting.
 * Other text takes the stock path.
 */
#include "agent/ui/knowledge_paste_edit.h"

#include "agent/models/knowledge_sections.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

namespace zerya::ui {

KnowledgePasteEdit::KnowledgePasteEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void KnowledgePasteEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || !models::aDesTitresMarkdown(source->text())) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = models::titresDepuisMarkdown(source->text());
    // A title opens a section only under a blank line: the text may land
    // inside a line, or right under one.
    if (models::estUnTitre(text.section(QLatin1Char('\n'), 0, 0), true)) {
        // The paste replaces the selection, so its start is what counts. After "abc" on the same
        // line, two newlines go in front; on an empty line right under "abc", one does.
        QTextCursor at(document());
        at.setPosition(textCursor().selectionStart());
        const QString before = at.block().text().left(at.positionInBlock());
        if (!before.trimmed().isEmpty())
            text.prepend(QStringLiteral("\n\n"));
        else if (!before.isEmpty())
            text.prepend(QLatin1Char('\n'));
        else if (const QTextBlock above = at.block().previous(); above.isValid() && !above.text().trimmed().isEmpty())
            text.prepend(QLatin1Char('\n'));
    }
    insertPlainText(text);
    emit titlesPasted();
}

} // namespace zerya::ui
