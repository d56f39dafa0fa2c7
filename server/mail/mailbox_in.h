#pragma once

// Mail coming into the workspace's shared mailbox, filed as a fetch of its
// mailbox files it (tenants/{t}/emails, folder "in", or "spam" for a
// delivery-failure notice): attachments stored under
// tenants/{t}/emails/in/{uuid}/{name}, the mail tied to the client whose
// conversation holds the sender's address. Defined in mailbox.cpp.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::server {

class ServerTransaction;

struct IncomingMailFile {
    QString name;
    QByteArray content;
};

struct IncomingMail {
    QString tenantId;
    QString from; // "address" or "Name <address>"
    QString subject;
    QString text;
    QList<IncomingMailFile> attachments;
};

struct FiledMail {
    QString id;
    QString folder;      // "in" or "spam"
    QStringList files;   // the stored attachments, for a caller whose commit fails
};

// At most 10 MB a file, 25 MB in all, 20 files, as sending allows.
inline constexpr qint64 kIncomingMailMaxFileBytes = 10 * 1024 * 1024;

// Writes the mail's document (not committed) after storing its files.
// Throws HttpsError with a French message on bad input (no valid sender, a
// workspace that does not exist, files too large); then nothing is left.
FiledMail writeIncomingMail(ServerTransaction& tx, const IncomingMail& mail);

} // namespace zerya::server
