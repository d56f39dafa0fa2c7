#pragma once

// What the letters' document tests share: sample settings, pictures of one
// colour, and a page rendered to count the pixels of that colour.

#include "common/models/invoice_settings.h"
#include "tests/support/pdf_read_back.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

namespace zerya::test {

inline models::InvoiceSettings lettresReglages()
{
    models::InvoiceSettings s;
    s.companyName = QStringLiteral("Boutique Étoile");
    s.address = QStringLiteral("12 avenue du Lac, Kolwezi");
    s.phone = QStringLiteral("+243 810 000 001");
    s.email = QStringLiteral("contact@etoile.cd");
    s.rccm = QStringLiteral("CD/KZI/123");
    s.idNational = QStringLiteral("01-234");
    s.footer = QStringLiteral("Merci de votre confiance");
    return s;
}

inline QImage lettresImageUnie(const QColor& couleur, QSize taille = {120, 60})
{
    QImage image(taille, QImage::Format_RGB32);
    image.fill(couleur);
    return image;
}

inline QByteArray lettresPng(const QImage& image)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// One page of a PDF drawn at 2 pixels per point; written as a PNG to the
// folder ZERYA_TEST_SHOTS names, when set.
inline QImage lettresPage(const QByteArray& pdf, int page, const QString& nomCliche = {})
{
    const PdfReadBack lu(pdf);
    lu.shoot(page, nomCliche, 2);
    return lu.render(page, 2);
}

// The pixels close to the colour inside the rectangle (in the page's pixels).
inline int lettresPixels(const QImage& page, const QColor& couleur, const QRect& zone)
{
    return pixelsOf(page, couleur, 39, zone);
}

} // namespace zerya::test
