#pragma once

// QR codes drawn as vector squares in documents, so they stay sharp at any
// print resolution.

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace zerya::documents {

struct QrCode {
    int size = 0;           // modules per side
    std::vector<char> dark; // row by row, size * size

    bool isDark(int x, int y) const { return dark[static_cast<size_t>(y * size + x)] != 0; }
};

// The text's UTF-8 bytes at error correction level H; none for an empty
// text or one too long for a QR code.
std::optional<QrCode> encodeQr(const QString& text);

// The dark modules filling `box` (a square is assumed), one rectangle per
// horizontal run so no seam shows between neighbours.
void paintQr(QPainter& painter, const QrCode& code, const QRectF& box, const QColor& color);

} // namespace zerya::documents
