/*
 * Breaks a text into at most m_lignes lines for a width and paints them itself. The height and the
 * painting both come from lignesPour, so they agree for the same width; nothing is cached, and a
 * changed text or font counts at the next call.
 */
#include "widgets/basics/texte_borne.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace zerya::ui {

TexteBorne::TexteBorne(const QString& text, int lignes, QWidget* parent)
    : QLabel(text, parent), m_lignes(std::max(1, lignes))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setToolTip(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList TexteBorne::lignesPour(int width) const
{
    const int w = std::max(1, width - contentsMargins().left() - contentsMargins().right());
    // Line breaks and runs of spaces become single spaces, so only the width decides where a line
    // ends.
    const QString flowing = text().simplified();
    QStringList cut;
    if (flowing.isEmpty())
        return cut;
    QTextLayout layout(flowing, font());
    layout.beginLayout();
    while (cut.size() < m_lignes) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        const int end = line.textStart() + line.textLength();
        // The last allowed line gets the whole rest, not just its own part, so that elidedText
        // sees the overflow. With two lines and 50 characters, a second line covering 20 to 38 is
        // cut from characters 20 to 50.
        if (cut.size() == m_lignes - 1 && end < flowing.size())
            cut << fontMetrics().elidedText(flowing.mid(line.textStart()), Qt::ElideRight, w);
        else
            cut << flowing.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return cut;
}

int TexteBorne::heightForWidth(int width) const
{
    // An empty text still takes the height of one line.
    const int lines = std::max<int>(1, int(lignesPour(width).size()));
    return lines * fontMetrics().lineSpacing() + contentsMargins().top() + contentsMargins().bottom();
}

QSize TexteBorne::sizeHint() const
{
    const QSize natural = QLabel::sizeHint();
    return {natural.width(), heightForWidth(natural.width())};
}

QSize TexteBorne::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
}

void TexteBorne::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    const QRect area = contentsRect();
    const QFontMetrics fm = fontMetrics();
    // drawText places the baseline, hence the ascent below the top edge.
    int y = area.top() + fm.ascent();
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    // The full width, as lignesPour takes off the margins itself.
    for (const QString& line : lignesPour(width())) {
        const int x = h & Qt::AlignHCenter ? area.left() + (area.width() - fm.horizontalAdvance(line)) / 2
                                           : area.left();
        p.drawText(x, y, line);
        y += fm.lineSpacing();
    }
}

} // namespace zerya::ui
