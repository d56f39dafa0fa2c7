/*
 * Keeps the scrolling thread of messages in step with the inputs it is given, reusing rows that
 * have not changed. Each new set of inputs replaces the last one, updates the count of new
 * arrivals and rebuilds the rows, which sit under their message id or day key in one hash. The
 * scroll bar is the shared state: its value and range signals decide whether the view sticks to
 * the newest message, whether the jump button shows and when older messages are asked for.
 * Rebuilding moves that same bar, so flags mute the handlers until the rows have settled.
 */
#include "conversation/ui/message_list.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "widgets/controls/progress_ring.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zerya::ui {

using models::Message;
using models::MessageType;

namespace {

// The prefix keeps day separators apart from message ids, as both are keys of the same row hash.
// The day is the local one, so the key stays the same when only the label's wording changes.
QString dayKey(const Message& message)
{
    return QStringLiteral("day:") + message.timestamp.toLocalTime().date().toString(Qt::ISODate);
}

// Flattens a quote into one string, so that a changed quote shows up as a changed key. No quote
// gives an empty key; a quote with empty text still holds two separators and so differs from it.
// Text "ok" from me without a target gives "ok", separator, "1", separator.
QString quoteKey(const std::optional<QuoteOf>& quote)
{
    if (!quote)
        return {};
    return quote->text + QChar(0x1f) + (quote->fromMe ? u'1' : u'0') + QChar(0x1f) + quote->targetId.value_or(QString());
}

} // namespace

MessageList::MessageList(BubbleDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("messageList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("threadScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // Created without a parent because the scroll area takes ownership in setWidget.
    m_container = new QWidget;
    m_container->setObjectName(QStringLiteral("threadRows"));
    m_rows = new QVBoxLayout(m_container);
    m_rows->setContentsMargins(0, theme::space::xs, 0, theme::space::s);
    m_rows->setSpacing(0);
    m_olderRow = new QWidget(m_container);
    auto* olderLayout = new QHBoxLayout(m_olderRow);
    olderLayout->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    olderLayout->addStretch();
    olderLayout->addWidget(new ProgressRing(18, 2, m_olderRow));
    olderLayout->addStretch();
    m_olderRow->hide();
    m_scroll->setWidget(m_container);
    layout->addWidget(m_scroll);

    m_jump = new JumpToBottom(this);
    m_jump->hide();
    connect(m_jump, &JumpToBottom::clicked, this, &MessageList::toBottom);

    m_scrollAnimation = new QVariantAnimation(this);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { bar()->setValue(value.toInt()); });

    connect(bar(), &QScrollBar::valueChanged, this, [this] {
        // Only a scroll outside a rebuild or a range change may alter the stickiness. Otherwise a
        // row growing in height would look like the user leaving the bottom.
        if (!m_rebuilding && !m_rangeMoving)
            m_stickToBottom = offsetFromBottom() <= kAtBottomWithin;
        onScroll();
    });
    // Wrapped rows settle their height after a resize: the newest message
    // stays in view while the user was at the bottom.
    connect(bar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_stickToBottom && !m_rebuilding) {
            const QScopedValueRollback<bool> moving(m_rangeMoving, true);
            bar()->setValue(bar()->maximum());
        }
        onScroll();
    });
    // A press on the thread takes the focus from the composer; the press
    // itself still reaches the bubble.
    qApp->installEventFilter(this);
}

MessageList::~MessageList()
{
    qApp->removeEventFilter(this);
}

QScrollBar* MessageList::bar() const
{
    return m_scroll->verticalScrollBar();
}

int MessageList::offsetFromBottom() const
{
    return bar()->maximum() - bar()->value();
}

void MessageList::setOffsetFromBottom(int offset)
{
    m_scrollAnimation->stop();
    bar()->setValue(bar()->maximum() - offset);
}

bool MessageList::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees events for every object, so the widget check
    // must come before the cast.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (m_scroll->viewport()->isAncestorOf(widget) || widget == m_scroll->viewport()) {
            // Focus already inside the list is left alone; only a widget outside it, such as a
            // text field, loses it.
            if (QWidget* focused = QApplication::focusWidget(); focused && !isAncestorOf(focused))
                focused->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MessageList::setInputs(Inputs inputs)
{
    // The new inputs are in place before the rebuild reads them, while the old list stays alive
    // for the comparison below.
    const Inputs previous = std::exchange(m_inputs, std::move(inputs));
    const auto& before = previous.messages;
    const auto& now = m_inputs.messages;
    const bool sizeChanged = before.size() != now.size();
    if (sizeChanged || previous.hasOlder != m_inputs.hasOlder)
        m_olderGuard = false; // what was asked arrived, or there is no more
    // The rows are still the old ones here, so the offset tells whether the user was away from the
    // bottom before the arrivals.
    if (sizeChanged && !before.isEmpty() && !now.isEmpty() && before.last().id != now.last().id &&
        offsetFromBottom() > kAtBottomWithin) {
        const QString oldNewest = before.last().id;
        int arrivals = 1; // the old newest message left the window
        for (qsizetype i = now.size() - 1; i >= 0; --i) {
            if (now[i].id == oldNewest) {
                // With the old newest message at index 1 of 4, two messages follow it: 4 - 1 - 1 =
                // 2.
                arrivals = int(now.size() - 1 - i);
                break;
            }
        }
        m_newCount += arrivals;
        m_jump->setCount(m_newCount);
    }
    rebuildRows(previous);
}

// Builds a row from scratch: a bubble inside a swipe wrapper. The current highlight is passed in,
// so a row replaced while highlighted keeps its wash.
QWidget* MessageList::makeRow(const Message& message, const std::optional<QuoteOf>& quote)
{
    BubbleInputs inputs;
    inputs.message = message;
    inputs.contactName = m_inputs.contactName;
    inputs.highlighted = m_highlighted == message.id;
    if (quote) {
        inputs.quotedText = quote->text;
        inputs.quoteIsMine = quote->fromMe;
        // Without a target the callback stays empty. The target id is captured by value, since the
        // quote is gone once the rebuild ends.
        if (quote->targetId) {
            QPointer<MessageList> self(this);
            inputs.onQuoteTap = [self, target = *quote->targetId] {
                if (self)
                    self->scrollToMessage(target);
            };
        }
    }
    auto* bubble = new MessageBubble(std::move(inputs), m_deps);
    auto* row = new SwipeToReply(bubble, message.id, m_container);
    QPointer<MessageList> self(this);
    const QString id = message.id;
    connect(row, &SwipeToReply::replyRequested, this, [self, id] {
        if (!self || !self->m_inputs.onReply)
            return;
        // The message is looked up when the signal fires, so the callback receives what the row
        // shows at that moment.
        if (auto it = self->m_shownMessage.constFind(id); it != self->m_shownMessage.cend())
            self->m_inputs.onReply(*it);
    });
    if (message.type != MessageType::System) {
        connect(row, &SwipeToReply::actionsRequested, this, [self, id, row] {
            if (!self)
                return;
            if (auto it = self->m_shownMessage.constFind(id); it != self->m_shownMessage.cend())
                emit self->actionsRequested(row->content(), *it);
        });
    }
    return row;
}

// Reuses, replaces or drops rows to match the inputs, then lays them out again and restores the
// scroll position. Rows are taken out of the old hash as they are matched, so whatever is left in
// it has no message any more.
void MessageList::rebuildRows(const Inputs& previous)
{
    Q_UNUSED(previous);
    // The range moves while rows are placed: judge the scroll once, at the end.
    const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    // Keep the first message in view where it is, unless the newest one is;
    // day labels move when older messages arrive, so they anchor nothing.
    const bool atBottom = offsetFromBottom() <= kAtBottomWithin;
    QWidget* anchor = nullptr;
    int anchorY = 0;
    if (!atBottom) {
        const int top = bar()->value();
        for (int i = 0; i < m_rows->count(); ++i) {
            QWidget* w = m_rows->itemAt(i)->widget();
            if (qobject_cast<SwipeToReply*>(w) && w->geometry().bottom() >= top) {
                anchor = w;
                // A row at y 480 with the view starting at 500 gives -20. If older messages push
                // it to y 780, the bar is set to 780 + 20 = 800 and the row stays 20 pixels above
                // the edge.
                anchorY = w->y() - top;
                break;
            }
        }
    }

    // The map points into the input list, which must not change while the map is in use.
    QHash<QString, const Message*> byWamid;
    byWamid.reserve(m_inputs.messages.size());
    for (const Message& message : m_inputs.messages) {
        if (message.wamid && !message.wamid->isEmpty())
            byWamid.insert(*message.wamid, &message);
    }

    QHash<QString, QWidget*> kept;
    QList<QWidget*> order;
    order.reserve(m_inputs.messages.size() + 8);
    const QList<ThreadItem> items = withDaySeparators(m_inputs.messages, m_inputs.now);
    // Holds the label's text until the next message supplies the day for its key.
    std::optional<QString> pendingDayKey;
    for (const ThreadItem& item : items) {
        if (const auto* label = std::get_if<QString>(&item)) {
            pendingDayKey = *label;
            continue;
        }
        const Message& message = std::get<Message>(item);
        if (pendingDayKey) {
            const QString key = dayKey(message);
            auto* separator = qobject_cast<DaySeparator*>(m_rowByKey.take(key));
            // The key can match while the label differs, because labels also depend on the current
            // time passed in.
            if (separator && separator->label() != *pendingDayKey) {
                delete separator;
                separator = nullptr;
            }
            if (!separator)
                separator = new DaySeparator(*pendingDayKey, m_container);
            kept.insert(key, separator);
            order.append(separator);
            pendingDayKey.reset();
        }
        const std::optional<QuoteOf> quote = quoteOf(message, byWamid);
        const QString qKey = quoteKey(quote);
        QWidget* row = m_rowByKey.take(message.id);
        // A row is kept only if both its message and its quote are unchanged; any difference means
        // a new widget.
        if (row && (m_shownMessage.value(message.id) != message || m_shownQuote.value(message.id) != qKey)) {
            delete row;
            row = nullptr;
        }
        if (!row)
            row = makeRow(message, quote);
        m_shownMessage.insert(message.id, message);
        m_shownQuote.insert(message.id, qKey);
        kept.insert(message.id, row);
        order.append(row);
    }
    for (auto it = m_rowByKey.cbegin(); it != m_rowByKey.cend(); ++it) {
        m_shownMessage.remove(it.key());
        m_shownQuote.remove(it.key());
        delete it.value();
    }
    m_rowByKey = std::move(kept);

    // Deletes the layout items only. The widgets belong to the container and are added again in
    // their new order.
    while (m_rows->count() > 0)
        delete m_rows->takeAt(0);
    m_rows->addStretch(1); // a short thread sits at the bottom
    m_olderRow->setVisible(m_inputs.hasOlder);
    m_rows->addWidget(m_olderRow);
    for (QWidget* row : order) {
        m_rows->addWidget(row);
        row->show();
    }
    // The new positions and scroll range must be in place before the bar is set below.
    relayout();

    if (atBottom)
        bar()->setValue(bar()->maximum());
    else if (anchor && m_rowByKey.values().contains(anchor))
        bar()->setValue(anchor->y() - anchorY);
    // Cleared ahead of the scope's end, because onScroll returns at once while it is set.
    m_rebuilding = false;
    m_stickToBottom = offsetFromBottom() <= kAtBottomWithin;
    onScroll();
}

// Applies the row geometry at once instead of waiting for the event loop, so callers can read
// positions right after. The container is at least as tall as the viewport, which gives the
// leading stretch room to push a short thread down. The second activation places the rows in the
// new size.
void MessageList::relayout()
{
    m_rows->activate();
    const int width = m_scroll->viewport()->width();
    const int height = m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(width)
                                                   : m_rows->totalSizeHint().height();
    m_container->resize(width, std::max(height, m_scroll->viewport()->height()));
    m_rows->activate();
}

// Keeps the distance to the newest message rather than to the top, since rewrapped rows change the
// height above the view.
void MessageList::resizeEvent(QResizeEvent* event)
{
    const int offset = offsetFromBottom();
    QWidget::resizeEvent(event);
    relayout();
    bar()->setValue(bar()->maximum() - offset);
    placeJump();
}

// Leaves 8 pixels to the right and 10 below: at width 400 a 48 pixel button starts at 400 - 48 -
// 12 + 4 = 344.
void MessageList::placeJump()
{
    m_jump->move(width() - m_jump->width() - 12 + 4, height() - m_jump->height() - 12 + 2);
    m_jump->raise();
}

void MessageList::onScroll()
{
    if (m_rebuilding)
        return;
    const int offset = offsetFromBottom();
    const bool show = offset > kJumpShownBeyond;
    if (show != m_jumpShown) {
        m_jumpShown = show;
        // Coming back near the bottom counts as having seen the arrivals.
        if (!show) {
            m_newCount = 0;
            m_jump->setCount(0);
        }
        m_jump->setVisible(show);
        placeJump();
    }
    // The offset is the maximum minus the value, so the last test means the value is below
    // kLoadOlderWithin, close to the top. Threads no longer than two viewports do not ask.
    if (m_inputs.hasOlder && !m_olderGuard && bar()->maximum() > m_scroll->viewport()->height() &&
        offset > bar()->maximum() - kLoadOlderWithin) {
        // Set before the callback, so that inputs delivered from within it can clear the guard
        // again.
        m_olderGuard = true;
        if (m_inputs.onLoadOlder)
            m_inputs.onLoadOlder();
    }
}

void MessageList::toBottom()
{
    m_scrollAnimation->stop();
    m_scrollAnimation->setDuration(240);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_scrollAnimation->setStartValue(bar()->value());
    m_scrollAnimation->setEndValue(bar()->maximum());
    m_scrollAnimation->start();
    m_newCount = 0;
    m_jump->setCount(0);
    m_jumpShown = false;
    m_jump->hide();
}

// Brings a message into view and highlights it for a while; an id without a row does nothing. The
// row lands 30% down the viewport where the range allows: y 1000 in a 600 pixel viewport gives
// 1000 - 180 = 820.
void MessageList::scrollToMessage(const QString& id)
{
    QWidget* row = m_rowByKey.value(id);
    if (!row)
        return;
    const int target = std::clamp(row->y() - int(m_scroll->viewport()->height() * 0.3), bar()->minimum(),
                                  bar()->maximum());
    m_scrollAnimation->stop();
    m_scrollAnimation->setDuration(300);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    m_scrollAnimation->setStartValue(bar()->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
    setHighlight(id);
    // A later highlight replaces this timer, so it never clears another one.
    QPointer<MessageList> self(this);
    m_highlightTimer = Clock::current().singleShot(kHighlightMs, [self, id] {
        if (self && self->m_highlighted == id)
            self->setHighlight(std::nullopt);
    });
}

// Touches only the bubble losing the highlight and the one gaining it. The id is stored even if no
// bubble is found, and makeRow reads it for rows built later.
void MessageList::setHighlight(const std::optional<QString>& id)
{
    if (m_highlighted == id)
        return;
    if (m_highlighted) {
        if (MessageBubble* old = bubbleFor(*m_highlighted))
            old->setHighlighted(false);
    }
    m_highlighted = id;
    if (id) {
        if (MessageBubble* bubble = bubbleFor(*id))
            bubble->setHighlighted(true);
    }
}

// Walks the layout rather than the hash, which has no order.
QStringList MessageList::dayLabels() const
{
    QStringList labels;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* separator = qobject_cast<DaySeparator*>(m_rows->itemAt(i)->widget()))
            labels.append(separator->label());
    }
    return labels;
}

// A day key or an unknown id gives null, as only message rows pass the cast.
SwipeToReply* MessageList::rowFor(const QString& messageId) const
{
    return qobject_cast<SwipeToReply*>(m_rowByKey.value(messageId));
}

MessageBubble* MessageList::bubbleFor(const QString& messageId) const
{
    SwipeToReply* row = rowFor(messageId);
    return row ? qobject_cast<MessageBubble*>(row->content()) : nullptr;
}

} // namespace zerya::ui
