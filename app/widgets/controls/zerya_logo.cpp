/*
 * Renders one SVG resource, into the widget or into a pixmap, through a single shared renderer.
 */
#include "widgets/controls/zerya_logo.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace zerya::ui {

namespace {

QSvgRenderer& renderer()
{
    // Built on first use and kept, so the file is parsed once and a failed load stays failed for
    // the whole run.
    static QSvgRenderer r(ZeryaLogo::assetPath());
    return r;
}

} // namespace

QString ZeryaLogo::assetPath()
{
    return QStringLiteral(":/assets/logo/zerya_icon_bulle.svg");
}

ZeryaLogo::ZeryaLogo(qreal size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("zeryaLogo"));
    // Rounded up so a fractional size is not cut: 20.5 gives a 21 px widget.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool ZeryaLogo::assetValid()
{
    return renderer().isValid();
}

QPixmap ZeryaLogo::pixmap(qreal size, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    const int side = static_cast<int>(std::ceil(size * ratio));
    QPixmap pm(side, side);
    // From here the painter works in logical units: size 24 at ratio 1.5 has 36 pixels a side, yet
    // is drawn as 24.
    pm.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until filled.
    pm.fill(Qt::transparent);
    if (renderer().isValid()) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer().render(&p, QRectF(0, 0, size, size));
    }
    return pm;
}

void ZeryaLogo::paintEvent(QPaintEvent*)
{
    if (!renderer().isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    renderer().render(&p, QRectF(0, 0, m_size, m_size));
}

} // namespace zerya::ui
