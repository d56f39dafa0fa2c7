#pragma once

// Pictures are decoded, scaled and encoded away from the UI thread, on a
// pool of their own, so that a list scrolled fast neither holds the UI
// thread nor crowds out the other work of the thread pool. The newest work
// asked goes first (the rows on screen now), and the work of an owner gone
// before it starts is skipped. The UI thread only turns the finished picture
// into a pixmap.

#include <QImage>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QObject;

namespace zerya::services {

// Two at a time: enough to keep up with a list, and room left for the
// documents and files of the global pool.
inline constexpr int kPictureThreads = 2;

// work() on the pictures' pool; the awaiting coroutine resumes on its own
// thread with its picture, or a null one when owner was gone before it
// started. With GCC 12, pass the work as a named local.
QCoro::Task<QImage> inPicturePool(QObject* owner, std::function<QImage()> work);

// A file's picture, turned as its camera says, decoded at most maxWidth wide
// (0: whole). Any thread.
QImage readPicture(const QString& file, int maxWidth, bool autoTransform = true);

// The picture scaled to cover size, centred and cut to it, its corners
// rounded by radius. Any thread.
QImage roundedCover(const QImage& image, QSize size, qreal radius);

// Tests: called on the thread of each picture's work, as it starts.
void setPictureWorkProbe(std::function<void()> probe);

} // namespace zerya::services
