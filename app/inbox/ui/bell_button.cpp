/*
 * Keeps a short badge text for a tool button and paints it as a pill over the top-right corner
 * once the button has drawn itself.
 */
#include "inbox/ui/bell_button.h"

#include "common/theme/zerya_theme.h"

#include <QPainter>

#include <algorithm>

namespace zerya::ui {

void BellButton::setBadge(const QString& text)
{
    if (m_badge == text)
        return;
    m_badge = text;
    update();
}

void BellButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (m_badge.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(theme::text::caption);
    f.setBold(true);
    const int h = 16;
    // Never narrower than high: a 6-pixel-wide text gives 14, raised to 16 and so a circle, while
    // a 20-pixel one gives 28.
    const int w = std::max(h, QFontMetrics(f).horizontalAdvance(m_badge) + 8);
    const QRectF pill(width() - w - 0.5, 0.5, w, h);
    // A white rim keeps the pill apart from an accent-coloured bar.
    p.setPen(QPen(theme::onBrandRed(), 1));
    p.setBrush(theme::brandRed());
    p.drawRoundedRect(pill, h / 2.0, h / 2.0);
    p.setFont(f);
    p.setPen(theme::onBrandRed());
    p.drawText(pill, Qt::AlignCenter, m_badge);
}

} // namespace zerya::ui
