/*
 * Files, moves and deletes the mails kept under a workspace's emails path, and registers the calls
 * and the timer that do so. Spam leaves by three routes: the emptying call, the folder call, which
 * first drops expired messages, and the timed purge. Each reads the attachment paths out of the
 * documents before removing them, and deletes the files only once the documents are gone, since a
 * deleted file cannot be rolled back. Incoming mail runs the other way: the input is checked, the
 * files are stored, and the document that points at them is set last, in the caller's transaction.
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
#include "server/outbound/mail_channel.h"
#include "server/mail/mailbox_in.h"
#include "server/server_environment.h"
#include "server/stored_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

// The shared mailbox's folders (tenants/{t}/emails). There is no IMAP
// mailbox behind this server: mail arrives only when handed in
// (writeIncomingMail, zerya-local receive-mail), but spam written here still
// goes 24 hours after it was filed, on the server's own round and before any
// folder work, so that a late call never sees it.

namespace zerya::server {

namespace {

constexpr qint64 kMailboxSpamLifeMs = 24LL * 3600 * 1000;
// Cap on the sum of one mail's attachments, 26,214,400 bytes; each file must also pass its own,
// lower cap.
constexpr qint64 kMailboxMaxFilesBytes = 25 * 1024 * 1024;
constexpr int kMailboxMaxFiles = 20;
// Compared with QString::size(), which counts 16-bit units: most emoji count as two.
constexpr int kMailboxMaxBody = 200000;
constexpr int kMailboxMaxSubject = 998;

QString mailboxEmails(const QString& tenantId)
{
    return QStringLiteral("tenants/%1/emails").arg(tenantId);
}

// Selects by folder alone, whatever the age; mailboxExpiredSpam narrows the result by date.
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
    // Has to come before the root is worked out: a QDir made from an empty path means the current
    // directory, not "no storage".
    if (storageFolder.isEmpty())
        return out;
    const QString root = QDir::cleanPath(QDir(storageFolder).absolutePath());
    // The prefix has its symbolic links resolved, so a path passes only in that same resolved
    // form. The closing slash matters too: without it a sibling folder whose name merely begins
    // with "emails" would match.
    const QString own = QFileInfo(root).canonicalFilePath() + QStringLiteral("/tenants/%1/emails/").arg(tenantId);
    for (const QVariant& entry : values::list(mail, QStringLiteral("attachmentsList"))) {
        const QString address = values::text(values::asMap(entry), QStringLiteral("url")).trimmed();
        if (address.isEmpty())
            continue;
        bool inStorage = false;
        // inStorage is filled in for the call's sake and not read; the prefix test below decides
        // alone.
        const QString file = mailStoredFile(storageFolder, tenantId, QUrl(address, QUrl::TolerantMode), &inStorage);
        if (!file.isEmpty() && file.startsWith(own))
            out << file;
    }
    return out;
}

// Deletes the given spam documents; their files once the deletion is committed.
qint64 mailboxDeleteSpam(CallContext& ctx, const QList<cloud::local::StoredDoc>& spam)
{
    // Paths are gathered in the same loop that removes the documents, because afterwards nothing
    // records which files belonged to them.
    QStringList files;
    const QString storage = ctx.tx().store().storageFolder();
    for (const cloud::local::StoredDoc& doc : spam) {
        files << mailboxStoredFiles(storage, ctx.tenant(), doc.data);
        ctx.tx().remove(mailboxEmails(ctx.tenant()) + u'/' + doc.id);
    }
    if (!files.isEmpty()) {
        // The list is captured by value, as this function has returned by the time the callback
        // runs.
        ctx.after(0, [files](Store&) {
            for (const QString& file : files)
                QFile::remove(file);
        });
    }
    // Counts messages, not files: two mails with three attachments each give 2.
    return qint64(spam.size());
}

// The limit is inclusive: a mail filed at 10:00:00.000 is kept at 09:59:59.999 the next day and
// expired at 10:00:00.000. Without a spamAt date a mail does not expire here, though emptying the
// spam still takes it.
bool mailboxExpired(const QVariantMap& mail, const QDateTime& now)
{
    const std::optional<QDateTime> filed = values::optionalDate(mail, QStringLiteral("spamAt"));
    return filed && filed->msecsTo(now) >= kMailboxSpamLifeMs;
}

QList<cloud::local::StoredDoc> mailboxExpiredSpam(ServerTransaction& tx, const QString& tenantId)
{
    // Read once, so that every message of the pass is judged against the same instant.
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
    // The result is unused, but the call comes first: if it throws, the caller gets that error
    // instead of the one below.
    ctx.tenant();
    throw HttpsError::unavailable(QStringLiteral("La boîte de réception (IMAP) n'est pas joignable depuis ce poste."));
}

// Takes the whole spam folder, expired or not, and answers with the number of messages removed.
QVariant mailboxEmptySpam(CallContext& ctx)
{
    const qint64 deleted = mailboxDeleteSpam(ctx, mailboxSpam(ctx.tx(), ctx.tenant()));
    return QVariantMap{{QStringLiteral("supprimes"), deleted}};
}

// Moves one message from spam back to "in", the only move accepted. Expired spam is removed first,
// so a message past its 24 hours is answered as not found even if the timed purge has not reached
// it yet.
QVariant mailboxSetFolder(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("id"), QStringLiteral("Le message"));
    if (args::optionalText(data, QStringLiteral("folder")) != u"in")
        throw HttpsError::invalidArgument(QStringLiteral("Un message ne peut revenir que dans la boîte de réception."));
    const QList<cloud::local::StoredDoc> expired = mailboxExpiredSpam(ctx.tx(), ctx.tenant());
    mailboxDeleteSpam(ctx, expired);
    // The requested message may be among those just removed; the expired list tells so without
    // reading the document again.
    const bool gone = std::any_of(expired.cbegin(), expired.cend(),
                                  [&id](const cloud::local::StoredDoc& doc) { return doc.id == id; });
    const QString path = mailboxEmails(ctx.tenant()) + u'/' + id;
    const std::optional<QVariantMap> mail = gone ? std::nullopt : ctx.tx().get(path);
    if (!mail)
        throw HttpsError::notFound(QStringLiteral("Message introuvable."));
    // A message already in "in" is refused, so repeating a successful call fails here rather than
    // answering twice.
    if (values::text(*mail, QStringLiteral("folder")) != u"spam")
        throw HttpsError::failedPrecondition(QStringLiteral("Ce message n'est pas dans le spam."));
    // The reason and the date go together with the folder: a message back in "in" keeps no trace
    // of its time in spam, and no date from which to expire.
    ctx.tx().update(path, {{QStringLiteral("folder"), QStringLiteral("in")},
                           {QStringLiteral("spamReason"), cloud::FieldValue::deleteField()},
                           {QStringLiteral("spamAt"), cloud::FieldValue::deleteField()}});
    return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("folder"), QStringLiteral("in")}};
}

// Every workspace's spam filed 24 hours ago or more; how many went.
int mailboxPurgeExpired(Store& backend)
{
    QStringList tenants;
    {
        // The inner block ends this reading transaction before the loop opens one per workspace.
        ServerTransaction tx(backend);
        for (const auto& doc : tx.list(QStringLiteral("tenants")))
            tenants << doc.id;
    }
    int purged = 0;
    for (const QString& tenantId : std::as_const(tenants)) {
        // One workspace's failure leaves the others their purge.
        try {
            ServerTransaction tx(backend);
            const QList<cloud::local::StoredDoc> expired = mailboxExpiredSpam(tx, tenantId);
            // Nothing to write, so the transaction is left without a commit.
            if (expired.isEmpty())
                continue;
            QStringList files;
            for (const cloud::local::StoredDoc& doc : expired) {
                files << mailboxStoredFiles(backend.storageFolder(), tenantId, doc.data);
                tx.remove(mailboxEmails(tenantId) + u'/' + doc.id);
            }
            // Files go only after the commit. If it throws, control jumps to the catch with the
            // files untouched, and the documents still point at existing attachments.
            tx.commit();
            for (const QString& file : std::as_const(files))
                QFile::remove(file);
            // Added after the commit, so a workspace whose purge failed counts for nothing in the
            // total.
            purged += int(expired.size());
        } catch (...) {
            zlog("[SERVEUR]", QStringLiteral("purge du spam %1 : %2").arg(tenantId, errorText(std::current_exception())));
        }
    }
    return purged;
}

// "Name <address>", "<address>" or a bare address; the name without its quotes.
std::pair<QString, QString> mailboxSender(const QString& from)
{
    // The first group is lazy, which leaves the spaces before the bracket out of the name. Text
    // that does not end in a bracketed part fails to match and is taken whole as the address, with
    // an empty name.
    static const QRegularExpression kNamed(QStringLiteral("^\\s*(.*?)\\s*<([^<>]*)>\\s*$"));
    const QRegularExpressionMatch m = kNamed.match(from);
    QString name = m.hasMatch() ? m.captured(1).trimmed() : QString();
    const QString address = (m.hasMatch() ? m.captured(2) : from).trimmed();
    // A quoted "Support" is 9 characters, and mid(1, 7) leaves the 7 inside. The size test keeps a
    // lone quote mark, which both starts and ends the text, from being stripped as a pair.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return {name.simplified().left(200), address};
}

// Delivery-failure notices come from the mail system itself.
bool mailboxIsBounce(const QString& address)
{
    // Only the part before the first @ is compared, in lower case, so MAILER-DAEMON at any host
    // counts as a notice.
    const QString local = address.section(u'@', 0, 0).toLower();
    return local == u"mailer-daemon" || local == u"postmaster";
}

// The client whose conversation holds this address, if any.
std::optional<cloud::local::StoredDoc> mailboxClientOf(ServerTransaction& tx, const QString& tenantId,
                                                       const QString& address)
{
    // The stored address is matched either as received or in lower case.
    const QVariantList forms{address, address.toLower()};
    // The order is a priority: a conversation matching on business.email wins, and the plain email
    // field is queried only when the first finds nothing.
    for (const QString& field : {QStringLiteral("business.email"), QStringLiteral("email")}) {
        cloud::QuerySpec spec;
        spec.collectionPath = QStringLiteral("tenants/%1/conversations").arg(tenantId);
        spec.filters << cloud::Filter{field, cloud::FilterOp::In, forms};
        spec.limit = 1;
        const QList<cloud::local::StoredDoc> found = tx.query(spec);
        if (!found.isEmpty())
            return found.first();
    }
    return std::nullopt;
}

} // namespace

FiledMail writeIncomingMail(ServerTransaction& tx, const IncomingMail& mail)
{
    const QString tenantId = mail.tenantId.trimmed();
    // The identifier becomes one segment of every path below; a slash in it would make those paths
    // point at another level.
    if (tenantId.isEmpty() || tenantId.contains(u'/'))
        throw HttpsError::invalidArgument(
            QStringLiteral("Identifiant d'entreprise invalide : « %1 ».").arg(tenantId));
    const auto [fromName, from] = mailboxSender(mail.from);
    if (from.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("L'adresse de l'expéditeur est obligatoire."));
    if (!isEmailAddress(from))
        throw HttpsError::invalidArgument(QStringLiteral("Adresse de l'expéditeur invalide : « %1 ».").arg(from));
    const QString subject = mail.subject.simplified();
    if (subject.size() > kMailboxMaxSubject)
        throw HttpsError::invalidArgument(QStringLiteral("L'objet dépasse %1 caractères.").arg(kMailboxMaxSubject));
    if (mail.text.size() > kMailboxMaxBody)
        throw HttpsError::invalidArgument(QStringLiteral("Le texte dépasse %1 caractères.").arg(kMailboxMaxBody));
    // Blank text is accepted as long as there is an attachment.
    if (mail.text.trimmed().isEmpty() && mail.attachments.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le message est vide."));
    if (mail.attachments.size() > kMailboxMaxFiles)
        throw HttpsError::invalidArgument(QStringLiteral("%1 pièces jointes au plus.").arg(kMailboxMaxFiles));
    qint64 total = 0;
    // Both caps are needed: three files of 9 MB each pass the 10 MB test, yet their 27 MB exceed
    // the total.
    for (const IncomingMailFile& file : mail.attachments) {
        if (file.content.size() > kIncomingMailMaxFileBytes)
            throw HttpsError::invalidArgument(
                QStringLiteral("« %1 » dépasse 10 Mo et ne peut être joint.").arg(mailAttachmentName(file.name)));
        total += file.content.size();
    }
    if (total > kMailboxMaxFilesBytes)
        throw HttpsError::invalidArgument(QStringLiteral("Les pièces jointes dépassent 25 Mo au total."));
    // Last of the checks, and still ahead of the first stored file, so a refused mail writes
    // nothing to disk.
    if (!tx.exists(QStringLiteral("tenants/") + tenantId))
        throw HttpsError::notFound(QStringLiteral("L'entreprise « %1 » n'existe pas.").arg(tenantId));

    const std::optional<cloud::local::StoredDoc> client = mailboxClientOf(tx, tenantId, from);
    // A workspace without this document gets an empty map, and the mail is then filed with
    // whatever text an absent senderEmail gives.
    const QVariantMap channel =
        tx.get(QStringLiteral("tenants/%1/serverSecrets/email").arg(tenantId)).value_or(QVariantMap());

    FiledMail filed;
    filed.id = cloud::generateId();
    filed.folder = mailboxIsBounce(from) ? QStringLiteral("spam") : QStringLiteral("in");
    QVariantList records;
    try {
        static const QMimeDatabase database;
        const QString storage = tx.store().storageFolder();
        for (const IncomingMailFile& file : mail.attachments) {
            const QString name = mailAttachmentName(file.name);
            // A fresh UUID per attachment keeps two files of the same name in one mail from
            // overwriting each other.
            const QString objectPath = QStringLiteral("tenants/%1/emails/in/%2/%3")
                                           .arg(tenantId, QUuid::createUuid().toString(QUuid::WithoutBraces), name);
            const QString failure = QStringLiteral("La pièce jointe « %1 » n'a pas pu être enregistrée.").arg(name);
            const QString url = storeObject(storage, objectPath, file.content, failure);
            // Noted as soon as the file is stored, so that the catch below knows what to remove if
            // a later attachment fails.
            filed.files << QUrl(url).toLocalFile();
            // The type is worked out from both the name and the bytes; nothing the sender declared
            // is used.
            const QString type = database.mimeTypeForFileNameAndData(name, file.content).name();
            records << QVariantMap{{QStringLiteral("name"), name},
                                   {QStringLiteral("url"), url},
                                   {QStringLiteral("contentType"), type},
                                   {QStringLiteral("size"), qint64(file.content.size())}};
        }
    } catch (...) {
        // Files lie outside the transaction, so rolling it back would not remove them. The
        // original exception is then passed on unchanged.
        for (const QString& file : std::as_const(filed.files))
            QFile::remove(file);
        throw;
    }

    // One instant serves as both the mail's date and, for a notice, its spamAt.
    const QDateTime at = zerya::now().toUTC();
    // The snippet is the text with its whitespace collapsed, cut to 200. conversationId is a null
    // value, not an empty string, when no client matched.
    QVariantMap doc{{QStringLiteral("folder"), filed.folder},
                    {QStringLiteral("from"), from},
                    {QStringLiteral("fromName"), fromName},
                    {QStringLiteral("to"), values::text(channel, QStringLiteral("senderEmail"))},
                    {QStringLiteral("subject"), subject},
                    {QStringLiteral("text"), mail.text},
                    {QStringLiteral("snippet"), mail.text.simplified().left(200)},
                    {QStringLiteral("date"), at},
                    {QStringLiteral("read"), false},
                    {QStringLiteral("attachments"), qint64(records.size())},
                    {QStringLiteral("attachmentsList"), records},
                    {QStringLiteral("conversationId"), client ? QVariant(client->id) : QVariant()},
                    {QStringLiteral("contactName"),
                     client ? values::text(client->data, QStringLiteral("contactName")) : QString()},
                    {QStringLiteral("messageId"), newMessageId(from)}};
    // spamAt starts the 24 hours that mailboxExpired measures; a notice filed without it would
    // escape the timed purge.
    if (filed.folder == u"spam") {
        doc.insert(QStringLiteral("spamReason"), QStringLiteral("Avis de non-remise"));
        doc.insert(QStringLiteral("spamAt"), at);
    }
    // The identifier was generated beforehand, so the path is known and can be returned before the
    // caller commits.
    tx.set(mailboxEmails(tenantId) + u'/' + filed.id, doc);
    return filed;
}

void addMailboxFunctions(FunctionTable& table)
{
    // Only the two calls that change the folders name an access rule; this one takes the table's
    // default.
    table.add(QStringLiteral("syncEmailInbox"), mailboxSync);
    table.add(QStringLiteral("emptyEmailSpam"), mailboxEmptySpam, Access::admin());
    table.add(QStringLiteral("setEmailFolder"), mailboxSetFolder, Access::right(QStringLiteral("canEmailClient")));
}

void startSpamPurge(ServerEnvironment& env, std::vector<Subscription>& out)
{
    (void)out; // the timer ends with the environment
    // A message can outlive its 24 hours by about one polling interval, which is why
    // mailboxSetFolder does its own purge. The count returned is dropped.
    env.every(env.options().dueWorkPollMs, [](Store& backend) { mailboxPurgeExpired(backend); });
}

} // namespace zerya::server
