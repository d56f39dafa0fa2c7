/*
 * Draws a switch from one number, the thumb position between 0 and 1, rather than from the check
 * state itself. A toggle by the user animates that number, while a state set from code moves it to
 * its end at once. Both arrive through QCheckBox hooks, so the user's path saves and restores the
 * position around the base call.
 */
#include "widgets/controls/toggle_switch.h"

#include "common/theme/zerya_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zerya::ui {

namespace {
constexpr int kSwitchTrackWidth = 40;
constexpr int kSwitchTrackHeight = 22;
constexpr int kSwitchMargin = 4;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QCheckBox(parent), m_slide(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide->setDuration(120);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    // 48 by 30; the margin leaves room for the focus ring, which is drawn outside the track.
    return {kSwitchTrackWidth + 2 * kSwitchMargin, kSwitchTrackHeight + 2 * kSwitchMargin};
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    // The whole widget takes clicks, not just the area where a check box would draw its indicator
    // and label.
    return rect().contains(pos);
}

void ToggleSwitch::checkStateSet()
{
    QCheckBox::checkStateSet();
    // Set from code: no slide, the switch shows the state at once.
    m_slide->stop();
    m_position = isChecked() ? 1.0 : 0.0;
    update();
}

void ToggleSwitch::nextCheckState()
{
    const qreal from = m_position;
    QCheckBox::nextCheckState(); // jumps to the new state through checkStateSet()
    // Put back so the slide starts where the thumb was last drawn, even when a click reverses a
    // slide halfway.
    m_position = from;
    slideTo(isChecked());
}

void ToggleSwitch::slideTo(bool on)
{
    m_slide->stop();
    // A hidden switch has nothing to animate, so it takes the final position directly.
    if (!isVisible()) {
        m_position = on ? 1.0 : 0.0;
        update();
        return;
    }
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(on ? 1.0 : 0.0);
    m_slide->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track((width() - kSwitchTrackWidth) / 2.0, (height() - kSwitchTrackHeight) / 2.0, kSwitchTrackWidth, kSwitchTrackHeight);

    QColor on = t.primary;
    QColor off = t.onSurface;
    off.setAlphaF(0.25);
    // The colours flip at the midpoint of the slide instead of blending.
    QColor trackColor = m_position >= 0.5 ? on : off;
    if (!isEnabled())
        trackColor.setAlphaF(trackColor.alphaF() * 0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, kSwitchTrackHeight / 2.0, kSwitchTrackHeight / 2.0);

    const qreal thumb = kSwitchTrackHeight - 6;
    // The thumb is 16 wide and travels 40 - 6 - 16 = 18, so its offset in the track runs from 3 to
    // 21 and leaves 3 px at either end.
    const qreal x = track.left() + 3 + m_position * (kSwitchTrackWidth - 6 - thumb);
    QColor thumbColor = m_position >= 0.5 ? t.onPrimary : QColor(Qt::white);
    if (!isEnabled())
        thumbColor.setAlphaF(0.6);
    p.setBrush(thumbColor);
    p.drawEllipse(QRectF(x, track.top() + 3, thumb, thumb));

    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        QColor ring = t.primary;
        ring.setAlphaF(0.35);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), kSwitchTrackHeight / 2.0 + 2, kSwitchTrackHeight / 2.0 + 2);
    }
}

} // namespace zerya::ui
