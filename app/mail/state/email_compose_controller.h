#pragma once

// The flows of writing one e-mail: what is typed kept as the author's
// draft (after a pause, or at once), saves run one after the other on the
// draft they made; the sender addresses read; the files picked, measured,
// read off the UI thread and uploaded; the send, after which the draft is
// deleted, even once the page is gone. The screen holds the fields, tells
// this what they say, opens the file picker for it and shows what it holds.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "mail/data/email_inbox_repository.h"
#include "mail/models/email_message.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::state {

class EmailComposeController : public QObject {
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

    // What the fields say.
    struct Champs {
        QString to;
        QString subject;
        QString body;
    };

    // What the flows ask the user on their way.
    struct Demandes {
        // The files chosen, as paths; empty when cancelled. Throws when the
        // picker fails.
        std::function<QStringList()> choisirFichiers;
    };

    // `user` none: nobody signed in, nothing is saved. A taken up draft
    // gives the fields, the attachments and the links it keeps.
    EmailComposeController(std::optional<models::AppUser> user,
                           std::shared_ptr<data::EmailInboxRepository> repository, Inputs inputs,
                           QObject* parent = nullptr);
    ~EmailComposeController() override;

    void setDemandes(Demandes demandes) { m_demandes = std::move(demandes); }

    bool isDraft() const { return m_draft; }
    bool isReply() const { return !m_inReplyToId.isEmpty(); }
    const Champs& champs() const { return m_champs; }
    const QString& draftId() const;
    const QString& conversationId() const { return m_conversationId; }
    const QString& contactName() const { return m_contactName; }
    const QString& inReplyToId() const { return m_inReplyToId; }
    const QList<models::EmailAttachment>& attachments() const { return m_attachments; }
    // Offered only when there are several.
    const QStringList& senders() const { return m_senders; }
    QString chosenSender() const { return m_chosenSender; }
    QString errorText() const { return m_error; }
    bool isSending() const { return m_sending; }
    bool isUploading() const { return m_uploading; }
    bool sendersKnown() const { return m_sendersKnown; }

    // The fields as they are, not a change (as first shown).
    void setChamps(Champs champs) { m_champs = std::move(champs); }
    // A change, or the cursor moved: saved after a pause without another.
    void edited(Champs champs);
    // A refusal over the recipients goes once they are addresses.
    void recipientsEdited(const QString& to);
    void chooseSender(int index);
    // Saves at once what changed (the page is left).
    void saveNow();
    void removeAttachment(int index);

    QCoro::Task<void> loadSenders();
    QCoro::Task<void> pickFiles();
    // Sent: the draft is deleted and sendEnded(true); the page then closes.
    QCoro::Task<void> send();

signals:
    // The sending, the uploading, the error or the senders changed: redraw.
    void changed();
    void attachmentsChanged();
    // The sender addresses were read (shown or not).
    void sendersLoaded();
    // A draft save ended, saved or not.
    void draftSaveEnded();
    // A pass of the file picker ended.
    void pickEnded();
    void sendEnded(bool sent);

private:
    class DraftSaver;

    void scheduleAutosave();
    void saveDraft();
    data::EmailDraft currentDraft() const;
    // Measured, then read off the UI thread and uploaded one by one.
    QCoro::Task<void> attachFiles(QStringList paths);
    void setError(const QString& text);

    std::optional<models::AppUser> m_user;
    std::shared_ptr<data::EmailInboxRepository> m_repository;
    Demandes m_demandes;
    std::shared_ptr<DraftSaver> m_saver;
    bool m_draft = false;
    Champs m_champs;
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
};

} // namespace zerya::state
