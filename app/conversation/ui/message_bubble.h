#pragma once

// One message of the open conversation as the thread draws it: side, colours,
// width and corners from its direction, the quoted reply, the content by
// type, the time, agent and ticks, the reaction badge and the highlight.

#include "common/models/message.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zerya::conversation {
class MediaCache;
}
namespace zerya::data {
class Transferts;
}
namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

struct BubbleInputs {
    models::Message message;
    std::optional<QString> quotedText; // none: not a reply
    bool quoteIsMine = false;
    QString contactName;
    std::function<void()> onQuoteTap; // empty: the quoted message is not loaded
    bool highlighted = false;
};

struct BubbleDeps {
    QPointer<state::ChatController> chat;    // cancels uploads
    data::Transferts* transferts = nullptr;  // uploads in progress; none: no upload is known
    conversation::MediaCache* cache = nullptr; // null: MediaCache::instance()
};

class MessageBubble : public QWidget {
    Q_OBJECT
public:
    MessageBubble(BubbleInputs inputs, BubbleDeps deps, QWidget* parent = nullptr);
    ~MessageBubble() override;

    const models::Message& message() const { return m_inputs.message; }
    bool highlighted() const { return m_inputs.highlighted; }
    // Fades the highlight wash in or out.
    void setHighlighted(bool highlighted);

    // The widest a bubble may be in a window of that width.
    static int maxBubbleWidth(int windowWidth);

private:
    BubbleInputs m_inputs;
    BubbleDeps m_deps;
};

} // namespace zerya::ui
