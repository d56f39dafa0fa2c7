/*
 * Shows one attached medium as a small widget and opens it when tapped. The constructor picks a
 * layout from the type string; a picture then loads through the media cache and replaces its
 * placeholder. Taps and the video's play button both end in open(), which hands pictures and
 * videos to the replaceable viewers and starts a coroutine for documents. That coroutine can
 * outlive the widget. The cache is held by reference, so it must outlive the previews and their
 * pending loads.
 */
#include "conversation/ui/media_preview.h"

#include "base/guarded_await.h"
#include "common/services/file_export.h"
#include "common/services/picture_work.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/ui/audio_message.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::conversation {

namespace {

const QString kSeparator = QStringLiteral("  ·  ");

bool openOutside(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

// HexArgb writes #AARRGGBB, so the opacity reaches the style sheet; the plain name() would drop it
// and give a solid fill.
QString tinted(qreal opacity)
{
    return theme::brandRed(opacity).name(QColor::HexArgb);
}

} // namespace

// One shared, mutable set: assigning through the returned reference changes what later taps do.
// The image and video defaults look up external when called, so replacing external alone redirects
// them too.
MediaViewers& MediaViewers::current()
{
    static MediaViewers viewers{
        [](QWidget*, const QUrl& url) { MediaViewers::current().external(url); },
        [](QWidget*, const QUrl& url) { MediaViewers::current().external(url); },
        openOutside,
    };
    return viewers;
}

MediaPreview::MediaPreview(QString type, QUrl url, QString fileName, std::optional<qint64> durationMs,
                           std::optional<qint64> size, QWidget* parent, MediaCache* cache)
    : QWidget(parent), m_type(std::move(type)), m_url(std::move(url)), m_fileName(std::move(fileName)),
      m_durationMs(durationMs), m_size(size), m_cache(cache ? *cache : MediaCache::instance())
{
    // Installed before a build method runs, because those add their box through layout(), which is
    // null until then.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_type == u"image")
        buildImage();
    else if (m_type == u"audio") {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("mediaAudioBox"));
        box->setStyleSheet(QStringLiteral("#mediaAudioBox { background: %1; border-radius: %2px; }")
                               .arg(tinted(0.06))
                               .arg(theme::radius::m));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
        QColor text = palette().color(QPalette::WindowText);
        if (!text.isValid())
            text = theme::black(222);
        inner->addWidget(new AudioMessage(m_url, text, m_size, m_durationMs, box, &m_cache));
        layout->addWidget(box);
    } else if (m_type == u"video")
        buildVideo();
    else if (m_type == u"document")
        buildDocument();
    else
        setFixedSize(0, 0);
    // Audio and unknown types keep the normal cursor, since open() has no branch for them.
    if (m_type == u"image" || m_type == u"video" || m_type == u"document")
        setCursor(Qt::PointingHandCursor);
}

// Audio and documents get an empty text, hence no badge: the player receives the size directly and
// buildDocument writes it under the name.
QString MediaPreview::badgeText(const QString& type, std::optional<qint64> durationMs, std::optional<qint64> size)
{
    if (type == u"image")
        return ui::formatBytes(size);
    if (type == u"video") {
        QStringList parts;
        for (const QString& part : {ui::formatDurationMs(durationMs), ui::formatBytes(size)})
            if (!part.isEmpty())
                parts << part;
        return parts.join(kSeparator);
    }
    return {};
}

// The layout must already belong to a widget, which becomes the label's parent. Callers add a
// stretch first, and that pushes the badge to the bottom edge.
void MediaPreview::addBadge(QVBoxLayout* layout)
{
    const QString text = badgeText(m_type, m_durationMs, m_size);
    if (text.isEmpty())
        return;
    m_badge = new QLabel(text, layout->parentWidget());
    m_badge->setObjectName(QStringLiteral("mediaBadge"));
    // Each arg() call fills the lowest-numbered marker left, wherever it stands, so the calls
    // follow the numbers and not the reading order: the sixth value lands in background, ahead of
    // %3.
    m_badge->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: %6; "
                                          "border-radius: %3px; padding: %4px %5px;")
                               .arg(theme::css(theme::onMediaViewer()))
                               .arg(theme::text::caption)
                               .arg(theme::radius::s)
                               .arg(theme::space::xxs)
                               .arg(theme::space::xs)
                               .arg(theme::cssRgba(theme::black(140))));
    layout->addWidget(m_badge, 0, Qt::AlignLeft | Qt::AlignBottom);
}

void MediaPreview::buildImage()
{
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("mediaImage"));
    picture->setMaximumHeight(180);
    picture->setMinimumHeight(60);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(
        QStringLiteral("border-radius: %2px; background: %1;").arg(tinted(0.06)).arg(theme::radius::m));
    layout()->addWidget(picture);
    auto* over = new QVBoxLayout(picture);
    over->setContentsMargins(theme::space::xs, theme::space::xs, theme::space::xs, theme::space::xs);
    over->addStretch();
    addBadge(over);
    // Captures nothing, because the lambda dies when buildImage returns while its coroutine may
    // still be waiting. Parameters are copied into the coroutine's frame and stay valid.
    auto load = [](QLabel* target, MediaCache* cache, QUrl url) -> QCoro::Task<void> {
        // Unread, the placeholder stays; the viewer can still be opened.
        const Attempt<QString> path = co_await attempt(target, cache->file(url));
        if (!path)
            co_return;
        // Read and scaled on the pictures' pool; this thread only shows it.
        std::function<QImage()> work = [file = *path] {
            const QImage image = services::readPicture(file, 540, false);
            if (image.isNull())
                return image;
            // Shrinks but does not enlarge: a decoded 400 by 300 picture becomes 240 by 180, one
            // 90 high keeps its size.
            return image.scaledToHeight(std::min(180, image.height()), Qt::SmoothTransformation);
        };
        const Attempt<QImage> image = co_await attempt(target, services::inPicturePool(target, std::move(work)));
        // A failed load and a null picture both leave the placeholder. The pixmap is made here
        // because QPixmap belongs to the GUI thread.
        if (image && !image->isNull())
            target->setPixmap(QPixmap::fromImage(*image));
    };
    QCoro::connect(load(picture, &m_cache, m_url), this, [] {});
}

void MediaPreview::buildVideo()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("mediaVideo"));
    box->setFixedHeight(150);
    box->setStyleSheet(
        QStringLiteral("#mediaVideo { background: %1; border-radius: %2px; }")
            .arg(theme::cssRgba(theme::black(222)))
            .arg(theme::radius::m));
    auto* play = new QToolButton(box);
    play->setIcon(ui::icons::icon(QStringLiteral("play_arrow"), theme::onMediaViewer(), 34));
    play->setIconSize(QSize(34, 34));
    // The radius makes the button round: 34 of icon plus twice 10 of padding is 54, and half of
    // that is 27.
    play->setStyleSheet(QStringLiteral("background: %1; border-radius: 27px; padding: 10px;")
                            .arg(theme::cssRgba(theme::white(77))));
    // The button consumes its own clicks, so they do not reach mouseReleaseEvent and need this
    // connection.
    connect(play, &QToolButton::clicked, this, &MediaPreview::open);
    layout()->addWidget(box);
    auto* over = new QVBoxLayout(box);
    over->setContentsMargins(theme::space::xs, theme::space::xs, theme::space::xs, theme::space::xs);
    over->addStretch();
    over->addWidget(play, 0, Qt::AlignCenter);
    over->addStretch();
    addBadge(over);
}

void MediaPreview::buildDocument()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("mediaDocument"));
    box->setStyleSheet(QStringLiteral("#mediaDocument { background: %1; border-radius: %2px; }")
                           .arg(tinted(0.06))
                           .arg(theme::radius::m));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    row->setSpacing(theme::space::s);
    auto* icon = new QLabel(box);
    icon->setPixmap(ui::icons::icon(QStringLiteral("description"), theme::brandRed(), 26).pixmap(26, 26));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* name = new QLabel(m_fileName.isEmpty() ? QStringLiteral("Document") : m_fileName, box);
    name->setObjectName(QStringLiteral("mediaDocumentName"));
    name->setWordWrap(true);
    name->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::body));
    // Caps the wrapped name at about two lines: a line spacing of 18 gives 40 pixels.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(name);
    const QString size = ui::formatBytes(m_size);
    if (!size.isEmpty()) {
        auto* sizeLabel = new QLabel(size, box);
        sizeLabel->setObjectName(QStringLiteral("mediaDocumentSize"));
        theme::ZeryaTheme::setTextRole(sizeLabel, theme::TextRole::hint);
        column->addWidget(sizeLabel);
    }
    row->addLayout(column, 1);
    layout()->addWidget(box);
}

// The widget that took the press also gets the release, even outside its bounds; checking rect()
// lets the user cancel by dragging away.
void MediaPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    QWidget::mouseReleaseEvent(event);
}

void MediaPreview::open()
{
    const MediaViewers& viewers = MediaViewers::current();
    if (m_type == u"image" && viewers.image)
        viewers.image(this, m_url);
    else if (m_type == u"video" && viewers.video)
        viewers.video(this, m_url);
    else if (m_type == u"document")
        QCoro::connect(openDocument(), this, [] {});
}

QCoro::Task<void> MediaPreview::openDocument()
{
    // What is needed after the first wait is copied here, since the widget and its members may be
    // gone by then. The cache is not owned by the widget, so a reference is enough.
    QPointer<MediaPreview> screen(this);
    const QUrl url = m_url;
    const QString fileName = m_fileName;
    MediaCache& cache = m_cache;
    const auto external = MediaViewers::current().external;
    // The copy is fetched even once the preview is gone: the system's
    // viewer still opens it, or the address itself.
    QString path;
    bool read = true;
    // Awaited directly rather than through attempt with this as context, because the code below
    // must go on without the widget; a failed fetch just clears read.
    try {
        path = co_await cache.file(url);
    } catch (...) {
        read = false;
    }
    const bool pdf = fileName.toLower().endsWith(u".pdf");
    if (read && pdf) {
        // The PDF branch uses this again as context and parent, so the check comes first.
        endIfGone(screen);
        const Attempt<QByteArray> bytes = co_await attempt(this, services::lireFichier(path));
        if (bytes) {
            // The in-app viewer installed for PDFs, else the system's.
            QCoro::Task<bool> showing = services::ouvrirPdf(this, *bytes, fileName);
            const Attempt<bool> shown = co_await attempt(this, std::move(showing));
            if (shown)
                co_return;
        }
    }
    // A fetched notes.txt goes out as a local file, and its URL is tried only if external returns
    // false. A PDF that gets this far skips the local file, because !pdf is false, and goes out by
    // its URL, like a file that could not be fetched.
    const bool opened = read && !pdf && external && external(QUrl::fromLocalFile(path));
    if (!opened && external)
        external(url);
}

} // namespace zerya::conversation
