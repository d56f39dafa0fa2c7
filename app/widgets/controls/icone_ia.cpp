/*
 * Shows an AI action as a bare icon that becomes a turning ring while busy. Each setter stores its
 * value and calls refresh(), which redraws the icon and cursor from the stored state. The timer
 * tick calls the same method, so refresh() both starts the timer and is driven by it.
 */
#include "widgets/controls/icone_ia.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"

#include <QTimer>

namespace zerya::ui {

IconeIA::IconeIA(std::function<void()> onPressed, bool busy, const QString& tooltip, const QString& icon, int size,
                 QWidget* parent)
    : QToolButton(parent), m_onPressed(std::move(onPressed)), m_busy(busy), m_icon(icon), m_size(size),
      m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("iconeIA"));
    setAutoRaise(true);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] {
        // The button is not disabled when idle without an action or when busy, so this test is
        // what stops the call in both cases.
        if (isActive())
            m_onPressed();
    });
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 24) % 360;
        refresh();
    });
    // Symbol colours follow the look.
    theme::ZeryaTheme::follow(this, [this] { refresh(); });
}

void IconeIA::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refresh();
}

void IconeIA::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// During a run the new tool tip shows at once, but the symbol appears only when the busy state
// ends.
void IconeIA::setSymbol(const QString& icon, const QString& tooltip)
{
    m_icon = icon;
    setToolTip(tooltip);
    refresh();
}

void IconeIA::refresh()
{
    // The tool tip shows even while disabled, so the button stays enabled
    // and the click is ignored instead.
    if (m_busy) {
        // Each tick comes back through here, so a running timer is left alone instead of being
        // restarted.
        if (!m_spin->isActive())
            m_spin->start();
        const QPixmap frame =
            ProgressRing::frame(18, 2, theme::brandRed(), m_angle, devicePixelRatioF());
        setIcon(QIcon(frame));
        setIconSize(QSize(18, 18));
        setCursor(Qt::ArrowCursor);
        return;
    }
    m_spin->stop();
    const QColor color = isActive() ? theme::brandRed() : theme::ZeryaTheme::current().hint;
    setIcon(QIcon(icons::pixmap(m_icon, color, m_size, devicePixelRatioF())));
    // Restores the icon size, since the ring is drawn at a fixed 18 whatever size was asked for.
    setIconSize(QSize(m_size, m_size));
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace zerya::ui
