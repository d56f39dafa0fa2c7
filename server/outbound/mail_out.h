#pragma once

// The e-mail sandbox: every e-mail a function sends is written as one .eml
// file (RFC 5322, with its attachments in MIME parts) in the server's
// mail-out folder, instead of reaching a mail server.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::server {

class ServerEnvironment;

struct MailAttachment {
    QString fileName;
    QString mimeType;
    QByteArray content;
};

struct OutgoingMail {
    QString from;     // "Name <address>" or an address
    QStringList to;
    QStringList cc;
    QString replyTo;
    QString subject;
    QString text;     // plain body
    QString html;     // optional HTML body
    QList<MailAttachment> attachments;
    QString inReplyTo; // Message-ID of the mail answered, "<…>"
    QString messageId; // "<…>" (newMessageId); empty: the file gets its own
};

// Writes the file and returns its path (empty when the server keeps no
// mail-out folder). Throws HttpsError INVALID_ARGUMENT for a missing or
// malformed recipient or a header holding a line break, INTERNAL when the
// file cannot be written.
QString writeMail(ServerEnvironment& env, const OutgoingMail& mail);

// A new "<…@domain>" identifier, the domain taken from the sender's address.
QString newMessageId(const QString& from);

bool isEmailAddress(const QString& text);

} // namespace zerya::server
