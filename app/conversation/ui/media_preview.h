#pragma once

// The media attached to a message being composed, inside a form: a picture,
// a voice note with its player, a video with its length or a document with
// its name, each with its size; tapped, it opens in the matching viewer.
// It sits with the conversation screen because it uses its player, media
// cache and viewers.

#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zerya::conversation {

class MediaCache;

// Where previews open their media; tests and the viewer screens replace
// them. By default each hands the URL to the system.
struct MediaViewers {
    std::function<void(QWidget* screen, const QUrl& url)> image;
    std::function<void(QWidget* screen, const QUrl& url)> video;
    // Opens the URL in an outside application; false when nothing could.
    std::function<bool(const QUrl& url)> external;
    static MediaViewers& current();
};

class MediaPreview : public QWidget {
    Q_OBJECT
public:
    // type: "image", "audio", "video" or "document"; any other shows nothing.
    // cache: null for MediaCache::instance().
    MediaPreview(QString type, QUrl url, QString fileName, std::optional<qint64> durationMs,
                 std::optional<qint64> size, QWidget* parent = nullptr, MediaCache* cache = nullptr);

    // The text of the corner badge of a picture or a video; empty: none.
    static QString badgeText(const QString& type, std::optional<qint64> durationMs, std::optional<qint64> size);
    // The badge shown, if any.
    QLabel* badge() const { return m_badge; }
    QString type() const { return m_type; }

    // What a tap does: the matching viewer for a picture, a video or a
    // document.
    void open();
    // The local copy in the in-app viewer for a PDF, else in an outside
    // application; the URL itself goes outside when anything fails.
    QCoro::Task<void> openDocument();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildImage();
    void buildVideo();
    void buildDocument();
    void addBadge(QVBoxLayout* layout);

    QString m_type;
    QUrl m_url;
    QString m_fileName;
    std::optional<qint64> m_durationMs;
    std::optional<qint64> m_size;
    MediaCache& m_cache;
    QLabel* m_badge = nullptr;
};

} // namespace zerya::conversation
