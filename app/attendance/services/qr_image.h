#pragma once

// A text drawn as a QR code on a white square picture, for a screen to show.

#include <QImage>
#include <QString>

namespace zerya::services {

// A square of `cote` pixels: whole-pixel black modules centred on white (the
// few pixels a side's division leaves over make the margin). A white square
// when the text cannot be encoded; null for a side below 1.
QImage imageQr(const QString& texte, int cote);

} // namespace zerya::services
