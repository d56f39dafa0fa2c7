#pragma once

// The composer under a conversation's thread: the one way a user writes to
// the open conversation. A text field (Enter sends, Shift+Enter breaks the
// line), a send button that turns into a microphone when there is nothing
// to send, the emoji panel, the AI reply suggestion, and the "/" panel of
// quick replies and approved templates with the strip of an attached quick
// reply. It sends nothing itself: every send goes to the inbox controller.
// A blocked contact or a closed 24-hour window shows a fixed explanation
// instead of the field.

#include "base/stream.h"
#include "common/models/auto_message_content.h"
#include "common/models/message.h"
#include "common/models/quick_reply.h"
#include "common/models/travailleur.h"
#include "conversation/state/composer_controller.h"
#include "sync/data/quick_reply_cache.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;
class QPushButton;

namespace zerya::services {
struct VerdictTaille;
}

namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

class ProgressRing;

class ChatInputBar : public QWidget {
    Q_OBJECT
public:
    // What the conversation screen sets on each of its builds.
    struct Inputs {
        bool windowOpen = true;
        bool blocked = false;
        std::function<void(QString)> onSend; // a plain text
        QString threadKey;                   // its changes focus the field
    };

    struct Deps {
        QPointer<state::ChatController> chat;
        QPointer<data::QuickReplyCache> quickReplies; // none: no "/" entries
        QString tenantId;                             // the cache is warmed for it
        // A cloud function call; none: the process's callable client.
        std::function<QCoro::Task<QVariantMap>(QString name, QVariantMap args)> callFunction;
        // The workspace's workers; none: the session's staff directory.
        std::function<QCoro::Task<QList<models::Travailleur>>(QString tenantId)> fetchStaff;
        // The company's name as WhatsApp shows it to the client ({entreprise}); none: empty.
        std::function<QString()> companyName;
    };

    // What a file picker returned; the MIME type when the picker knows it.
    struct PickedFile {
        QString path;
        QString fileName;
        std::optional<QString> mimeType;
    };
    enum class Picker { Image, Video, Document };

    enum class Face { Blocked, Locked, Recording, Composer };

    explicit ChatInputBar(Deps deps, QWidget* parent = nullptr);
    ~ChatInputBar() override;

    void setInputs(Inputs inputs);

    Face face() const;
    QString text() const;
    void setText(const QString& text);
    bool canSend() const;
    bool slashPanelOpen() const { return m_slashOpen; }
    QString slashQuery() const { return m_slashQuery; }
    const std::optional<models::AutoMessageContent>& attached() const { return m_attached; }
    bool emojiPanelOpen() const { return m_emojiOpen; }
    bool suggesting() const { return m_composer->suggesting(); }
    // The question before a too long text goes in parts is open.
    bool askingToSplit() const { return m_askingSplit; }
    bool recording() const { return m_composer->recording(); }
    qint64 elapsedSeconds() const { return m_composer->elapsedSeconds(); }
    const QString& recordingPath() const { return m_composer->recordingPath(); }

    // A recording's elapsed time as minutes and seconds, "07:05" (hours
    // are not shown).
    static QString formatElapsed(qint64 seconds);

    // The actions of the bar's buttons, also reachable for tests.
    void sendText();
    void toggleEmojis();
    void insertEmoji(const QString& emoji);
    QCoro::Task<void> suggest();
    // Puts the quick reply in the field with its variables filled for the
    // open conversation; the server fills any left at sending.
    void applyQuickReply(const models::QuickReply& reply);
    QCoro::Task<void> sendTemplate(data::SlashTemplate item);
    QCoro::Task<void> openTemplatePicker();
    QCoro::Task<void> startRecording();
    QCoro::Task<void> stopAndSend();
    QCoro::Task<void> cancelRecording();
    // Hands a file to the controller; a failure shows "Impossible de
    // préparer l'envoi : " and the error.
    QCoro::Task<void> sendFile(QString path, models::MessageType type, QString mimeType,
                               std::optional<qint64> durationMs = std::nullopt,
                               std::optional<QString> fileName = std::nullopt);

    // The attachments menu (the attach button opens it) and its entries.
    QCoro::Task<void> openAttachSheet();
    QCoro::Task<void> pickImage();
    QCoro::Task<void> pickVideo();
    QCoro::Task<void> pickDocument();
    QCoro::Task<void> envoyerUnePosition();
    QCoro::Task<void> envoyerUneCarte();
    // Loads the staff once per bar; failures leave the list empty for good.
    QCoro::Task<void> chargerLEquipe();
    const QList<models::Travailleur>& staff() const { return m_composer->staff(); }
    bool staffLoadStarted() const { return m_composer->staffLoadStarted(); }

    // The system file picker of a kind: none when nothing was chosen; a
    // failure is the picker's. Tests replace it.
    std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context, Picker kind)> pickFile;

    // The variables dialog: n trimmed values, or none when cancelled. Tests
    // replace it.
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget* context, int count)> askVariables;

signals:
    // The attach button; the bar answers it with its attachments menu.
    void attachRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<std::optional<PickedFile>> systemPicker(QWidget* context, Picker kind);
    void build();
    QWidget* buildComposer();
    QWidget* buildRecordingFace();
    void onChanged();
    void refresh();
    void refreshSlashPanel();
    void refreshPendingBar();
    void fitFieldHeight();
    void focusFieldIfOpen();
    void sendAttached(models::AutoMessageContent content, QString typed);
    // A text too long for one message goes, once confirmed, in parts.
    QCoro::Task<void> confirmSplitThenSend(QString typed);
    QMap<QString, QString> variableValues() const;
    // Runs a picker's action; a failure shows "<label> indisponible sur cet appareil.".
    QCoro::Task<void> protege(QCoro::Task<void> action, QString label);
    QCoro::Task<void> choisirImage();
    QCoro::Task<void> choisirVideo();
    QCoro::Task<void> choisirDocument();
    // Whether the verdict lets the file go; a refusal is shown (8 s when it
    // proposes the document route, else 5 s).
    bool accepte(const services::VerdictTaille& verdict);

    Deps m_deps;
    Inputs m_inputs;
    bool m_warmed = false;

    QStackedLayout* m_faces = nullptr;
    QWidget* m_blockedFace = nullptr;
    QWidget* m_lockedFace = nullptr;
    QWidget* m_composerFace = nullptr;
    QWidget* m_recordingFace = nullptr;
    QLabel* m_recordingText = nullptr;
    QFrame* m_slashPanel = nullptr;
    QListWidget* m_slashList = nullptr;
    QLabel* m_slashEmpty = nullptr;
    QFrame* m_pendingBar = nullptr;
    QLabel* m_pendingIcon = nullptr;
    QLabel* m_pendingText = nullptr;
    QToolButton* m_emojiToggle = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QToolButton* m_suggestButton = nullptr;
    ProgressRing* m_suggestRing = nullptr;
    QToolButton* m_attachButton = nullptr;
    QToolButton* m_sendButton = nullptr;
    QWidget* m_emojiPanel = nullptr;
    QLabel* m_tooLong = nullptr;

    bool m_hasText = false;
    bool m_slashOpen = false;
    QString m_slashQuery;
    std::optional<models::AutoMessageContent> m_attached;
    bool m_applyingShortcut = false;
    bool m_emojiOpen = false;
    bool m_sendShowsSend = false;
    bool m_askingSplit = false;

    // The suggestion, the sends, the voice note and the staff of the contact cards.
    conversation::ComposerController* m_composer = nullptr;
};

} // namespace zerya::ui
