#pragma once

// The full-screen viewers of a message's picture or video, opened over the
// current page; both read the file through the shared media cache.

#include "conversation/state/video_opening.h"

#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace zerya::media {
class MediaPlayback;
}

namespace zerya::conversation {
class MediaCache;
class ZoomableImage;
} // namespace zerya::conversation

namespace zerya::ui {

class VideoProgressRing;
class VideoFrameView;

// A black page over the whole window with a black top bar: a back arrow and
// the "Options" menu (save, share, open outside). Escape closes it too.
class MediaViewerPage : public QWidget {
    Q_OBJECT
public:
    // The menu's entries by value: "enregistrer", "partager", "ouvrir".
    QAction* option(const QString& value) const;
    QMenu* optionsMenu() const { return m_menu; }
    QToolButton* optionsButton() const { return m_options; }
    QToolButton* backButton() const { return m_back; }
    QUrl url() const { return m_url; }

    // Opens the URL in an outside application.
    void ouvrir();

signals:
    void closed();

protected:
    MediaViewerPage(QUrl url, conversation::MediaCache& cache, QWidget* parent);
    // Called by open(): covers `from`'s window, or stands as a window of its own.
    void showOver(QWidget* from);
    void setBody(QWidget* body);
    void addOption(const QString& value, const QString& icon, const QString& label, const QString& detail = {});
    // Where the share sheet points: this page on screen, once laid out.
    QRect anchor() const;
    // The cached file's bytes; fails when it cannot be had.
    QCoro::Task<QByteArray> cachedBytes();
    // The name offered when saving: a safe base name from the URL.
    QString proposedName(const QString& fallback) const;
    // Shares the cached file, else the URL as text, else says it cannot.
    QCoro::Task<void> shareFile(QString mimeType, QString name, QRect anchor);
    QCoro::Task<void> saveFile(QString fallbackName, QString word, QString failure);
    virtual void runOption(const QString& value) = 0;

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    conversation::MediaCache& m_cache;

private:
    void closePage();

    QUrl m_url;
    QPointer<QWidget> m_window; // the window covered, when any
    QToolButton* m_back = nullptr;
    QToolButton* m_options = nullptr;
    QMenu* m_menu = nullptr;
    QWidget* m_body = nullptr;
    bool m_closing = false;
};

class ImageViewerScreen : public MediaViewerPage {
    Q_OBJECT
public:
    // Opens the picture viewer over `from`; the page it opened (null when
    // nothing could be shown). cache: null for MediaCache::instance().
    static QWidget* open(QWidget* from, const QUrl& url, conversation::MediaCache* cache = nullptr);

    conversation::ZoomableImage* image() const { return m_image; }

    QCoro::Task<void> enregistrer();
    QCoro::Task<void> partager();

protected:
    void runOption(const QString& value) override;

private:
    ImageViewerScreen(QUrl url, conversation::MediaCache& cache, QWidget* parent);

    conversation::ZoomableImage* m_image = nullptr;
};

class VideoPlayerScreen : public MediaViewerPage {
    Q_OBJECT
public:
    static QWidget* open(QWidget* from, const QUrl& url, conversation::MediaCache* cache = nullptr);

    // Makes the players; Qt Multimedia's (libzerya_media.so) unless a test puts its own.
    static conversation::VideoPlaybackFactory& playbackFactory();

    enum class Body { Progress, Video, Error };
    Body body() const;
    // The ring's share; none while it turns endlessly.
    std::optional<double> progress() const { return m_opening->progress(); }
    QString errorText() const;
    // A save or share is running.
    bool busy() const { return m_busy; }
    conversation::VideoOpening* opening() const { return m_opening; }

    QCoro::Task<void> enregistrer();
    QCoro::Task<void> partager();

protected:
    void runOption(const QString& value) override;

private:
    VideoPlayerScreen(QUrl url, conversation::MediaCache& cache, QWidget* parent);
    void refresh();
    void setBusy(bool busy);
    void buildControls(media::MediaPlayback* player);

    conversation::VideoOpening* m_opening = nullptr;
    QStackedWidget* m_stack = nullptr;
    VideoProgressRing* m_ring = nullptr;
    VideoFrameView* m_surface = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_playbackError = nullptr;
    QWidget* m_videoPage = nullptr;
    QPointer<media::MediaPlayback> m_player;
    bool m_busy = false;
};

} // namespace zerya::ui
