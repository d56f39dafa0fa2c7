#pragma once

// Writing one e-mail of the shared mailbox: a new message, a reply or a
// draft taken up again. What is typed is kept as the author's draft while
// they write (after a pause, and at once when they go back); attachments
// are uploaded as they are chosen; a sent message's draft is deleted.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "mail/data/email_inbox_repository.h"
#include "mail/models/email_message.h"
#include "session/app_context.h"
#include "session/section_registry.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class DropDown;
class FlowLayout;
class ProgressRing;
class ZeryaAppBar;

class EmailComposeScreen : public QWidget {
    Q_OBJECT
public:
    // Larger files are refused: the mail servers would not carry them.
    static constexpr qint64 kMaxAttachmentBytes = 10485760;
    static constexpr int kAutosaveMs = 1500;

    struct Inputs {
        QString to;
        QString subject;
        QString conversationId;
        QString contactName;
        QString inReplyToId;
        std::optional<models::EmailMessage> draft;
    };

    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in, nothing is saved
        std::shared_ptr<data::EmailInboxRepository> repository;
        Inputs inputs;
        state::AppContext context;
        bool showBack = true;
        std::function<void()> onBack; // closes the page
    };

    // The files chosen in the system's picker, as paths; empty when the user
    // cancels. Throws when the picker fails.
    using FilePicker = std::function<QStringList(QWidget* parent)>;
    // Null: the system's picker.
    static void setFilePicker(FilePicker picker);

    explicit EmailComposeScreen(Deps deps, QWidget* parent = nullptr);
    ~EmailComposeScreen() override;

    // Pushes the composer over `from`; ends when it closes.
    static QCoro::Task<void> open(QWidget* from, state::AppContext context, Inputs inputs);

    QString title() const;
    bool isReply() const { return !m_inReplyToId.isEmpty(); }
    const QString& draftId() const;
    const QString& conversationId() const { return m_conversationId; }
    const QString& inReplyToId() const { return m_inReplyToId; }
    const QList<models::EmailAttachment>& attachments() const { return m_attachments; }
    QString chosenSender() const { return m_chosenSender; }
    QString errorText() const { return m_error; }
    bool isSending() const { return m_sending; }
    bool isUploading() const { return m_uploading; }
    bool sendersKnown() const { return m_sendersKnown; }

    // What the back arrow does: saves at once, then leaves.
    void goBack();

signals:
    // The sender addresses were read (shown or not).
    void sendersLoaded();
    // A draft save ended, saved or not.
    void draftSaveEnded();
    // A pass of the file picker ended.
    void pickEnded();
    // A send ended; the page is closed when it went through.
    void sendEnded(bool sent);

private:
    class DraftSaver;

    void buildPage();
    void scheduleAutosave();
    void saveDraft();
    data::EmailDraft currentDraft() const;
    QCoro::Task<void> loadSenders();
    QCoro::Task<void> pickFiles();
    // Measured, then read off the UI thread and uploaded one by one.
    QCoro::Task<void> attachFiles(QStringList paths);
    QCoro::Task<void> send();
    void removeAttachment(int index);
    void setError(const QString& text);
    void refresh();
    void rebuildChips();

    Deps m_deps;
    std::shared_ptr<DraftSaver> m_saver;
    QString m_conversationId;
    QString m_contactName;
    QString m_inReplyToId;
    QList<models::EmailAttachment> m_attachments;
    QStringList m_senders;
    QString m_chosenSender;
    QString m_error;
    // The error is a refusal of a send whose recipients were not addresses.
    bool m_errorOverRecipients = false;
    bool m_dirty = false;
    bool m_sending = false;
    bool m_uploading = false;
    bool m_sendersKnown = false;
    Subscription m_autosave;

    ZeryaAppBar* m_bar = nullptr;
    QWidget* m_fromRow = nullptr;
    DropDown* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QWidget* m_chips = nullptr;
    FlowLayout* m_chipsLayout = nullptr;
    QPushButton* m_attach = nullptr;
    ProgressRing* m_attachRing = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_send = nullptr;
    ProgressRing* m_sendRing = nullptr;
};

// Params "to", "subject", "conversationId", "contactName", "inReplyToId"
// (texts) and "draft" (models::EmailMessage), each optional.
QWidget* creerEmailComposeScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
