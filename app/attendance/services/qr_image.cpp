#include "attendance/services/qr_image.h"

#include "common/documents/qr_code.h"

#include <QPainter>

namespace zerya::services {

QImage imageQr(const QString& texte, int cote)
{
    if (cote < 1)
        return {};
    QImage image(cote, cote, QImage::Format_RGB32);
    image.fill(Qt::white);
    const std::optional<documents::QrCode> qr = documents::encodeQr(texte);
    if (!qr)
        return image;
    // Whole pixels per module keep the edges sharp for a camera; a side too
    // small for that still gets the code, with blurred modules.
    const int module = cote / qr->size;
    const int dessin = module > 0 ? module * qr->size : cote;
    const int bord = (cote - dessin) / 2;
    QPainter painter(&image);
    documents::paintQr(painter, *qr, QRectF(bord, bord, dessin, dessin), Qt::black);
    return image;
}

} // namespace zerya::services
