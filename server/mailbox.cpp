/*
 * Empties, purges and restores the spam of a workspace's mailbox, through calls entered in the
 * function table and a timer on the server environment. The calls work in the transaction of their
 * context, whereas the purge opens its own for each workspace. In both cases the documents are
 * removed first and the attachment files follow once that is committed, so a failed commit leaves
 * mails and files as they were. Expiry rests on the spamAt date alone, and restoring a message
 * erases it.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/mail_channel.h"
#include "server/server_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

// The shared mailbox's folders (tenants/{t}/emails). There is no IMAP
// mailbox behind this server: nothing ever arrives by itself, but spam
// written here still goes 24 hours after it was filed, on the server's own
// round and before any folder work, so that a late call never sees it.

namespace zerya::server {

namespace {

constexpr qint64 kMailboxSpamLifeMs = 24LL * 3600 * 1000;

QString mailboxEmails(const QString& tenantId)
{
    return QStringLiteral("tenants/%1/emails").arg(tenantId);
}

// Returns the folder whole, with no limit or order; callers that care about age filter it
// themselves.
QList<cloud::local::StoredDoc> mailboxSpam(ServerTransaction& tx, const QString& tenantId)
{
    cloud::QuerySpec spec;
    spec.collectionPath = mailboxEmails(tenantId);
    spec.filters << cloud::Filter{QStringLiteral("folder"), cloud::FilterOp::Equal, QStringLiteral("spam")};
    return tx.query(spec);
}

// The workspace's stored files of a mail's attachments: only those under the
// mailbox's own folder, whatever else a URL names.
QStringList mailboxStoredFiles(const QString& storageFolder, const QString& tenantId, const QVariantMap& mail)
{
    QStringList out;
    const QString root = QDir::cleanPath(QDir(storageFolder).absolutePath());
    // Resolving symbolic links here means that a file is accepted only if its path is written in
    // the same resolved form. The tenant identifier inside the prefix keeps one workspace's mail
    // from naming another's files.
    const QString own = QFileInfo(root).canonicalFilePath() + QStringLiteral("/tenants/%1/emails/").arg(tenantId);
    for (const QVariant& entry : values::list(mail, QStringLiteral("attachmentsList"))) {
        const QString address = values::text(values::asMap(entry), QStringLiteral("url")).trimmed();
        if (address.isEmpty())
            continue;
        bool inStorage = false;
        const QString file = mailStoredFile(storageFolder, tenantId, QUrl(address, QUrl::TolerantMode), &inStorage);
        // An attachment that resolves to nothing, or to a place outside the prefix, is skipped
        // without an error; its mail is still deleted.
        if (!file.isEmpty() && file.startsWith(own))
            out << file;
    }
    return out;
}

// Deletes the given spam documents; their files once the deletion is committed.
qint64 mailboxDeleteSpam(CallContext& ctx, const QList<cloud::local::StoredDoc>& spam)
{
    QStringList files;
    const QString storage = ctx.tx().backend().storageFolder();
    for (const cloud::local::StoredDoc& doc : spam) {
        files << mailboxStoredFiles(storage, ctx.tenant(), doc.data);
        ctx.tx().remove(mailboxEmails(ctx.tenant()) + u'/' + doc.id);
    }
    if (!files.isEmpty()) {
        // Runs after this function has returned, hence the copy of the list. With no files, no
        // callback is registered at all.
        ctx.after(0, [files](cloud::local::LocalBackend&) {
            for (const QString& file : files)
                QFile::remove(file);
        });
    }
    return qint64(spam.size());
}

// An absent date gives false. With one, 86,400,000 ms must have passed: 86,399,999 is still too
// early, and a date in the future gives a negative span and is kept.
bool mailboxExpired(const QVariantMap& mail, const QDateTime& now)
{
    const std::optional<QDateTime> filed = values::optionalDate(mail, QStringLiteral("spamAt"));
    return filed && filed->msecsTo(now) >= kMailboxSpamLifeMs;
}

QList<cloud::local::StoredDoc> mailboxExpiredSpam(ServerTransaction& tx, const QString& tenantId)
{
    const QDateTime now = zerya::now().toUTC();
    QList<cloud::local::StoredDoc> out;
    for (const cloud::local::StoredDoc& doc : mailboxSpam(tx, tenantId)) {
        if (mailboxExpired(doc.data, now))
            out << doc;
    }
    return out;
}

QVariant mailboxSync(CallContext& ctx)
{
    // Called for its possible error alone, which would take precedence over the refusal that
    // follows.
    ctx.tenant();
    throw HttpsError::unavailable(QStringLiteral("La boîte de réception (IMAP) n'est pas joignable depuis ce poste."));
}

QVariant mailboxEmptySpam(CallContext& ctx)
{
    const qint64 deleted = mailboxDeleteSpam(ctx, mailboxSpam(ctx.tx(), ctx.tenant()));
    return QVariantMap{{QStringLiteral("supprimes"), deleted}};
}

// The checks run from the cheapest to the most specific: the arguments, then expired spam, then
// whether the message exists, then whether it is in spam. Only after all of them is the document
// changed.
QVariant mailboxSetFolder(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("id"), QStringLiteral("Le message"));
    if (args::optionalText(data, QStringLiteral("folder")) != u"in")
        throw HttpsError::invalidArgument(QStringLiteral("Un message ne peut revenir que dans la boîte de réception."));
    const QList<cloud::local::StoredDoc> expired = mailboxExpiredSpam(ctx.tx(), ctx.tenant());
    mailboxDeleteSpam(ctx, expired);
    // Avoids fetching a document whose removal was requested just above.
    const bool gone = std::any_of(expired.cbegin(), expired.cend(),
                                  [&id](const cloud::local::StoredDoc& doc) { return doc.id == id; });
    const QString path = mailboxEmails(ctx.tenant()) + u'/' + id;
    const std::optional<QVariantMap> mail = gone ? std::nullopt : ctx.tx().get(path);
    if (!mail)
        throw HttpsError::notFound(QStringLiteral("Message introuvable."));
    if (values::text(*mail, QStringLiteral("folder")) != u"spam")
        throw HttpsError::failedPrecondition(QStringLiteral("Ce message n'est pas dans le spam."));
    // A partial update: the fields not named here, such as the text and the attachments, stay as
    // they are.
    ctx.tx().update(path, {{QStringLiteral("folder"), QStringLiteral("in")},
                           {QStringLiteral("spamReason"), cloud::FieldValue::deleteField()},
                           {QStringLiteral("spamAt"), cloud::FieldValue::deleteField()}});
    return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("folder"), QStringLiteral("in")}};
}

// Every workspace's spam filed 24 hours ago or more; how many went.
int mailboxPurgeExpired(cloud::local::LocalBackend& backend)
{
    QStringList tenants;
    {
        // Only the identifiers are kept, and the transaction closes with this block, before the
        // ones of the loop begin.
        ServerTransaction tx(backend);
        for (const auto& doc : tx.list(QStringLiteral("tenants")))
            tenants << doc.id;
    }
    int purged = 0;
    for (const QString& tenantId : std::as_const(tenants)) {
        // One workspace's failure leaves the others their purge.
        try {
            // A transaction per workspace keeps each commit separate: if the third of five fails,
            // the first two stay purged and the last two still get their turn.
            ServerTransaction tx(backend);
            const QList<cloud::local::StoredDoc> expired = mailboxExpiredSpam(tx, tenantId);
            if (expired.isEmpty())
                continue;
            QStringList files;
            for (const cloud::local::StoredDoc& doc : expired) {
                files << mailboxStoredFiles(backend.storageFolder(), tenantId, doc.data);
                tx.remove(mailboxEmails(tenantId) + u'/' + doc.id);
            }
            tx.commit();
            // Reached only when the commit did not throw. The result of each removal is ignored,
            // so a file already absent does not stop the others.
            for (const QString& file : std::as_const(files))
                QFile::remove(file);
            purged += int(expired.size());
        } catch (...) {
            zlog("[SERVEUR]", QStringLiteral("purge du spam %1 : %2").arg(tenantId, errorText(std::current_exception())));
        }
    }
    return purged;
}

} // namespace

// Emptying the spam needs an administrator, while moving a message back needs only the right to
// e-mail clients.
void addMailboxFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("syncEmailInbox"), mailboxSync);
    table.add(QStringLiteral("emptyEmailSpam"), mailboxEmptySpam, Access::admin());
    table.add(QStringLiteral("setEmailFolder"), mailboxSetFolder, Access::right(QStringLiteral("canEmailClient")));
}

void startSpamPurge(ServerEnvironment& env, std::vector<Subscription>& out)
{
    (void)out; // the timer ends with the environment
    // The interval comes from the environment's options and sets how late after its 24 hours a
    // message may go.
    env.every(env.options().dueWorkPollMs, [](cloud::local::LocalBackend& backend) { mailboxPurgeExpired(backend); });
}

} // namespace zerya::server
