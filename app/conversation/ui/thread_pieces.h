#pragma once

// The pieces around the thread of the conversation screen: day labels, the
// jump-to-newest button, swipe-to-reply, the reply preview, the placeholder
// shown while no message is loaded, the in-thread search bar and the strip
// of context tiles.

#include "base/subscription.h"
#include "common/models/conversation.h"
#include "common/models/message.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace zerya::ui {

// ---- Pure rules -------------------------------------------------------------

// The thread's rows, oldest first: a day label before the first message of
// each local calendar day.
using ThreadItem = std::variant<QString, models::Message>;
QList<ThreadItem> withDaySeparators(const QList<models::Message>& messages, const QDateTime& now);

// The quote shown above a reply: the stored text, else the text (or media
// label) of the loaded message it answers; none when it answers nothing known.
struct QuoteOf {
    QString text;
    bool fromMe = false;
    std::optional<QString> targetId; // the quoted message, when loaded
};
std::optional<QuoteOf> quoteOf(const models::Message& message,
                               const QHash<QString, const models::Message*>& byWamid);

// The in-thread search: the query, the current hit and whether it is open.
struct SearchScopeState {
    bool open = false;
    QString query;
    int index = 0;

    void toggle();
    void setQuery(const QString& text);
    void close();
};

// Text messages whose lower-cased text contains the trimmed, lower-cased
// query, newest first; none while the search is closed or the query blank.
QList<models::Message> searchMatches(const QList<models::Message>& messages, const SearchScopeState& scope);

// The jump button's badge: "" for 0, the count up to 99, then "99+".
QString unseenBadge(int count);

// ---- Widgets ----------------------------------------------------------------

class DaySeparator : public QWidget {
    Q_OBJECT
public:
    explicit DaySeparator(const QString& label, QWidget* parent = nullptr);
    QString label() const;

private:
    QLabel* m_label;
};

class JumpToBottom : public QWidget {
    Q_OBJECT
public:
    explicit JumpToBottom(QWidget* parent = nullptr);
    void setCount(int count);
    QString badgeText() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_count = 0;
};

// A message row that a drag from its start edge towards its end edge
// answers: past 22 % of the width the reply action runs and the row springs
// back. A long press or a right click asks for the message's actions.
class SwipeToReply : public QWidget {
    Q_OBJECT
public:
    static constexpr double kThreshold = 0.22;
    static constexpr int kLongPressMs = 500;

    SwipeToReply(QWidget* content, QString messageId, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    const QString& messageId() const { return m_messageId; }
    int dragOffset() const { return m_offset; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void replyRequested();
    void actionsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void press(QPoint global);
    void move(QPoint global);
    void release();
    void setOffset(int offset);

    QWidget* m_content;
    QLabel* m_icon;
    QString m_messageId;
    QTimer* m_longPress;
    QVariantAnimation* m_springBack = nullptr;
    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;
    int m_offset = 0;
};

// Above the composer: the message being answered, with a cross to cancel.
class ReplyPreviewBar : public QWidget {
    Q_OBJECT
public:
    ReplyPreviewBar(const models::Message& message, const QString& contactName, std::function<void()> onCancel,
                    QWidget* parent = nullptr);
    QString author() const;
    QString text() const;

private:
    QLabel* m_author;
    QLabel* m_text;
};

// What takes the thread's place while the window holds no message.
class MessagesPlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 7000;

    enum class Face { NoMessage, PreviewOnly, Loading, NotArrived };

    struct Inputs {
        bool ready = false;
        QString preview;
        std::optional<QDateTime> lastTime;
        bool lastFromMe = false;
    };

    explicit MessagesPlaceholder(Inputs inputs, QWidget* parent = nullptr);
    ~MessagesPlaceholder() override;

    void setInputs(Inputs inputs);
    Face face() const;
    bool expired() const { return m_expired; }
    // "Réessayer": waits again, then recycles the network.
    void retry();

    // The preview bubble's text: "Vous : " is dropped from the workspace's own.
    static QString previewText(const QString& preview, bool lastFromMe);

private:
    void arm();
    void refresh();

    Inputs m_inputs;
    Subscription m_wait;
    bool m_expired = false;
    QStackedWidget* m_stack;
    QLabel* m_previewText = nullptr;
    QLabel* m_previewTime = nullptr;
    QWidget* m_previewBubble = nullptr;
    QWidget* m_previewRow = nullptr;
};

// One row under the app bar while searching in the thread.
class ConversationSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit ConversationSearchBar(QWidget* parent = nullptr);
    // position: from 1, 0 without hit.
    void setCounter(int position, int count);
    QLineEdit* field() const { return m_field; }
    QString counterText() const;
    bool olderEnabled() const;
    bool newerEnabled() const;

signals:
    void textChanged(const QString& text);
    void older();
    void newer();
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateCounter();

    QLineEdit* m_field;
    QLabel* m_counter;
    QToolButton* m_older;
    QToolButton* m_newer;
    int m_position = 0;
    int m_count = 0;
};

// The strip of small coloured tiles summing the conversation up.
class ContextTilesBar : public QWidget {
    Q_OBJECT
public:
    // tenantId empty: no stage is known as won.
    ContextTilesBar(const QString& tenantId, QWidget* parent = nullptr);
    void setConversation(const models::Conversation& conversation);
    void setWonStages(const QSet<QString>& names);
    int tileCount() const;

private:
    void rebuild();

    std::optional<models::Conversation> m_conversation;
    QSet<QString> m_won;
    QWidget* m_band;
    Subscription m_stages;
};

} // namespace zerya::ui
