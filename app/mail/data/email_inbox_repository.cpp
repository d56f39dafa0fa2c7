/*
 * Reads and changes a workspace's e-mail documents, partly by direct store access and partly
 * through cloud functions. The watch methods turn folder queries into live lists; drafts, read
 * marks and deletions act straight on the documents; fetching, sending, moving and emptying the
 * spam are asked of the server. Before an existing draft is overwritten or a document deleted, the
 * stored copy is read and compared with m_caller, so the decision rests on what is stored. An
 * attachment is uploaded first, and the record that returns is then placed in the draft or the
 * mail.
 */
#include "mail/data/email_inbox_repository.h"

#include "base/ids.h"
#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/cloud/storage_media.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/storage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerya::data {

namespace {

const QString kInboxGenericFailure = QStringLiteral("Échec de l'opération. Réessayez.");
const QString kInboxAdminDelete = QStringLiteral("Seul un administrateur peut supprimer ce message.");
const QString kInboxOthersDraft = QStringLiteral("Ce brouillon appartient à un autre utilisateur.");
const QString kInboxAdminSpam = QStringLiteral("Seul un administrateur peut vider le spam.");
const QString kInboxNotDraft = QStringLiteral("Ce message n'est pas un brouillon.");

// Runs again for each snapshot a watch stream receives: the list is rebuilt whole, in the order
// the query gave.
QList<models::EmailMessage> inboxMessagesOf(const cloud::QuerySnapshot& snap)
{
    QList<models::EmailMessage> out;
    out.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out.append(models::EmailMessage::fromDoc(doc.id, doc.data));
    return out;
}

// "imported", "supprimes": any number, truncated; 0 when missing.
int inboxCount(const QVariantMap& answer, const QString& key)
{
    const QVariant v = answer.value(key);
    if (!values::isNumberType(v.typeId()))
        return 0;
    const double d = v.toDouble();
    // NaN and infinity have no integer form, so they are dropped before the truncation.
    if (!std::isfinite(d))
        return 0;
    // The clamp runs on 64 bits, before the narrowing to int: 12.9 gives 12, and 3000000000 gives
    // 2147483647 instead of wrapping to a negative count.
    return int(std::clamp<qint64>(values::truncatedToInt64(d), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

QString inboxSnippet(const QString& body)
{
    // Compiled once and reused. Each run of white space becomes one space before the trim, so
    // "Bonjour," followed by two line breaks and "merci" gives "Bonjour, merci". The length is not
    // cut.
    static const QRegularExpression kRuns(QStringLiteral("\\s+"));
    QString out = body;
    out.replace(kRuns, QStringLiteral(" "));
    return out.trimmed();
}

// A draft is saved merged, and a merged write leaves absent keys as they were. Writing an explicit
// null is what clears a conversationId or inReplyToId stored by an earlier save.
QVariant inboxTextOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Gives send and saveDraft the same attachment layout, in the order of the list.
QVariantList inboxAttachmentMaps(const QList<models::EmailAttachment>& attachments)
{
    QVariantList out;
    out.reserve(attachments.size());
    for (const models::EmailAttachment& a : attachments)
        out.append(a.toMap());
    return out;
}

} // namespace

// A store that is passed in wins over the process's own; senderAddresses still tests the result
// for null.
EmailInboxRepository::EmailInboxRepository(QString tenantId, EmailCaller caller, std::shared_ptr<cloud::DocumentStore> documents, CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_caller(std::move(caller))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

namespace {

// The limit applies after the descending sort, so a limit of 50 keeps the 50 highest values of
// orderField in that folder.
cloud::Query inboxFolderQuery(const std::shared_ptr<cloud::DocumentStore>& documents, const QString& tenantId,
                              const QString& folder, const QString& orderField, int limit)
{
    return documents->collection(cloudpath::tenant(tenantId) + QStringLiteral("/emails"))
        .where(QStringLiteral("folder"), cloud::FilterOp::Equal, folder)
        .orderBy(orderField, true)
        .limit(limit);
}

} // namespace

Stream<QList<models::EmailMessage>> EmailInboxRepository::watchInbox(int limit) const
{
    const cloud::Query query =
        inboxFolderQuery(m_documents, m_tenantId, QStringLiteral("in"), QStringLiteral("date"), limit);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(inboxMessagesOf);
}

Stream<QList<models::EmailMessage>> EmailInboxRepository::watchSent(int limit) const
{
    const cloud::Query query =
        inboxFolderQuery(m_documents, m_tenantId, QStringLiteral("out"), QStringLiteral("date"), limit);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(inboxMessagesOf);
}

// Built apart from inboxFolderQuery because it needs a second filter: without byUid the list would
// mix in the drafts of other authors.
Stream<QList<models::EmailMessage>> EmailInboxRepository::watchDrafts(QString uid, int limit) const
{
    const cloud::Query query = m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/emails"))
                                   .where(QStringLiteral("folder"), cloud::FilterOp::Equal, QStringLiteral("draft"))
                                   .where(QStringLiteral("byUid"), cloud::FilterOp::Equal, uid)
                                   .orderBy(QStringLiteral("date"), true)
                                   .limit(limit);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(inboxMessagesOf);
}

// Sorted by spamAt instead of date, so the limit also cuts by spamAt: an old message with a recent
// spamAt stays near the top.
Stream<QList<models::EmailMessage>> EmailInboxRepository::watchSpam(int limit) const
{
    const cloud::Query query =
        inboxFolderQuery(m_documents, m_tenantId, QStringLiteral("spam"), QStringLiteral("spamAt"), limit);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(inboxMessagesOf);
}

// Turns any failure into an EmailInboxException, which carries a message fit for the screen. The
// arguments are taken by value so that they live in the coroutine while it is suspended.
QCoro::Task<QVariantMap> EmailInboxRepository::call(QString name, QVariantMap args) const
{
    try {
        // The await must stay inside the try: returning the task unawaited would let its failure
        // surface outside these handlers. CallableException comes first because the general
        // handler would also take it and lose its message.
        co_return co_await m_client.call(name, args);
    } catch (const CallableException& e) {
        throw EmailInboxException(e.message());
    } catch (...) {
        throw EmailInboxException(kInboxGenericFailure);
    }
}

QCoro::Task<int> EmailInboxRepository::refresh() const
{
    const QVariantMap none;
    const QVariantMap answer = co_await call(QStringLiteral("syncEmailInbox"), none);
    co_return inboxCount(answer, QStringLiteral("imported"));
}

QCoro::Task<QVariantMap> EmailInboxRepository::send(EmailToSend mail) const
{
    QVariantMap args;
    args.insert(QStringLiteral("to"), mail.to);
    // The key is left out when no sender was chosen, whereas the other fields are sent even when
    // empty.
    if (!mail.fromEmail.isEmpty())
        args.insert(QStringLiteral("fromEmail"), mail.fromEmail);
    args.insert(QStringLiteral("subject"), mail.subject);
    args.insert(QStringLiteral("body"), mail.body);
    args.insert(QStringLiteral("conversationId"), mail.conversationId);
    args.insert(QStringLiteral("contactName"), mail.contactName);
    args.insert(QStringLiteral("inReplyToId"), mail.inReplyToId);
    args.insert(QStringLiteral("attachments"), inboxAttachmentMaps(mail.attachments));
    co_return co_await call(QStringLiteral("sendEmailMessage"), args);
}

QCoro::Task<QString> EmailInboxRepository::saveDraft(EmailDraft draft) const
{
    // A draft is its author's alone: written in no one else's name, and an
    // existing one only over the author's own.
    if (m_caller.uid.isEmpty() || draft.byUid != m_caller.uid)
        throw EmailInboxException(kInboxOthersDraft);
    const cloud::CollectionReference emails =
        m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/emails"));
    cloud::DocumentReference ref;
    // Without an identifier there is nothing stored to compare with, so no read is made.
    if (draft.draftId.isEmpty()) {
        ref = emails.newDoc();
    } else {
        ref = emails.doc(draft.draftId);
        // draft.byUid is only what the caller states, so the stored owner is checked too. An
        // identifier with no document behind it passes, and the write below creates it.
        const cloud::DocumentSnapshot stored = co_await ref.get();
        if (stored.exists) {
            // Stops a save from turning a received or sent message into a draft by passing its
            // identifier.
            if (stored.data.value(QStringLiteral("folder")).toString() != u"draft")
                throw EmailInboxException(kInboxNotDraft);
            if (stored.data.value(QStringLiteral("byUid")).toString() != m_caller.uid)
                throw EmailInboxException(kInboxOthersDraft);
        }
    }
    QVariantMap data;
    data.insert(QStringLiteral("folder"), QStringLiteral("draft"));
    data.insert(QStringLiteral("byUid"), draft.byUid);
    data.insert(QStringLiteral("byName"), draft.byName);
    data.insert(QStringLiteral("from"), QString());
    data.insert(QStringLiteral("fromName"), draft.byName);
    data.insert(QStringLiteral("to"), draft.to);
    data.insert(QStringLiteral("subject"), draft.subject);
    data.insert(QStringLiteral("text"), draft.body);
    data.insert(QStringLiteral("snippet"), inboxSnippet(draft.body));
    // Holds only the number of files; the details go under attachmentsList. Both come from the
    // same list and must change together.
    data.insert(QStringLiteral("attachments"), qint64(draft.attachments.size()));
    data.insert(QStringLiteral("attachmentsList"), inboxAttachmentMaps(draft.attachments));
    data.insert(QStringLiteral("conversationId"), inboxTextOrNull(draft.conversationId));
    data.insert(QStringLiteral("contactName"), draft.contactName);
    data.insert(QStringLiteral("inReplyToId"), inboxTextOrNull(draft.inReplyToId));
    data.insert(QStringLiteral("read"), true);
    // Set by the server at each save, so the order does not depend on the device's clock and a
    // draft saved again moves to the top of watchDrafts.
    data.insert(QStringLiteral("date"), cloud::FieldValue::serverTimestamp());
    co_await ref.set(std::move(data), true);
    // Passing this identifier back as draftId makes the next save update the same document instead
    // of adding another.
    co_return ref.id();
}

QCoro::Task<void> EmailInboxRepository::deleteDraft(QString id) const
{
    const cloud::DocumentReference ref =
        m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/emails")).doc(id);
    const cloud::DocumentSnapshot stored = co_await ref.get();
    // A document already gone counts as deleted, so repeating the call does no harm.
    if (!stored.exists)
        co_return;
    // The stored folder picks the rule. For a draft the admin flag is not consulted: an
    // administrator who is not its author is refused as well.
    if (stored.data.value(QStringLiteral("folder")).toString() == u"draft") {
        if (m_caller.uid.isEmpty() || stored.data.value(QStringLiteral("byUid")).toString() != m_caller.uid)
            throw EmailInboxException(kInboxOthersDraft);
    } else if (!m_caller.admin) {
        throw EmailInboxException(kInboxAdminDelete);
    }
    co_await ref.remove();
}

QCoro::Task<int> EmailInboxRepository::emptySpam() const
{
    // Refused before the server is contacted, so a caller without the admin flag causes no
    // request.
    if (!m_caller.admin)
        throw EmailInboxException(kInboxAdminSpam);
    const QVariantMap none;
    const QVariantMap answer = co_await m_client.call(QStringLiteral("emptyEmailSpam"), none);
    co_return inboxCount(answer, QStringLiteral("supprimes"));
}

QCoro::Task<void> EmailInboxRepository::markRead(QString id) const
{
    const cloud::DocumentReference ref =
        m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/emails")).doc(id);
    QVariantMap data;
    data.insert(QStringLiteral("read"), true);
    // The merge keeps the rest of the message; a plain set would replace it with this single
    // field.
    co_await ref.set(std::move(data), true);
}

QCoro::Task<void> EmailInboxRepository::setFolder(QString id, QString folder) const
{
    QVariantMap args;
    args.insert(QStringLiteral("id"), id);
    args.insert(QStringLiteral("folder"), folder);
    co_await m_client.call(QStringLiteral("setEmailFolder"), args);
}

QCoro::Task<models::EmailAttachment> EmailInboxRepository::uploadAttachment(QByteArray bytes, QString fileName) const
{
    const std::shared_ptr<cloud::Storage> storage = cloud::cloudServices().storage;
    if (!storage)
        throw EmailInboxException(kInboxGenericFailure);
    models::EmailAttachment attachment;
    attachment.name = models::cleanAttachmentName(fileName);
    attachment.contentType = services::mimeForFileName(attachment.name);
    // Must be read before bytes is moved into the upload below, after which the array no longer
    // holds the content.
    attachment.size = bytes.size();
    // A new identifier for each upload keeps two files of the same name apart.
    const QString path =
        cloudpath::tenant(m_tenantId) + QStringLiteral("/emails/out/") + newUuid() + u'/' + attachment.name;
    const std::shared_ptr<cloud::UploadTask> upload = storage->putData(path, std::move(bytes), attachment.contentType);
    // The upload has to finish first, since the download address is asked for the stored file.
    co_await upload->result();
    attachment.url = co_await storage->downloadUrl(path);
    co_return attachment;
}

QCoro::Task<QStringList> EmailInboxRepository::senderAddresses() const
{
    QStringList out;
    if (m_tenantId.isEmpty() || !m_documents)
        co_return out;
    try {
        const cloud::DocumentReference ref =
            m_documents->doc(cloudpath::tenant(m_tenantId) + QStringLiteral("/automations/email"));
        const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
        const QVariant list = snap.data.value(QStringLiteral("addresses"));
        // Qt gives a list of strings its own type, distinct from a general list, so both are
        // accepted. Anything else counts as no addresses.
        if (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList)
            co_return out;
        for (const QVariant& entry : list.toList()) {
            if (entry.typeId() != QMetaType::QString)
                continue;
            // Lower case here, unlike EmailConfig::fromMap, which keeps the case: " ABC " becomes
            // "abc". Duplicates are kept.
            const QString address = entry.toString().trimmed().toLower();
            if (!address.isEmpty())
                out << address;
        }
    } catch (...) {
        // A failure midway drops the addresses already gathered, so the caller gets the full list
        // or none.
        out.clear();
    }
    co_return out;
}

} // namespace zerya::data
