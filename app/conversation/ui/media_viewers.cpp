#include "conversation/ui/media_viewers.h"

namespace zerya::ui {

QWidget* ImageViewerScreen::open(QWidget*, const QUrl&, conversation::MediaCache*)
{
    return nullptr;
}

QWidget* VideoPlayerScreen::open(QWidget*, const QUrl&, conversation::MediaCache*)
{
    return nullptr;
}

} // namespace zerya::ui
