#pragma once

// Opening a video for the full-screen player: the file through the media
// cache with its download progress, or, when the download fails, the URL
// itself so that the player streams it. The player sits behind
// VideoPlayback so that this logic runs without a video device.

#include "base/subscription.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace zerya {
class Completion;
}

namespace zerya::conversation {

class MediaCache;

// The speeds the playback controls offer.
inline constexpr std::array<double, 6> kVideoSpeeds{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

class VideoPlayback {
public:
    virtual ~VideoPlayback() = default; // stops and releases the player
    // Loads the source until it can play; fails with the player's error.
    virtual QCoro::Task<void> open(QUrl source) = 0;
    virtual void setLooping(bool looping) = 0;
    virtual void play() = 0;
};

using VideoPlaybackFactory = std::function<std::unique_ptr<VideoPlayback>()>;

class VideoOpening : public QObject {
    Q_OBJECT
public:
    VideoOpening(QUrl url, MediaCache& cache, VideoPlaybackFactory makePlayback, QObject* parent = nullptr);
    // Cancels the download; a player still opening is released when it is
    // ready, never played.
    ~VideoOpening() override;

    // Runs once; later calls do nothing.
    void start();

    // The download's share done; absent without a known size.
    std::optional<double> progress() const { return m_progress; }
    // The player once it plays; null before, and after a failure.
    VideoPlayback* playback() const { return m_playback.get(); }
    // Why the video could not be opened; empty otherwise.
    QString error() const { return m_error; }

signals:
    void changed();

private:
    QCoro::Task<void> init();
    // The cached file, or none when the download failed.
    QCoro::Task<std::optional<QString>> cachedFile();

    QUrl m_url;
    MediaCache& m_cache;
    VideoPlaybackFactory m_makePlayback;
    bool m_started = false;
    std::optional<double> m_progress;
    QString m_error;
    std::unique_ptr<VideoPlayback> m_playback;
    Subscription m_download;
    std::shared_ptr<Completion> m_downloaded;
};

} // namespace zerya::conversation
