#pragma once

// The small pieces a message bubble and its document row are drawn with:
// a line cut to its width, a frame that acts when tapped, labels styled in
// the thread's colours, and the picture of an image message.

#include "conversation/ui/message_bubble.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace zerya::theme {
struct ThemeData;
}

namespace zerya::ui::bubble {

QColor withAlpha(QColor colour, qreal alpha);

// One line cut with an ellipsis to the width it gets; the whole text stays
// in the "fullText" property.
class BubbleLine : public QLabel {
public:
    BubbleLine(const QString& text, QWidget* parent) : QLabel(parent), m_full(text)
    {
        setProperty("fullText", text);
        setText(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width());
        if (shown != text())
            setText(shown);
    }

private:
    QString m_full;
};

// A frame that runs an action when clicked.
class TapFrame : public QFrame {
public:
    TapFrame(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            const auto action = m_onTap; // the action may rebuild the list, and this frame with it
            action();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QLabel* styledLabel(const QString& text, const QString& name, const QString& style, QWidget* parent);
// A label whose style takes colours of the look: rebuilt on a change of look.
using BubbleStyle = std::function<QString(const theme::ThemeData&)>;
QLabel* styledLabel(const QString& text, const QString& name, BubbleStyle style, QWidget* parent);
// The style of a bubble's text in the thread's colours: its size, weight and
// a colour picked from them.
BubbleStyle bubbleTextStyle(int size, QString extra, std::function<QColor(const BubbleColours&)> colour);
// The white on black of a size or duration over a picture.
QString bubbleMediaBadgeStyle();

// The picture of a message through the media cache: a tinted box with a
// ring while it downloads, the picture once there, the chip (made by `chip`)
// when it fails.
QWidget* bubbleImage(QUrl url, std::optional<qint64> size, conversation::MediaCache& cache,
                     std::function<QWidget*(QWidget*)> chip, QWidget* parent);

} // namespace zerya::ui::bubble
