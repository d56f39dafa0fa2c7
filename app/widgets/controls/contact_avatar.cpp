/*
 * Paints a round avatar in one of three forms. The constructor takes the photo from the image
 * cache or asks for it to be fetched, and the fetch callback stores the result and schedules a
 * repaint. kind() tells which form the inputs call for, while paintEvent() also takes a failed
 * fetch into account. Colour and letter test are static functions of the initials alone.
 */
#include "widgets/controls/contact_avatar.h"

#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zerya::ui {

namespace {
} // namespace

// Built once, at the first call, and kept for the life of the process. colorFor() indexes it
// modulo 6, so the theme's list must hold at least six colours.
const QList<QColor>& ContactAvatar::palette()
{
    static const QList<QColor> colors = [] {
        QList<QColor> all;
        for (QRgb value : theme::avatarColours())
            all.append(QColor::fromRgba(value));
        return all;
    }();
    return colors;
}

// "AB" gives 65 + 66 = 131, and 131 % 6 = 5, the last of six colours. Order does not count, so
// "BA" gets the same one; empty initials give index 0.
QColor ContactAvatar::colorFor(const QString& initials)
{
    quint64 sum = 0;
    for (QChar unit : initials)
        sum += unit.unicode();
    return palette().at(static_cast<int>(sum % 6));
}

bool ContactAvatar::hasLetter(const QString& initials)
{
    // Going through UCS-4 joins surrogate pairs, so a letter outside the basic plane is tested as
    // one character. Empty text or "12" has no letter.
    for (char32_t cp : initials.toUcs4()) {
        if (QChar::isLetter(cp))
            return true;
    }
    return false;
}

ContactAvatar::ContactAvatar(const QString& initials, const std::optional<QString>& avatarUrl, qreal radius,
                             QWidget* parent)
    : QWidget(parent), m_initials(initials), m_url(avatarUrl.value_or(QString())), m_radius(radius)
{
    setObjectName(QStringLiteral("contactAvatar"));
    // Rounded up so that a fractional diameter is not cut: radius 17.3 gives 34.6, hence a side of
    // 35.
    const int side = static_cast<int>(std::ceil(2 * radius));
    setFixedSize(side, side);
    if (m_url.isEmpty())
        return;
    const QUrl url(m_url);
    if (auto hit = services::ImageCache::instance().cached(url, kPhotoMaxWidth)) {
        m_photo = *hit;
        return;
    }
    services::ImageCache::instance().fetch(url, kPhotoMaxWidth, this, [this](const QImage& image) {
        m_photo = image;
        // A null image means the fetch failed; the flag lets paintEvent() tell that from a photo
        // still on its way.
        m_photoFailed = image.isNull();
        update();
    });
}

// Decided by the address alone: it stays Photo while the picture loads and also after a failed
// fetch.
ContactAvatar::Kind ContactAvatar::kind() const
{
    if (!m_url.isEmpty())
        return Kind::Photo;
    return hasLetter(m_initials) ? Kind::Initials : Kind::Person;
}

void ContactAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, 2 * m_radius, 2 * m_radius);
    QPainterPath clip;
    clip.addEllipse(circle);
    // The clip makes everything below round, as the fills and the photo are drawn as rectangles.
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);

    Kind shown = kind();
    // A photo that cannot be had falls back to what the initials give.
    if (shown == Kind::Photo && m_photoFailed)
        shown = hasLetter(m_initials) ? Kind::Initials : Kind::Person;

    switch (shown) {
    case Kind::Photo: {
        p.fillRect(circle, theme::brandRedPale());
        if (!m_photo.isNull()) {
            // Cover the circle, centred.
            const QSizeF size = QSizeF(m_photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
            // With radius 20, a 200 x 100 photo is scaled to 80 x 40 and placed at x = 20 - 40 =
            // -20, so the clip cuts 20 from each side.
            const QRectF target(circle.center().x() - size.width() / 2, circle.center().y() - size.height() / 2,
                                size.width(), size.height());
            p.drawImage(target, m_photo);
        }
        break;
    }
    case Kind::Initials: {
        p.fillRect(circle, colorFor(m_initials));
        QFont f = font();
        // Radius 20 gives 14-pixel letters. The lower bound of 1 is there because Qt refuses a
        // pixel size of zero.
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(0.7 * m_radius))));
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(circle, Qt::AlignCenter, m_initials);
        break;
    }
    case Kind::Person: {
        p.fillRect(circle, theme::lightGrey());
        const int size = std::max(1, static_cast<int>(std::lround(1.1 * m_radius)));
        const QPixmap glyph = icons::pixmap(u"person", Qt::white, size, devicePixelRatioF());
        p.drawPixmap(QPointF(circle.center().x() - size / 2.0, circle.center().y() - size / 2.0), glyph);
        break;
    }
    }
}

} // namespace zerya::ui
