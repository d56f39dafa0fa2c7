/*
 * Builds the styled labels, style strings and picture widget that message bubbles are made of. The
 * picture widget starts as a tinted box with a ring and listens to a PictureLoading object; each
 * change it reports moves the ring, or swaps the box once for the picture or for the fallback
 * chip. The pointer to the loading box doubles as the state: while it is set the widget is still
 * waiting, and once it is null later changes are ignored.
 */
#include "conversation/ui/bubble_pieces.h"

#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/state/picture_loading.h"
#include "conversation/ui/envoi_en_cours.h"
#include "conversation/ui/media_preview.h"
#include "conversation/ui/media_viewers.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace zerya::ui::bubble {

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

QLabel* styledLabel(const QString& text, const QString& name, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

QLabel* styledLabel(const QString& text, const QString& name, BubbleStyle style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    theme::ZeryaTheme::styleWith(label, std::move(style));
    return label;
}

// `extra` is pasted right before "color:", so it has to end with its own semicolon and space: size
// 14 with "font-weight: 600; " gives "font-size: 14px; font-weight: 600; color: ...;". It must
// hold no %1-like marker, which the next arg() would fill instead. The colour is picked when the
// style runs, so it follows the theme passed in.
BubbleStyle bubbleTextStyle(int size, QString extra, std::function<QColor(const BubbleColours&)> colour)
{
    return [size, extra = std::move(extra), colour = std::move(colour)](const theme::ThemeData& t) {
        return QStringLiteral("font-size: %1px; %2color: %3;")
            .arg(size)
            .arg(extra)
            .arg(theme::css(colour(bubbleColours(t))));
    };
}

QString bubbleMediaBadgeStyle()
{
    // The markers are filled by number, not by position: %6 stands third in the text but takes the
    // last argument, the translucent black.
    return QStringLiteral("color: %1; font-size: %2px; background: %6; border-radius: %3px; "
                          "padding: %4px %5px;")
        .arg(theme::css(theme::onMediaViewer()))
        .arg(theme::text::caption)
        .arg(theme::radius::s)
        .arg(theme::space::xxs)
        .arg(theme::space::xs)
        .arg(theme::cssRgba(theme::black(140)));
}

namespace {

constexpr int kImageDecodeWidth = 540;
constexpr int kImageShownWidth = 300;
constexpr int kImageMaxHeight = 280;

// Keeps the cache by reference, so the cache has to outlive the widget.
class BubbleImage : public QWidget {
public:
    BubbleImage(QUrl url, std::optional<qint64> size, conversation::MediaCache& cache,
                std::function<QWidget*(QWidget*)> chip, QWidget* parent)
        : QWidget(parent), m_url(std::move(url)), m_size(size), m_cache(cache), m_chip(std::move(chip))
    {
        setObjectName(QStringLiteral("bubbleImage"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        auto* loading = new QFrame(this);
        loading->setObjectName(QStringLiteral("bubbleImageLoading"));
        loading->setFixedSize(220, 160);
        loading->setStyleSheet(QStringLiteral("#bubbleImageLoading { background: %1; border-radius: %2px; }")
                                   .arg(theme::css(theme::brandRed(0.06)))
                                   .arg(theme::radius::m));
        auto* ring = new AnneauProgression(30, 2.5, theme::brandRed(), loading);
        ring->setObjectName(QStringLiteral("bubbleImageRing"));
        // Centres the ring by hand, as the box has no layout: (220 - 30) / 2 = 95 across and (160
        // - 30) / 2 = 65 down.
        ring->move((220 - 30) / 2, (160 - 30) / 2);
        m_loading = loading;
        m_layout->addWidget(loading, 0, Qt::AlignLeft);

        m_ring = ring;

        const conversation::PictureLoading::Fit fit{kImageDecodeWidth, kImageShownWidth, kImageMaxHeight, 8};
        m_picture = new conversation::PictureLoading(m_url, m_cache, fit, this);
        connect(m_picture, &conversation::PictureLoading::changed, this, &BubbleImage::redraw);
        // Started last, so that a change reported from within start() already finds the box, the
        // ring and the connection in place.
        m_picture->start();
    }

private:
    void redraw()
    {
        // The ring is a child of the loading box and is deleted with it, so nothing below may run
        // once the box is gone.
        if (!m_loading)
            return; // shown already
        if (m_picture->failed())
            fail();
        else if (!m_picture->cover().isNull())
            showPicture(m_picture->cover());
        else
            m_ring->setValeur(m_picture->progress());
    }
    void showPicture(const QImage& cover)
    {
        const int w = cover.width();
        const int h = cover.height();

        auto* box = new Superposition(this);
        box->setObjectName(QStringLiteral("bubbleImageBox"));
        const QUrl url = m_url;
        conversation::MediaCache* cache = &m_cache;
        // The tap action holds its own copies of the URL and the cache pointer, and a guarded
        // pointer that turns null if the widget is destroyed.
        QPointer<BubbleImage> self(this);
        auto* picture = new TapFrame(
            [self, url, cache] {
                if (self)
                    ImageViewerScreen::open(self, url, cache);
            },
            nullptr);
        picture->setObjectName(QStringLiteral("bubbleImagePicture"));
        // The frame has exactly the cover's size, so the clickable area matches the picture.
        picture->setFixedSize(w, h);
        auto* inner = new QVBoxLayout(picture);
        inner->setContentsMargins(0, 0, 0, 0);
        auto* pixmap = new QLabel(picture);
        pixmap->setPixmap(QPixmap::fromImage(cover));
        inner->addWidget(pixmap);
        box->setFond(picture);
        const QString badge = conversation::MediaPreview::badgeText(QStringLiteral("image"), {}, m_size);
        if (!badge.isEmpty())
            box->poser(styledLabel(badge, QStringLiteral("bubbleSizeBadge"), bubbleMediaBadgeStyle(), nullptr),
                       Superposition::Place::BasGauche, theme::space::xs);
        replaceLoading(box);
    }
    void fail() { replaceLoading(m_chip(this)); }
    void replaceLoading(QWidget* with)
    {
        if (!m_loading)
            return;
        // The new widget takes the box's place in the layout before the box is deleted, so the
        // layout does not keep an item for a dead widget.
        delete m_layout->replaceWidget(m_loading, with); // the old item is ours to free
        // Gone at once: the cache's callbacks never run from inside the loading box.
        delete std::exchange(m_loading, nullptr);
        // A widget given to a parent already on screen does not become visible through the new
        // parent alone.
        with->show();
    }

    QUrl m_url;
    std::optional<qint64> m_size;
    conversation::MediaCache& m_cache;
    std::function<QWidget*(QWidget*)> m_chip;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_loading = nullptr;
    AnneauProgression* m_ring = nullptr; // inside m_loading
    conversation::PictureLoading* m_picture = nullptr;
};

} // namespace

QWidget* bubbleImage(QUrl url, std::optional<qint64> size, conversation::MediaCache& cache,
                     std::function<QWidget*(QWidget*)> chip, QWidget* parent)
{
    return new BubbleImage(std::move(url), size, cache, std::move(chip), parent);
}

} // namespace zerya::ui::bubble
