#include "conversation/ui/message_bubble.h"

#include "base/errors.h"
#include "base/log.h"
#include "base/subscription.h"
#include "common/services/file_export.h"
#include "common/services/picture_work.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/state/document_actions.h"
#include "conversation/ui/audio_message.h"
#include "conversation/ui/envoi_en_cours.h"
#include "conversation/ui/media_preview.h"
#include "conversation/ui/media_viewers.h"
#include "inbox/state/chat_controller.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/time_format.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <QVariantAnimation>

#include <algorithm>

namespace zerya::ui {

using models::MessageDirection;
using models::MessageStatus;
using models::MessageType;

BubbleColours bubbleColours(const theme::ThemeData& look)
{
    // The outgoing fill is the brand red's pale (or deep) wash; the badge
    // sits one step above the incoming fill in the dark.
    if (look.dark)
        return {look.inputFill, theme::brandRedDeep(), look.onSurface, look.hint, theme::white(13),
                theme::bubbleFooterDark()};
    return {look.surface, theme::brandRedPale(), look.onSurface, look.hint, theme::black(13), look.surface};
}

namespace {

constexpr int kAudioMinWidth = 260;

constexpr int kImageDecodeWidth = 540;
constexpr int kImageShownWidth = 300;
constexpr int kImageMaxHeight = 280;
constexpr int kHighlightMs = 300;
// The ticks of a message read, the same in both looks.

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

QColor highlightWash(qreal alpha = 0.16)
{
    return theme::brandRed(alpha);
}

// One line cut with an ellipsis to the width it gets; the whole text stays
// in the "fullText" property.
class BubbleLine : public QLabel {
public:
    BubbleLine(const QString& text, QWidget* parent) : QLabel(parent), m_full(text)
    {
        setProperty("fullText", text);
        setText(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width());
        if (shown != text())
            setText(shown);
    }

private:
    QString m_full;
};

// A frame that runs an action when clicked.
class TapFrame : public QFrame {
public:
    TapFrame(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            const auto action = m_onTap; // the action may rebuild the list, and this frame with it
            action();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QLabel* styledLabel(const QString& text, const QString& name, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

// A label whose style takes colours of the look: rebuilt on a change of look.
using BubbleStyle = std::function<QString(const theme::ThemeData&)>;
QLabel* styledLabel(const QString& text, const QString& name, BubbleStyle style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    theme::ZeryaTheme::styleWith(label, std::move(style));
    return label;
}

// The style of a bubble's text in the thread's colours: its size, weight and
// a colour picked from them.
BubbleStyle bubbleTextStyle(int size, QString extra, std::function<QColor(const BubbleColours&)> colour)
{
    return [size, extra = std::move(extra), colour = std::move(colour)](const theme::ThemeData& t) {
        return QStringLiteral("font-size: %1px; %2color: %3;")
            .arg(size)
            .arg(extra)
            .arg(theme::css(colour(bubbleColours(t))));
    };
}

// The white on black of a size or duration over a picture.
QString bubbleMediaBadgeStyle()
{
    return QStringLiteral("color: %1; font-size: %2px; background: %6; border-radius: %3px; "
                          "padding: %4px %5px;")
        .arg(theme::css(theme::onMediaViewer()))
        .arg(theme::text::caption)
        .arg(theme::radius::s)
        .arg(theme::space::xxs)
        .arg(theme::space::xs)
        .arg(theme::cssRgba(theme::black(140)));
}

// The picture of a message through the media cache: a tinted box with a
// ring while it downloads, the picture once there, the chip when it fails.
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
        ring->move((220 - 30) / 2, (160 - 30) / 2);
        m_loading = loading;
        m_layout->addWidget(loading, 0, Qt::AlignLeft);

        QPointer<BubbleImage> self(this);
        QPointer<AnneauProgression> ringGuard(ring);
        m_download = m_cache.download(m_url).listen(
            [self, ringGuard](const conversation::MediaDownloadEvent& event) {
                if (!self)
                    return;
                if (!event.isReady()) {
                    if (ringGuard)
                        ringGuard->setValeur(conversation::downloadFraction(event.received, event.total));
                    return;
                }
                self->decode(event.file);
            },
            [self](std::exception_ptr) {
                if (self)
                    self->fail();
            });
    }

private:
    // Read, scaled and cut on the pictures' pool; this thread only shows it.
    void decode(const QString& file)
    {
        auto work = [file] {
            const QImage image = services::readPicture(file, kImageDecodeWidth);
            if (image.isNull())
                return image;
            const int w = std::min(kImageShownWidth, image.width());
            const int h = std::clamp(w * image.height() / std::max(1, image.width()), 1, kImageMaxHeight);
            return services::roundedCover(image, QSize(w, h), 8);
        };
        QCoro::connect(services::inPicturePool(this, std::move(work)), this, [this](const QImage& cover) {
            if (!m_loading)
                return; // shown already
            if (cover.isNull())
                fail();
            else
                showPicture(cover);
        });
    }
    void showPicture(const QImage& cover)
    {
        const int w = cover.width();
        const int h = cover.height();

        auto* box = new Superposition(this);
        box->setObjectName(QStringLiteral("bubbleImageBox"));
        const QUrl url = m_url;
        conversation::MediaCache* cache = &m_cache;
        QPointer<BubbleImage> self(this);
        auto* picture = new TapFrame(
            [self, url, cache] {
                if (self)
                    ImageViewerScreen::open(self, url, cache);
            },
            nullptr);
        picture->setObjectName(QStringLiteral("bubbleImagePicture"));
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
        delete m_layout->replaceWidget(m_loading, with); // the old item is ours to free
        // Gone at once: the cache's callbacks never run from inside the loading box.
        delete std::exchange(m_loading, nullptr);
        with->show();
    }

    QUrl m_url;
    std::optional<qint64> m_size;
    conversation::MediaCache& m_cache;
    std::function<QWidget*(QWidget*)> m_chip;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_loading = nullptr;
    Subscription m_download;
};

// The confirmation of a saved document over the row's window.
class BubbleSnackZone final : public services::ZoneMessages {
public:
    explicit BubbleSnackZone(QWidget* context) : m_context(context) {}
    void afficher(const services::AnnonceRangement& annonce) override
    {
        showAnnonce(m_context, annonce, SnackKind::Success);
    }

private:
    QWidget* m_context;
};

QCoro::Task<void> cancelUpload(QPointer<state::ChatController> chat, QString conversationId, QString messageId)
{
    if (!chat)
        co_return;
    try {
        co_await chat->annulerEnvoi(std::move(conversationId), std::move(messageId));
    } catch (...) {
        zlog("", QStringLiteral("Annulation de l'envoi impossible : ") + errorText(std::current_exception()));
    }
}

// The snack bars go to the window: the bubble is rebuilt as the message changes.
QCoro::Task<void> resendUpload(QPointer<state::ChatController> chat, models::Message message, QPointer<QWidget> window)
{
    if (!chat)
        co_return;
    bool ok = true;
    try {
        co_await chat->resend(std::move(message));
    } catch (...) {
        zlog("", QStringLiteral("Renvoi impossible : ") + errorText(std::current_exception()));
        ok = false;
    }
    if (!window)
        co_return;
    if (ok)
        SnackBar::showMessage(window, QStringLiteral("Message renvoyé."), SnackKind::Info, 2000);
    else
        SnackBar::failure(window, QStringLiteral("Renvoi impossible pour l'instant."));
}

// A media that can go again from here: its address, or its file on this device.
bool canSendMediaAgain(const models::Message& message)
{
    if (!message.mediaUrl.value_or(QString()).trimmed().isEmpty())
        return true;
    const QString path = message.localPath.value_or(QString()).trimmed();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

// ---------------------------------------------------------------------------

StatusTick statusTickFor(const models::Message& message)
{
    if (message.direction != MessageDirection::Outgoing)
        return StatusTick::None;
    switch (message.status) {
    case MessageStatus::Queued:
    case MessageStatus::Pending:
        return StatusTick::Clock;
    case MessageStatus::Sent:
        return StatusTick::Single;
    case MessageStatus::Delivered:
        return StatusTick::Double;
    case MessageStatus::Read:
        return StatusTick::Read;
    case MessageStatus::Failed:
        return StatusTick::Failed;
    }
    return StatusTick::None;
}

QString mediaChipLabel(const models::Message& message)
{
    switch (message.type) {
    case MessageType::Image:
        return QStringLiteral("Photo");
    case MessageType::Video:
        return QStringLiteral("Vidéo");
    case MessageType::Audio:
        return QStringLiteral("Message vocal");
    default:
        return message.text.isEmpty() ? QStringLiteral("Document") : message.text;
    }
}

// ---------------------------------------------------------------------------

DocumentTile::DocumentTile(QString name, QUrl url, QColor textColor, std::optional<qint64> size, QString mimeType,
                           QWidget* parent, conversation::MediaCache* cache)
    : QWidget(parent), m_name(std::move(name))
{
    m_actions = new conversation::DocumentActions(m_name, std::move(url), std::move(mimeType),
                                                  cache ? *cache : conversation::MediaCache::instance(), this);
    connect(m_actions, &conversation::DocumentActions::busyChanged, this, &DocumentTile::showBusy);
    connect(m_actions, &conversation::DocumentActions::saved, this,
            [this](const services::RangementFichier& rangement) {
                BubbleSnackZone zone(this);
                services::annoncerRangement(zone, rangement, QStringLiteral("Document"));
            });
    connect(m_actions, &conversation::DocumentActions::saveFailed, this, [this] {
        SnackBar::showMessage(this, QStringLiteral("Enregistrement impossible : fichier introuvable."),
                              SnackKind::Failure, 4000);
    });
    setObjectName(QStringLiteral("documentTile"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    row->setSpacing(theme::space::s);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("documentIcon"));
    icons::setGlyph(icon, u"insert_drive_file", theme::brandRed(), 22);
    auto* spinner = new ProgressRing(22, 2, this);
    spinner->setObjectName(QStringLiteral("documentSpinner"));
    spinner->hide();
    m_icon = icon;
    m_spinner = spinner;
    row->addWidget(icon);
    row->addWidget(spinner);

    auto* column = new QVBoxLayout;
    column->setSpacing(theme::space::xxs);
    auto* title = new BubbleLine(m_name, this);
    title->setObjectName(QStringLiteral("documentName"));
    title->setStyleSheet(QStringLiteral("font-size: %1px; text-decoration: underline; color: %2;")
                             .arg(theme::text::body)
                             .arg(theme::css(textColor)));
    column->addWidget(title);
    const QString bytes = formatBytes(size);
    if (!bytes.isEmpty())
        column->addWidget(styledLabel(bytes, QStringLiteral("documentSize"),
                                      QStringLiteral("font-size: %1px; color: %2;")
                                          .arg(theme::text::caption)
                                          .arg(theme::css(withAlpha(textColor, 0.7))),
                                      this));
    row->addLayout(column, 1);

    auto* save = new QToolButton(this);
    save->setObjectName(QStringLiteral("documentSave"));
    save->setAutoRaise(true);
    save->setIcon(icons::icon(QStringLiteral("download"), theme::brandRed(), 18));
    save->setIconSize(QSize(18, 18));
    save->setToolTip(QStringLiteral("Enregistrer sur l'appareil"));
    save->setStyleSheet(QStringLiteral("QToolButton { border-radius: 14px; padding: 5px; }"));
    connect(save, &QToolButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    row->addWidget(save);
}

bool DocumentTile::isPdf(const QString& mimeType, const QString& name)
{
    return conversation::DocumentActions::isPdf(mimeType, name);
}

bool DocumentTile::busy() const
{
    return m_actions->busy();
}

void DocumentTile::showBusy(bool busy)
{
    m_icon->setVisible(!busy);
    m_spinner->setVisible(busy);
}

void DocumentTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        QCoro::connect(open(), this, [] {});
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<void> DocumentTile::open()
{
    return m_actions->open(conversation::MediaViewers::current().external);
}

QCoro::Task<void> DocumentTile::enregistrer()
{
    if (!m_actions->busy())
        SnackBar::showMessage(this, QStringLiteral("Préparation du fichier…"), SnackKind::Info, 2000);
    return m_actions->save();
}

// ---------------------------------------------------------------------------

MessageBubble::MessageBubble(BubbleInputs inputs, BubbleDeps deps, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("messageBubble"));
    if (m_inputs.message.type == MessageType::System) {
        buildSystemPill();
        return;
    }
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kHighlightMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_wash = value.value<QColor>();
        update();
    });
    buildBubble();
    if (m_inputs.highlighted) {
        m_inputs.highlighted = false;
        setHighlighted(true);
    }
}

MessageBubble::~MessageBubble() = default;

conversation::MediaCache& MessageBubble::cache() const
{
    return m_deps.cache ? *m_deps.cache : conversation::MediaCache::instance();
}

void MessageBubble::setHighlighted(bool highlighted)
{
    if (!m_fade || highlighted == m_inputs.highlighted)
        return;
    m_inputs.highlighted = highlighted;
    m_fade->stop();
    m_fade->setStartValue(m_wash.alpha() == 0 ? highlightWash(0) : m_wash);
    m_fade->setEndValue(highlighted ? highlightWash() : highlightWash(0));
    m_fade->start();
}

int MessageBubble::maxBubbleWidth(int windowWidth)
{
    return windowWidth < 700 ? windowWidth * 8 / 10 : 540;
}

void MessageBubble::buildSystemPill()
{
    const models::Message& message = m_inputs.message;
    const bool alert = message.text.contains(QStringLiteral("manqué"));
    const auto ink = [alert](const theme::ThemeData& t) { return alert ? theme::brandRed() : bubbleColours(t).time; };

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::xl, theme::space::xs, theme::space::xl, theme::space::xs);
    auto* pill = new QFrame(this);
    pill->setObjectName(QStringLiteral("bubbleSystemPill"));
    pill->setProperty("alert", alert);
    theme::ZeryaTheme::styleWith(pill, [alert](const theme::ThemeData& t) {
        const QColor background = alert ? theme::brandRed(t.dark ? 0.18 : 0.10) : bubbleColours(t).incoming;
        return QStringLiteral("#bubbleSystemPill { background: %1; border-radius: %2px; }")
            .arg(theme::css(background))
            .arg(theme::radius::l);
    });
    auto* inner = new QHBoxLayout(pill);
    inner->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    inner->setSpacing(theme::space::xs);
    auto* text = styledLabel(message.text, QStringLiteral("bubbleSystemText"),
                             BubbleStyle([ink, alert](const theme::ThemeData& t) {
                                 return QStringLiteral("font-size: %1px; color: %2; font-weight: %3;")
                                     .arg(theme::text::hint)
                                     .arg(theme::css(ink(t)))
                                     .arg(alert ? 600 : 400);
                             }),
                             pill);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    inner->addWidget(text, 1);
    inner->addWidget(styledLabel(TimeFormat::hm(message.timestamp), QStringLiteral("bubbleSystemTime"),
                                 BubbleStyle([ink](const theme::ThemeData& t) {
                                     return QStringLiteral("font-size: %1px; color: %2;")
                                         .arg(theme::text::caption)
                                         .arg(theme::css(withAlpha(ink(t), 0.75)));
                                 }),
                                 pill),
                     0, Qt::AlignBottom);
    row->addStretch();
    row->addWidget(pill);
    row->addStretch();
}

void MessageBubble::buildBubble()
{
    const models::Message& message = m_inputs.message;
    const bool mine = message.direction == MessageDirection::Outgoing;
    const bool reaction = !message.reaction.value_or(QString()).isEmpty();

    auto* row = new QHBoxLayout(this);
    // 1.5 above and below, rounded to whole pixels.
    const int across = theme::space::xxl + theme::space::l; // the gap left on the other side
    row->setContentsMargins(mine ? across : theme::space::s, theme::space::hairline, mine ? theme::space::s : across,
                            theme::space::xxs + (reaction ? theme::space::snug : 0));
    row->setSpacing(0);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("bubbleFrame"));
    const QString own = mine ? QStringLiteral("right") : QStringLiteral("left");
    const QString other = mine ? QStringLiteral("left") : QStringLiteral("right");
    theme::ZeryaTheme::styleWith(m_frame, [mine, own, other](const theme::ThemeData& t) {
        const BubbleColours colours = bubbleColours(t);
        // The corner on the sender's side stays nearly square: the bubble's tail.
        return QStringLiteral("#bubbleFrame { background: %1; border-top-left-radius: %4px; "
                              "border-top-right-radius: %4px; border-bottom-%2-radius: 3px; "
                              "border-bottom-%3-radius: %4px; border-bottom: 1px solid %5; }")
            .arg(theme::css(mine ? colours.outgoing : colours.incoming), own, other)
            .arg(theme::radius::xl)
            .arg(theme::cssRgba(theme::black(20)));
    });
    auto* column = new QVBoxLayout(m_frame);
    column->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    column->setSpacing(0);
    if (m_inputs.quotedText) {
        column->addWidget(buildQuote(m_frame));
        column->addSpacing(theme::space::xs);
    }
    column->addWidget(buildContent(m_frame));
    column->addSpacing(theme::space::xxs);
    column->addWidget(buildMeta(m_frame));

    if (mine)
        row->addStretch(1);
    row->addWidget(m_frame);
    if (!mine)
        row->addStretch(1);

    if (reaction) {
        m_reaction = styledLabel(*message.reaction, QStringLiteral("bubbleReaction"),
                                 BubbleStyle([](const theme::ThemeData& t) {
                                     return QStringLiteral("font-size: %1px; background: %2; border-radius: %3px; "
                                                           "padding: 1px %4px; border: 1px solid %5;")
                                         .arg(theme::text::label)
                                         .arg(theme::css(bubbleColours(t).badge))
                                         .arg(theme::radius::l)
                                         .arg(theme::space::xs)
                                         .arg(theme::cssRgba(theme::black(25)));
                                 }),
                                 this);
        m_reaction->adjustSize();
    }
    fitWidth();
}

QWidget* MessageBubble::buildQuote(QWidget* parent)
{
    auto* box = new TapFrame(m_inputs.onQuoteTap, parent);
    box->setObjectName(QStringLiteral("bubbleQuote"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("#bubbleQuote { background: %1; border-left: 3px solid %2; border-radius: %3px; }")
            .arg(theme::css(bubbleColours(t).quoteTint), theme::css(theme::brandRed()))
            .arg(theme::radius::s);
    });
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    column->setSpacing(theme::space::xxs);
    column->addWidget(styledLabel(m_inputs.quoteIsMine ? QStringLiteral("Vous") : m_inputs.contactName,
                                  QStringLiteral("bubbleQuoteAuthor"),
                                  QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                                      .arg(theme::text::hint)
                                      .arg(theme::css(theme::brandRed())),
                                  box));
    auto* text = new BubbleLine(*m_inputs.quotedText, box);
    text->setObjectName(QStringLiteral("bubbleQuoteText"));
    theme::ZeryaTheme::styleWith(
        text, bubbleTextStyle(theme::text::hint, {}, [](const BubbleColours& c) { return c.time; }));
    column->addWidget(text);
    return box;
}

QWidget* MessageBubble::buildContent(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    const BubbleStyle textStyle =
        bubbleTextStyle(theme::text::body, {}, [](const BubbleColours& c) { return c.text; });
    if (message.type == MessageType::Text) {
        auto* text = styledLabel(message.text, QStringLiteral("bubbleText"), textStyle, parent);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        return text;
    }
    if (message.type == MessageType::Template || message.type == MessageType::Interactive)
        return buildTemplate(parent);

    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildCore(box), 0, Qt::AlignLeft);
    if (message.direction == MessageDirection::Outgoing && message.status == MessageStatus::Failed &&
        canSendMediaAgain(message))
        column->addWidget(sendAgainRow(box));
    const QString caption = message.caption.value_or(QString());
    if (!caption.isEmpty()) {
        column->addSpacing(theme::space::xs);
        auto* label = styledLabel(caption, QStringLiteral("bubbleCaption"), textStyle, box);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    return box;
}

QWidget* MessageBubble::buildCore(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    const bool mine = message.direction == MessageDirection::Outgoing;
    // Read once: the player and the document tile take the text colour of the moment.
    const BubbleColours colours = bubbleColours(theme::ZeryaTheme::current());
    if (mine && message.status != MessageStatus::Failed && !message.mediaUrl) {
        auto cancel = [chat = m_deps.chat, conversationId = message.conversationId, id = message.id] {
            if (chat)
                QCoro::connect(cancelUpload(chat, conversationId, id), chat.data(), [] {});
        };
        auto* upload = new EnvoiEnCours(message, std::move(cancel), m_deps.transferts, parent);
        upload->setRenvoyer(sendAgainAction());
        return upload;
    }
    if (!message.mediaUrl)
        return mediaChip(parent);

    // Once up, the media is drawn as sent: its ticks tell the rest.
    const QUrl url(*message.mediaUrl);
    switch (message.type) {
    case MessageType::Image: {
        auto chip = [this](QWidget* p) { return mediaChip(p); };
        return new BubbleImage(url, message.mediaSize, cache(), chip, parent);
    }
    case MessageType::Video:
        return buildVideo(parent);
    case MessageType::Audio: {
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* player = new conversation::AudioMessage(url, colours.text, message.mediaSize, message.mediaDurationMs,
                                                      box, &cache());
        // Room for the slider and the whole line of times and size.
        player->setMinimumWidth(kAudioMinWidth);
        column->addWidget(player);
        const QString transcript = message.transcript.value_or(QString()).trimmed();
        if (!transcript.isEmpty()) {
            column->addSpacing(theme::space::xs);
            auto* line = new QWidget(box);
            line->setObjectName(QStringLiteral("bubbleTranscript"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(theme::space::xs);
            auto* icon = new QLabel(line);
            theme::ZeryaTheme::follow(icon, [icon] {
                icons::setGlyph(icon, u"subtitles", withAlpha(bubbleColours(theme::ZeryaTheme::current()).text, 0.55),
                                13);
            });
            row->addWidget(icon, 0, Qt::AlignTop);
            auto* text = styledLabel(transcript, QStringLiteral("bubbleTranscriptText"),
                                     bubbleTextStyle(theme::text::body, QStringLiteral("font-style: italic; "),
                                                     [](const BubbleColours& c) { return withAlpha(c.text, 0.85); }),
                                     line);
            text->setWordWrap(true);
            text->setTextFormat(Qt::PlainText);
            row->addWidget(text, 1);
            column->addWidget(line);
        }
        return box;
    }
    case MessageType::Document:
        return new DocumentTile(message.text.isEmpty() ? QStringLiteral("Document") : message.text, url,
                                colours.text, message.mediaSize, message.mimeType.value_or(QString()), parent,
                                &cache());
    default:
        return mediaChip(parent);
    }
}

QWidget* MessageBubble::buildVideo(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    const QUrl url(*message.mediaUrl);
    conversation::MediaCache* mediaCache = &cache();
    QPointer<MessageBubble> self(this);
    auto open = [self, url, mediaCache] {
        if (self)
            VideoPlayerScreen::open(self, url, mediaCache);
    };
    auto* box = new Superposition(parent);
    auto* tile = new TapFrame(open, nullptr);
    tile->setObjectName(QStringLiteral("bubbleVideoTile"));
    tile->setFixedSize(220, 130);
    tile->setStyleSheet(QStringLiteral("#bubbleVideoTile { background: %1; border-radius: %2px; }")
                            .arg(theme::css(theme::mediaViewerBackground()))
                            .arg(theme::radius::m));
    box->setFond(tile);
    auto* play = new QToolButton;
    play->setObjectName(QStringLiteral("bubbleVideoPlay"));
    play->setIcon(icons::icon(QStringLiteral("play_arrow"), theme::onMediaViewer(), 34));
    play->setIconSize(QSize(34, 34));
    play->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; "
                                       "border-radius: 25px; padding: 8px; }")
                            .arg(theme::cssRgba(theme::white(64))));
    connect(play, &QToolButton::clicked, this, open);
    box->poser(play, Superposition::Place::Centre);
    const QString badge =
        conversation::MediaPreview::badgeText(QStringLiteral("video"), message.mediaDurationMs, message.mediaSize);
    if (!badge.isEmpty())
        box->poser(styledLabel(badge, QStringLiteral("bubbleVideoBadge"), bubbleMediaBadgeStyle(), nullptr),
                   Superposition::Place::BasGauche, theme::space::xs);
    return box;
}

std::function<void()> MessageBubble::sendAgainAction()
{
    return [chat = m_deps.chat, message = m_inputs.message, self = QPointer<MessageBubble>(this)] {
        if (!chat || !self)
            return;
        QPointer<QWidget> window(self->window());
        QCoro::connect(resendUpload(chat, message, window), chat.data(), [] {});
    };
}

QWidget* MessageBubble::sendAgainRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("bubbleEchecEnvoi"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, theme::space::xs, 0, 0);
    line->setSpacing(theme::space::xs);
    line->addWidget(styledLabel(QStringLiteral("Échec de l'envoi"), QStringLiteral("bubbleEchecTexte"),
                                bubbleTextStyle(theme::text::hint, {}, [](const BubbleColours& c) { return c.time; }),
                                row));
    line->addStretch(1);
    auto* again = new QToolButton(row);
    again->setObjectName(QStringLiteral("bubbleRenvoyer"));
    again->setText(QStringLiteral("Renvoyer"));
    again->setIcon(icons::icon(QStringLiteral("refresh"), theme::brandRed(), 16));
    again->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    again->setCursor(Qt::PointingHandCursor);
    again->setAutoRaise(true);
    again->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: %1px; font-weight: 600; color: %2; }")
                             .arg(theme::text::label)
                             .arg(theme::css(theme::brandRed())));
    const std::function<void()> action = sendAgainAction();
    // Once: a second press would start a second upload of the same file.
    connect(again, &QToolButton::clicked, this, [again, action] {
        again->setEnabled(false);
        action();
    });
    line->addWidget(again);
    return row;
}

QWidget* MessageBubble::mediaChip(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    auto* chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("bubbleMediaChip"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    row->setSpacing(theme::space::xs);
    const QString icon = message.type == MessageType::Image   ? QStringLiteral("image")
                         : message.type == MessageType::Video ? QStringLiteral("videocam")
                         : message.type == MessageType::Audio ? QStringLiteral("mic")
                                                              : QStringLiteral("insert_drive_file");
    auto* glyph = new QLabel(chip);
    icons::setGlyph(glyph, icon, theme::brandRed(), 20);
    row->addWidget(glyph);
    auto* label = new BubbleLine(mediaChipLabel(message), chip);
    label->setObjectName(QStringLiteral("bubbleMediaChipLabel"));
    theme::ZeryaTheme::styleWith(label, bubbleTextStyle(theme::text::body, QStringLiteral("font-style: italic; "),
                                                        [](const BubbleColours& c) { return c.text; }));
    row->addWidget(label, 1);
    return chip;
}

QWidget* MessageBubble::buildTemplate(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto inkOf = [](const BubbleColours& c) { return c.text; };
    auto addText = [&](const QString& text, const QString& name, BubbleStyle style) {
        auto* label = styledLabel(text, name, style, box);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    };
    const QString header = message.templateHeader.value_or(QString());
    if (!header.isEmpty()) {
        addText(header, QStringLiteral("bubbleTemplateHeader"),
                bubbleTextStyle(theme::text::body, QStringLiteral("font-weight: bold; "), inkOf));
        column->addSpacing(theme::space::xs);
    }
    if (!message.text.isEmpty())
        addText(message.text, QStringLiteral("bubbleText"),
                bubbleTextStyle(theme::text::body, {}, inkOf));
    const QString footer = message.templateFooter.value_or(QString());
    if (!footer.isEmpty()) {
        column->addSpacing(theme::space::xs);
        addText(footer, QStringLiteral("bubbleTemplateFooter"),
                bubbleTextStyle(theme::text::hint, {}, [](const BubbleColours& c) { return c.time; }));
    }
    const QStringList buttons = message.templateButtons.value_or(QStringList());
    if (!buttons.isEmpty()) {
        column->addSpacing(theme::space::xs);
        auto* divider = new QFrame(box);
        divider->setObjectName(QStringLiteral("bubbleTemplateDivider"));
        divider->setFixedHeight(1);
        theme::ZeryaTheme::styleWith(divider, [](const theme::ThemeData& t) {
            return QStringLiteral("background: %1;").arg(theme::css(withAlpha(bubbleColours(t).time, 0.3)));
        });
        column->addWidget(divider);
        for (const QString& label : buttons) {
            column->addSpacing(theme::space::xs);
            auto* line = new QWidget(box);
            line->setObjectName(QStringLiteral("bubbleTemplateButton"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(theme::space::xs);
            auto* icon = new QLabel(line);
            icons::setGlyph(icon, u"reply", theme::brandRed(), 16);
            row->addWidget(icon);
            row->addWidget(styledLabel(label, QStringLiteral("bubbleTemplateButtonLabel"),
                                       QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                                           .arg(theme::text::body)
                                           .arg(theme::css(theme::brandRed())),
                                       line),
                           1);
            column->addWidget(line);
        }
    }
    return box;
}

QWidget* MessageBubble::buildMeta(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    auto* meta = new QWidget(parent);
    auto* row = new QHBoxLayout(meta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::space::xs);
    row->addStretch(1);
    row->addWidget(styledLabel(TimeFormat::hm(message.timestamp), QStringLiteral("bubbleTime"),
                               bubbleTextStyle(theme::text::caption, {}, [](const BubbleColours& c) { return c.time; }),
                               meta));
    if (message.direction != MessageDirection::Outgoing)
        return meta;
    const QString agent = message.agentName.value_or(QString());
    if (!agent.isEmpty()) {
        auto* label = new BubbleLine(agent.toLower(), meta);
        label->setObjectName(QStringLiteral("bubbleAgent"));
        label->setStyleSheet(QStringLiteral("font-size: %1px; font-style: italic; color: %2;")
                                 .arg(theme::text::caption)
                                 .arg(theme::css(theme::brandRed())));
        row->addWidget(label);
    }
    const StatusTick tick = statusTickFor(message);
    QString icon;
    QColor colour; // none: the time's grey
    int size = 15;
    switch (tick) {
    case StatusTick::Clock:
        icon = QStringLiteral("schedule");
        size = 14;
        break;
    case StatusTick::Single:
        icon = QStringLiteral("done");
        break;
    case StatusTick::Double:
        icon = QStringLiteral("done_all");
        break;
    case StatusTick::Read:
        icon = QStringLiteral("done_all");
        colour = theme::readTickBlue();
        break;
    case StatusTick::Failed:
        icon = QStringLiteral("error");
        colour = theme::brandRed();
        size = 14;
        break;
    case StatusTick::None:
        return meta;
    }
    auto* ticks = new QLabel(meta);
    ticks->setObjectName(QStringLiteral("bubbleTicks"));
    ticks->setProperty("tick", int(tick));
    theme::ZeryaTheme::follow(ticks, [ticks, icon, colour, size] {
        const QColor shown = colour.isValid() ? colour : bubbleColours(theme::ZeryaTheme::current()).time;
        ticks->setProperty("tickColor", shown);
        icons::setGlyph(ticks, icon, shown, size);
    });
    row->addWidget(ticks);
    return meta;
}

void MessageBubble::fitWidth()
{
    if (!m_frame)
        return;
    const QWidget* top = window();
    m_frame->setMaximumWidth(maxBubbleWidth(top ? top->width() : width()));
}

void MessageBubble::placeReaction()
{
    if (!m_reaction || !m_frame)
        return;
    const bool mine = m_inputs.message.direction == MessageDirection::Outgoing;
    m_reaction->adjustSize();
    // 16 from the outer edge of the own-side margin: 8 inside the bubble.
    const int x = mine ? width() - 16 - m_reaction->width() : 16;
    m_reaction->move(x, height() - m_reaction->height());
    m_reaction->raise();
}

void MessageBubble::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitWidth();
    placeReaction();
}

void MessageBubble::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitWidth();
    placeReaction();
}

void MessageBubble::paintEvent(QPaintEvent* event)
{
    if (m_wash.alpha() > 0) {
        QPainter painter(this);
        painter.fillRect(rect(), m_wash);
    }
    QWidget::paintEvent(event);
}

} // namespace zerya::ui
