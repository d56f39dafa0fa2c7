#pragma once

// Writing one e-mail of the shared mailbox: a new message, a reply or a
// draft taken up again. What is typed is kept as the author's draft while
// they write (after a pause, and at once when they go back); attachments
// are uploaded as they are chosen; a sent message's draft is deleted.

#include "common/models/app_user.h"
#include "mail/data/email_inbox_repository.h"
#include "mail/models/email_message.h"
#include "mail/state/email_compose_controller.h"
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
    static constexpr qint64 kMaxAttachmentBytes = state::EmailComposeController::kMaxAttachmentBytes;
    static constexpr int kAutosaveMs = state::EmailComposeController::kAutosaveMs;

    using Inputs = state::EmailComposeController::Inputs;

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
    bool isReply() const { return m_controller->isReply(); }
    const QString& draftId() const { return m_controller->draftId(); }
    const QString& conversationId() const { return m_controller->conversationId(); }
    const QString& inReplyToId() const { return m_controller->inReplyToId(); }
    const QList<models::EmailAttachment>& attachments() const { return m_controller->attachments(); }
    QString chosenSender() const { return m_controller->chosenSender(); }
    QString errorText() const { return m_controller->errorText(); }
    bool isSending() const { return m_controller->isSending(); }
    bool isUploading() const { return m_controller->isUploading(); }
    bool sendersKnown() const { return m_controller->sendersKnown(); }
    state::EmailComposeController* controller() const { return m_controller; }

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
    void buildPage();
    state::EmailComposeController::Champs champs() const;
    void showSenders();
    void sendEndedHere(bool sent);
    void refresh();
    void rebuildChips();

    Deps m_deps;
    state::EmailComposeController* m_controller = nullptr;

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
