/*
 * Paints a label's text cut to the width it has, in place of QLabel's own drawing. shownText()
 * works the cut out afresh on each call, and both the painting and the tooltip test use it, so the
 * tooltip agrees with what is on screen.
 */
#include "widgets/basics/elided_label.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace zerya::ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // Room for a few letters and the ellipsis, never the whole name.
    const QMargins m = contentsMargins();
    // The smaller width wins, so a name shorter than the sample keeps its own minimum.
    size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("Mmm…")) + m.left() + m.right()));
    return size;
}

QString ElidedLabel::shownText() const
{
    // Text after a line break is dropped here, so a name of several lines differs from text() and
    // gets the tooltip even when its first line fits.
    const QString line = text().section(QLatin1Char('\n'), 0, 0);
    // indent() is -1 when unset; taken as it is, it would add 2 pixels of room.
    return fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, contentsRect().width() - 2 * std::max(0, indent())));
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (shownText() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled here, so QLabel does not see the event; a tooltip set by the caller goes to
        // QLabel below.
        return true;
    }
    return QLabel::event(event);
}

} // namespace zerya::ui
