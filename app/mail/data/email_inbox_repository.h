#pragma once

// The workspace's shared mailbox over `tenants/{tenantId}/emails`: live
// lists by folder, the manual fetch, sending with uploaded attachments,
// drafts, read marks, spam, and the sender addresses of
// `tenants/{tenantId}/automations/email`. Built per use; it owns no cache and
// no subscription, every stream belongs to its caller.
//
// Deleting received or sent mail and emptying the spam are for
// administrators; a draft is written and deleted by its author only. The
// repository refuses the others itself, whatever the screen shows.

#include "base/errors.h"
#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "mail/models/email_message.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// One French message: the server's when there is one.
class EmailInboxException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// Who acts: drafts are the author's, deletions of mail an administrator's.
struct EmailCaller {
    QString uid;
    bool admin = false;
};

struct EmailDraft {
    QList<models::EmailAttachment> attachments;
    QString body;
    QString byName;
    QString contactName;
    QString conversationId;
    QString draftId; // empty: a new draft
    QString inReplyToId;
    QString subject;
    QString to;
    QString byUid;
};

struct EmailToSend {
    QList<models::EmailAttachment> attachments;
    QString body;
    QString contactName;
    QString conversationId;
    QString fromEmail; // empty: the channel's own sender
    QString inReplyToId;
    QString subject;
    QString to;
};

class EmailInboxRepository {
public:
    // Null documents: the process's cloud connection.
    explicit EmailInboxRepository(QString tenantId, EmailCaller caller = {},
                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                  CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }
    const EmailCaller& caller() const { return m_caller; }

    // Newest first, at most limit.
    Stream<QList<models::EmailMessage>> watchInbox(int limit) const;
    Stream<QList<models::EmailMessage>> watchSent(int limit) const;
    Stream<QList<models::EmailMessage>> watchDrafts(QString uid, int limit) const;
    Stream<QList<models::EmailMessage>> watchSpam(int limit) const; // by spamAt

    // "syncEmailInbox": how many messages the server imported.
    QCoro::Task<int> refresh() const;
    // "sendEmailMessage"; the answer is not read.
    QCoro::Task<QVariantMap> send(EmailToSend mail) const;
    // Written merged; answers the draft's identifier.
    QCoro::Task<QString> saveDraft(EmailDraft draft) const;
    // Any e-mail document: a draft by its author, other mail by an administrator.
    QCoro::Task<void> deleteDraft(QString id) const;
    // "emptyEmailSpam", administrators only: how many were deleted.
    QCoro::Task<int> emptySpam() const;
    QCoro::Task<void> markRead(QString id) const;
    // "setEmailFolder" with id and folder.
    QCoro::Task<void> setFolder(QString id, QString folder) const;
    // Under emails/out/{uuid}/{cleaned name}.
    QCoro::Task<models::EmailAttachment> uploadAttachment(QByteArray bytes, QString fileName) const;

    // The list "addresses", each trimmed and in lower case, blanks dropped;
    // empty when the document or the list is missing, and on any failure.
    QCoro::Task<QStringList> senderAddresses() const;

private:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap args) const;

    QString m_tenantId;
    EmailCaller m_caller;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
