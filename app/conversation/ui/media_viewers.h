#pragma once

// The full-screen viewers of a message's picture or video, opened over the
// current page; both read the file through the shared media cache.

#include <QUrl>

class QWidget;

namespace zerya::conversation {
class MediaCache;
}

namespace zerya::ui {

class ImageViewerScreen {
public:
    // Opens the picture viewer over `from`; the page it opened (null when
    // nothing could be shown). cache: null for MediaCache::instance().
    static QWidget* open(QWidget* from, const QUrl& url, conversation::MediaCache* cache = nullptr);
};

class VideoPlayerScreen {
public:
    static QWidget* open(QWidget* from, const QUrl& url, conversation::MediaCache* cache = nullptr);
};

} // namespace zerya::ui
