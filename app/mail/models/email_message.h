#pragma once

// One e-mail of the workspace's shared mailbox (`tenants/{t}/emails/{id}`)
// and one of its attachments, as the inbox, the reading screen and the
// composer read them. A present key must hold the type shown; a missing one
// takes its default.

#include <QDateTime>
#include <QMetaType>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct EmailAttachment {
    QString name = QStringLiteral("piece-jointe");
    QString url; // empty: the server did not fetch the file
    QString contentType;
    qint64 size = 0;

    // Keys name, url, contentType, size: the map drafts store and sends carry.
    static EmailAttachment fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
    // "" below 1 byte; "1.5 Mo" from 1 048 576 bytes; else whole Ko, halves up.
    QString sizeLabel() const;
    bool operator==(const EmailAttachment&) const = default;
};

struct EmailMessage {
    QString id;
    bool isIncoming = true; // folder missing, "in" or "spam"
    bool isSpam = false;
    QString spamReason;
    std::optional<QDateTime> spamAt;
    QString from;
    QString fromName;
    QString to;
    QString subject;
    QString text;
    QString snippet;
    QDateTime date; // missing: the moment of reading
    bool read = false;
    int attachments = 0;
    QList<EmailAttachment> attachmentsList;
    std::optional<QString> conversationId; // "" reads as none
    QString contactName;
    QString byName;
    QString byUid; // the author of a draft or of sent mail
    // The message a draft answers; drafts store it and take it back when
    // they are opened again, so that the reply link is not lost.
    std::optional<QString> inReplyToId;

    // Throws UserFacingError when a present key holds another type.
    static EmailMessage fromDoc(const QString& id, const QVariantMap& data);

    // The contact's name; else for incoming mail the sender's name, else the
    // sender's address; for any other mail the recipients.
    QString displayName() const;
    // Spam only, with spamAt: 24 less the whole hours since spamAt, at least 0.
    std::optional<int> heuresAvantPurge(const QDateTime& now) const;
};

// The name of an attachment's file with / \ ? % * : | " < > # each made "_",
// for uploads and for the attachments kept on this device.
QString cleanAttachmentName(const QString& name);

// The icon (Material Icons name) of an attachment's kind: the content type is
// compared as given, the name lower-cased.
QString iconFor(const QString& contentType, const QString& name);

} // namespace zerya::models

Q_DECLARE_METATYPE(zerya::models::EmailAttachment)
Q_DECLARE_METATYPE(zerya::models::EmailMessage)
