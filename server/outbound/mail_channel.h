#pragma once

// The workspace's e-mail channel as other families send through it: its
// configuration (tenants/{t}/serverSecrets/email), the sender and the
// workspace's own stored files as attachments. Defined in mail.cpp.

#include "server/outbound/mail_out.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zerya::server {

class CallContext;

struct MailChannelConfig {
    bool enabled = false;
    QString host;
    qint64 port = 587;
    QString username;
    QString password;
    QString senderName;
    QString senderEmail;
    QString replyTo;
    QStringList addresses;
    QString imapHost;
    qint64 imapPort = 993;
    std::optional<QString> lastError;
    std::optional<QDateTime> lastSentAt;
    std::optional<QString> updatedByEmail;

    // The sandbox needs nothing more than a sender to write the mail.
    bool configured() const { return isEmailAddress(senderEmail); }
};

// The configuration sending needs; FAILED_PRECONDITION, with the settings
// page to visit, when the channel is not configured, switched off, or the
// workspace's e-mail module is off.
MailChannelConfig mailSendingConfig(CallContext& ctx);

// The address a mail leaves from: the channel's sender, or one of its
// declared addresses; INVALID_ARGUMENT for any other.
QString mailSenderAddress(const MailChannelConfig& c, const QString& fromEmail);

// A mail from the channel's sender (its name, reply-to).
OutgoingMail mailBase(const MailChannelConfig& c, const QString& senderAddress);

// "Name <address>", the name made fit for a header.
QString mailTo(const QString& address, const QString& name);

// The channel's last sending, as its settings show it.
void mailNoteSent(CallContext& ctx);

// A file name fit for an attachment's header.
QString mailAttachmentName(const QString& name);

// The stored file of a download URL of the embedded backend, when it lies in
// the tenant's storage folder; empty otherwise. inStorage tells a missing
// file of the workspace from an address elsewhere.
QString mailStoredFile(const QString& storageFolder, const QString& tenant, const QUrl& url, bool* inStorage);

} // namespace zerya::server
