#pragma once

// What the letters' document tests share: sample settings, pictures of one
// colour, and a page rendered to count the pixels of that colour.

#include "common/models/invoice_settings.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QPdfDocument doc;
    EXPECT_EQ(doc.load(path), QPdfDocument::Error::None);
    const QSizeF points = doc.pagePointSize(page);
    const QImage rendu = doc.render(page, (points * 2).toSize());
    // The page is transparent where nothing is drawn: put it on paper.
    QImage image(rendu.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, rendu);
    const QString dossier = qEnvironmentVariable("ZERYA_TEST_SHOTS");
    if (!dossier.isEmpty() && !nomCliche.isEmpty()) {
        QDir().mkpath(dossier);
        image.save(QDir(dossier).filePath(nomCliche + QStringLiteral(".png")));
    }
    return image;
}

// The pixels close to the colour inside the rectangle (in the page's pixels).
inline int lettresPixels(const QImage& page, const QColor& couleur, const QRect& zone)
{
    int n = 0;
    const QRect r = zone.intersected(page.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - couleur.red()) < 40 && std::abs(c.green() - couleur.green()) < 40
                && std::abs(c.blue() - couleur.blue()) < 40)
                ++n;
        }
    }
    return n;
}

} // namespace zerya::test
