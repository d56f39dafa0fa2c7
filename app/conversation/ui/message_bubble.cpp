#include "conversation/ui/message_bubble.h"

#include "base/errors.h"
#include "base/log.h"
#include "base/subscription.h"
#include "common/services/file_export.h"
#include "common/services/picture_work.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/ui/audio_message.h"
#include "conversation/ui/envoi_en_cours.h"
#include "conversation/ui/media_preview.h"
#include "conversation/ui/media_viewers.h"
#include "inbox/state/chat_controller.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/basics/time_format.h"

#include <QFile>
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

namespace {

constexpr int kAudioMinWidth = 260;


constexpr int kImageDecodeWidth = 540;
constexpr int kImageShownWidth = 300;
constexpr int kImageMaxHeight = 280;
constexpr int kHighlightMs = 300;

struct BubbleColours {
    QColor incoming, outgoing, text, time, quoteTint, badge;
};

BubbleColours bubbleColours()
{
    if (theme::ZeryaTheme::current().dark)
        return {QColor(0x20, 0x2C, 0x33), QColor(0x5A, 0x17, 0x12), QColor(0xE9, 0xED, 0xEF),
                QColor(0x86, 0x96, 0xA0), QColor(255, 255, 255, 13), QColor(0x23, 0x31, 0x38)};
    return {QColor(Qt::white), QColor(0xFC, 0xDA, 0xD7), QColor(0x11, 0x1B, 0x21), QColor(0x66, 0x77, 0x81),
            QColor(0, 0, 0, 13), QColor(Qt::white)};
}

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
        loading->setStyleSheet(QStringLiteral("#bubbleImageLoading { background: %1; border-radius: 8px; }")
                                   .arg(theme::css(theme::brandRed(0.06))));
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
            box->poser(styledLabel(badge, QStringLiteral("bubbleSizeBadge"),
                                   QStringLiteral("color: white; font-size: 10px; background: rgba(0,0,0,140); "
                                                  "border-radius: 6px; padding: 2px 6px;"),
                                   nullptr),
                       Superposition::Place::BasGauche, 6);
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
    : QWidget(parent), m_name(std::move(name)), m_url(std::move(url)), m_mimeType(std::move(mimeType)),
      m_cache(cache ? *cache : conversation::MediaCache::instance())
{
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
    column->setSpacing(1);
    auto* title = new BubbleLine(m_name, this);
    title->setObjectName(QStringLiteral("documentName"));
    title->setStyleSheet(
        QStringLiteral("font-size: 14px; text-decoration: underline; color: %1;").arg(theme::css(textColor)));
    column->addWidget(title);
    const QString bytes = formatBytes(size);
    if (!bytes.isEmpty())
        column->addWidget(styledLabel(bytes, QStringLiteral("documentSize"),
                                      QStringLiteral("font-size: 11px; color: %1;")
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
    QPointer<DocumentTile> self(this);
    connect(save, &QToolButton::clicked, this, [self] {
        if (self)
            QCoro::connect(self->enregistrer(), self.data(), [] {});
    });
    row->addWidget(save);
}

bool DocumentTile::isPdf(const QString& mimeType, const QString& name)
{
    return mimeType == u"application/pdf" || name.toLower().endsWith(u".pdf");
}

void DocumentTile::setBusy(bool busy)
{
    m_busy = busy;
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
    if (m_busy)
        co_return;
    QPointer<DocumentTile> self(this);
    setBusy(true);
    const QUrl url = m_url;
    const QString name = m_name;
    const bool pdf = isPdf(m_mimeType, m_name);
    conversation::MediaCache& cache = m_cache;
    const auto external = conversation::MediaViewers::current().external;
    bool opened = false;
    try {
        const QString path = co_await cache.file(url);
        if (pdf && self) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw services::FileExportException(file.errorString());
            QByteArray bytes = file.readAll();
            QString title = name.toLower().endsWith(u".pdf") ? name : name + QStringLiteral(".pdf");
            // Waits until the viewer is closed; the row stays busy meanwhile.
            co_await services::ouvrirPdf(self.data(), std::move(bytes), std::move(title));
            opened = true;
        } else {
            opened = external && external(QUrl::fromLocalFile(path));
        }
    } catch (...) {
        opened = false;
    }
    if (!opened && external)
        external(url); // a second failure ends quietly
    if (self)
        self->setBusy(false);
}

QCoro::Task<void> DocumentTile::enregistrer()
{
    if (m_busy)
        co_return;
    QPointer<DocumentTile> self(this);
    setBusy(true);
    SnackBar::showMessage(this, QStringLiteral("Préparation du fichier…"), SnackKind::Info, 2000);
    const QUrl url = m_url;
    const QString name = m_name.trimmed();
    try {
        const QString path = co_await m_cache.file(url);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw services::FileExportException(file.errorString());
        QByteArray bytes = file.readAll();
        // The sender chose the name: only its safe base name is offered.
        const QString proposed = name.isEmpty()
                                     ? services::nomDeFichierDepuisUrl(url.toString(), QStringLiteral("document"))
                                     : name;
        QString safe = services::nomDeFichierSur(proposed, QStringLiteral("document"));
        const services::RangementFichier rangement =
            co_await services::rangerFichier(std::move(bytes), std::move(safe));
        if (self) {
            BubbleSnackZone zone(self);
            services::annoncerRangement(zone, rangement, QStringLiteral("Document"));
        }
    } catch (...) {
        if (self)
            SnackBar::showMessage(self, QStringLiteral("Enregistrement impossible : fichier introuvable."),
                                  SnackKind::Failure, 4000);
    }
    if (self)
        self->setBusy(false);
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
    const BubbleColours colours = bubbleColours();
    const bool alert = message.text.contains(QStringLiteral("manqué"));
    const bool dark = theme::ZeryaTheme::current().dark;
    const QColor ink = alert ? theme::brandRed() : colours.time;
    const QColor background = alert ? theme::brandRed(dark ? 0.18 : 0.10) : colours.incoming;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::xl, theme::space::xs, theme::space::xl, theme::space::xs);
    auto* pill = new QFrame(this);
    pill->setObjectName(QStringLiteral("bubbleSystemPill"));
    pill->setProperty("alert", alert);
    pill->setStyleSheet(QStringLiteral("#bubbleSystemPill { background: %1; border-radius: 9px; }")
                            .arg(theme::css(background)));
    auto* inner = new QHBoxLayout(pill);
    inner->setContentsMargins(10, 4, 10, 4);
    inner->setSpacing(6);
    auto* text = styledLabel(message.text, QStringLiteral("bubbleSystemText"),
                             QStringLiteral("font-size: 12px; color: %1; font-weight: %2;")
                                 .arg(theme::css(ink))
                                 .arg(alert ? 600 : 400),
                             pill);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    inner->addWidget(text, 1);
    inner->addWidget(styledLabel(TimeFormat::hm(message.timestamp), QStringLiteral("bubbleSystemTime"),
                                 QStringLiteral("font-size: 11px; color: %1;").arg(theme::css(withAlpha(ink, 0.75))),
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
    const BubbleColours colours = bubbleColours();
    const bool reaction = !message.reaction.value_or(QString()).isEmpty();

    auto* row = new QHBoxLayout(this);
    // 1.5 above and below, rounded to whole pixels.
    row->setContentsMargins(mine ? 48 : 8, 1, mine ? 8 : 48, 2 + (reaction ? 10 : 0));
    row->setSpacing(0);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("bubbleFrame"));
    const QString own = mine ? QStringLiteral("right") : QStringLiteral("left");
    const QString other = mine ? QStringLiteral("left") : QStringLiteral("right");
    m_frame->setStyleSheet(QStringLiteral("#bubbleFrame { background: %1; border-top-left-radius: 12px; "
                                          "border-top-right-radius: 12px; border-bottom-%2-radius: 3px; "
                                          "border-bottom-%3-radius: 12px; border-bottom: 1px solid rgba(0,0,0,20); }")
                               .arg(theme::css(mine ? colours.outgoing : colours.incoming), own, other));
    auto* column = new QVBoxLayout(m_frame);
    column->setContentsMargins(8, 6, 8, 4);
    column->setSpacing(0);
    if (m_inputs.quotedText) {
        column->addWidget(buildQuote(m_frame));
        column->addSpacing(4);
    }
    column->addWidget(buildContent(m_frame));
    column->addSpacing(2);
    column->addWidget(buildMeta(m_frame));

    if (mine)
        row->addStretch(1);
    row->addWidget(m_frame);
    if (!mine)
        row->addStretch(1);

    if (reaction) {
        m_reaction = styledLabel(*message.reaction, QStringLiteral("bubbleReaction"),
                                 QStringLiteral("font-size: 13px; background: %1; border-radius: 10px; "
                                                "padding: 1px 6px; border: 1px solid rgba(0,0,0,25);")
                                     .arg(theme::css(colours.badge)),
                                 this);
        m_reaction->adjustSize();
    }
    fitWidth();
}

QWidget* MessageBubble::buildQuote(QWidget* parent)
{
    const BubbleColours colours = bubbleColours();
    auto* box = new TapFrame(m_inputs.onQuoteTap, parent);
    box->setObjectName(QStringLiteral("bubbleQuote"));
    box->setStyleSheet(QStringLiteral("#bubbleQuote { background: %1; border-left: 3px solid %2; "
                                      "border-radius: 4px; }")
                           .arg(theme::css(colours.quoteTint), theme::css(theme::brandRed())));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    column->setSpacing(1);
    column->addWidget(styledLabel(m_inputs.quoteIsMine ? QStringLiteral("Vous") : m_inputs.contactName,
                                  QStringLiteral("bubbleQuoteAuthor"),
                                  QStringLiteral("font-size: 12px; font-weight: 600; color: %1;")
                                      .arg(theme::css(theme::brandRed())),
                                  box));
    auto* text = new BubbleLine(*m_inputs.quotedText, box);
    text->setObjectName(QStringLiteral("bubbleQuoteText"));
    text->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme::css(colours.time)));
    column->addWidget(text);
    return box;
}

QWidget* MessageBubble::buildContent(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    const BubbleColours colours = bubbleColours();
    const QString textStyle = QStringLiteral("font-size: 15px; color: %1;").arg(theme::css(colours.text));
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
        column->addSpacing(4);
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
    const BubbleColours colours = bubbleColours();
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
            column->addSpacing(6);
            auto* line = new QWidget(box);
            line->setObjectName(QStringLiteral("bubbleTranscript"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            auto* icon = new QLabel(line);
            icons::setGlyph(icon, u"subtitles", withAlpha(colours.text, 0.55), 13);
            row->addWidget(icon, 0, Qt::AlignTop);
            auto* text = styledLabel(transcript, QStringLiteral("bubbleTranscriptText"),
                                     QStringLiteral("font-size: 14px; font-style: italic; color: %1;")
                                         .arg(theme::css(withAlpha(colours.text, 0.85))),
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
    tile->setStyleSheet(QStringLiteral("#bubbleVideoTile { background: #0B0B0B; border-radius: 8px; }"));
    box->setFond(tile);
    auto* play = new QToolButton;
    play->setObjectName(QStringLiteral("bubbleVideoPlay"));
    play->setIcon(icons::icon(QStringLiteral("play_arrow"), Qt::white, 34));
    play->setIconSize(QSize(34, 34));
    play->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255,255,255,64); border: none; "
                                       "border-radius: 25px; padding: 8px; }"));
    connect(play, &QToolButton::clicked, this, open);
    box->poser(play, Superposition::Place::Centre);
    const QString badge =
        conversation::MediaPreview::badgeText(QStringLiteral("video"), message.mediaDurationMs, message.mediaSize);
    if (!badge.isEmpty())
        box->poser(styledLabel(badge, QStringLiteral("bubbleVideoBadge"),
                               QStringLiteral("color: white; font-size: 10px; background: rgba(0,0,0,140); "
                                              "border-radius: 6px; padding: 2px 6px;"),
                               nullptr),
                   Superposition::Place::BasGauche, 6);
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
    const BubbleColours colours = bubbleColours();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("bubbleEchecEnvoi"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, theme::space::xs, 0, 0);
    line->setSpacing(6);
    line->addWidget(styledLabel(QStringLiteral("Échec de l'envoi"), QStringLiteral("bubbleEchecTexte"),
                                QStringLiteral("font-size: 12px; color: %1;").arg(theme::css(colours.time)), row));
    line->addStretch(1);
    auto* again = new QToolButton(row);
    again->setObjectName(QStringLiteral("bubbleRenvoyer"));
    again->setText(QStringLiteral("Renvoyer"));
    again->setIcon(icons::icon(QStringLiteral("refresh"), theme::brandRed(), 16));
    again->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    again->setCursor(Qt::PointingHandCursor);
    again->setAutoRaise(true);
    again->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 13px; font-weight: 600; color: %1; }")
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
    const BubbleColours colours = bubbleColours();
    auto* chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("bubbleMediaChip"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    row->setSpacing(6);
    const QString icon = message.type == MessageType::Image   ? QStringLiteral("image")
                         : message.type == MessageType::Video ? QStringLiteral("videocam")
                         : message.type == MessageType::Audio ? QStringLiteral("mic")
                                                              : QStringLiteral("insert_drive_file");
    auto* glyph = new QLabel(chip);
    icons::setGlyph(glyph, icon, theme::brandRed(), 20);
    row->addWidget(glyph);
    auto* label = new BubbleLine(mediaChipLabel(message), chip);
    label->setObjectName(QStringLiteral("bubbleMediaChipLabel"));
    label->setStyleSheet(
        QStringLiteral("font-size: 14px; font-style: italic; color: %1;").arg(theme::css(colours.text)));
    row->addWidget(label, 1);
    return chip;
}

QWidget* MessageBubble::buildTemplate(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    const BubbleColours colours = bubbleColours();
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto addText = [&](const QString& text, const QString& name, const QString& style) {
        auto* label = styledLabel(text, name, style, box);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    };
    const QString header = message.templateHeader.value_or(QString());
    if (!header.isEmpty()) {
        addText(header, QStringLiteral("bubbleTemplateHeader"),
                QStringLiteral("font-size: 15px; font-weight: bold; color: %1;").arg(theme::css(colours.text)));
        column->addSpacing(4);
    }
    if (!message.text.isEmpty())
        addText(message.text, QStringLiteral("bubbleText"),
                QStringLiteral("font-size: 15px; color: %1;").arg(theme::css(colours.text)));
    const QString footer = message.templateFooter.value_or(QString());
    if (!footer.isEmpty()) {
        column->addSpacing(4);
        addText(footer, QStringLiteral("bubbleTemplateFooter"),
                QStringLiteral("font-size: 12px; color: %1;").arg(theme::css(colours.time)));
    }
    const QStringList buttons = message.templateButtons.value_or(QStringList());
    if (!buttons.isEmpty()) {
        column->addSpacing(6);
        auto* divider = new QFrame(box);
        divider->setObjectName(QStringLiteral("bubbleTemplateDivider"));
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::css(withAlpha(colours.time, 0.3))));
        column->addWidget(divider);
        for (const QString& label : buttons) {
            column->addSpacing(6);
            auto* line = new QWidget(box);
            line->setObjectName(QStringLiteral("bubbleTemplateButton"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            auto* icon = new QLabel(line);
            icons::setGlyph(icon, u"reply", theme::brandRed(), 16);
            row->addWidget(icon);
            row->addWidget(styledLabel(label, QStringLiteral("bubbleTemplateButtonLabel"),
                                       QStringLiteral("font-size: 14px; font-weight: 600; color: %1;")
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
    const BubbleColours colours = bubbleColours();
    auto* meta = new QWidget(parent);
    auto* row = new QHBoxLayout(meta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::space::xs);
    row->addStretch(1);
    row->addWidget(styledLabel(TimeFormat::hm(message.timestamp), QStringLiteral("bubbleTime"),
                               QStringLiteral("font-size: 11px; color: %1;").arg(theme::css(colours.time)), meta));
    if (message.direction != MessageDirection::Outgoing)
        return meta;
    const QString agent = message.agentName.value_or(QString());
    if (!agent.isEmpty()) {
        auto* label = new BubbleLine(agent.toLower(), meta);
        label->setObjectName(QStringLiteral("bubbleAgent"));
        label->setStyleSheet(QStringLiteral("font-size: 11px; font-style: italic; color: %1;")
                                 .arg(theme::css(theme::brandRed())));
        row->addWidget(label);
    }
    const StatusTick tick = statusTickFor(message);
    const QColor grey = colours.time;
    QString icon;
    QColor colour = grey;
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
        colour = QColor(0x53, 0xBD, 0xEB);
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
    ticks->setProperty("tickColor", colour);
    icons::setGlyph(ticks, icon, colour, size);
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
