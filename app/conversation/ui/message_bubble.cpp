/*
 * Draws one message of the conversation thread. The constructor builds the widgets once: a centred
 * pill for a system message, otherwise a frame on the sender's side that stacks an optional quote,
 * the content for the message's type and a line with the time and ticks. Colours are mostly given
 * as functions of the theme, so that they can be worked out again when it changes. After
 * construction, what still moves is the highlight wash, the width limit and the reaction badge,
 * which are adjusted by animation, resize and show events. Cancelling and resending an upload go
 * through the chat controller, with callbacks made to outlive the bubble.
 */
#include "conversation/ui/message_bubble.h"

#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/state/upload_actions.h"
#include "conversation/ui/audio_message.h"
#include "conversation/ui/bubble_pieces.h"
#include "conversation/ui/envoi_en_cours.h"
#include "conversation/ui/media_preview.h"
#include "conversation/ui/media_viewers.h"
#include "inbox/state/chat_controller.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/time_format.h"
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
    // The values are positional and must keep the order of the struct's fields. In the light theme
    // the badge has the same fill as an incoming bubble, so only its thin border sets it apart.
    return {look.surface, theme::brandRedPale(), look.onSurface, look.hint, theme::black(13), look.surface};
}

namespace {

constexpr int kAudioMinWidth = 260;
constexpr int kHighlightMs = 300;

// Alpha 0 still carries the brand red. Fading between two shades of the same red changes the
// opacity alone, with no other tint on the way.
QColor highlightWash(qreal alpha = 0.16)
{
    return theme::brandRed(alpha);
}

// A media that can go again from here: its address, or its file on this device.
bool canSendMediaAgain(const models::Message& message)
{
    // An address made only of spaces counts as missing.
    if (!message.mediaUrl.value_or(QString()).trimmed().isEmpty())
        return true;
    const QString path = message.localPath.value_or(QString()).trimmed();
    // The file must exist as a regular file at the moment the bubble is built; a folder at that
    // path does not count.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

// ---------------------------------------------------------------------------

StatusTick statusTickFor(const models::Message& message)
{
    // Ticks tell how a message of ours is getting on, so an incoming one has none whatever its
    // status.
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
    // Reached only by a status outside the cases above, which is then drawn without a tick.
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
        // For a document the text is its file name, so "devis.pdf" labels its own chip; the
        // general word appears only when there is no text.
        return message.text.isEmpty() ? QStringLiteral("Document") : message.text;
    }
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

MessageBubble::MessageBubble(BubbleInputs inputs, BubbleDeps deps, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("messageBubble"));
    // A system message stops here, without the fade, the frame or the reaction. setHighlighted,
    // fitWidth and placeReaction test for them and do nothing on a pill.
    if (m_inputs.message.type == MessageType::System) {
        buildSystemPill();
        return;
    }
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kHighlightMs);
    // Each step of the fade stores the colour and asks for a repaint; paintEvent does the drawing.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_wash = value.value<QColor>();
        update();
    });
    buildBubble();
    if (m_inputs.highlighted) {
        // setHighlighted ignores a state that is already set. The flag is cleared first so that a
        // bubble born highlighted still fades in.
        m_inputs.highlighted = false;
        setHighlighted(true);
    }
}

MessageBubble::~MessageBubble() = default;

// The cache handed in wins; without one the shared instance serves. The media widgets and the
// video viewer opened from here get their cache through this method.
conversation::MediaCache& MessageBubble::cache() const
{
    return m_deps.cache ? *m_deps.cache : conversation::MediaCache::instance();
}

void MessageBubble::setHighlighted(bool highlighted)
{
    // Asking for the present state again does not restart the fade.
    if (!m_fade || highlighted == m_inputs.highlighted)
        return;
    m_inputs.highlighted = highlighted;
    m_fade->stop();
    // Starts from the colour on screen, so a highlight withdrawn halfway fades back from there
    // instead of jumping to full strength. A fully transparent wash is replaced by the transparent
    // red, since its own hidden hue would otherwise show during the fade.
    m_fade->setStartValue(m_wash.alpha() == 0 ? highlightWash(0) : m_wash);
    m_fade->setEndValue(highlighted ? highlightWash() : highlightWash(0));
    m_fade->start();
}

// Eight tenths of a narrow window, a fixed 540 from 700 on: 400 gives 320, 699 gives 559 after
// integer division, and 1200 gives 540.
int MessageBubble::maxBubbleWidth(int windowWidth)
{
    return windowWidth < 700 ? windowWidth * 8 / 10 : 540;
}

void MessageBubble::buildSystemPill()
{
    const models::Message& message = m_inputs.message;
    // The alert look depends on the wording alone: a text containing "manqué", in exactly this
    // case and accent, turns the pill red and its text semi-bold.
    const bool alert = message.text.contains(QStringLiteral("manqué"));
    // A function rather than a colour, so that the text and the time both get their ink for the
    // theme of the moment. The styles below copy it, because they may be called after this method
    // has returned.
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
    auto* text = bubble::styledLabel(message.text, QStringLiteral("bubbleSystemText"),
                             bubble::BubbleStyle([ink, alert](const theme::ThemeData& t) {
                                 return QStringLiteral("font-size: %1px; color: %2; font-weight: %3;")
                                     .arg(theme::text::hint)
                                     .arg(theme::css(ink(t)))
                                     .arg(alert ? 600 : 400);
                             }),
                             pill);
    text->setAlignment(Qt::AlignCenter);
    // Lets a long notice take several lines; the time beside it stays aligned with the bottom one.
    text->setWordWrap(true);
    inner->addWidget(text, 1);
    inner->addWidget(bubble::styledLabel(TimeFormat::hm(message.timestamp), QStringLiteral("bubbleSystemTime"),
                                 bubble::BubbleStyle([ink](const theme::ThemeData& t) {
                                     return QStringLiteral("font-size: %1px; color: %2;")
                                         .arg(theme::text::caption)
                                         .arg(theme::css(bubble::withAlpha(ink(t), 0.75)));
                                 }),
                                 pill),
                     0, Qt::AlignBottom);
    // Equal stretches on both sides centre the pill, whichever side a message would be on.
    row->addStretch();
    row->addWidget(pill);
    row->addStretch();
}

// Lays out the row from the outside in: the margins and a stretch choose the side, the frame holds
// quote, content and time, and the reaction floats above the layout. m_frame must exist before
// fitWidth is called at the end.
void MessageBubble::buildBubble()
{
    const models::Message& message = m_inputs.message;
    const bool mine = message.direction == MessageDirection::Outgoing;
    // An empty reaction is treated as none at all, so no empty badge appears.
    const bool reaction = !message.reaction.value_or(QString()).isEmpty();

    auto* row = new QHBoxLayout(this);
    // 1.5 above and below, rounded to whole pixels.
    const int across = theme::space::xxl + theme::space::l; // the gap left on the other side
    // The wide margin falls on the side away from the sender. A reaction adds space below the
    // frame, where placeReaction lets the badge hang over the edge.
    row->setContentsMargins(mine ? across : theme::space::s, theme::space::hairline, mine ? theme::space::s : across,
                            theme::space::xxs + (reaction ? theme::space::snug : 0));
    row->setSpacing(0);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("bubbleFrame"));
    const QString own = mine ? QStringLiteral("right") : QStringLiteral("left");
    const QString other = mine ? QStringLiteral("left") : QStringLiteral("right");
    // Captured by value, as the style may be asked for again long after this method. The first arg
    // call fills %1 to %3 at once; the next two take the lowest number left, the radius for every
    // %4, then the border colour for %5. For a message of ours %2 is "right", and the bottom right
    // corner gets the 3 pixels.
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
    // The only place that calls buildQuote, which dereferences the quoted text without testing it.
    if (m_inputs.quotedText) {
        column->addWidget(buildQuote(m_frame));
        column->addSpacing(theme::space::xs);
    }
    column->addWidget(buildContent(m_frame));
    column->addSpacing(theme::space::xxs);
    column->addWidget(buildMeta(m_frame));

    // The stretch goes before the frame for our messages and after it for the others, which pushes
    // the frame right or left.
    if (mine)
        row->addStretch(1);
    row->addWidget(m_frame);
    if (!mine)
        row->addStretch(1);

    if (reaction) {
        // A child of the bubble itself, in no layout, so that it can overlap the frame's lower
        // edge.
        m_reaction = bubble::styledLabel(*message.reaction, QStringLiteral("bubbleReaction"),
                                 bubble::BubbleStyle([](const theme::ThemeData& t) {
                                     return QStringLiteral("font-size: %1px; background: %2; border-radius: %3px; "
                                                           "padding: 1px %4px; border: 1px solid %5;")
                                         .arg(theme::text::label)
                                         .arg(theme::css(bubbleColours(t).badge))
                                         .arg(theme::radius::l)
                                         .arg(theme::space::xs)
                                         .arg(theme::cssRgba(theme::black(25)));
                                 }),
                                 this);
        // No layout will size the badge, so it takes the size of its text here and again in
        // placeReaction.
        m_reaction->adjustSize();
    }
    fitWidth();
}

// Builds the tappable box that shows the message being answered; a tap runs the onQuoteTap given
// with the inputs. It needs quotedText to hold a value.
QWidget* MessageBubble::buildQuote(QWidget* parent)
{
    auto* box = new bubble::TapFrame(m_inputs.onQuoteTap, parent);
    box->setObjectName(QStringLiteral("bubbleQuote"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("#bubbleQuote { background: %1; border-left: 3px solid %2; border-radius: %3px; }")
            .arg(theme::css(bubbleColours(t).quoteTint), theme::css(theme::brandRed()))
            .arg(theme::radius::s);
    });
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    column->setSpacing(theme::space::xxs);
    // The author is "Vous" for a message of ours, otherwise the contact's name. Its red is the
    // same in both themes, so a fixed style is enough, while the quoted line below uses a function
    // of the theme.
    column->addWidget(bubble::styledLabel(m_inputs.quoteIsMine ? QStringLiteral("Vous") : m_inputs.contactName,
                                  QStringLiteral("bubbleQuoteAuthor"),
                                  QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                                      .arg(theme::text::hint)
                                      .arg(theme::css(theme::brandRed())),
                                  box));
    auto* text = new bubble::BubbleLine(*m_inputs.quotedText, box);
    text->setObjectName(QStringLiteral("bubbleQuoteText"));
    theme::ZeryaTheme::styleWith(
        text, bubble::bubbleTextStyle(theme::text::hint, {}, [](const BubbleColours& c) { return c.time; }));
    column->addWidget(text);
    return box;
}

QWidget* MessageBubble::buildContent(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    // Shared by plain texts and captions, so the two always look alike.
    const bubble::BubbleStyle textStyle =
        bubble::bubbleTextStyle(theme::text::body, {}, [](const BubbleColours& c) { return c.text; });
    if (message.type == MessageType::Text) {
        auto* text = bubble::styledLabel(message.text, QStringLiteral("bubbleText"), textStyle, parent);
        text->setWordWrap(true);
        // Message text comes from the other side too: as plain text, something like "<b>" is shown
        // as typed instead of being read as markup.
        text->setTextFormat(Qt::PlainText);
        return text;
    }
    // These carry a header, a footer and buttons besides their text, and so take a path of their
    // own.
    if (message.type == MessageType::Template || message.type == MessageType::Interactive)
        return buildTemplate(parent);

    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Aligned left so that the picture or tile keeps its own width when a longer caption widens
    // the bubble.
    column->addWidget(buildCore(box), 0, Qt::AlignLeft);
    // The row appears only when there is something to send: a failed upload with no address and no
    // file left on the device shows its chip alone.
    if (message.direction == MessageDirection::Outgoing && message.status == MessageStatus::Failed &&
        canSendMediaAgain(message))
        column->addWidget(sendAgainRow(box));
    const QString caption = message.caption.value_or(QString());
    if (!caption.isEmpty()) {
        column->addSpacing(theme::space::xs);
        auto* label = bubble::styledLabel(caption, QStringLiteral("bubbleCaption"), textStyle, box);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    return box;
}

// Chooses the widget for the media itself, in this order: an upload still under way, a chip when
// there is no address, then a viewer or player by type. The order matters, because everything
// after the second test dereferences mediaUrl.
QWidget* MessageBubble::buildCore(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    const bool mine = message.direction == MessageDirection::Outgoing;
    // Read once: the player and the document tile take the text colour of the moment.
    const BubbleColours colours = bubbleColours(theme::ZeryaTheme::current());
    // A message of ours that has no address yet and has not failed is still going up.
    if (mine && message.status != MessageStatus::Failed && !message.mediaUrl) {
        // Takes the chat and the two ids by value, not the bubble, because the upload can outlast
        // the widget that shows it. The chat is also the context of the task, so the end of the
        // task is ignored once the chat has gone.
        auto cancel = [chat = m_deps.chat, conversationId = message.conversationId, id = message.id] {
            if (chat)
                QCoro::connect(conversation::cancelUpload(chat.data(), conversationId, id), chat.data(), [] {});
        };
        auto* upload = new EnvoiEnCours(message, std::move(cancel), m_deps.transferts, parent);
        upload->setRenvoyer(sendAgainAction());
        return upload;
    }
    // What is left without an address is an incoming media or a failed upload; both get the
    // labelled chip.
    if (!message.mediaUrl)
        return mediaChip(parent);

    // Once up, the media is drawn as sent: its ticks tell the rest.
    const QUrl url(*message.mediaUrl);
    switch (message.type) {
    case MessageType::Image: {
        // Lets bubbleImage make the chip itself, under the parent it chooses. It reads the
        // bubble's inputs when called, so it must not be kept beyond the bubble.
        auto chip = [this](QWidget* p) { return mediaChip(p); };
        return bubble::bubbleImage(url, message.mediaSize, cache(), chip, parent);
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
        // Trimmed first, so a transcript of blanks adds neither the icon nor an empty line.
        const QString transcript = message.transcript.value_or(QString()).trimmed();
        if (!transcript.isEmpty()) {
            column->addSpacing(theme::space::xs);
            auto* line = new QWidget(box);
            line->setObjectName(QStringLiteral("bubbleTranscript"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(theme::space::xs);
            auto* icon = new QLabel(line);
            // A glyph is drawn in a given colour and no style sheet can recolour it afterwards, so
            // it is drawn again through this callback to follow the theme.
            theme::ZeryaTheme::follow(icon, [icon] {
                icons::setGlyph(icon, u"subtitles", bubble::withAlpha(bubbleColours(theme::ZeryaTheme::current()).text, 0.55),
                                13);
            });
            row->addWidget(icon, 0, Qt::AlignTop);
            auto* text = bubble::styledLabel(transcript, QStringLiteral("bubbleTranscriptText"),
                                     bubble::bubbleTextStyle(theme::text::body, QStringLiteral("font-style: italic; "),
                                                     [](const BubbleColours& c) { return bubble::withAlpha(c.text, 0.85); }),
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
    // Texts, templates, interactive messages and system notices were handled by earlier branches;
    // any other type that has an address is shown as a chip.
    default:
        return mediaChip(parent);
    }
}

// Draws a plain tile with a play button and a badge, all from the message's own fields; the
// video's address is used only on a tap, when the viewer opens. It needs mediaUrl to hold a value,
// which buildCore has checked.
QWidget* MessageBubble::buildVideo(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    const QUrl url(*message.mediaUrl);
    conversation::MediaCache* mediaCache = &cache();
    // The tile and the button both keep a copy of the callback below; the weak pointer lets it do
    // nothing once the bubble is gone.
    QPointer<MessageBubble> self(this);
    auto open = [self, url, mediaCache] {
        if (self)
            VideoPlayerScreen::open(self, url, mediaCache);
    };
    auto* box = new Superposition(parent);
    auto* tile = new bubble::TapFrame(open, nullptr);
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
    // The 34-pixel icon and 8 of padding on each side make 50, and a radius of 25 turns that
    // square into a circle. Changing one of these values means changing the others.
    play->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; "
                                       "border-radius: 25px; padding: 8px; }")
                            .arg(theme::cssRgba(theme::white(64))));
    // The button lies over the tile and keeps its own clicks, so it needs the same action;
    // otherwise a tap in the middle would open nothing.
    connect(play, &QToolButton::clicked, this, open);
    box->poser(play, Superposition::Place::Centre);
    const QString badge =
        conversation::MediaPreview::badgeText(QStringLiteral("video"), message.mediaDurationMs, message.mediaSize);
    // With no badge text, no label is made, rather than an empty dark patch in the corner.
    if (!badge.isEmpty())
        box->poser(bubble::styledLabel(badge, QStringLiteral("bubbleVideoBadge"), bubble::bubbleMediaBadgeStyle(), nullptr),
                   Superposition::Place::BasGauche, theme::space::xs);
    return box;
}

std::function<void()> MessageBubble::sendAgainAction()
{
    // Keeps a copy of the message as it was when the action was made, so pressing it resends
    // exactly that one. Chat and bubble are tested at the time of the press. The upload widget and
    // the row shown after a failure both use this action.
    return [chat = m_deps.chat, message = m_inputs.message, self = QPointer<MessageBubble>(this)] {
        if (!chat || !self)
            return;
        // The snack bars go to the window: the bubble is rebuilt as the message changes.
        QWidget* window = self->window();
        // The window is also the context of the task: if it closes before the answer, the
        // continuation is dropped and the bare pointer it captured is never used.
        QCoro::connect(conversation::resendUpload(chat.data(), message), window, [window](bool sent) {
            if (sent)
                SnackBar::showMessage(window, QStringLiteral("Message renvoyé."), SnackKind::Info, 2000);
            else
                SnackBar::failure(window, QStringLiteral("Renvoi impossible pour l'instant."));
        });
    };
}

// The line under a failed media, with the reason on the left and the button on the right.
// buildContent adds it only after canSendMediaAgain has agreed.
QWidget* MessageBubble::sendAgainRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("bubbleEchecEnvoi"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, theme::space::xs, 0, 0);
    line->setSpacing(theme::space::xs);
    line->addWidget(bubble::styledLabel(QStringLiteral("Échec de l'envoi"), QStringLiteral("bubbleEchecTexte"),
                                bubble::bubbleTextStyle(theme::text::hint, {}, [](const BubbleColours& c) { return c.time; }),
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
        // Disabled before the action starts, so that a quick second click finds the button already
        // off.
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
    auto* label = new bubble::BubbleLine(mediaChipLabel(message), chip);
    label->setObjectName(QStringLiteral("bubbleMediaChipLabel"));
    theme::ZeryaTheme::styleWith(label, bubble::bubbleTextStyle(theme::text::body, QStringLiteral("font-style: italic; "),
                                                        [](const BubbleColours& c) { return c.text; }));
    row->addWidget(label, 1);
    return chip;
}

// Stacks the header, text, footer and buttons of a template or interactive message. Each part is
// skipped when empty, along with the spacing that belongs to it, so a bare text leaves no gaps.
QWidget* MessageBubble::buildTemplate(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto inkOf = [](const BubbleColours& c) { return c.text; };
    // Captures by reference, which is fine only because it is called within this method and never
    // stored.
    auto addText = [&](const QString& text, const QString& name, bubble::BubbleStyle style) {
        auto* label = bubble::styledLabel(text, name, style, box);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    };
    const QString header = message.templateHeader.value_or(QString());
    if (!header.isEmpty()) {
        addText(header, QStringLiteral("bubbleTemplateHeader"),
                bubble::bubbleTextStyle(theme::text::body, QStringLiteral("font-weight: bold; "), inkOf));
        column->addSpacing(theme::space::xs);
    }
    if (!message.text.isEmpty())
        addText(message.text, QStringLiteral("bubbleText"),
                bubble::bubbleTextStyle(theme::text::body, {}, inkOf));
    const QString footer = message.templateFooter.value_or(QString());
    if (!footer.isEmpty()) {
        column->addSpacing(theme::space::xs);
        // The footer takes the colour of the time and the smaller hint size, which sets it back
        // from the text above.
        addText(footer, QStringLiteral("bubbleTemplateFooter"),
                bubble::bubbleTextStyle(theme::text::hint, {}, [](const BubbleColours& c) { return c.time; }));
    }
    const QStringList buttons = message.templateButtons.value_or(QStringList());
    if (!buttons.isEmpty()) {
        column->addSpacing(theme::space::xs);
        // The divider separates the text from the buttons, so it exists only when there is at
        // least one button.
        auto* divider = new QFrame(box);
        divider->setObjectName(QStringLiteral("bubbleTemplateDivider"));
        divider->setFixedHeight(1);
        theme::ZeryaTheme::styleWith(divider, [](const theme::ThemeData& t) {
            return QStringLiteral("background: %1;").arg(theme::css(bubble::withAlpha(bubbleColours(t).time, 0.3)));
        });
        column->addWidget(divider);
        for (const QString& label : buttons) {
            column->addSpacing(theme::space::xs);
            // These lines show which answers the contact was offered. They are plain widgets with
            // no click connected, so pressing one does nothing.
            auto* line = new QWidget(box);
            line->setObjectName(QStringLiteral("bubbleTemplateButton"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(theme::space::xs);
            auto* icon = new QLabel(line);
            icons::setGlyph(icon, u"reply", theme::brandRed(), 16);
            row->addWidget(icon);
            row->addWidget(bubble::styledLabel(label, QStringLiteral("bubbleTemplateButtonLabel"),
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

// Builds the last line of the bubble: the time for everyone, then the agent's name and the tick
// for our messages only.
QWidget* MessageBubble::buildMeta(QWidget* parent)
{
    const models::Message& message = m_inputs.message;
    auto* meta = new QWidget(parent);
    auto* row = new QHBoxLayout(meta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::space::xs);
    // Pushes the time and what follows it to the right edge of the bubble, on both sides of the
    // thread.
    row->addStretch(1);
    row->addWidget(bubble::styledLabel(TimeFormat::hm(message.timestamp), QStringLiteral("bubbleTime"),
                               bubble::bubbleTextStyle(theme::text::caption, {}, [](const BubbleColours& c) { return c.time; }),
                               meta));
    // An incoming message has neither agent nor tick, so its line ends with the time.
    if (message.direction != MessageDirection::Outgoing)
        return meta;
    const QString agent = message.agentName.value_or(QString());
    if (!agent.isEmpty()) {
        auto* label = new bubble::BubbleLine(agent.toLower(), meta);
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
    // Read and delivered share the double tick; only the blue tells them apart.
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
        // Without an icon there is nothing to draw, so the line ends without an empty label.
        return meta;
    }
    auto* ticks = new QLabel(meta);
    ticks->setObjectName(QStringLiteral("bubbleTicks"));
    ticks->setProperty("tick", int(tick));
    // An invalid colour means "the colour of the time", which depends on the theme, so it is
    // looked up at each call. Blue and red stay as chosen. The property repeats the colour shown,
    // because it cannot be read back from the glyph.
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
    // The limit follows the window's width, not the bubble's. While the bubble has no parent,
    // window() is the bubble itself, so the value found during construction may be provisional;
    // showEvent measures again.
    const QWidget* top = window();
    m_frame->setMaximumWidth(maxBubbleWidth(top ? top->width() : width()));
}

// Puts the badge on the bottom edge of the widget, on the sender's side. With a widget 400 wide
// and 80 high and a badge of 30 by 22, ours goes to x = 400 - 16 - 30 = 354 and y = 58, an
// incoming one to x = 16.
void MessageBubble::placeReaction()
{
    if (!m_reaction || !m_frame)
        return;
    const bool mine = m_inputs.message.direction == MessageDirection::Outgoing;
    m_reaction->adjustSize();
    // 16 from the outer edge of the own-side margin: 8 inside the bubble.
    const int x = mine ? width() - 16 - m_reaction->width() : 16;
    m_reaction->move(x, height() - m_reaction->height());
    // The badge overlaps the frame, so it must be on top to be seen whole.
    m_reaction->raise();
}

void MessageBubble::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The base class goes first, then the width limit, and the badge last, as it is placed from
    // the widget's current size.
    fitWidth();
    placeReaction();
}

void MessageBubble::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // By now the bubble is in its real window, whose width may differ from the one measured during
    // construction.
    fitWidth();
    placeReaction();
}

void MessageBubble::paintEvent(QPaintEvent* event)
{
    // The wash covers the whole row, not just the frame. Children are painted after their parent,
    // so the bubble stays on top of it, and a transparent wash skips the painter altogether.
    if (m_wash.alpha() > 0) {
        QPainter painter(this);
        painter.fillRect(rect(), m_wash);
    }
    QWidget::paintEvent(event);
}

} // namespace zerya::ui
