/*
 * Turns a conversation's messages into what the thread view shows around them: rows with day
 * separators, reply quotes and search hits from plain functions, and the small widgets beside the
 * bubbles. The owner pushes state in through setters; the widgets redraw from it and report
 * gestures and clicks back through signals or a callback. Search hits run from the end of the
 * message list backwards, and the search bar's counter follows the same direction, a higher
 * position being an older hit. Two widgets also reach outside themselves: the placeholder waits on
 * a timer and can restart the network, and the tile bar listens to the sale stages. Their delayed
 * callbacks hold a QPointer, since the widget may be gone when they run.
 */
#include "conversation/ui/thread_pieces.h"

#include "base/clock.h"
#include "common/cloud/network_service.h"
#include "common/theme/zerya_theme.h"
#include "contacts/stage_repository.h"
#include "conversation/ui/message_bubble.h"
#include "inbox/state/chat_controller.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/time_format.h"
#include "widgets/controls/mini_tile.h"
#include "widgets/controls/progress_ring.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

namespace zerya::ui {

using models::Message;
using models::MessageDirection;
using models::MessageType;
using theme::brandRed;
using theme::ZeryaTheme;

namespace {

// The last message's bubble while the history loads, in the thread's colours.
QString threadPiecesPreviewStyle(const theme::ThemeData& look, bool mine)
{
    const BubbleColours colours = bubbleColours(look);
    // The selector names the bubble itself, so the labels inside it do not inherit the background
    // and the rounded corners.
    return QStringLiteral("#previewBubble { background: %1; border-radius: %2px; }")
        .arg(theme::css(mine ? colours.outgoing : colours.incoming))
        .arg(theme::radius::xl);
}

} // namespace

// ---- Pure rules ---------------------------------------------------------------

QList<ThreadItem> withDaySeparators(const QList<Message>& messages, const QDateTime& now)
{
    QList<ThreadItem> items;
    // The 8 is only spare room for separators; a history with more days simply makes the list
    // grow.
    items.reserve(messages.size() + 8);
    std::optional<QDate> previous;
    for (const Message& message : messages) {
        // Days are cut in local time, not in the zone the timestamp carries. Messages at 23:30 and
        // 00:10 local time get a separator each, although only 40 minutes lie between them.
        const QDate day = message.timestamp.toLocalTime().date();
        // Each message is compared with the one before it only, so the list must be in time order:
        // days that alternate would repeat their separators. The first message has no predecessor
        // and always gets one.
        if (!previous || *previous != day)
            items.append(TimeFormat::daySeparator(message.timestamp, now));
        previous = day;
        items.append(message);
    }
    return items;
}

// Combines two sources: the quote text stored in the reply itself and the quoted message, if it is
// among the loaded ones. The stored text wins, but the target still supplies targetId when found.
// So a reply to a message that is not in byWamid keeps its text with no target set, and a reply
// with neither source yields nullopt.
std::optional<QuoteOf> quoteOf(const Message& message, const QHash<QString, const Message*>& byWamid)
{
    const Message* target = nullptr;
    if (message.replyToWamid && !message.replyToWamid->isEmpty())
        target = byWamid.value(*message.replyToWamid, nullptr);
    QuoteOf quote;
    if (target)
        quote.targetId = target->id;
    // Tests for presence, not for content: a stored text that is empty still returns a quote. An
    // unknown sender counts as the other side.
    if (message.replyToText) {
        quote.text = *message.replyToText;
        quote.fromMe = message.replyToFromMe.value_or(false);
        return quote;
    }
    if (!target)
        return std::nullopt;
    quote.text = state::ChatController::replyQuoteOf(*target);
    quote.fromMe = target->direction == MessageDirection::Outgoing;
    return quote;
}

// Closing through the toggle clears the query and the index as close() does, so the next opening
// starts empty.
void SearchScopeState::toggle()
{
    open = !open;
    if (!open) {
        query.clear();
        index = 0;
    }
}

void SearchScopeState::setQuery(const QString& text)
{
    query = text;
    // The old index pointed into the hits of the previous text, so a new text starts again at the
    // first hit.
    index = 0;
}

void SearchScopeState::close()
{
    open = false;
    query.clear();
    index = 0;
}

// Returns copies of the matching messages, last in the list first, so index 0 is the hit nearest
// the bottom of the thread. A closed scope or a blank query gives no hits, even if the query still
// holds spaces.
QList<Message> searchMatches(const QList<Message>& messages, const SearchScopeState& scope)
{
    QList<Message> hits;
    const QString q = scope.query.trimmed().toLower();
    if (!scope.open || q.isEmpty())
        return hits;
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        // Case is ignored by lowering both sides. Messages of another type are skipped even when
        // their text field contains the query.
        if (it->type == MessageType::Text && it->text.toLower().contains(q))
            hits.append(*it);
    }
    return hits;
}

QString unseenBadge(int count)
{
    if (count <= 0)
        return {};
    // 99 is still written out; 100 and above become "99+", which bounds the width of the badge.
    // Zero and negative counts have returned an empty text above, which the button takes as no
    // badge.
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

// ---- Day separator --------------------------------------------------------------

DaySeparator::DaySeparator(const QString& label, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("daySeparator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    m_label = new QLabel(label, this);
    m_label->setFont(ZeryaTheme::scaled(m_label->font(), 0.86));
    ZeryaTheme::styleWith(m_label, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4px %5px; }")
            .arg(theme::css(t.hint), theme::css(t.surface))
            .arg(theme::radius::m)
            .arg(theme::space::xxs)
            .arg(theme::space::s);
    });
    // The stretches on both sides keep the label centred and no wider than its text, so the
    // coloured background does not fill the row.
    row->addStretch();
    row->addWidget(m_label);
    row->addStretch();
}

QString DaySeparator::label() const
{
    return m_label->text();
}

// ---- Jump to bottom -------------------------------------------------------------

JumpToBottom::JumpToBottom(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jumpToBottom"));
    setFixedSize(50, 50); // the 42 px button with room for its badge
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Aller aux derniers messages"));
}

void JumpToBottom::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

QString JumpToBottom::badgeText() const
{
    return unseenBadge(m_count);
}

void JumpToBottom::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::ThemeData& look = ZeryaTheme::current();
    // The circle covers x 4 to 46 and y 6 to 48 of the 50 px square. That leaves the top right
    // corner for the badge and 2 px below for the shadow, which is shifted by 1.5.
    const QRectF circle(4, 6, 42, 42);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::black(40));
    p.drawEllipse(circle.translated(0, 1.5));
    p.setBrush(look.surface);
    p.drawEllipse(circle);
    const QPixmap arrow = icons::icon(QStringLiteral("keyboard_arrow_down"), look.onSurface, 26).pixmap(26, 26);
    p.drawPixmap(circle.center() - QPointF(13, 13), arrow);
    const QString badge = badgeText();
    if (badge.isEmpty())
        return;
    QFont font = ZeryaTheme::scaled(p.font(), 0.72);
    font.setBold(true);
    p.setFont(font);
    // The badge is never narrower than it is high, so one digit gives a round badge. A text 7 px
    // wide asks for 15 and gets 18; one 21 px wide gets 29. It is anchored to the right edge and
    // grows to the left.
    const int w = std::max(18, QFontMetrics(font).horizontalAdvance(badge) + 8);
    const QRectF pill(width() - w, 0, w, 18);
    p.setBrush(brandRed());
    p.drawRoundedRect(pill, 9, 9);
    p.setPen(theme::onBrandRed());
    p.drawText(pill, Qt::AlignCenter, badge);
}

void JumpToBottom::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the button does not count, so the user can still back out by dragging off
    // it before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- Swipe to reply ----------------------------------------------------------------

SwipeToReply::SwipeToReply(QWidget* content, QString messageId, QWidget* parent)
    : QWidget(parent), m_content(content), m_messageId(std::move(messageId))
{
    // Reads the member, because the parameter has already been moved from.
    setObjectName(QStringLiteral("swipe_") + m_messageId);
    m_icon = new QLabel(this);
    m_icon->setPixmap(icons::icon(QStringLiteral("reply"), brandRed(), 22).pixmap(22, 22));
    m_icon->setFixedSize(22, 22);
    m_icon->hide();
    // Reparenting makes this wrapper the owner of the content. It also places the content above
    // the icon created before it, so the icon appears as the content slides away.
    m_content->setParent(this);
    m_content->installEventFilter(this);
    // The children receive the mouse events that land on them, so each descendant needs the filter
    // as well. They are collected once, here: the content must be fully built before it is
    // wrapped.
    for (QWidget* child : m_content->findChildren<QWidget*>())
        child->installEventFilter(this);
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // Once the hold time is over the press is forgotten, so moving on with the button still
        // down can no longer start a swipe.
        m_pressAt.reset();
        // A press that opened something else (a picture's viewer takes the
        // release) is no long press.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !isVisible() ||
            !rect().contains(mapFromGlobal(QCursor::pos())) || QApplication::activePopupWidget() ||
            QApplication::activeModalWidget())
            return;
        emit actionsRequested();
    });
}

QSize SwipeToReply::sizeHint() const
{
    return m_content->sizeHint();
}

QSize SwipeToReply::minimumSizeHint() const
{
    // A minimum width of 0 lets the thread become narrower than the content would like; only the
    // height is passed on.
    return {0, m_content->minimumSizeHint().height()};
}

int SwipeToReply::heightForWidth(int width) const
{
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

void SwipeToReply::resizeEvent(QResizeEvent*)
{
    m_content->setGeometry(m_offset, 0, width(), height());
    m_icon->move(8, (height() - m_icon->height()) / 2);
}

// Watches the content and its children without taking clicks from them: presses pass through, and
// moves and releases are swallowed only when they belong to a swipe. A context menu request is
// consumed and raises the same signal as a long press.
bool SwipeToReply::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu:
        m_longPress->stop();
        m_pressAt.reset();
        emit actionsRequested();
        return true;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            press(mouse->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressAt && (mouse->buttons() & Qt::LeftButton)) {
            move(mouse->globalPosition().toPoint());
            if (m_dragging)
                return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        // Must be read before release(), which clears the flag. Swallowing this release keeps the
        // content from treating the end of a swipe as a click.
        const bool wasDragging = m_dragging;
        release();
        if (wasDragging)
            return true;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SwipeToReply::press(QPoint global)
{
    // A new press can arrive while the row is still sliding back; the running animation would
    // otherwise keep overwriting the offset the finger sets.
    if (m_springBack)
        m_springBack->stop();
    // Kept in global coordinates, because the content moves under the pointer and events come from
    // different children, each with its own local origin.
    m_pressAt = global;
    m_dragging = false;
    m_longPress->start();
}

// Needs a stored press, which eventFilter checks before calling. Movement beyond the drag distance
// ends the long press in any direction, but a swipe starts only when it is mostly horizontal. With
// a distance of 10, a move of (12, 4) starts a swipe, while (4, 20) only cancels the hold.
void SwipeToReply::move(QPoint global)
{
    const QPoint delta = global - *m_pressAt;
    if (!m_dragging && delta.manhattanLength() > QApplication::startDragDistance())
        m_longPress->stop();
    // Only from the start edge towards the end edge.
    const int dx = layoutDirection() == Qt::RightToLeft ? -delta.x() : delta.x();
    if (!m_dragging && dx > QApplication::startDragDistance() && std::abs(delta.y()) < dx)
        m_dragging = true;
    // Once a swipe has begun, vertical movement no longer matters. The offset stays between 0 and
    // half the width: in a row of 400 px, pulling 260 px gives 200, and pulling back past the
    // start gives 0.
    if (m_dragging)
        setOffset(std::clamp(dx, 0, width() / 2));
}

void SwipeToReply::release()
{
    m_longPress->stop();
    m_pressAt.reset();
    if (!m_dragging)
        return;
    m_dragging = false;
    // Decided before the animation begins to change m_offset. Since move() stops at half the
    // width, a kThreshold above 0.5 could never be reached.
    const bool counts = m_offset >= width() * kThreshold;
    // Created at the first swipe and then reused, so valueChanged is connected only once; each
    // swipe just sets a new start value.
    if (!m_springBack) {
        m_springBack = new QVariantAnimation(this);
        m_springBack->setDuration(180);
        m_springBack->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_springBack, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { setOffset(value.toInt()); });
    }
    m_springBack->setStartValue(m_offset);
    m_springBack->setEndValue(0);
    m_springBack->start();
    if (counts)
        emit replyRequested();
}

void SwipeToReply::setOffset(int offset)
{
    m_offset = offset;
    // m_offset is a distance without direction; the sign for right-to-left layouts is applied only
    // when the content is placed.
    m_content->move(layoutDirection() == Qt::RightToLeft ? -offset : offset, 0);
    m_icon->setVisible(offset > 4);
}

// ---- Reply preview ------------------------------------------------------------------

ReplyPreviewBar::ReplyPreviewBar(const Message& message, const QString& contactName, std::function<void()> onCancel,
                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("replyPreviewBar"));
    setAttribute(Qt::WA_StyledBackground);
    ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("#replyPreviewBar { background: %1; }").arg(theme::css(t.inputFill));
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::m, theme::space::xs, theme::space::xs, theme::space::xs);
    auto* stripe = new QWidget(this);
    stripe->setFixedWidth(3);
    stripe->setAttribute(Qt::WA_StyledBackground);
    stripe->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(theme::css(brandRed())));
    row->addWidget(stripe);
    auto* column = new QVBoxLayout;
    column->setSpacing(theme::space::xxs);
    m_author = new QLabel(message.direction == MessageDirection::Outgoing ? QStringLiteral("Vous") : contactName, this);
    // Plain text keeps a contact name or a message that contains markup from being interpreted as
    // rich text.
    m_author->setTextFormat(Qt::PlainText);
    QFont bold = m_author->font();
    bold.setWeight(QFont::DemiBold);
    m_author->setFont(bold);
    m_author->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(brandRed())));
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    const QString text = state::ChatController::replyQuoteOf(message);
    // Line breaks and runs of spaces collapse so that the quote fits on one line; the tooltip
    // keeps the text as it was.
    m_text->setText(text.simplified());
    m_text->setToolTip(text);
    m_text->setMinimumWidth(1);
    // With the width hint ignored and a minimum of 1, a long quote is cut at the edge instead of
    // widening the bar and the window around it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_author);
    column->addWidget(m_text);
    row->addLayout(column, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("cancelReply"));
    close->setAutoRaise(true);
    ZeryaTheme::follow(close, [close] {
        close->setIcon(icons::icon(QStringLiteral("close"), ZeryaTheme::current().hint, 20));
    });
    close->setToolTip(QStringLiteral("Annuler la réponse"));
    connect(close, &QToolButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    row->addWidget(close);
}

QString ReplyPreviewBar::author() const
{
    return m_author->text();
}

QString ReplyPreviewBar::text() const
{
    return m_text->text();
}

// ---- Placeholder ------------------------------------------------------------------

MessagesPlaceholder::MessagesPlaceholder(Inputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("messagesPlaceholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pages are added in the order of the Face values, because refresh() uses the enum value
    // as the page index. A new page or a reordering has to change both.
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    // 0: no message.
    auto* none = new QLabel(QStringLiteral("Aucun message."), m_stack);
    none->setAlignment(Qt::AlignCenter);
    ZeryaTheme::setTextRole(none, theme::TextRole::muted);
    m_stack->addWidget(none);

    // 1: the last message alone while the history loads.
    auto* previewPage = new QWidget(m_stack);
    auto* previewColumn = new QVBoxLayout(previewPage);
    previewColumn->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* loadingRow = new QHBoxLayout;
    auto* smallRing = new ProgressRing(14, 2, previewPage);
    loadingRow->addWidget(smallRing);
    auto* loadingText = new QLabel(QStringLiteral("Historique en cours de chargement — voici le dernier message"),
                                   previewPage);
    loadingText->setWordWrap(true);
    ZeryaTheme::setTextRole(loadingText, theme::TextRole::muted);
    loadingRow->addWidget(loadingText, 1);
    previewColumn->addLayout(loadingRow);
    previewColumn->addStretch();
    m_previewRow = new QWidget(previewPage);
    auto* bubbleRow = new QHBoxLayout(m_previewRow);
    bubbleRow->setContentsMargins(0, 0, 0, 0);
    m_previewBubble = new QWidget(m_previewRow);
    m_previewBubble->setObjectName(QStringLiteral("previewBubble"));
    m_previewBubble->setAttribute(Qt::WA_StyledBackground);
    m_previewBubble->setMaximumWidth(540);
    auto* bubbleColumn = new QVBoxLayout(m_previewBubble);
    bubbleColumn->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    // Reads m_inputs whenever it runs, so the colour fits the sender known at that moment rather
    // than the one at construction.
    ZeryaTheme::styleWith(m_previewBubble, [this](const theme::ThemeData& t) {
        return threadPiecesPreviewStyle(t, m_inputs.lastFromMe);
    });
    m_previewText = new QLabel(m_previewBubble);
    m_previewText->setTextFormat(Qt::PlainText);
    m_previewText->setWordWrap(true);
    ZeryaTheme::styleWith(m_previewText, [](const theme::ThemeData& t) {
        return QStringLiteral("color: %1;").arg(theme::css(bubbleColours(t).text));
    });
    m_previewTime = new QLabel(m_previewBubble);
    m_previewTime->setAlignment(Qt::AlignRight);
    ZeryaTheme::setTextRole(m_previewTime, theme::TextRole::muted);
    bubbleColumn->addWidget(m_previewText);
    bubbleColumn->addWidget(m_previewTime);
    bubbleRow->addWidget(m_previewBubble);
    previewColumn->addWidget(m_previewRow);
    m_stack->addWidget(previewPage);

    // 2: loading.
    auto* loadingPage = new QWidget(m_stack);
    auto* loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->addStretch();
    auto* ring = new ProgressRing(32, 3, loadingPage);
    loadingColumn->addWidget(ring, 0, Qt::AlignHCenter);
    auto* loadingLabel = new QLabel(QStringLiteral("Chargement de la conversation…"), loadingPage);
    loadingLabel->setAlignment(Qt::AlignCenter);
    ZeryaTheme::setTextRole(loadingLabel, theme::TextRole::muted);
    loadingColumn->addWidget(loadingLabel);
    loadingColumn->addStretch();
    m_stack->addWidget(loadingPage);

    // 3: the messages have not arrived.
    auto* offPage = new QWidget(m_stack);
    auto* offColumn = new QVBoxLayout(offPage);
    offColumn->setContentsMargins(theme::space::xxl, 0, theme::space::xxl, 0);
    offColumn->addStretch();
    auto* cloud = new QLabel(offPage);
    ZeryaTheme::follow(cloud, [cloud] {
        cloud->setPixmap(icons::icon(QStringLiteral("cloud_off"), ZeryaTheme::current().hint, 48).pixmap(48, 48));
    });
    cloud->setAlignment(Qt::AlignCenter);
    offColumn->addWidget(cloud);
    auto* title = new QLabel(QStringLiteral("Les messages ne sont pas encore arrivés"), offPage);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    offColumn->addWidget(title);
    auto* explanation = new QLabel(
        QStringLiteral("Le serveur ne répond pas. Si votre téléphone se dit connecté, c'est le réseau qui bloque : "
                       "essayez les données mobiles plutôt qu'un partage de connexion."),
        offPage);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    ZeryaTheme::setTextRole(explanation, theme::TextRole::muted);
    offColumn->addWidget(explanation);
    auto* retryButton = new QPushButton(icons::icon(QStringLiteral("refresh"), brandRed(), 18),
                                        QStringLiteral("Réessayer"), offPage);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    retryButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 18px; padding: %2px %3px; }")
            .arg(theme::css(brandRed()))
            .arg(theme::space::xs)
            .arg(theme::space::l));
    connect(retryButton, &QPushButton::clicked, this, &MessagesPlaceholder::retry);
    offColumn->addWidget(retryButton, 0, Qt::AlignHCenter);
    offColumn->addStretch();
    m_stack->addWidget(offPage);

    // Has to come last: arm() calls refresh(), which uses the stack and the preview widgets built
    // above.
    arm();
}

MessagesPlaceholder::~MessagesPlaceholder() = default;

void MessagesPlaceholder::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    refresh();
}

// Starts a fresh waiting period of kWaitMs. When it ends, the expired flag lets face() leave the
// loading page; until then only the health state can do that. Also used by retry(), so the flag is
// reset first.
void MessagesPlaceholder::arm()
{
    m_expired = false;
    QPointer<MessagesPlaceholder> self(this);
    m_wait = Clock::current().singleShot(kWaitMs, [self] {
        if (!self)
            return;
        self->m_expired = true;
        self->refresh();
    });
    refresh();
}

void MessagesPlaceholder::retry()
{
    // Restarting the wait first brings the loading page back at once, unless the health object
    // still reports injoignable(), in which case the notice stays.
    arm();
    // The task is started without being awaited, and nothing is done with its end. Tying it to
    // this object means the empty continuation is not called on a destroyed widget.
    QCoro::connect(services::NetworkService::instance().recycle(true), this, [] {});
}

QString MessagesPlaceholder::previewText(const QString& preview, bool lastFromMe)
{
    static const QString kYou = QStringLiteral("Vous : ");
    // The bubble's side and colour already say who wrote it, so "Vous : Bonjour" becomes
    // "Bonjour". If the other side wrote the message, the same words are part of their text and
    // stay.
    if (lastFromMe && preview.startsWith(kYou))
        return preview.mid(kYou.size());
    return preview;
}

// The order of the tests is the priority. Ready inputs win over everything, then a non-blank
// preview, which is shown even after the wait has expired or the server is unreachable. Only
// without a preview does the choice fall between loading and the notice.
MessagesPlaceholder::Face MessagesPlaceholder::face() const
{
    if (m_inputs.ready)
        return Face::NoMessage;
    if (!m_inputs.preview.trimmed().isEmpty())
        return Face::PreviewOnly;
    if (!services::FirestoreHealth::instance().injoignable() && !m_expired)
        return Face::Loading;
    return Face::NotArrived;
}

void MessagesPlaceholder::refresh()
{
    const Face shown = face();
    m_stack->setCurrentIndex(static_cast<int>(shown));
    // The other pages are static. The preview widgets may keep old content while hidden, because
    // they are filled again before their page is shown next time.
    if (shown != Face::PreviewOnly)
        return;
    const bool mine = m_inputs.lastFromMe;
    // Set again here because new inputs can change the sender, and with it the colour, without any
    // change of theme.
    m_previewBubble->setStyleSheet(threadPiecesPreviewStyle(ZeryaTheme::current(), mine));
    m_previewText->setText(previewText(m_inputs.preview, mine));
    // A missing time, or one at or before the epoch, counts as unknown, so its label is hidden
    // instead of showing a meaningless hour.
    const bool timed = m_inputs.lastTime && m_inputs.lastTime->toMSecsSinceEpoch() > 0;
    m_previewTime->setText(timed ? TimeFormat::hm(*m_inputs.lastTime) : QString());
    m_previewTime->setVisible(timed);
    // The cast relies on the constructor having given m_previewRow a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(m_previewRow->layout());
    row->setAlignment(m_previewBubble, mine ? Qt::AlignRight : Qt::AlignLeft);
}

// ---- Search bar ---------------------------------------------------------------------

ConversationSearchBar::ConversationSearchBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("conversationSearchBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::m, theme::space::xxs, theme::space::xs, theme::space::xxs);
    auto* glass = new QLabel(this);
    ZeryaTheme::follow(glass, [glass] {
        glass->setPixmap(icons::icon(QStringLiteral("search"), ZeryaTheme::current().hint, 20).pixmap(20, 20));
    });
    row->addWidget(glass);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("threadSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Rechercher dans la discussion"));
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    row->addWidget(m_field, 1);
    m_counter = new QLabel(this);
    ZeryaTheme::setTextRole(m_counter, theme::TextRole::muted);
    row->addWidget(m_counter);
    auto makeButton = [this, row](const QString& icon, const QString& tip, const QString& name) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setAutoRaise(true);
        ZeryaTheme::follow(button, [button, icon] {
            button->setIcon(icons::icon(icon, ZeryaTheme::current().onSurface, 22));
        });
        button->setToolTip(tip);
        row->addWidget(button);
        return button;
    };
    m_older = makeButton(QStringLiteral("keyboard_arrow_up"), QStringLiteral("Occurrence plus ancienne"),
                         QStringLiteral("olderHit"));
    m_newer = makeButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Occurrence plus récente"),
                         QStringLiteral("newerHit"));
    QToolButton* close =
        makeButton(QStringLiteral("close"), QStringLiteral("Fermer la recherche"), QStringLiteral("closeSearch"));
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Updates the counter's visibility before the owner hears of the new text. The numbers
        // still belong to the previous search until setCounter() brings the new ones.
        updateCounter();
        emit textChanged(text);
    });
    connect(m_older, &QToolButton::clicked, this, &ConversationSearchBar::older);
    connect(m_newer, &QToolButton::clicked, this, &ConversationSearchBar::newer);
    connect(close, &QToolButton::clicked, this, &ConversationSearchBar::closeRequested);
    updateCounter();
}

void ConversationSearchBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Lets the user type as soon as the bar appears, without clicking into the field.
    m_field->setFocus();
}

void ConversationSearchBar::setCounter(int position, int count)
{
    m_position = position;
    m_count = count;
    updateCounter();
}

QString ConversationSearchBar::counterText() const
{
    // Asks for visibility relative to the bar, so the answer is right even while the bar itself is
    // not on screen.
    return m_counter->isVisibleTo(this) ? m_counter->text() : QString();
}

bool ConversationSearchBar::olderEnabled() const
{
    return m_older->isEnabled();
}

bool ConversationSearchBar::newerEnabled() const
{
    return m_newer->isEnabled();
}

// Positions count from 1. With five hits, position 1 shows "1/5" and only the older button is
// enabled; position 5 shows "5/5" and only the newer one. Without hits it shows "0/0", whatever
// position was set, and both buttons are off. A field holding only spaces hides the counter, as
// searchMatches() also finds nothing for it.
void ConversationSearchBar::updateCounter()
{
    const bool typed = !m_field->text().trimmed().isEmpty();
    m_counter->setVisible(typed);
    m_counter->setText(QStringLiteral("%1/%2").arg(m_count == 0 ? 0 : m_position).arg(m_count));
    m_older->setEnabled(m_count > 0 && m_position < m_count);
    m_newer->setEnabled(m_count > 0 && m_position > 1);
}

// ---- Context tiles --------------------------------------------------------------------

ContextTilesBar::ContextTilesBar(const QString& tenantId, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contextTilesBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#contextTilesBar { background: %1; }").arg(theme::css(brandRed(0.05))));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_band = new QWidget(this);
    auto* flow = new FlowLayout(m_band);
    flow->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    layout->addWidget(m_band);
    // Stays hidden until rebuild() has tiles to show, so an empty band takes no room in the
    // layout.
    hide();
    // Without a tenant there are no stages to watch; the tiles then work with whatever
    // setWonStages() is given.
    if (tenantId.isEmpty())
        return;
    QPointer<ContextTilesBar> self(this);
    const data::StageRepository stages(tenantId);
    // Each delivery replaces the whole set of won stage names, so a renamed or removed stage drops
    // out. An error is ignored and the last known set stays in use.
    m_stages = stages.watch().listen(
        [self](const QList<models::SaleStage>& list) {
            if (!self)
                return;
            QSet<QString> won;
            for (const models::SaleStage& stage : list) {
                if (stage.isWon)
                    won.insert(stage.name);
            }
            self->setWonStages(won);
        },
        [](const std::exception_ptr&) {});
}

void ContextTilesBar::setConversation(const models::Conversation& conversation)
{
    // An unchanged conversation is ignored, which avoids destroying and recreating the tiles for
    // nothing.
    if (m_conversation && *m_conversation == conversation)
        return;
    m_conversation = conversation;
    rebuild();
}

void ContextTilesBar::setWonStages(const QSet<QString>& names)
{
    if (names == m_won)
        return;
    m_won = names;
    rebuild();
}

int ContextTilesBar::tileCount() const
{
    // Counts the items actually in the layout, so it reflects the last rebuild().
    return m_band->layout()->count();
}

void ContextTilesBar::rebuild()
{
    QLayout* flow = m_band->layout();
    // takeAt() hands over the layout item, and deleting the item does not delete its widget, so
    // both are freed here. The tiles go immediately, so rebuild() must not be called from within
    // an event handler of one of them.
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_conversation) {
        hide();
        return;
    }
    const QList<MiniTileSpec> tiles = conversationMiniTiles(*m_conversation, m_won);
    for (const MiniTileSpec& spec : tiles)
        flow->addWidget(new MiniTile(spec, m_band));
    // A conversation that yields no tiles hides the whole bar, and a later one with tiles brings
    // it back.
    setVisible(!tiles.isEmpty());
}

} // namespace zerya::ui
