#pragma once

// The thread of the open conversation, newest message at the bottom: day
// labels, bubbles wrapped for swipe-to-reply, paging towards older messages,
// the jump-to-newest button with the count of messages that arrived while the
// user read older ones, and scrolling to a message (quotes, search hits).

#include "base/subscription.h"
#include "common/models/message.h"
#include "conversation/ui/message_bubble.h"
#include "conversation/ui/thread_pieces.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QScrollBar;
class QTimer;
class QVBoxLayout;
class QVariantAnimation;

namespace zerya::ui {

class MessageList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kJumpShownBeyond = 320;
    static constexpr int kAtBottomWithin = 60;
    static constexpr int kLoadOlderWithin = 300;
    static constexpr int kHighlightMs = 1400;

    struct Inputs {
        QList<models::Message> messages; // oldest first
        QDateTime now;
        QString contactName;
        std::function<void(const models::Message&)> onReply;
        bool hasOlder = false;
        std::function<void()> onLoadOlder;
    };

    explicit MessageList(BubbleDeps deps, QWidget* parent = nullptr);
    ~MessageList() override;

    void setInputs(Inputs inputs);
    // Brings the message's row into view and highlights it for a moment;
    // nothing when it has no row.
    void scrollToMessage(const QString& id);
    // Back to the newest message.
    void toBottom();

    // How far the view is from the newest message, in pixels.
    int offsetFromBottom() const;
    void setOffsetFromBottom(int offset);
    bool jumpShown() const { return m_jumpShown; }
    int newCount() const { return m_newCount; }
    bool loadingOlder() const { return m_olderGuard; }
    const std::optional<QString>& highlightedId() const { return m_highlighted; }
    QStringList dayLabels() const;
    MessageBubble* bubbleFor(const QString& messageId) const;
    SwipeToReply* rowFor(const QString& messageId) const;
    QScrollArea* scrollArea() const { return m_scroll; }

signals:
    // A long press or right click on a message other than a system one.
    void actionsRequested(QWidget* bubble, const models::Message& message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRows(const Inputs& previous);
    void relayout();
    void onScroll();
    void placeJump();
    void setHighlight(const std::optional<QString>& id);
    QWidget* makeRow(const models::Message& message, const std::optional<QuoteOf>& quote);
    QScrollBar* bar() const;

    BubbleDeps m_deps;
    Inputs m_inputs;
    QScrollArea* m_scroll;
    QWidget* m_container;
    QVBoxLayout* m_rows;
    QWidget* m_olderRow;
    JumpToBottom* m_jump;
    QVariantAnimation* m_scrollAnimation;
    // Rows by key: a message id, or "day:" and the date.
    QHash<QString, QWidget*> m_rowByKey;
    QHash<QString, models::Message> m_shownMessage;
    QHash<QString, QString> m_shownQuote;
    std::optional<QString> m_highlighted;
    Subscription m_highlightTimer;
    bool m_jumpShown = false;
    int m_newCount = 0;
    bool m_olderGuard = false;
    bool m_rebuilding = false;
    bool m_rangeMoving = false;
    bool m_stickToBottom = true;
};

} // namespace zerya::ui
