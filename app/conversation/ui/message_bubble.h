#pragma once

// One message of the open conversation as the thread draws it: side, colours,
// width and corners from its direction, the quoted reply, the content by
// type, the time, agent and ticks, the reaction badge and the highlight.

#include "common/models/message.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QVariantAnimation;

namespace zerya::conversation {
class DocumentActions;
class MediaCache;
}
namespace zerya::data {
class Transferts;
}
namespace zerya::state {
class ChatController;
}
namespace zerya::theme {
struct ThemeData;
}

namespace zerya::ui {

// The thread's colours in a look: the two sides' fills, the text, the time,
// the quote's wash and the reaction badge's fill.
struct BubbleColours {
    QColor incoming, outgoing, text, time, quoteTint, badge;
};
BubbleColours bubbleColours(const theme::ThemeData& look);

class AnneauProgression;

// The delivery mark under an outgoing message.
enum class StatusTick { None, Clock, Single, Double, Read, Failed };
// None for incoming messages.
StatusTick statusTickFor(const models::Message& message);
// The label of a media whose file is not there (yet): "Photo", "Vidéo",
// "Message vocal", or the document's name ("Document" when empty).
QString mediaChipLabel(const models::Message& message);

// The document row of a document message: opens the document (a PDF in the
// in-app viewer, anything else with the system) and saves it to the device.
// One open or save at a time.
class DocumentTile : public QWidget {
    Q_OBJECT
public:
    // cache: null for MediaCache::instance().
    DocumentTile(QString name, QUrl url, QColor textColor, std::optional<qint64> size, QString mimeType,
                 QWidget* parent = nullptr, conversation::MediaCache* cache = nullptr);

    static bool isPdf(const QString& mimeType, const QString& name);
    bool busy() const;

    QCoro::Task<void> open();
    QCoro::Task<void> enregistrer();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showBusy(bool busy);

    QString m_name;
    conversation::DocumentActions* m_actions = nullptr;
    QWidget* m_icon = nullptr;
    QWidget* m_spinner = nullptr;
};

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

    // The framed bubble; null for a system message (a pill alone).
    QFrame* frame() const { return m_frame; }
    // The row's wash: transparent, the highlight, or between while fading.
    QColor wash() const { return m_wash; }
    QVariantAnimation* highlightAnimation() const { return m_fade; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildSystemPill();
    void buildBubble();
    QWidget* buildQuote(QWidget* parent);
    QWidget* buildContent(QWidget* parent);
    QWidget* buildCore(QWidget* parent);
    QWidget* buildVideo(QWidget* parent);
    QWidget* buildTemplate(QWidget* parent);
    // Sends the message again (a media whose upload failed or stopped).
    std::function<void()> sendAgainAction();
    QWidget* sendAgainRow(QWidget* parent);
    QWidget* mediaChip(QWidget* parent);
    QWidget* buildMeta(QWidget* parent);
    void placeReaction();
    void fitWidth();
    conversation::MediaCache& cache() const;

    BubbleInputs m_inputs;
    BubbleDeps m_deps;
    QFrame* m_frame = nullptr;
    QLabel* m_reaction = nullptr;
    QColor m_wash = Qt::transparent;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace zerya::ui
