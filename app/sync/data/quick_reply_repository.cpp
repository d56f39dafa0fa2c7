/*
 * Stores and reads one workspace's quick replies as cloud documents under its tenant. Shortcuts
 * are written and looked up in one normalized form, so save() and shortcutTaken() agree on what
 * counts as the same shortcut. save() does not itself look for a clash; a caller that needs unique
 * shortcuts asks shortcutTaken() first. remove() also takes care of the media file a reply refers
 * to.
 */
#include "sync/data/quick_reply_repository.h"

#include "base/log.h"
#include "common/cloud/safe_reads.h"
#include "common/cloud/storage_media.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

const char kQuickReplyTag[] = "[REPONSES_RAPIDES]";
const QString kShortcut = QStringLiteral("shortcut");

} // namespace

QuickReplyRepository::QuickReplyRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId)), m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<QList<models::QuickReply>> QuickReplyRepository::watch() const
{
    const cloud::Query query = m_documents->collection(QStringLiteral("tenants"))
                                   .doc(m_tenantId)
                                   .collection(QStringLiteral("quickReplies"))
                                   .orderBy(kShortcut);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::QuickReply> replies;
        for (const auto& doc : snap.docs) {
            // One broken document must not hide the others.
            try {
                // Only a FormatError skips the document; any other exception leaves the mapping.
                replies.append(models::QuickReply::fromMap(doc.id, doc.data));
            } catch (const models::FormatError& e) {
                zlog(kQuickReplyTag,
                     QStringLiteral("réponse rapide illisible ") + doc.id + QStringLiteral(" : ") + e.message());
            }
        }
        return replies;
    });
}

QCoro::Task<void> QuickReplyRepository::save(models::AutoMessageContent content, bool expand,
                                             std::optional<QString> id, QString shortcut) const
{
    QVariantMap data = content.toMap();
    data.insert(kShortcut, normalizedShortcut(shortcut));
    data.insert(QStringLiteral("expand"), expand);
    const cloud::CollectionReference replies =
        m_documents->collection(QStringLiteral("tenants")).doc(m_tenantId).collection(QStringLiteral("quickReplies"));
    // Only a new document gets a creation time; an edit does not add that key, so the merge can
    // keep the stored one.
    if (!id) {
        data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
        const cloud::DocumentReference added = co_await replies.add(std::move(data));
        Q_UNUSED(added);
        co_return;
    }
    const cloud::DocumentReference ref = replies.doc(*id);
    co_await ref.set(std::move(data), true);
}

QCoro::Task<bool> QuickReplyRepository::shortcutTaken(QString shortcut, std::optional<QString> editingId) const
{
    // The text " Bonjour " is looked up as "bonjour", the form save() stores; a shortcut of blanks
    // alone becomes empty and is never taken.
    const QString wanted = normalizedShortcut(shortcut);
    if (wanted.isEmpty())
        co_return false;
    const cloud::DocumentReference tenant = m_documents->collection(QStringLiteral("tenants")).doc(m_tenantId);
    const cloud::Query sameReply =
        tenant.collection(QStringLiteral("quickReplies")).where(kShortcut, cloud::FilterOp::Equal, wanted);
    const cloud::QuerySnapshot replies = co_await services::safeGet(sameReply);
    for (const auto& doc : replies.docs) {
        // The reply being edited does not clash with itself; without an editingId, one match is
        // enough.
        if (!editingId || doc.id != *editingId)
            co_return true;
    }
    // No id is exempt here, as the edited reply is not among the templates' documents.
    const cloud::Query sameTemplate =
        tenant.collection(QStringLiteral("templateMeta")).where(kShortcut, cloud::FilterOp::Equal, wanted);
    const cloud::QuerySnapshot templates = co_await services::safeGet(sameTemplate);
    co_return !templates.docs.isEmpty();
}

QCoro::Task<void> QuickReplyRepository::remove(QString id) const
{
    const cloud::DocumentReference ref = m_documents->collection(QStringLiteral("tenants"))
                                             .doc(m_tenantId)
                                             .collection(QStringLiteral("quickReplies"))
                                             .doc(id);
    // Read first because the file's address is taken from the document; a read that throws ends
    // the removal before anything is deleted.
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
    const QVariant url = snap.data.value(QStringLiteral("mediaUrl"));
    // The document goes before its file: if the second deletion fails, a file without a reply is
    // left rather than a reply whose file is gone.
    co_await ref.remove();
    if (url.typeId() == QMetaType::QString && !url.toString().isEmpty())
        co_await services::deleteStorageByUrl(url.toString());
}

} // namespace zerya::data
