#pragma once

// The QR codes of a picture read back as texts (zbar), for the worker's scan
// page: a camera frame or a picture file of the station's screen.

#include <QImage>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace zerya::services {

// The text of every QR symbol found in the picture, in zbar's order; empty
// for a null picture or one without a readable code. Pure: any thread.
QStringList textesQr(const QImage& image);

// The same on the thread pool: decoding a large picture would hold the UI.
QCoro::Task<QStringList> lireQr(QImage image);

} // namespace zerya::services
