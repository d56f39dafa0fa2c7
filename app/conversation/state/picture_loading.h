#pragma once

// The picture of an image message: its file through the media cache with
// the download's progress, then read, scaled and cut on the pictures' pool.
// The bubble only shows what this holds.

#include "base/subscription.h"

#include <QImage>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::conversation {

class MediaCache;

class PictureLoading : public QObject {
    Q_OBJECT
public:
    // The picture is decoded at most decodeWidth wide, then shown at most
    // shownWidth wide and maxHeight high with its corners rounded by radius.
    struct Fit {
        int decodeWidth = 0;
        int shownWidth = 0;
        int maxHeight = 0;
        qreal radius = 0;
    };

    PictureLoading(QUrl url, MediaCache& cache, Fit fit, QObject* parent);

    // Runs once; later calls do nothing.
    void start();

    // The download's share done; absent without a known size.
    std::optional<double> progress() const { return m_progress; }
    // Null until the picture is ready, and after a failure.
    const QImage& cover() const { return m_cover; }
    // The file could not be had, or it is no picture.
    bool failed() const { return m_failed; }

signals:
    void changed();

private:
    QCoro::Task<void> decode(QString file);

    QUrl m_url;
    MediaCache& m_cache;
    Fit m_fit;
    bool m_started = false;
    std::optional<double> m_progress;
    QImage m_cover;
    bool m_failed = false;
    Subscription m_download; // cancelled with this object: its callbacks never outlive it
};

} // namespace zerya::conversation
