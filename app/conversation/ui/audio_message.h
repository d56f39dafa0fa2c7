#pragma once

// The compact player of one audio file given by URL: the body of voice-note
// bubbles and of audio attachments in previews. It fetches the file once
// through the media cache (showing the progress), plays, pauses and seeks,
// and can save or share the file.

#include "base/subscription.h"
#include "conversation/state/audio_playback.h"
#include "conversation/ui/share_target.h"

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace zerya::conversation {

class AudioDownloadRing;
class MediaCache;

class AudioMessage : public QWidget {
    Q_OBJECT
public:
    // Voice notes are recorded as AAC in an MPEG-4 container.
    static constexpr char kMimeType[] = "audio/mp4";

    // cache: null for MediaCache::instance().
    AudioMessage(QUrl url, QColor textColor, std::optional<qint64> size, std::optional<qint64> durationMs,
                 QWidget* parent = nullptr, MediaCache* cache = nullptr);
    ~AudioMessage() override;

    QUrl url() const { return m_url; }
    AudioPlayerState playerState() const { return m_state; }
    qint64 totalMs() const { return m_totalMs; }
    qint64 positionMs() const { return m_positionMs; }
    // The source to play once resolved: the cached file or the URL itself.
    std::optional<QUrl> source() const { return m_source; }
    std::optional<double> progress() const { return m_progress; }

    QString metaLine() const;
    QSlider* slider() const { return m_slider; }
    QToolButton* playButton() const { return m_play; }
    QWidget* ring() const;

    // "2:05": minutes within the hour and seconds.
    static QString fmt(qint64 ms);
    // "vocal-2025-03-07-0905.m4a" at that local time.
    static QString nomParDefaut(const QDateTime& at);

    void toggle();
    QCoro::Task<void> share();
    QCoro::Task<void> enregistrer();

signals:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void resolveSource();
    void listen();
    void refresh();
    void showMetaLine();

    QUrl m_url;
    QColor m_textColor;
    std::optional<qint64> m_size;
    MediaCache& m_cache;
    std::unique_ptr<AudioPlayback> m_player;
    Subscription m_download;
    AudioPlayerState m_state = AudioPlayerState::Stopped;
    qint64 m_totalMs = 0;
    qint64 m_positionMs = 0;
    std::optional<QUrl> m_source;
    std::optional<double> m_progress;

    QStackedWidget* m_lead = nullptr;
    AudioDownloadRing* m_ring = nullptr;
    QToolButton* m_play = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_meta = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_shareButton = nullptr;
};

} // namespace zerya::conversation
