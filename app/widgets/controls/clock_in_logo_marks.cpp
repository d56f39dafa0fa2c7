/*
 * Draws the logo mark and builds the title row that holds it. The style, fixed at construction,
 * picks the object name and whether a tile lies behind the icon.
 */
#include "widgets/controls/clock_in_logo_marks.h"

#include "common/theme/zerya_theme.h"
#include "widgets/controls/zerya_logo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace zerya::ui {

ClockInLogoMark::ClockInLogoMark(Style style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    setFixedSize(kSize, kSize);
    setObjectName(style == Style::Station ? QStringLiteral("stationLogoMark") : QStringLiteral("scanLogoMark"));
}

void ClockInLogoMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = rect();
    if (m_style == Style::Station) {
        QPainterPath tile;
        tile.addRoundedRect(box, 7, 7);
        p.fillPath(tile, Qt::white);
        // The icon is inset by 3 on each side, so in the 28-wide tile it is drawn 22 wide.
        box.adjust(3, 3, -3, -3);
    }
    const QPixmap icon = ZeryaLogo::pixmap(box.width(), devicePixelRatioF());
    // The source rectangle is in the pixmap's own pixels and the target in widget units, so the
    // whole image fills the box at any screen scale.
    p.drawPixmap(box, icon, QRectF(QPointF(0, 0), QSizeF(icon.size())));
}

QWidget* clockInTitleRow(ClockInLogoMark::Style style, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::snug);
    h->addWidget(new ClockInLogoMark(style, row));
    auto* label = new QLabel(title, row);
    label->setObjectName(QStringLiteral("clockInTitle"));
    h->addWidget(label);
    // The stretch takes the spare width and keeps mark and title together at the left.
    h->addStretch(1);
    return row;
}

} // namespace zerya::ui
